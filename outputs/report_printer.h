// The printed report: one line per finished directory under a page header
// that repeats on every page. The page logic lives here; a PrintDevice only
// puts lines on paper (or into a text file).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "format/numeric_pattern.h"
#include "outputs/output_file.h"

namespace tolvane {

struct PrintItem {
    enum class Kind { kText, kNumber, kTab };
    Kind kind = Kind::kText;
    std::string text;
    std::int64_t number = 0;
    std::uint32_t column = 0;

    static PrintItem Text(std::string_view t) { return {Kind::kText, std::string(t), 0, 0}; }
    static PrintItem Number(std::int64_t n) { return {Kind::kNumber, {}, n, 0}; }
    static PrintItem Tab(std::uint32_t column) { return {Kind::kTab, {}, 0, column}; }
};

// Lays a line's items out as text: a number with its leading space (or minus
// sign) and trailing space, a tab that pads to its column or, when the text is
// already past it, goes on at that column of a new line. Returns one string
// per physical line.
std::vector<std::string> LayoutPrintLine(const std::vector<PrintItem>& items);

class PrintDevice {
  public:
    virtual ~PrintDevice() = default;
    virtual int Orientation() = 0;  // 1 is portrait
    // These throw RunError when the printer fails.
    virtual void PrintLine(const std::vector<PrintItem>& items) = 0;
    virtual void NewPage() = 0;
    virtual void EndDocument() = 0;
    // Ends without reporting, after a run already failed.
    virtual void Abandon() noexcept {}
};

// The plain-text form: lines end with a line feed, a new page writes a form
// feed before the next line.
class TextPrintDevice final : public PrintDevice {
  public:
    explicit TextPrintDevice(std::string path, int orientation = 1)
        : path_(std::move(path)), orientation_(orientation) {}
    ~TextPrintDevice() override { Abandon(); }
    int Orientation() override { return orientation_; }
    void PrintLine(const std::vector<PrintItem>& items) override;
    void NewPage() override;
    void EndDocument() override;
    void Abandon() noexcept override;

  private:
    void EnsureOpen();
    void Write(std::string_view text);
    std::string path_;
    int orientation_;
    // Takes the place of an earlier report only when the document ends.
    OutputFile file_;
    bool pageBreakPending_ = false;
};

inline constexpr std::string_view kReportTitle = "TreeView Directory Report";

class ReportPrinter {
  public:
    explicit ReportPrinter(PrintDevice& device, NumberSeparators seps = {})
        : device_(device), seps_(std::move(seps)) {}

    // Reads the orientation: 50 lines in portrait, 35 otherwise.
    void Start();
    void PrintHeader(std::string_view suffix);
    void PrintLine(std::uint64_t level, std::string_view path, Ratio value,
                   std::string_view suffix);
    void EndReport();

    std::int64_t PageNumber() const { return page_; }
    std::int64_t LineLimit() const { return limit_; }

  private:
    PrintDevice& device_;
    NumberSeparators seps_;
    std::int64_t page_ = 0;
    std::int64_t lines_ = 0;
    std::int64_t limit_ = 50;
};

}  // namespace tolvane
