// What the browser draws: its entries' lines, the details, the help, the
// title, path and status lines, and the walk's progress.
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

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

// Column widths in cells. Each is used both to pad its column and to work out the width a row
// needs.
constexpr std::size_t kSizeCells = 9;     // "1023 GiB", "12.3 MiB"
constexpr std::size_t kItemCells = 8;     // "  12,345", "1,234,567"
constexpr std::size_t kBarCells = 10;     // "##########"
constexpr std::size_t kTimeCells = 16;    // "2025-10-09 08:53"
constexpr std::size_t kChangeCells = 10;  // "+1.23 GiB", "new"
// The cells a name keeps before the columns beside it give way.
constexpr std::size_t kNameRoom = 20;

std::string Grouped(std::uint64_t n) { return FormatNumber(n, patterns::kListing); }

// A line of `columns` cells: `text` (already safe) cut or filled out.
std::string FillLine(std::string_view text, std::size_t columns, char fill = ' ') {
    CellText fitted = FitCells(text, columns, true, TextKind::kText);
    // Fill is added only when the fitted text is narrower than the line. For example, 5 cells of
    // text in 8 columns gets 3 fill characters.
    fitted.text.append(columns > fitted.cells ? columns - fitted.cells : 0, fill);
    return fitted.text;
}

// Any measure other than kAllocated is named as the length of files.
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
    // Reached only for a value outside the enum's four names, and gives an empty name.
    return {};
}

// Local time, as `ls -l --time-style=long-iso` and ncdu show it.
std::string TimeText(FileTime time) {
    // The unknown-time value is checked before any conversion. If the calendar conversion fails,
    // or the text does not fit the 40-byte buffer, the raw count of seconds is shown instead.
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

// The m column: to the minute, as ncdu's.
std::string ShortTime(FileTime time) {
    // Falls back to "-" rather than to raw seconds, so the 16-cell column keeps its width.
    if (time == kUnknownTime) return "-";
    std::tm parts{};
    char text[40];
    if (!CalendarParts(static_cast<std::time_t>(time), false, parts) ||
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &parts) == 0) {
        return "-";
    }
    return text;
}

// What the entry itself says on disk, looked at when its details are shown:
// a link's target, its inode and how many names it has.
std::vector<std::string> OnDiskLines(const std::string& path, bool utf8) {
    std::vector<std::string> lines;
#ifdef _WIN32
    (void)path;
    (void)utf8;
#else
    // lstat looks at the entry itself, so a link is described as a link, not as the file it points
    // to.
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return lines;
    if (S_ISLNK(st.st_mode)) {
        std::string target(4096, '\0');
        // readlink does not end the text with a NUL, so its returned count sets the length. If it
        // fails, the Link line is left out.
        const ssize_t n = readlink(path.c_str(), target.data(), target.size());
        if (n >= 0) {
            target.resize(static_cast<std::size_t>(n));
            lines.push_back("Link to:         " + TerminalText(target, utf8).text);
        }
    }
    lines.push_back("Inode:           " + std::to_string(st.st_ino) + " on device " +
                    std::to_string(st.st_dev));
    lines.push_back("Links:           " + std::to_string(st.st_nlink));
#endif
    return lines;
}

}  // namespace

