#include "cli/browser.h"

#include <algorithm>

#include "base/path_rules.h"
#include "cli/terminal_text.h"
#include "format/binary_size.h"
#include "format/numeric_pattern.h"
#include "format/text_columns.h"

namespace tolvane::cli {
namespace {

constexpr std::size_t kSizeCells = 9;  // "1023 GiB", "12.3 MiB"
constexpr std::size_t kItemCells = 8;  // "  12,345", "1,234,567"
constexpr std::size_t kBarCells = 10;  // "##########"
constexpr std::size_t kHeadLines = 2;  // title, path
constexpr std::size_t kFootLines = 1;  // status

std::string Grouped(std::uint64_t n) { return FormatNumber(n, patterns::kListing); }

// A line of `columns` cells: `text` (already safe) cut or filled out.
std::string FillLine(std::string_view text, std::size_t columns, char fill = ' ') {
    CellText fitted = FitCells(text, columns, true);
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

}  // namespace

Browser::Browser(const DirectoryTree& tree, const FileStore& files, Measure measure, bool utf8)
    : tree_(tree), files_(files), utf8_(utf8), measure_(measure) {
    if (!tree_.Empty()) Load(tree_.Root(), kNoNode);
}

std::string_view Browser::Name(const BrowseRow& row) const {
    return row.directory ? tree_.Name(static_cast<NodeId>(row.index)) : files_.FileName(row.index);
}

std::uint64_t Browser::Size(const BrowseRow& row) const {
    const bool allocated = measure_ == Measure::kAllocated;
    if (row.directory) {
        const auto node = static_cast<NodeId>(row.index);
        return allocated ? tree_.Allocated(node) : tree_.Bytes(node);
    }
    return allocated ? files_.FileAllocated(row.index) : files_.FileSize(row.index);
}

std::uint64_t Browser::DirectoryItems(NodeId node) const {
    if (descendants_.empty()) {
        // Parents come before their children in the store, so one pass from
        // the end adds every directory into its parent.
        descendants_.assign(tree_.Size(), 0);
        for (NodeId n = static_cast<NodeId>(tree_.Size()); n-- > 1;) {
            const NodeId p = tree_.Parent(n);
            if (p != kNoNode && p < n) descendants_[p] += descendants_[n] + 1;
        }
    }
    return descendants_[node] + tree_.Files(node);
}

std::uint64_t Browser::Items(const BrowseRow& row) const {
    return row.directory ? DirectoryItems(static_cast<NodeId>(row.index)) : 0;
}

std::string Browser::Path(const BrowseRow& row) const {
    if (row.directory) return tree_.Tag(static_cast<NodeId>(row.index));
    return JoinPath(tree_.Tag(current_), files_.FileName(row.index));
}

std::uint64_t Browser::CurrentTotal() const {
    if (current_ == kNoNode) return 0;
    return Size({true, current_});
}

void Browser::Load(NodeId node, NodeId select) {
    current_ = node;
    rows_.clear();
    const std::size_t kids = tree_.ChildCount(node);
    rows_.reserve(kids);
    for (std::size_t r = 0; r < kids; ++r) rows_.push_back({true, tree_.Child(node, r)});
    // The file store knows the directories in the tree's numbering.
    if (node < files_.DirectoryCount()) {
        const FileIndex first = files_.FirstFile(node);
        for (FileIndex f = first; f < first + files_.FilesIn(node); ++f)
            rows_.push_back({false, f});
    }
    cursor_ = 0;
    top_ = 0;
    Sort();
    // The first entry, or the directory just left.
    cursor_ = 0;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].directory && rows_[i].index == select) cursor_ = i;
    }
    top_ = 0;
    KeepCursorInView();
}

void Browser::Leave() {
    const NodeId parent = tree_.Parent(current_);
    const NodeId left = current_;
    // The directory above as it was shown, unless its order has changed
    // since: leaving a directory of a million entries sorts nothing.
    if (!above_.empty() && above_.back().node == parent && above_.back().order == order_ &&
        above_.back().descending == descending_ && above_.back().measure == measure_) {
        rows_ = std::move(above_.back().rows);
        above_.pop_back();
        current_ = parent;
        cursor_ = 0;
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            if (rows_[i].directory && rows_[i].index == left) cursor_ = i;
        }
        top_ = 0;
        KeepCursorInView();
        return;
    }
    above_.clear();
    Load(parent, left);
}

