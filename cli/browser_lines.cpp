// What the browser draws: its entries' lines, the details, the help, the
// title, path and status lines, and the walk's progress.
#include <algorithm>
#include <ctime>

#include "base/file_time.h"
#include "base/path_rules.h"
#include "cli/browser.h"
#include "cli/terminal_text.h"
#include "format/binary_size.h"
#include "format/numeric_pattern.h"
#include "format/text_columns.h"

namespace tolvane::cli {
namespace {

constexpr std::size_t kSizeCells = 9;  // "1023 GiB", "12.3 MiB"
constexpr std::size_t kItemCells = 8;  // "  12,345", "1,234,567"
constexpr std::size_t kBarCells = 10;  // "##########"
// The cells a name keeps before the columns beside it give way.
constexpr std::size_t kNameRoom = 20;

std::string Grouped(std::uint64_t n) { return FormatNumber(n, patterns::kListing); }

// A line of `columns` cells: `text` (already safe) cut or filled out.
std::string FillLine(std::string_view text, std::size_t columns, char fill = ' ') {
    CellText fitted = FitCells(text, columns, true, TextKind::kText);
    fitted.text.append(columns > fitted.cells ? columns - fitted.cells : 0, fill);
    return fitted.text;
}

std::string MeasureName(Measure m) {
    return m == Measure::kAllocated ? "space on disk" : "length of files";
}

std::string OrderName(BrowseOrder order) {
    switch (order) {
        case BrowseOrder::kSize:
            return "size";
        case BrowseOrder::kName:
            return "name";
        case BrowseOrder::kItems:
            return "items";
        case BrowseOrder::kModified:
            return "modified";
    }
    return {};
}

// Local time, as `ls -l --time-style=long-iso` and ncdu show it.
std::string TimeText(FileTime time) {
    if (time == kUnknownTime) return "not known";
    const auto seconds = static_cast<std::time_t>(time);
    std::tm parts{};
    char text[40];
    if (!CalendarParts(seconds, false, parts) ||
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S %z", &parts) == 0) {
        return std::to_string(time) + " seconds since 1970";
    }
    return text;
}

}  // namespace

std::string Browser::EntryLine(const BrowseRow& row) const {
    const std::uint64_t size = Size(row);
    const std::uint64_t total = CurrentTotal();
    std::string line;
    // One mark as ncdu shows them: ! not read, > another file system, @ a
    // link (or a directory holding links, counted but not followed), e a
    // directory with nothing in it, H a file with more names.
    char mark = ' ';
    if (row.directory) {
        const std::uint8_t m = tree_.Marks(static_cast<NodeId>(row.index));
        mark = (m & node_marks::kUnreadable)   ? '!'
               : (m & node_marks::kMountPoint) ? '>'
               : (m & node_marks::kHoldsLinks) ? '@'
               : Items(row) == 0               ? 'e'
                                               : ' ';
    } else {
        const std::uint8_t m = files_.FileMarks(row.index);
        mark = (m & file_marks::kUnreadable)   ? '!'
               : (m & file_marks::kLink)       ? '@'
               : (m & file_marks::kHardLinked) ? 'H'
                                               : ' ';
    }
    line += mark;
    AppendRightAligned(line, FormatBinarySize(size), kSizeCells);
    // On a narrow terminal the name keeps room: the bar goes first, then
    // the item count, then the percentage, as ncdu drops its graph.
    bool showPercent = share_ != ShareStyle::kBar;
    bool showBar = share_ != ShareStyle::kPercent;
    bool showItems = true;
    const auto width = [&] {
        std::size_t w = 1 + kSizeCells + 1;
        if (showPercent || showBar) {
            w += 1 + (showPercent ? 6 : 0) + (showPercent && showBar ? 1 : 0) +
                 (showBar ? kBarCells : 0) + 2;
        }
        return w + (showItems ? kItemCells + 1 : 0);
    };
    if (width() + kNameRoom > columns_) showBar = false;
    if (width() + kNameRoom > columns_) showItems = false;
    if (width() + kNameRoom > columns_) showPercent = false;
    if (showPercent || showBar) {
        line += " [";
        const int permille = SharePermille(size, total);
        std::string percent;
        AppendRightAligned(percent, total == 0 ? "" : FormatShare(size, total), 6);
        std::string bar(kBarCells, ' ');
        std::fill_n(bar.begin(), (static_cast<std::size_t>(permille) * kBarCells + 500) / 1000,
                    '#');
        if (showPercent) line += percent;
        if (showPercent && showBar) line += ' ';
        if (showBar) line += bar;
        line += "] ";
    } else {
        line += ' ';
    }
    if (showItems) {
        if (row.directory)
            AppendRightAligned(line, Grouped(Items(row)), kItemCells);
        else
            line.append(kItemCells, ' ');
        line += ' ';
    }
    const std::size_t used = CharacterCount(line);
    const std::size_t nameCells = columns_ > used + 1 ? columns_ - used : 1;
    // Directories start with the separator, as ncdu shows them.
    if (row.directory) line += kSeparator;
    line += FitCells(Name(row), nameCells - (row.directory ? 1 : 0), utf8_).text;
    return line;
}

std::vector<std::string> Browser::DetailLines() const {
    const BrowseRow& row = rows_[cursor_];
    std::vector<std::string> lines;
    const auto add = [&](std::string_view label, const std::string& value) {
        lines.push_back(std::string(label) + value);
    };
    const auto sizes = [&](std::uint64_t bytes) {
        return FormatBinarySize(bytes) + " (" + Grouped(bytes) +
               (bytes == 1 ? " byte)" : " bytes)");
    };
    const CellText name = TerminalText(Name(row), utf8_);
    add("Name:            ", name.text);
    // The whole path, over as many lines as it takes: the one place it is
    // shown uncut.
    const std::size_t label = 17;
    const std::vector<CellText> path =
        WrapCells(Path(row), columns_ > label + 8 ? columns_ - label : 8, utf8_);
    for (std::size_t i = 0; i < path.size(); ++i)
        add(i == 0 ? "Path:            " : "                 ", path[i].text);
    add("Type:            ", row.directory ? "directory" : "file");
    std::uint64_t length = 0, disk = 0;
    std::string state;
    if (row.directory) {
        const auto node = static_cast<NodeId>(row.index);
        length = tree_.Bytes(node);
        disk = tree_.Allocated(node);
        const std::uint8_t m = tree_.Marks(node);
        if (m & node_marks::kUnreadable) state += "could not be read; ";
        if (m & node_marks::kMountPoint) state += "mount point, not entered; ";
        if (m & node_marks::kHoldsLinks) state += "holds links, counted but not followed; ";
    } else {
        length = files_.FileSize(row.index);
        disk = files_.FileAllocated(row.index);
        const std::uint8_t m = files_.FileMarks(row.index);
        if (m & file_marks::kUnreadable) state += "could not be looked at (counted as 0 bytes); ";
        if (m & file_marks::kLink) state += "a link, counted by its own size; ";
        if (m & file_marks::kHardLinked) state += "has several names (hard links); ";
    }
    add(row.directory ? "Length of files: " : "Length:          ", sizes(length));
    add("Space on disk:   ", sizes(disk));
    add(row.directory ? "Newest file:     " : "Modified:        ", TimeText(Modified(row)));
    if (row.directory) {
        const auto node = static_cast<NodeId>(row.index);
        add("Files below:     ", Grouped(tree_.Files(node)));
        add("Directories:     ", Grouped(tree_.Subdirectories(node)) + " below, " +
                                     Grouped(tree_.ChildCount(node)) + " directly");
    }
    if (state.empty())
        state = "read";
    else
        state.resize(state.size() - 2);
    add("State:           ", state);
    lines.push_back({});
    lines.push_back("i or Esc closes; arrows move to the next entry");
    return lines;
}

std::vector<std::string> Browser::HelpLines() {
    // At most 60 columns and 20 lines: whole in 80x24, and in 60x20 but for
    // its last lines.
    return {
        "Keys",
        "  Up, Down, k, j      move",
        "  Page Up, Page Down  move a screen",
        "  Home, End           first, last entry",
        "  Right, Enter, l     enter the directory",
        "  Left, Bksp, h, <    go up",
        "  s, n, C             order by size, name, number of items",
        "  M                   order by modification, newest first",
        "                      (a directory: its newest file)",
        "                      the same key again: the other way",
        "  g                   percentage, bar, or both",
        "  a                   length of files or space on disk",
        "  i                   details of the entry",
        "  q                   quit",
        "",
        "Marks: ! not read  > mount point, not entered  e empty",
        "       @ link, or holds links  H file with several names",
        "Tolvane only reads: nothing is deleted or changed.",
        "",
        "Any key closes this help.",
    };
}

std::vector<ScreenLine> Browser::Lines() const {
    std::vector<ScreenLine> lines;
    constexpr std::string_view kTitle =
        "Tolvane ~ arrows move, Right enters, Left goes up, ? for help";
    lines.push_back(
        {FillLine(columns_ >= kTitle.size() ? kTitle : "Tolvane ~ ? for help", columns_), true});
    std::string path = "--- ";
    if (current_ != kNoNode) {
        const std::size_t room = columns_ > 10 ? columns_ - 10 : 4;
        path += FitCells(tree_.Tag(current_), room, utf8_).text;
    }
    path += ' ';
    lines.push_back({FillLine(path, columns_, '-'), false});

    const std::size_t page = ListRows();
    std::vector<std::string> box;
    if (help_) box = HelpLines();
    if (details_ && !rows_.empty()) box = DetailLines();
    if (!box.empty()) {
        // Too tall for the screen: its last line, which says how to close
        // it, stays in sight.
        if (box.size() > page) {
            box[page - 1] = box.back();
            box.resize(page);
        }
        for (std::size_t i = 0; i < page; ++i)
            lines.push_back({FillLine(i < box.size() ? box[i] : std::string(), columns_), false});
    } else {
        for (std::size_t i = 0; i < page; ++i) {
            const std::size_t r = top_ + i;
            if (r >= rows_.size()) {
                lines.push_back({FillLine(i == 0 ? " (empty directory)" : "", columns_), false});
                continue;
            }
            lines.push_back({FillLine(EntryLine(rows_[r]), columns_), r == cursor_});
        }
    }

    std::string status;
    if (!note_.empty()) {
        status = " " + note_;
    } else {
        const std::string items =
            "  Items: " + Grouped(current_ == kNoNode ? 0 : Items({true, current_})) +
            "  Order: " + OrderName(order_) + (descending_ ? " v" : " ^");
        status = " Total " + FormatBinarySize(CurrentTotal());
        // What is counted goes first when the line is narrow: the order
        // stays whole.
        const std::string measure = " (" + MeasureName(measure_) + ")";
        if (CharacterCount(status + measure + items) <= columns_) status += measure;
        status += items;
    }
    lines.push_back({FillLine(status, columns_), true});
    return lines;
}

std::vector<ScreenLine> ProgressLines(const WalkProgress& progress, std::size_t columns,
                                      std::size_t rows, bool utf8) {
    columns = std::max<std::size_t>(columns, 20);
    const std::size_t room = columns > 16 ? columns - 16 : 4;
    std::vector<std::string> text = {
        "",
        "  Walking       " + FitCells(progress.root, room, utf8).text,
        "",
        "  Directories   " + Grouped(progress.directories),
        "  Files         " + Grouped(progress.files),
        "  Size          " + FormatBinarySize(progress.bytes) + " (" + Grouped(progress.bytes) +
            " bytes)",
        "  Now in        " + FitCells(progress.current, room, utf8).text,
        "",
        "  q or Esc stops the walk",
    };
    std::vector<ScreenLine> lines;
    lines.push_back({FillLine("Tolvane ~ walking", columns), true});
    for (std::size_t i = 1; i < rows; ++i)
        lines.push_back(
            {FillLine(i - 1 < text.size() ? text[i - 1] : std::string(), columns), false});
    return lines;
}

}  // namespace tolvane::cli
