#include "cli/browser.h"

#include <algorithm>

#include "base/large_pages.h"
#include "base/path_rules.h"
#include "cli/name_key_sort.h"

namespace tolvane::cli {
namespace {

bool SameRow(const BrowseRow& a, const BrowseRow& b) {
    return a.directory == b.directory && a.index == b.index && a.kind == b.kind;
}

}  // namespace

Browser::Browser(const DirectoryTree& tree, const FileStore& files, Measure measure, bool utf8)
    : tree_(tree), files_(files), utf8_(utf8), measure_(measure) {
    // Once: every directory above one that could not be read, or above a
    // file that could not be looked at, up to the root.
    unreadBelow_.assign(tree_.Size(), false);
    const auto markAbove = [&](NodeId node) {
        for (NodeId up = node; up != kNoNode && !unreadBelow_[up]; up = tree_.Parent(up))
            unreadBelow_[up] = true;
    };
    for (NodeId n = 0; n < tree_.Size(); ++n) {
        if ((tree_.Marks(n) & node_marks::kUnreadable) && tree_.Parent(n) != kNoNode)
            markAbove(tree_.Parent(n));
    }
    for (DirIndex d = 0; d < files_.DirectoryCount() && d < tree_.Size(); ++d) {
        const FileIndex first = files_.FirstFile(d);
        for (FileIndex f = first; f < first + files_.FilesIn(d); ++f) {
            if (files_.FileMarks(f) & file_marks::kUnreadable) {
                // The file's own directory holds it; the mark is for above.
                markAbove(static_cast<NodeId>(d));
                break;
            }
        }
    }
    if (!tree_.Empty()) Load(tree_.Root(), kNoNode);
}

void ExcludedNames::Add(NodeId dir, std::string_view name, bool directory) {
    entries_.push_back({dir, directory, static_cast<std::uint32_t>(name.size()), names_.size()});
    names_.append(name);
}

std::pair<std::size_t, std::size_t> ExcludedNames::In(NodeId dir) const {
    const auto first = std::lower_bound(entries_.begin(), entries_.end(), dir,
                                        [](const Entry& e, NodeId d) { return e.dir < d; });
    const auto last = std::upper_bound(first, entries_.end(), dir,
                                       [](NodeId d, const Entry& e) { return d < e.dir; });
    return {static_cast<std::size_t>(first - entries_.begin()),
            static_cast<std::size_t>(last - entries_.begin())};
}

// Nothing in it at all: a directory holding only later names of files
// counted elsewhere (c) is not empty.
bool Browser::EmptyDirectory(const BrowseRow& row) const {
    const auto node = static_cast<NodeId>(row.index);
    if (tree_.Subdirectories(node) + tree_.Files(node) != 0) return false;
    return node >= files_.DirectoryCount() || files_.FilesIn(node) == 0;
}

bool Browser::HoldsUnreadable(const BrowseRow& row) const {
    return row.directory && row.index < unreadBelow_.size() && unreadBelow_[row.index];
}

void Browser::SetCurrent(NodeId node) {
    current_ = node;
    currentPath_ = node == kNoNode ? std::string() : tree_.Tag(node);
    fittedColumns_ = 0;
}

std::string_view Browser::Name(const BrowseRow& row) const {
    if (row.kind == RowKind::kUp) return "..";
    if (row.kind == RowKind::kExcluded) return excluded_->Name(row.index);
    return row.directory ? tree_.Name(static_cast<NodeId>(row.index)) : files_.FileName(row.index);
}

std::uint64_t Browser::Adjusted(NodeId node, std::uint64_t total,
                                const std::vector<std::uint64_t>& later) const {
    if (linksOnce_ == walkLinksOnce_ || node >= later.size()) return total;
    return linksOnce_ ? total - std::min(total, later[node]) : total + later[node];
}

std::uint64_t Browser::DirectoryBytes(NodeId node) const {
    return Adjusted(node, tree_.Bytes(node), laterBytes_);
}

std::uint64_t Browser::DirectoryAllocated(NodeId node) const {
    return Adjusted(node, tree_.Allocated(node), laterAllocated_);
}

std::uint64_t Browser::DirectoryFiles(NodeId node) const {
    return Adjusted(node, tree_.Files(node), laterFiles_);
}

std::uint64_t Browser::Size(const BrowseRow& row) const {
    const bool allocated = measure_ == Measure::kAllocated;
    if (row.directory) {
        const auto node = static_cast<NodeId>(row.index);
        return allocated ? DirectoryAllocated(node) : DirectoryBytes(node);
    }
    if (!IsFile(row)) return 0;
    return allocated ? files_.FileAllocated(row.index) : files_.FileSize(row.index);
}

std::uint64_t Browser::Items(const BrowseRow& row) const {
    if (!row.directory) return 0;
    const auto node = static_cast<NodeId>(row.index);
    return std::uint64_t{tree_.Subdirectories(node)} + DirectoryFiles(node);
}

FileTime Browser::Modified(const BrowseRow& row) const {
    if (row.directory) return tree_.Newest(static_cast<NodeId>(row.index));
    return IsFile(row) ? files_.FileModified(row.index) : kUnknownTime;
}

std::string Browser::Path(const BrowseRow& row) const {
    if (row.kind == RowKind::kUp) {
        const NodeId parent = tree_.Parent(current_);
        return parent == kNoNode ? currentPath_ : tree_.Tag(parent);
    }
    return JoinPath(currentPath_, Name(row));
}

void Browser::SetChange(const TreeComparison* change, std::string since) {
    change_ = change;
    changeSince_ = std::move(since);
}

// The list of runs: moves move the mark, Enter picks the marked run, any
// other key closes the list.
void Browser::PressInRunList(BrowseKey key) {
    const std::size_t last = runs_.empty() ? 0 : runs_.size() - 1;
    const std::size_t page = ListRows() > 2 ? ListRows() - 2 : 1;
    switch (key) {
        case BrowseKey::kUp:
            runSelected_ = runSelected_ > 0 ? runSelected_ - 1 : 0;
            break;
        case BrowseKey::kDown:
            runSelected_ = std::min(runSelected_ + 1, last);
            break;
        case BrowseKey::kPageUp:
            runSelected_ = runSelected_ > page ? runSelected_ - page : 0;
            break;
        case BrowseKey::kPageDown:
            runSelected_ = std::min(runSelected_ + page, last);
            break;
        case BrowseKey::kHome:
            runSelected_ = 0;
            break;
        case BrowseKey::kEnd:
            runSelected_ = last;
            break;
        case BrowseKey::kEnter:
            pickedRun_ = static_cast<std::ptrdiff_t>(runSelected_);
            runList_ = false;
            return;
        default:
            runList_ = false;
            return;
    }
    // The marked run's line (after the list's two heading lines) in sight.
    const std::size_t line = runSelected_ + 2;
    if (line < boxTop_) boxTop_ = line;
    if (line >= boxTop_ + page) boxTop_ = line + 1 - page;
}

void Browser::SetLinkCounting(bool once, bool noted) {
    linksOnce_ = walkLinksOnce_ = once;
    linksNoted_ = noted;
}

void Browser::CountLaterNames() {
    if (!laterBytes_.empty()) return;
    laterBytes_.assign(tree_.Size(), 0);
    laterAllocated_.assign(tree_.Size(), 0);
    laterFiles_.assign(tree_.Size(), 0);
    constexpr std::uint8_t kLater = file_marks::kCountedBefore | file_marks::kNamedBefore;
    for (DirIndex d = 0; d < files_.DirectoryCount() && d < tree_.Size(); ++d) {
        const FileIndex first = files_.FirstFile(d);
        std::uint64_t bytes = 0, allocated = 0, count = 0;
        for (FileIndex f = first; f < first + files_.FilesIn(d); ++f) {
            if ((files_.FileMarks(f) & kLater) == 0) continue;
            bytes += files_.FileSize(f);
            allocated += files_.FileAllocated(f);
            ++count;
        }
        laterBytes_[d] = bytes;
        laterAllocated_[d] = allocated;
        laterFiles_[d] = count;
    }
    // Children are numbered after their parents: rolled up from the last.
    for (NodeId n = static_cast<NodeId>(tree_.Size()); n-- > 1;) {
        const NodeId up = tree_.Parent(n);
        if (up == kNoNode) continue;
        laterBytes_[up] += laterBytes_[n];
        laterAllocated_[up] += laterAllocated_[n];
        laterFiles_[up] += laterFiles_[n];
    }
}

void Browser::ToggleLinkCounting() {
    if (!linksNoted_) {
        note_ = "c: this scan does not say which names are one file";
        return;
    }
    CountLaterNames();
    linksOnce_ = !linksOnce_;
    Reload();
    note_ = linksOnce_ ? "hard links counted once" : "every name of a file counted";
}

void Browser::ToggleExcluded() {
    showExcluded_ = !showExcluded_;
    Reload();
    if (!showExcluded_)
        note_ = "what the exclusions left out is hidden";
    else if (excluded_ == nullptr || excluded_->Size() == 0)
        note_ = "the exclusions left nothing out";
    else
        note_ = "what the exclusions left out is shown, marked <";
}

// The current directory's rows again, the cursor on the same entry: sizes
// or rows changed. The directories above are sorted again when gone back to.
void Browser::Reload() {
    const BrowseRow keep = rows_.empty() ? BrowseRow{false, ~std::uint64_t{0}} : rows_[cursor_];
    EndSearch();
    above_.clear();
    nameOrderOf_ = kNoNode;
    const std::size_t top = top_;
    Load(current_, kNoNode);
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (SameRow(rows_[i], keep)) cursor_ = i;
    }
    top_ = top;
    KeepCursorInView();
}