void Browser::Sort() {
    const BrowseRow keep = rows_.empty() ? BrowseRow{false, 0} : rows_[cursor_];
    const auto byName = [&](const BrowseRow& a, const BrowseRow& b) {
        return NaturalLess(Name(a), Name(b));
    };
    // Equal sizes and counts keep the order the walk found them in (byte
    // order of names), directories first: the same every time, and cheap on
    // a directory of a million entries.
    const auto found = [](const BrowseRow& a, const BrowseRow& b) {
        return a.directory != b.directory ? a.directory : a.index < b.index;
    };
    if (order_ == BrowseOrder::kName) {
        std::sort(rows_.begin(), rows_.end(), [&](const BrowseRow& a, const BrowseRow& b) {
            return descending_ ? byName(b, a) : byName(a, b);
        });
    } else {
        // Each row's key looked up once, not at every comparison: a million
        // lookups into the stores would each miss the cache.
        struct Keyed {
            std::uint64_t key;
            BrowseRow row;
        };
        const bool items = order_ == BrowseOrder::kItems;
        std::vector<Keyed> keyed;
        keyed.reserve(rows_.size());
        for (const BrowseRow& r : rows_) keyed.push_back({items ? Items(r) : Size(r), r});
        std::sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
            if (a.key != b.key) return descending_ ? a.key > b.key : a.key < b.key;
            return found(a.row, b.row);
        });
        for (std::size_t i = 0; i < keyed.size(); ++i) rows_[i] = keyed[i].row;
    }
    // The cursor stays on the entry it was on.
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].directory == keep.directory && rows_[i].index == keep.index) cursor_ = i;
    }
    KeepCursorInView();
}

void Browser::SetOrder(BrowseOrder order) {
    if (order == BrowseOrder::kModified) {
        // The stores hold no modification times.
        note_ = "Modification times are not known for this walk.";
        return;
    }
    // The same key again turns the order round; a new one starts as ncdu
    // does: sizes and counts largest first, names from A.
    if (order == order_)
        descending_ = !descending_;
    else
        descending_ = order != BrowseOrder::kName;
    order_ = order;
    Sort();
}

std::size_t Browser::ListRows() const {
    const std::size_t fixed = kHeadLines + kFootLines;
    return screenRows_ > fixed ? screenRows_ - fixed : 1;
}

void Browser::KeepCursorInView() {
    const std::size_t page = ListRows();
    if (cursor_ < top_) top_ = cursor_;
    if (cursor_ >= top_ + page) top_ = cursor_ + 1 - page;
    // No empty lines below the last entry while earlier ones are hidden.
    if (rows_.size() >= page && top_ > rows_.size() - page) top_ = rows_.size() - page;
    if (rows_.size() < page) top_ = 0;
}

void Browser::Move(std::int64_t delta) {
    if (rows_.empty()) return;
    const auto last = static_cast<std::int64_t>(rows_.size() - 1);
    const std::int64_t to =
        std::clamp(static_cast<std::int64_t>(cursor_) + delta, std::int64_t{0}, last);
    cursor_ = static_cast<std::size_t>(to);
    KeepCursorInView();
}

void Browser::Resize(std::size_t columns, std::size_t rows) {
    columns_ = std::max<std::size_t>(columns, 20);
    screenRows_ = std::max<std::size_t>(rows, kHeadLines + kFootLines + 1);
    KeepCursorInView();
}

bool Browser::Press(BrowseKey key) {
    note_.clear();
    const bool moves = key == BrowseKey::kUp || key == BrowseKey::kDown ||
                       key == BrowseKey::kPageUp || key == BrowseKey::kPageDown ||
                       key == BrowseKey::kHome || key == BrowseKey::kEnd;
    if (help_) {
        help_ = false;
        return true;
    }
    if (details_ && !moves) {
        details_ = false;
        return true;
    }
    const auto page = static_cast<std::int64_t>(ListRows());
    switch (key) {
        case BrowseKey::kUp:
            Move(-1);
            break;
        case BrowseKey::kDown:
            Move(1);
            break;
        case BrowseKey::kPageUp:
            Move(-page);
            break;
        case BrowseKey::kPageDown:
            Move(page);
            break;
        case BrowseKey::kHome:
            Move(-static_cast<std::int64_t>(rows_.size()));
            break;
        case BrowseKey::kEnd:
            Move(static_cast<std::int64_t>(rows_.size()));
            break;
        case BrowseKey::kEnter:
            if (!rows_.empty() && rows_[cursor_].directory) {
                const auto child = static_cast<NodeId>(rows_[cursor_].index);
                above_.push_back({current_, std::move(rows_), order_, descending_, measure_});
                Load(child, kNoNode);
            }
            break;
        case BrowseKey::kLeave:
            if (current_ != kNoNode && tree_.Parent(current_) != kNoNode) Leave();
            break;
        case BrowseKey::kOrderSize:
            SetOrder(BrowseOrder::kSize);
            break;
        case BrowseKey::kOrderName:
            SetOrder(BrowseOrder::kName);
            break;
        case BrowseKey::kOrderItems:
            SetOrder(BrowseOrder::kItems);
            break;
        case BrowseKey::kOrderModified:
            SetOrder(BrowseOrder::kModified);
            break;
        case BrowseKey::kCycleShare:
            share_ = share_ == ShareStyle::kPercent ? ShareStyle::kBar
                     : share_ == ShareStyle::kBar   ? ShareStyle::kBoth
                                                    : ShareStyle::kPercent;
            break;
        case BrowseKey::kToggleMeasure:
            measure_ = measure_ == Measure::kLength ? Measure::kAllocated : Measure::kLength;
            if (order_ == BrowseOrder::kSize) Sort();
            break;
        case BrowseKey::kDetails:
            details_ = !rows_.empty();
            break;
        case BrowseKey::kHelp:
            help_ = true;
            break;
        case BrowseKey::kQuit:
            return false;
        case BrowseKey::kEscape:
        case BrowseKey::kOther:
            break;
    }
    return true;
}