// Lays out a row in this order: the mark, the size right-aligned in 9 cells, then the share block,
// the item count, the time and the change columns, and last the name in whatever cells remain. The
// marks are tested in a fixed order and the first match wins. For example, a mount point that also
// has a copy shows '>', and a hard-linked file with a copy shows '='.
std::string Browser::EntryLine(const BrowseRow& row) const {
    const std::uint64_t size = Size(row);
    const std::uint64_t total = CurrentTotal();
    std::string line;
    // One mark as ncdu shows them: ! not read, . something below not read,
    // > another file system, @ the entry is a link, e a directory with
    // nothing in it, H a file with more names, < left out by the
    // exclusions. A directory holding links says so only in its details:
    // most of /usr does.
    char mark = ' ';
    const bool up = row.kind == RowKind::kUp;
    if (row.kind == RowKind::kExcluded) {
        mark = '<';
    } else if (up) {
        mark = ' ';
    } else if (row.directory) {
        const std::uint8_t m = tree_.Marks(static_cast<NodeId>(row.index));
        mark = (m & node_marks::kUnreadable)   ? '!'
               : HoldsUnreadable(row)          ? '.'
               : (m & node_marks::kMountPoint) ? '>'
               : HasCopies(row)                ? '='
               : EmptyDirectory(row)           ? 'e'
                                               : ' ';
    } else {
        const std::uint8_t m = files_.FileMarks(row.index);
        mark = (m & file_marks::kUnreadable)   ? '!'
               : (m & file_marks::kLink)       ? '@'
               : HasCopies(row)                ? '='
               : (m & file_marks::kHardLinked) ? 'H'
                                               : ' ';
    }
    line += mark;
    // The ".." row and what the exclusions left out have no numbers.
    const bool numbers = row.kind == RowKind::kEntry;
    AppendRightAligned(line, numbers ? FormatBinarySize(size) : std::string(), kSizeCells);
    // On a narrow terminal the name keeps room: the bar goes first, then
    // the item count, then the percentage, as ncdu drops its graph.
    bool showPercent = share_ != ShareStyle::kBar;
    bool showBar = share_ != ShareStyle::kPercent;
    bool showItems = true;
    bool showTime = times_;
    bool showChange = ShowingChange();
    // The width counts the mark, 9 size cells and the space opening the share block. Both share
    // parts add 1 + 6 + 1 + 10 + 2, for 31 in all, and items add 9. For example, at 50 columns
    // with both parts shown, 40 + 20 exceeds 50, so the bar goes. That leaves 11 + 9 + 9 = 29, and
    // 49 fits. The time and change columns go before anything else.
    const auto width = [&] {
        std::size_t w = 1 + kSizeCells + 1;
        if (showPercent || showBar) {
            w += 1 + (showPercent ? 6 : 0) + (showPercent && showBar ? 1 : 0) +
                 (showBar ? kBarCells : 0) + 2;
        }
        return w + (showItems ? kItemCells + 1 : 0) + (showTime ? kTimeCells + 1 : 0) +
               (showChange ? kChangeCells + 1 : 0);
    };
    if (width() + kNameRoom > columns_) showTime = false;
    if (width() + kNameRoom > columns_) showChange = false;
    if (width() + kNameRoom > columns_) showBar = false;
    if (width() + kNameRoom > columns_) showItems = false;
    if (width() + kNameRoom > columns_) showPercent = false;
    if (showPercent || showBar) {
        line += numbers ? " [" : "  ";
        // The bar rounds to the nearest cell: a share of 347 per thousand gives (3470 + 500) /
        // 1000 = 3 '#' cells, and 950 per thousand gives all 10.
        const int permille = SharePermille(size, total);
        std::string percent;
        // The percentage is left blank when the directory's total is 0.
        AppendRightAligned(percent, total == 0 || !numbers ? "" : FormatShare(size, total), 6);
        std::string bar(kBarCells, ' ');
        if (numbers) {
            std::fill_n(bar.begin(), (static_cast<std::size_t>(permille) * kBarCells + 500) / 1000,
                        '#');
        }
        if (showPercent) line += percent;
        if (showPercent && showBar) line += ' ';
        if (showBar) line += bar;
        line += numbers ? "] " : "  ";
    } else {
        line += ' ';
    }
    if (showItems) {
        // Only directory entries have an item count. Files, ".." and rows left out by the
        // exclusions get blank cells.
        if (row.directory)
            AppendRightAligned(line, Grouped(Items(row)), kItemCells);
        else
            line.append(kItemCells, ' ');
        line += ' ';
    }
    if (showTime) {
        AppendRightAligned(line, numbers ? ShortTime(Modified(row)) : std::string(), kTimeCells);
        line += ' ';
    }
    if (showChange) {
        AppendRightAligned(line, ChangeText(row), kChangeCells);
        line += ' ';
    }
    // The name gets what is left of the width, at least 1 cell. For example, 60 cells used on an
    // 80-column screen leave 20 for the name.
    const std::size_t used = CharacterCount(line);
    const std::size_t nameCells = columns_ > used + 1 ? columns_ - used : 1;
    // Directories start with the separator, as ncdu shows them.
    const bool slash = row.directory || up ||
                       (row.kind == RowKind::kExcluded && excluded_->IsDirectory(row.index));
    if (slash) line += kSeparator;
    line += FitCells(Name(row), nameCells - (slash ? 1 : 0), utf8_).text;
    return line;
}

