/*
 * Turns report lines into text. LayoutPrintLine expands items into physical lines, and
 * TextPrintDevice writes them to an OutputFile that it opens on first use. ReportPrinter numbers
 * pages, repeats the header, and counts lines against the limit Start sets. EndReport commits the
 * file.
 */
#include "outputs/report_printer.h"

#include <cerrno>

#include "base/run_error.h"
#include "outputs/output_file.h"

namespace tolvane {

std::vector<std::string> LayoutPrintLine(const std::vector<PrintItem>& items) {
    std::vector<std::string> lines(1);
    for (const PrintItem& item : items) {
        // Taken anew for each item, since the tab case may append a line and reallocate the
        // vector.
        std::string& line = lines.back();
        switch (item.kind) {
            case PrintItem::Kind::kText:
                line += item.text;
                break;
            case PrintItem::Kind::kNumber:
                line += item.number < 0 ? "" : " ";
                line += std::to_string(item.number);
                line += ' ';
                break;
            case PrintItem::Kind::kTab: {
                // Columns count from 1, and 0 acts as 1. Tab(5) pads an empty line with four
                // spaces, while text already past column 13 goes on at a new line of twelve
                // spaces.
                std::size_t target = item.column > 0 ? item.column - 1 : 0;
                if (line.size() > target) {
                    lines.emplace_back(target, ' ');
                } else {
                    line.append(target - line.size(), ' ');
                }
                break;
            }
        }
    }
    return lines;
}

void TextPrintDevice::EnsureOpen() {
    // Opened lazily, so nothing touches the path until the first output or EndDocument.
    if (!file_.IsOpen()) file_.Open(path_);
}

void TextPrintDevice::Write(std::string_view text) {
    if (std::fwrite(text.data(), 1, text.size(), file_.Stream()) != text.size()) {
        int err = errno;
        Abandon();
        throw RunError::FromErrno(err ? err : EIO, path_);
    }
}

void TextPrintDevice::PrintLine(const std::vector<PrintItem>& items) {
    EnsureOpen();
    // The form feed waits for the next line, so a page break at the very end writes none.
    if (pageBreakPending_) {
        Write("\f");
        pageBreakPending_ = false;
    }
    for (const std::string& line : LayoutPrintLine(items)) {
        Write(line);
        Write("\n");
    }
}

void TextPrintDevice::NewPage() {
    EnsureOpen();
    pageBreakPending_ = true;
}

void TextPrintDevice::EndDocument() {
    EnsureOpen();
    // EnsureOpen lets a report with no lines still replace the earlier file.
    file_.Commit();
}

void TextPrintDevice::Abandon() noexcept { file_.Discard(); }

void ReportPrinter::Start() {
    page_ = 0;
    lines_ = 0;
    limit_ = device_.Orientation() == 1 ? 50 : 35;
}

void ReportPrinter::PrintHeader(std::string_view suffix) {
    ++page_;
    lines_ = 0;
    // The first page gets no page break before its header.
    if (page_ > 1) device_.NewPage();
    using I = PrintItem;
    device_.PrintLine({});
    device_.PrintLine({});
    device_.PrintLine({});
    device_.PrintLine(
        {I::Tab(5), I::Text(kReportTitle), I::Tab(50), I::Text("Page"), I::Number(page_)});
    device_.PrintLine({});
    std::string head = "Directory Path And Size(";
    head += suffix;
    head += ")";
    device_.PrintLine({I::Tab(5), I::Text("Level"), I::Tab(13), I::Text(head)});
    device_.PrintLine(
        {I::Tab(5), I::Text("====="), I::Tab(13), I::Text("===========================")});
}

void ReportPrinter::PrintLine(std::uint64_t level, std::string_view path, Ratio value,
                              std::string_view suffix) {
    // lines_ restarts at 0 after each header, so a page holds limit_ + 1 lines (51 in portrait).
    // Since lines_ starts at 0, the first header comes only from an explicit PrintHeader call.
    if (lines_ > limit_) PrintHeader(suffix);
    using I = PrintItem;
    std::string tail = "  " + FormatNumber(value, patterns::kReportValue, seps_);
    tail += suffix;
    device_.PrintLine({I::Tab(5), I::Number(static_cast<std::int64_t>(level)), I::Tab(13),
                       I::Text(std::string(path) + tail)});
    ++lines_;
}

void ReportPrinter::EndReport() { device_.EndDocument(); }

}  // namespace tolvane