std::uint64_t Browser::CurrentTotal() const {
    if (current_ == kNoNode) return 0;
    return Size({true, current_});
}

void Browser::Load(NodeId node, NodeId select) {
    SetCurrent(node);
    search_.clear();
    typing_ = false;
    unfiltered_.clear();
    unfilteredStale_ = false;
    rows_ = FoundRows(node);
    cursor_ = 0;
    top_ = 0;
    Sort();
    // The first entry, or the directory just left.
    cursor_ = rows_.size() > BodyStart(rows_) ? BodyStart(rows_) : 0;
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
    EndSearch();
    if (!above_.empty() && above_.back().node == parent && above_.back().order == order_ &&
        above_.back().descending == descending_ && above_.back().measure == measure_ &&
        above_.back().directoriesFirst == directoriesFirst_) {
        rows_ = std::move(above_.back().rows);
        above_.pop_back();
        SetCurrent(parent);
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

std::vector<std::string> Browser::CurrentNames() const {
    std::vector<std::string> names;
    for (NodeId n = current_; n != kNoNode && tree_.Parent(n) != kNoNode; n = tree_.Parent(n))
        names.emplace_back(tree_.Name(n));
    std::reverse(names.begin(), names.end());
    return names;
}

void Browser::Open(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        const auto found = std::find_if(rows_.begin(), rows_.end(), [&](const BrowseRow& r) {
            return r.directory && Name(r) == name;
        });
        if (found == rows_.end()) return;
        cursor_ = static_cast<std::size_t>(found - rows_.begin());
        Press(BrowseKey::kEnter);
    }
}

std::vector<BrowseRow> Browser::FoundRows(NodeId node) const {
    std::vector<BrowseRow> rows;
    const std::size_t kids = tree_.ChildCount(node);
    const std::size_t files = node < files_.DirectoryCount() ? files_.FilesIn(node) : 0;
    rows.reserve(kids + files + 1);
    AdviseLargePages(rows.data(), (kids + files + 1) * sizeof(BrowseRow));
    // Enter on ".." goes up, as in ncdu; it stays first in every order.
    if (tree_.Parent(node) != kNoNode) rows.push_back({false, 0, RowKind::kUp});
    for (std::size_t r = 0; r < kids; ++r) rows.push_back({true, tree_.Child(node, r)});
    // The file store knows the directories in the tree's numbering.
    if (files > 0) {
        const FileIndex first = files_.FirstFile(node);
        for (FileIndex f = first; f < first + files; ++f) rows.push_back({false, f});
    }
    if (showExcluded_ && excluded_ != nullptr) {
        const auto [first, last] = excluded_->In(node);
        for (std::size_t e = first; e < last; ++e) rows.push_back({false, e, RowKind::kExcluded});
    }
    return rows;
}

std::vector<BrowseRow> Browser::NameOrder(std::span<const BrowseRow> rows) const {
    // Each name's natural key cut to its first sixteen bytes, in two
    // numbers: most comparisons touch no name at all, and no buffer of every
    // key is made. Equal beginnings are told apart by the names themselves.
    // Fresh memory is much of what a million names cost (a fault per 4 KiB
    // page on a virtual machine): both arrays ask for large pages first.
    std::vector<NameKeyed> keyed;
    keyed.reserve(rows.size());
    AdviseLargePages(keyed.data(), rows.size() * sizeof(NameKeyed));
    for (std::uint32_t i = 0; i < rows.size(); ++i) {
        const NaturalPrefix p = NaturalKeyPrefix(Name(rows[i]));
        keyed.push_back({p.high, p.low, i});
    }
    SortNameKeys(keyed, [&](std::uint32_t a, std::uint32_t b) {
        return NaturalLess(Name(rows[a]), Name(rows[b]));
    });
    std::vector<BrowseRow> ordered;
    ordered.reserve(rows.size());
    AdviseLargePages(ordered.data(), rows.size() * sizeof(BrowseRow));
    for (const NameKeyed& k : keyed) ordered.push_back(rows[k.at]);
    return ordered;
}

void Browser::Sort() {
    const BrowseRow keep = rows_.empty() ? BrowseRow{false, 0} : rows_[cursor_];
    // Equal sizes and counts keep the order the walk found them in (byte
    // order of names), directories first: the same every time, and cheap on
    // a directory of a million entries.
    const auto found = [](const BrowseRow& a, const BrowseRow& b) {
        if (a.kind != b.kind) return a.kind < b.kind;
        return a.directory != b.directory ? a.directory : a.index < b.index;
    };
    // The ".." row stays where it is, first.
    const auto start = static_cast<std::ptrdiff_t>(BodyStart(rows_));
    const std::span<BrowseRow> body(rows_.begin() + start, rows_.end());
    if (order_ == BrowseOrder::kName) {
        // The names' order is made once for a directory and read either way
        // round after: a million names' natural keys are the costly part.
        // Only every entry's order is kept: the matches of a search are
        // sorted as they are.
        const bool all = search_.empty() || rows_.size() == unfiltered_.size();
        std::vector<BrowseRow> once;
        if (!all) {
            once = NameOrder(body);
        } else if (nameOrderOf_ != current_ || nameOrder_.size() != body.size()) {
            // From the stores' order, not the rows' (sizes, times): a
            // million names read where they lie, not one cache miss each.
            const std::vector<BrowseRow> stored = FoundRows(current_);
            nameOrder_ = NameOrder(std::span(stored).subspan(BodyStart(stored)));
            nameOrderOf_ = current_;
        }
        const std::vector<BrowseRow>& order = all ? nameOrder_ : once;
        if (descending_)
            std::copy(order.rbegin(), order.rend(), body.begin());
        else
            std::copy(order.begin(), order.end(), body.begin());
    } else if (order_ == BrowseOrder::kModified) {
        struct Timed {
            FileTime time;
            BrowseRow row;
        };
        std::vector<Timed> timed;
        timed.reserve(body.size());
        for (const BrowseRow& r : body) timed.push_back({Modified(r), r});
        // Unknown times last either way: they say nothing about age.
        std::sort(timed.begin(), timed.end(), [&](const Timed& a, const Timed& b) {
            if (a.time != b.time) {
                if (a.time == kUnknownTime || b.time == kUnknownTime) return b.time == kUnknownTime;
                return descending_ ? a.time > b.time : a.time < b.time;
            }
            return found(a.row, b.row);
        });
        for (std::size_t i = 0; i < timed.size(); ++i) body[i] = timed[i].row;
    } else {
        // Each row's key looked up once, not at every comparison: a million
        // lookups into the stores would each miss the cache.
        struct Keyed {
            std::uint64_t key;
            BrowseRow row;
        };
        const bool items = order_ == BrowseOrder::kItems;
        std::vector<Keyed> keyed;
        keyed.reserve(body.size());
        for (const BrowseRow& r : body) keyed.push_back({items ? Items(r) : Size(r), r});
        std::sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
            if (a.key != b.key) return descending_ ? a.key > b.key : a.key < b.key;
            return found(a.row, b.row);
        });
        for (std::size_t i = 0; i < keyed.size(); ++i) body[i] = keyed[i].row;
    }
    if (directoriesFirst_) {
        std::stable_partition(body.begin(), body.end(),
                              [](const BrowseRow& r) { return r.directory; });
    }
    // The cursor stays on the entry it was on.
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (SameRow(rows_[i], keep)) cursor_ = i;
    }
    KeepCursorInView();
}