std::string Browser::EntryLine(const BrowseRow& row) const {
    const std::uint64_t size = Size(row);
    const std::uint64_t total = CurrentTotal();
    std::string line;
    // One mark as ncdu shows them: ! not read, > another file system, @ a
    // link (or a directory holding links, counted but not followed), H a
    // file with more names.
    char mark = ' ';
    if (row.directory) {
        const std::uint8_t m = tree_.Marks(static_cast<NodeId>(row.index));
        mark = (m & node_marks::kUnreadable)   ? '!'
               : (m & node_marks::kMountPoint) ? '>'
               : (m & node_marks::kHoldsLinks) ? '@'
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
    line += " [";
    const int permille = SharePermille(size, total);
    std::string percent;
    AppendRightAligned(percent, total == 0 ? "" : FormatShare(size, total), 6);
    std::string bar(kBarCells, ' ');
    std::fill_n(bar.begin(), (static_cast<std::size_t>(permille) * kBarCells + 500) / 1000, '#');
    if (share_ != ShareStyle::kBar) line += percent;
    if (share_ == ShareStyle::kBoth) line += ' ';
    if (share_ != ShareStyle::kPercent) line += bar;
    line += "] ";
    if (row.directory)
        AppendRightAligned(line, Grouped(Items(row)), kItemCells);
    else
        line.append(kItemCells, ' ');
    line += ' ';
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
        return FormatBinarySize(bytes) + " (" + Grouped(bytes) + " bytes)";
    };
    const CellText name = TerminalText(Name(row), utf8_);
    add("Name:            ", name.text);
    add("Path:            ", TerminalText(Path(row), utf8_).text);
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
    add("Length of files: ", sizes(length));
    add("Space on disk:   ", sizes(disk));
    if (row.directory) {
        const auto node = static_cast<NodeId>(row.index);
        DirectoryItems(node);
        add("Files below:     ", Grouped(tree_.Files(node)));
        add("Directories:     ", Grouped(descendants_[node]) + " below, " +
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
    return {
        "Keys",
        "  Up, Down, k, j        move",
        "  Page Up, Page Down    move a screen",
        "  Home, End             first, last entry",
        "  Right, Enter, l       enter the directory",
        "  Left, Backspace, h    go up",
        "  s                     order by size (again: turn round)",
        "  n                     order by name",
        "  C                     order by number of items",
        "  M                     order by modification time, where known",
        "  g                     percentage, bar, or both",
        "  a                     length of files or space on disk",
        "  i                     details of the entry",
        "  ?                     this help",
        "  q                     quit",
        "",
        "Marks: ! not read  > mount point, not entered  @ link, or holds links",
        "       H file with several names",
        "Tolvane only reads: nothing is deleted or changed.",
        "",
        "Any key closes this help.",
    };
}

std::vector<ScreenLine> Browser::Lines() const {
    std::vector<ScreenLine> lines;
    lines.push_back(
        {FillLine("Tolvane ~ arrows move, Right enters, Left goes up, ? for help", columns_),
         true});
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
        status = " Total " + FormatBinarySize(CurrentTotal()) + " (" + MeasureName(measure_) +
                 ")  Items: " + Grouped(current_ == kNoNode ? 0 : DirectoryItems(current_)) +
                 "  Order: " + OrderName(order_) + (descending_ ? " v" : " ^");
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
