#include "ui/run/walk_again.h"

#include <cerrno>

#include "base/path_rules.h"
#include "format/visible_text.h"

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

void SubtreeRunHost::ReportUnreadable(std::string_view path, int error, bool directory) {
    // Only the directory walked can be found gone: below it, the walk takes
    // a directory removed since its parent was read for none.
    if (directory && (error == ENOENT || error == ENOTDIR) &&
        path == StripTrailingSeparator(path_)) {
        gone_ = true;
        return;
    }
    window_.ReportUnreadable(path, error, directory);
}

std::unique_ptr<PrintDevice> SubtreeRunHost::OpenPrinter() {
    throw RunError::Ours(error_numbers::kPrinterFailed, "Walk Again prints no report");
}

std::string GoneDirectoryText(std::string_view path, bool root) {
    std::string text = "The directory\n" + IsolatedName(path) + "\nno longer exists.\n\n";
    text += root ? "The tree still shows it as the last run found it."
                 : "It has been taken out of the tree, and the totals above it no longer count it.";
    return text;
}

}  // namespace tolvane::ui