void Browser::Resort() {
    // A new order or count applies to every entry, matching the search or
    // not.
    // While a search keeps some, those are sorted now and the rest when
    // the search ends (or the text changes): the key costs what is shown.
    Sort();
    if (!search_.empty()) unfilteredStale_ = true;
}

void Browser::SortUnfiltered() {
    if (!unfilteredStale_) return;
    unfilteredStale_ = false;
    std::swap(rows_, unfiltered_);
    const std::size_t cursor = cursor_;
    cursor_ = 0;
    Sort();
    cursor_ = cursor;
    std::swap(rows_, unfiltered_);
}

void Browser::SetOrder(BrowseOrder order) {
    // The same key again turns the order round; a new one starts as ncdu
    // does: sizes and counts largest first, times newest first, names from A.
    if (order == order_)
        descending_ = !descending_;
    else
        descending_ = order != BrowseOrder::kName;
    order_ = order;
    Resort();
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

namespace {

// Whether `name` holds `text`, A to Z in either case: what a user typing a
// part of a name expects.
bool HoldsText(std::string_view name, std::string_view text) {
    const auto lower = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    return std::search(name.begin(), name.end(), text.begin(), text.end(),
                       [&](char a, char b) { return lower(a) == lower(b); }) != name.end();
}

}  // namespace

void Browser::StartSearch() {
    if (!typing_ && search_.empty()) unfiltered_ = rows_;
    typing_ = true;
}

void Browser::ApplySearch() {
    SortUnfiltered();
    const BrowseRow keep = rows_.empty() ? BrowseRow{false, ~std::uint64_t{0}} : rows_[cursor_];
    rows_.clear();
    for (const BrowseRow& r : unfiltered_) {
        if (r.kind != RowKind::kUp && HoldsText(Name(r), search_)) rows_.push_back(r);
    }
    cursor_ = 0;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (SameRow(rows_[i], keep)) cursor_ = i;
    }
    KeepCursorInView();
}

