#include "cli/browser.h"

#include <algorithm>

#include "base/path_rules.h"

namespace tolvane::cli {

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

std::uint64_t Browser::Items(const BrowseRow& row) const {
    if (!row.directory) return 0;
    const auto node = static_cast<NodeId>(row.index);
    return std::uint64_t{tree_.Subdirectories(node)} + tree_.Files(node);
}

FileTime Browser::Modified(const BrowseRow& row) const {
    return row.directory ? tree_.Newest(static_cast<NodeId>(row.index))
                         : files_.FileModified(row.index);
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
    // Equal sizes and counts keep the order the walk found them in (byte
    // order of names), directories first: the same every time, and cheap on
    // a directory of a million entries.
    const auto found = [](const BrowseRow& a, const BrowseRow& b) {
        return a.directory != b.directory ? a.directory : a.index < b.index;
    };
    if (order_ == BrowseOrder::kName) {
        // Each name found once in its store, not at every comparison.
        struct Named {
            std::string_view name;
            BrowseRow row;
        };
        std::vector<Named> named;
        named.reserve(rows_.size());
        for (const BrowseRow& r : rows_) named.push_back({Name(r), r});
        std::sort(named.begin(), named.end(), [&](const Named& a, const Named& b) {
            return descending_ ? NaturalLess(b.name, a.name) : NaturalLess(a.name, b.name);
        });
        for (std::size_t i = 0; i < named.size(); ++i) rows_[i] = named[i].row;
    } else if (order_ == BrowseOrder::kModified) {
        struct Timed {
            FileTime time;
            BrowseRow row;
        };
        std::vector<Timed> timed;
        timed.reserve(rows_.size());
        for (const BrowseRow& r : rows_) timed.push_back({Modified(r), r});
        // Unknown times last either way: they say nothing about age.
        std::sort(timed.begin(), timed.end(), [&](const Timed& a, const Timed& b) {
            if (a.time != b.time) {
                if (a.time == kUnknownTime || b.time == kUnknownTime) return b.time == kUnknownTime;
                return descending_ ? a.time > b.time : a.time < b.time;
            }
            return found(a.row, b.row);
        });
        for (std::size_t i = 0; i < timed.size(); ++i) rows_[i] = timed[i].row;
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
    // The same key again turns the order round; a new one starts as ncdu
    // does: sizes and counts largest first, times newest first, names from A.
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

}  // namespace tolvane::cli
