// The one print device the tests record with: the lines as the report lays
// them out, "<page>" where a new page starts, and how the document ended.
#pragma once

#include <string>
#include <vector>

#include "base/run_error.h"
#include "outputs/report_printer.h"

namespace tolvane::testing {

class RecordingPrintDevice : public PrintDevice {
  public:
    explicit RecordingPrintDevice(int orientation = 1) : orientation_(orientation) {}
    int Orientation() override { return orientation_; }
    void PrintLine(const std::vector<PrintItem>& items) override {
        if (failAtLine >= 0 && lines.size() >= static_cast<std::size_t>(failAtLine)) {
            throw RunError::Ours(error_numbers::kPrinterFailed, "out of paper");
        }
        for (auto& l : LayoutPrintLine(items)) lines.push_back(l);
    }
    void NewPage() override { lines.push_back("<page>"); }
    void EndDocument() override { ended = true; }
    void Abandon() noexcept override { abandoned = true; }

    std::vector<std::string> lines;
    bool ended = false;
    bool abandoned = false;
    int failAtLine = -1;  // throws once `lines` holds this many

  private:
    int orientation_;
};

}  // namespace tolvane::testing