void Browser::EndSearch() {
    if (!typing_ && search_.empty()) return;
    const BrowseRow keep = rows_.empty() ? BrowseRow{false, ~std::uint64_t{0}} : rows_[cursor_];
    SortUnfiltered();
    rows_ = std::move(unfiltered_);
    unfiltered_.clear();
    search_.clear();
    typing_ = false;
    cursor_ = 0;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (SameRow(rows_[i], keep)) cursor_ = i;
    }
    KeepCursorInView();
}

// A key while the search line is open: characters are its text, Backspace
// takes the last back, Enter keeps the matches and gives the keys back,
// Esc ends the search; moves move among the matches.
void Browser::Type(BrowseKey key, int typed) {
    const bool character = (typed >= 32 && typed < 127) || (typed >= 128 && typed < 256);
    if (character && key != BrowseKey::kEscape) {
        search_ += static_cast<char>(typed);
        ApplySearch();
    } else if (key == BrowseKey::kLeave) {
        if (!search_.empty()) {
            search_.pop_back();
            ApplySearch();
        }
    } else if (key == BrowseKey::kEnter) {
        typing_ = false;
        if (search_.empty()) EndSearch();
    } else if (key == BrowseKey::kEscape) {
        EndSearch();
    } else if (key == BrowseKey::kUp || key == BrowseKey::kDown) {
        Move(key == BrowseKey::kUp ? -1 : 1);
    }
}