// Needs at least one row, since it reads the row under the cursor; Lines calls it only when rows
// exist. Labels are 17 cells wide, and values start after them.
std::vector<std::string> Browser::DetailLines() const {
    const BrowseRow& row = rows_[cursor_];
    std::vector<std::string> lines;
    // A line too wide loses its label, never its number.
    const auto add = [&](std::string_view label, const std::string& value) {
        std::string line = std::string(label) + value;
        if (CharacterCount(line) > columns_) line = value;
        lines.push_back(std::move(line));
    };
    // Gives the size in binary units followed by the exact count of bytes, and says "byte" when
    // the count is 1.
    const auto sizes = [&](std::uint64_t bytes) {
        return FormatBinarySize(bytes) + " (" + Grouped(bytes) +
               (bytes == 1 ? " byte)" : " bytes)");
    };
    const std::size_t label = 17;
    // Wrapped text gets the width less the label, at least 8 cells. For example, 80 columns give
    // 63 cells.
    const std::size_t room = columns_ > label + 8 ? columns_ - label : 8;
    // The name and the path whole over a few lines; a longer one loses its
    // middle, so the lines after them stay on the screen.
    const auto long_ = [&](std::string_view first, std::string_view text) {
        std::vector<CellText> wrapped = WrapCells(text, room, utf8_);
        // Text that would wrap to more than three lines is first fitted to three lines' worth of
        // cells, then wrapped again, so the lines after it stay in sight.
        if (wrapped.size() > 3) {
            wrapped = WrapCells(FitCells(text, room * 3, utf8_).text, room, true);
            // FitCells made it safe already; WrapCells keeps it as it is.
        }
        for (std::size_t i = 0; i < wrapped.size(); ++i)
            lines.push_back(std::string(i == 0 ? first : "                 ") + wrapped[i].text);
    };
    long_("Name:            ", Name(row));
    long_("Path:            ", Path(row));
    // A row left out by the exclusions has no numbers, only its type and why it is not counted.
    if (row.kind == RowKind::kExcluded) {
        add("Type:            ", excluded_->IsDirectory(row.index) ? "directory" : "file");
        add("State:           ", "left out by the exclusions, not counted");
        lines.push_back({});
        lines.push_back("i or Esc closes; arrows move to the next entry");
        return lines;
    }
    add("Type:            ", row.directory ? "directory" : "file");
    std::uint64_t length = 0, disk = 0;
    std::string state;
    // A directory's totals follow the current c setting through DirectoryBytes and
    // DirectoryAllocated, not the tree's raw totals.
    if (row.directory) {
        const auto node = static_cast<NodeId>(row.index);
        length = DirectoryBytes(node);
        disk = DirectoryAllocated(node);
        const std::uint8_t m = tree_.Marks(node);
        if (m & node_marks::kUnreadable) state += "could not be read; ";
        if (HoldsUnreadable(row)) state += "something below could not be read (u lists it); ";
        if (m & node_marks::kMountPoint) state += "mount point, not entered; ";
        if (m & node_marks::kHoldsLinks) state += "holds links, counted but not followed; ";
    } else {
        length = files_.FileSize(row.index);
        disk = files_.FileAllocated(row.index);
        const std::uint8_t m = files_.FileMarks(row.index);
        if (m & file_marks::kUnreadable) state += "could not be looked at (counted as 0 bytes); ";
        if (m & file_marks::kLink) state += "a link, counted by its own size; ";
        if (m & file_marks::kHardLinked) state += "has several names (hard links); ";
        // Shown only while counting once, and only for a file marked as a later name.
        if (linksOnce_ && (m & (file_marks::kCountedBefore | file_marks::kNamedBefore)))
            state += "counted under its first name only; ";
    }
    add(row.directory ? "Length of files: " : "Length:          ", sizes(length));
    add("Space on disk:   ", sizes(disk));
    add(row.directory ? "Newest file:     " : "Modified:        ", TimeText(Modified(row)));
    if (row.directory) {
        const auto node = static_cast<NodeId>(row.index);
        add("Files below:     ", Grouped(DirectoryFiles(node)));
        add("Directories:     ", Grouped(tree_.Subdirectories(node)) + " below, " +
                                     Grouped(tree_.ChildCount(node)) + " directly");
    }
    // Each part of the state ends in "; ", and the last one is cut off. With no marks at all, the
    // state is "read".
    if (state.empty())
        state = "read";
    else
        state.resize(state.size() - 2);
    add("State:           ", state);
    if (onDisk_) {
        for (std::string& line : OnDiskLines(Path(row), utf8_)) {
            // The on-disk labels are 17 characters, so a line too wide loses exactly its label and
            // keeps its value.
            if (CharacterCount(line) > columns_) line.erase(0, label);
            lines.push_back(std::move(line));
        }
    }
    lines.push_back({});
    lines.push_back("i or Esc closes; arrows move to the next entry");
    return lines;
}

