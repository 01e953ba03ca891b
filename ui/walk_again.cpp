#include "ui/walk_again.h"

namespace tolvane::ui {

SubtreeRunHost::SubtreeRunHost(RunHost& window, std::string path, DirectoryTree& fresh,
                               SizeUnit unit, bool sorted)
    : window_(window), path_(std::move(path)), fresh_(fresh), unit_(unit), sorted_(sorted) {}

RunSettings SubtreeRunHost::ReadSettings() {
    // The dialog may have changed since the run; the subtree must match the
    // tree it goes into, so its unit and order come from that run.
    RunSettings settings = window_.ReadSettings();
    settings.rootDirectory = path_;
    settings.sortedTree = sorted_;
    settings.expandAll = false;
    settings.printReport = false;
    settings.writeDataFile = false;
    settings.dataFilePath.clear();
    settings.showSummary = false;
    settings.unit = unit_.divisor == 1048576 ? UnitChoice::kMB
                    : unit_.divisor == 1024  ? UnitChoice::kKB
                                             : UnitChoice::kBytes;
    return settings;
}

std::unique_ptr<PrintDevice> SubtreeRunHost::OpenPrinter() {
    throw RunError::Ours(error_numbers::kPrinterFailed, "Walk Again prints no report");
}

}  // namespace tolvane::ui