bool Browser::Press(BrowseKey key, int typed) {
    note_.clear();
    if (typing_) {
        Type(key, typed);
        return true;
    }
    const bool moves = key == BrowseKey::kUp || key == BrowseKey::kDown ||
                       key == BrowseKey::kPageUp || key == BrowseKey::kPageDown ||
                       key == BrowseKey::kHome || key == BrowseKey::kEnd;
    if (runList_) {
        PressInRunList(key);
        return true;
    }
    if (help_ || unreadList_ || dupList_) {
        // Moves scroll a box taller than the screen; any other key closes it.
        if (!moves) {
            help_ = unreadList_ = dupList_ = false;
            return true;
        }
        const std::size_t lines = help_         ? HelpLines().size()
                                  : unreadList_ ? UnreadLines().size()
                                                : DuplicateLines().size();
        const std::size_t page = ListRows() > 1 ? ListRows() - 1 : 1;
        const std::size_t last = lines > page ? lines - page : 0;
        if (key == BrowseKey::kUp) boxTop_ = boxTop_ > 0 ? boxTop_ - 1 : 0;
        if (key == BrowseKey::kDown) boxTop_ = std::min(boxTop_ + 1, last);
        if (key == BrowseKey::kPageUp) boxTop_ = boxTop_ > page ? boxTop_ - page : 0;
        if (key == BrowseKey::kPageDown) boxTop_ = std::min(boxTop_ + page, last);
        if (key == BrowseKey::kHome) boxTop_ = 0;
        if (key == BrowseKey::kEnd) boxTop_ = last;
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
            if (!rows_.empty() && rows_[cursor_].kind == RowKind::kUp) {
                Leave();
            } else if (!rows_.empty() && rows_[cursor_].directory) {
                EndSearch();
                const auto child = static_cast<NodeId>(rows_[cursor_].index);
                above_.push_back(
                    {current_, std::move(rows_), order_, descending_, measure_, directoriesFirst_});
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
            // With a search kept, n goes to the next match, as in less.
            if (!search_.empty()) {
                if (!rows_.empty()) cursor_ = cursor_ + 1 < rows_.size() ? cursor_ + 1 : 0;
                KeepCursorInView();
                break;
            }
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
            if (order_ == BrowseOrder::kSize) Resort();
            break;
        case BrowseKey::kDirectoriesFirst:
            directoriesFirst_ = !directoriesFirst_;
            Resort();
            note_ = directoriesFirst_ ? "directories first" : "directories and files mixed";
            break;
        case BrowseKey::kTimeColumn:
            times_ = !times_;
            break;
        case BrowseKey::kSearch:
            StartSearch();
            break;
        case BrowseKey::kUnreadList:
            unreadList_ = true;
            boxTop_ = 0;
            break;
        case BrowseKey::kDetails:
            details_ = !rows_.empty() && rows_[cursor_].kind != RowKind::kUp;
            break;
        case BrowseKey::kCountLinks:
            ToggleLinkCounting();
            break;
        case BrowseKey::kShowExcluded:
            ToggleExcluded();
            break;
        case BrowseKey::kChange:
            if (change_ == nullptr) break;  // the screen's loop said why
            showChange_ = !showChange_;
            note_ = showChange_ ? "Change since " + changeSince_ : "the Change column is hidden";
            break;
        case BrowseKey::kPickRun:
            if (runs_.empty()) {
                note_ = "R: no remembered run of this root";
                break;
            }
            runList_ = true;
            runSelected_ = 0;
            boxTop_ = 0;
            break;
        case BrowseKey::kDuplicates:
            if (duplicates_ == nullptr) {
                note_ = "D: a scan read back has no content to compare";
                break;
            }
            dupList_ = true;
            boxTop_ = 0;
            break;
        case BrowseKey::kHelp:
            help_ = true;
            boxTop_ = 0;
            break;
        case BrowseKey::kQuit:
            return false;
        case BrowseKey::kEscape:
            EndSearch();
            break;
        case BrowseKey::kShell:
        case BrowseKey::kReread:
        case BrowseKey::kResize:
            break;
        case BrowseKey::kOther:
            note_ = "That key does nothing here: ? lists the keys";
            break;
    }
    return true;
}

}  // namespace tolvane::cli