// Static text. Lines scrolls it when the screen is too short.
std::vector<std::string> Browser::HelpLines() {
    // At most 60 columns; on a screen too short for it, it scrolls.
    return {
        "Keys",
        "  Up, Down, k, j      move",
        "  Page Up, Page Down  move a screen",
        "  Home, End, G        first, last entry",
        "  Right, Enter, l     enter the directory",
        "  Left, Bksp, h, <    go up (so does Enter on /..)",
        "  s, n, C             order by size, name, number of items",
        "  M                   order by modification, newest first",
        "                      (a directory: its newest file)",
        "                      the same key again: the other way",
        "  t                   directories first, or mixed in",
        "  g                   percentage, bar, or both",
        "  m                   modification time column",
        "  a                   length of files or space on disk",
        "  i                   details of the entry",
        "  /                   search: keep the entries whose name",
        "                      holds the text; n next, Esc ends",
        "  u                   what could not be read",
        "  c                   hard links counted once, or every name",
        "  e                   show what --exclude left out, or not",
        "  H                   Change column: against the latest",
        "                      remembered run of this root",
        "  R                   pick another remembered run",
        "  D                   what below is stored twice: duplicated",
        "                      bytes and the groups (reads the files)",
        "  b                   a shell in this directory ($SHELL)",
        "  r                   walk again, back to this directory",
        "  q                   quit",
        "",
        "Marks: ! not read  . something below not read",
        "       > mount point, not entered  e empty  @ link",
        "       H file with several names  < left out by --exclude",
        "       = has a copy elsewhere (after D)",
        "Tolvane only reads: nothing is deleted or changed.",
        "",
        "Any key closes this help.",
    };
}

// A directory's change since the run compared with, in binary units; its
// files have no column of their own in a remembered run.
std::string Browser::ChangeText(const BrowseRow& row) const {
    // Empty for files, the ".." row and rows left out by the exclusions. A directory the
    // comparison does not know is "new".
    if (change_ == nullptr || !row.directory || row.kind != RowKind::kEntry) return {};
    const auto node = static_cast<NodeId>(row.index);
    if (!change_->Known(node)) return "new";
    const std::uint64_t now = change_->Now(node), then = change_->Then(node);
    if (now == then) return "0";
    // The difference is taken larger minus smaller, so the unsigned values never wrap. It is then
    // multiplied by the unit's divisor to give bytes. For example, with a divisor of 1024, now 10
    // and then 4 give 6144 bytes, shown with a '+'.
    const std::uint64_t divisor = change_->Unit().divisor;
    return (now > then ? "+" : "-") +
           FormatBinarySize((now > then ? now - then : then - now) * divisor);
}

std::vector<std::string> Browser::RunLines() const {
    std::vector<std::string> lines = {
        "Remembered runs of this root: Enter compares with the one marked", ""};
    // The run at runSelected_ is the one marked with "> ".
    for (std::size_t i = 0; i < runs_.size(); ++i)
        lines.push_back((i == runSelected_ ? "> " : "  ") + runs_[i]);
    lines.push_back({});
    lines.push_back("Other keys close this list.");
    return lines;
}

std::vector<std::string> Browser::UnreadLines() const {
    std::vector<std::string> lines = {"Could not be read (also on standard error at the end)", ""};
    if (unreadable_.empty()) lines.push_back("  everything was read");
    // Each line is passed through TerminalText before it is shown.
    for (const std::string& u : unreadable_) lines.push_back("  " + TerminalText(u, utf8_).text);
    lines.push_back({});
    lines.push_back("Any key closes this list.");
    return lines;
}

// A search, whether still being typed or kept, takes the line before any note. Its count leaves
// out the ".." row of the unfiltered rows.
std::string Browser::StatusLine() const {
    if (typing_ || !search_.empty()) {
        std::string line = " /" + TerminalText(search_, utf8_).text + (typing_ ? "_" : "") + "  " +
                           Grouped(rows_.size()) + " of " +
                           Grouped(unfiltered_.size() - BodyStart(unfiltered_));
        line += typing_ ? "  Enter keeps, Esc ends" : "  n next, Esc ends";
        return line;
    }
    if (!note_.empty()) return " " + note_;
    // With no current directory every number is 0.
    const std::uint64_t disk = current_ == kNoNode ? 0 : DirectoryAllocated(current_);
    const std::uint64_t length = current_ == kNoNode ? 0 : DirectoryBytes(current_);
    // The current directory is counted as a directory row of its own node.
    const std::string items = Grouped(current_ == kNoNode ? 0 : Items({true, current_}));
    const std::string order = std::string("Order: ") + OrderName(order_) +
                              (descending_ ? " v" : " ^") + (directoriesFirst_ ? ", dirs" : "");
    // Both measures, as ncdu shows them; on a narrow line the labels go
    // before any number is cut, and what is counted goes first.
    const std::string forms[] = {
        " Total disk usage: " + FormatBinarySize(disk) +
            "  Apparent size: " + FormatBinarySize(length) + "  Items: " + items + "  " + order +
            "  (" + MeasureName(measure_) + ")",
        " Total disk usage: " + FormatBinarySize(disk) +
            "  Apparent size: " + FormatBinarySize(length) + "  Items: " + items + "  " + order,
        " Disk: " + FormatBinarySize(disk) + "  Apparent: " + FormatBinarySize(length) +
            "  Items: " + items + "  " + order,
        " Total disk usage: " + FormatBinarySize(disk) +
            "  Apparent size: " + FormatBinarySize(length) + "  Items: " + items,
        " Disk: " + FormatBinarySize(disk) + "  Apparent: " + FormatBinarySize(length) +
            "  Items: " + items,
        " " + FormatBinarySize(disk) + " / " + FormatBinarySize(length) + "  " + items,
        " " + FormatBinarySize(disk) + " / " + FormatBinarySize(length),
    };
    // The forms run from widest to narrowest, and the first that fits is used. If none fits, the
    // narrowest is returned anyway and FillLine cuts it.
    for (const std::string& form : forms) {
        if (CharacterCount(form) <= columns_) return form;
    }
    return forms[std::size(forms) - 1];
}

// The title and the status line are drawn selected. The path line is cached in the mutable fields
// and rebuilt only when the width differs from the one it was made for.
std::vector<ScreenLine> Browser::Lines() const {
    std::vector<ScreenLine> lines;
    constexpr std::string_view kTitle =
        "Tolvane ~ arrows move, Right enters, Left goes up, ? for help";
    lines.push_back(
        {FillLine(columns_ >= kTitle.size() ? kTitle : "Tolvane ~ ? for help", columns_), true});
    if (fittedColumns_ != columns_) {
        // The path gets the width less 10 cells, at least 4, after a "--- " prefix. The rest of
        // the line is filled with '-'.
        const std::size_t room = columns_ > 10 ? columns_ - 10 : 4;
        fittedPath_ = "--- " + FitCells(currentPath_, room, utf8_).text + ' ';
        fittedPath_ = FillLine(fittedPath_, columns_, '-');
        fittedColumns_ = columns_;
    }
    lines.push_back({fittedPath_, false});

    const std::size_t page = ListRows();
    std::vector<std::string> box;
    bool scrolls = false;
    // Later assignments win: the details over the run list, the duplicates, the unread list and
    // the help. Only these four lists scroll, and the details are shown only when there is a row.
    if (help_) box = HelpLines(), scrolls = true;
    if (unreadList_) box = UnreadLines(), scrolls = true;
    if (dupList_) box = DuplicateLines(), scrolls = true;
    if (runList_) box = RunLines(), scrolls = true;
    if (details_ && !rows_.empty()) box = DetailLines();
    if (!box.empty()) {
        if (scrolls && box.size() > page) {
            // Too tall for the screen: it scrolls, and its last line says how.
            const std::size_t shown = page > 1 ? page - 1 : 1;
            const std::size_t top = std::min(boxTop_, box.size() - shown);
            std::vector<std::string> part(box.begin() + static_cast<std::ptrdiff_t>(top),
                                          box.begin() + static_cast<std::ptrdiff_t>(top + shown));
            if (page > 1) {
                part.push_back(top + shown < box.size() ? "-- Down: more; other keys close --"
                                                        : "-- Up: back; other keys close --");
            }
            box = std::move(part);
        } else if (box.size() > page) {
            // Its last line, which says how to close it, stays in sight.
            box[page - 1] = box.back();
            box.resize(page);
        }
        for (std::size_t i = 0; i < page; ++i)
            lines.push_back({FillLine(i < box.size() ? box[i] : std::string(), columns_), false});
    } else {
        // Rows are drawn from top_. Only when nothing at all is shown from top_ does the first
        // line say why: the directory is empty, or no name holds the search text.
        for (std::size_t i = 0; i < page; ++i) {
            const std::size_t r = top_ + i;
            if (r >= rows_.size()) {
                const char* empty = search_.empty() && !typing_ ? " (empty directory)"
                                                                : " (no name holds the text)";
                lines.push_back({FillLine(i == 0 ? empty : "", columns_), false});
                continue;
            }
            lines.push_back({FillLine(EntryLine(rows_[r]), columns_), r == cursor_});
        }
    }
    lines.push_back({FillLine(StatusLine(), columns_), true});
    return lines;
}

// Builds a full screen: a selected title line, then `rows` - 1 text lines, blank past the end of
// the text. A screen shorter than the text loses its last lines, the stop hint first. The width is
// at least 20 columns.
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
    if (progress.reading) {
        std::string read = "  Read          " + FormatBinarySize(progress.inputBytes);
        if (progress.inputSize > 0) read += " of " + FormatBinarySize(progress.inputSize);
        // When a scan is being read back, the Read line goes before "Now in".
        text.insert(text.begin() + 6, read);
    }
    std::vector<ScreenLine> lines;
    lines.push_back({FillLine("Tolvane ~ walking", columns), true});
    for (std::size_t i = 1; i < rows; ++i)
        lines.push_back(
            {FillLine(i - 1 < text.size() ? text[i - 1] : std::string(), columns), false});
    return lines;
}

}  // namespace tolvane::cli
