/*
 * Builds a directory tree flat, in per-node arrays indexed by NodeId, where a node's slot is its
 * id plus one. AddRoot and AddChild append nodes in discovery order. open_ tracks the walk's
 * current path, and pending_ collects each open node's children by depth. FinishNode moves those
 * children into one contiguous range of children_, sorts and orders them, rolls up the newest time
 * and the subdirectory counts, and tells the listener. Queries read the pending list while a node
 * is open and the finished range afterwards, which EnsureOrdered may reorder first.
 */
#include "model/directory_tree.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "base/path_rules.h"

namespace tolvane {

// Find accepts exactly this form back, so slot 1 gives the key of node 0, the root.
std::string NodeKey(std::uint64_t slot) { return "X " + std::to_string(slot); }

namespace {

// Only ASCII A–Z are folded; every other byte, including UTF-8 bytes, is left unchanged.
unsigned char Fold(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Three-way natural comparison without the byte-order tie-break.
int NaturalCompare(std::string_view a, std::string_view b) {
    // i and j advance separately, because a digit run may have different lengths in each name, as
    // in "a007" against "a7".
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        auto ca = static_cast<unsigned char>(a[i]);
        auto cb = static_cast<unsigned char>(b[j]);
        if (IsDigit(ca) && IsDigit(cb)) {
            // Leading zeros are skipped, so "007" and "7" compare as the same value here;
            // NaturalLess's byte-order tie-break separates them afterwards.
            std::size_t si = i, sj = j;
            while (si < a.size() && a[si] == '0') ++si;
            while (sj < b.size() && b[sj] == '0') ++sj;
            std::size_t ei = si, ej = sj;
            while (ei < a.size() && IsDigit(a[ei])) ++ei;
            while (ej < b.size() && IsDigit(b[ej])) ++ej;
            // With the zeros gone, more significant digits means a larger value: "10" beats "9" on
            // length alone, so runs of any length compare without converting or overflowing.
            if (ei - si != ej - sj) return ei - si < ej - sj ? -1 : 1;
            // At equal lengths, comparing the digit characters gives the numeric order.
            int c = a.substr(si, ei - si).compare(b.substr(sj, ej - sj));
            if (c != 0) return c < 0 ? -1 : 1;
            i = ei;
            j = ej;
            continue;
        }
        // Case-insensitive, so "Dir" and "dir" match here.
        unsigned char fa = Fold(ca), fb = Fold(cb);
        if (fa != fb) return fa < fb ? -1 : 1;
        ++i;
        ++j;
    }
    // Everything matched up to the end of the shorter name, and the longer one sorts after it, so
    // "dir" comes before "dir2".
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

}  // namespace

bool NaturalLess(std::string_view a, std::string_view b) {
    int c = NaturalCompare(a, b);
    // Names equal under NaturalCompare fall back to plain byte order, so "A1" comes before "a01"
    // because 'A' < 'a'.
    if (c != 0) return c < 0;
    return a < b;
}

namespace {

// The natural key's bytes in order to `emit`, until it returns false.
template <typename Emit>
void NaturalKeyBytes(std::string_view name, Emit&& emit) {
    // Example: "dir10" yields d,i,r,'2','1','0' and "dir2" yields d,i,r,'1','2'. The fourth byte,
    // '1' < '2', puts dir2 first, as NaturalCompare does.
    std::size_t i = 0;
    while (i < name.size()) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (!IsDigit(c)) {
            if (!emit(Fold(c))) return;
            ++i;
            continue;
        }
        // A run of digits: its count of significant digits, then those
        // digits. Its first byte is a digit's, so it orders against any
        // other character as a digit does; against another run, the longer
        // value is the larger, then the digits decide.
        std::size_t start = i;
        while (start < name.size() && name[start] == '0') ++start;
        std::size_t end = start;
        while (end < name.size() && IsDigit(static_cast<unsigned char>(name[end]))) ++end;
        const std::size_t length = end - start;
        // Lengths 0 to 8 emit '0' to '8'; an all-zero run such as "00" has length 0. Longer runs
        // emit '9' and then the length as two big-endian bytes, so they sort after every shorter
        // run.
        if (length < 9) {
            if (!emit(static_cast<unsigned char>('0' + length))) return;
        } else {
            // Names are short: two bytes of length after the mark.
            if (!emit('9') || !emit(static_cast<unsigned char>(length >> 8 & 0xff)) ||
                !emit(static_cast<unsigned char>(length & 0xff)))
                return;
        }
        // Only the significant digits follow, since leading zeros were skipped.
        for (std::size_t d = start; d < end; ++d) {
            if (!emit(static_cast<unsigned char>(name[d]))) return;
        }
        i = end;
    }
}

}  // namespace

void AppendNaturalKey(std::string& out, std::string_view name) {
    // Always returns true, so the whole key is appended.
    NaturalKeyBytes(name, [&out](unsigned char c) {
        out += static_cast<char>(c);
        return true;
    });
}

NaturalPrefix NaturalKeyPrefix(std::string_view name) {
    // Zero-initialised, so a key shorter than sixteen bytes is padded with zeros.
    unsigned char bytes[16] = {};
    std::size_t n = 0;
    NaturalKeyBytes(name, [&](unsigned char c) {
        bytes[n++] = c;
        // Returns false once the sixteenth byte is stored, which stops NaturalKeyBytes at the
        // array's size.
        return n < sizeof bytes;
    });
    const auto number = [&](std::size_t from) {
        std::uint64_t v = 0;
        // The earliest byte becomes the most significant, so comparing (high, low) as numbers
        // matches comparing the sixteen bytes in order.
        for (std::size_t b = from; b < from + 8; ++b) v = v << 8 | bytes[b];
        return v;
    };
    return {number(0), number(8)};
}

// Clears only the tree's contents; order_, key_, sortedRun_, measure_, unit_ and listener_ keep
// their values. The listener hears TreeReset after everything is empty.
void DirectoryTree::Reset() {
    parent_.clear();
    nameOffset_.clear();
    nameLength_.clear();
    flags_.clear();
    bytes_.clear();
    allocated_.clear();
    files_.clear();
    ownNewest_.clear();
    newest_.clear();
    subdirs_.clear();
    childBegin_.clear();
    childCount_.clear();
    row_.clear();
    runRow_.clear();
    children_.clear();
    names_.clear();
    rootName_.clear();
    open_.clear();
    pending_.clear();
    // Give the memory of a million-directory tree back between runs.
    parent_.shrink_to_fit();
    nameOffset_.shrink_to_fit();
    nameLength_.shrink_to_fit();
    flags_.shrink_to_fit();
    bytes_.shrink_to_fit();
    allocated_.shrink_to_fit();
    files_.shrink_to_fit();
    ownNewest_.shrink_to_fit();
    newest_.shrink_to_fit();
    subdirs_.shrink_to_fit();
    childBegin_.shrink_to_fit();
    childCount_.shrink_to_fit();
    row_.shrink_to_fit();
    runRow_.shrink_to_fit();
    children_.shrink_to_fit();
    names_.shrink_to_fit();
    if (listener_) listener_->TreeReset();
}

// The listener, order and key are saved before the move assignment overwrites them, then restored.
void DirectoryTree::Adopt(DirectoryTree&& fresh) {
    if (&fresh == this) return;
    TreeListener* listener = listener_;
    const ChildOrder order = order_;
    const OrderKey key = key_;
    *this = std::move(fresh);
    // Cleared so that fresh.Reset() notifies no listener.
    fresh.listener_ = nullptr;
    fresh.Reset();
    listener_ = listener;
    // Re-applies the saved order to the adopted nodes.
    SetChildOrder(order, key);
    if (!listener_) return;
    listener_->TreeReset();
    // A parent's id is always lower than its child's, because AddChild accepts only the next id
    // under an existing parent; so, in id order, a parent's expansion is announced before its
    // children's.
    for (NodeId node = 0; node < parent_.size(); ++node) {
        if (IsExpanded(node)) listener_->NodeExpanded(node);
    }
}

// The root is node 0, with parent kNoNode. Its name goes into rootName_, not names_, which is why
// Name treats node 0 apart.
void DirectoryTree::AddRoot(std::string_view rootPath) {
    Reset();
    rootName_.assign(rootPath);
    PushNode(kNoNode, 0);
    open_.push_back(0);
    pending_.resize(1);
    pending_[0].clear();
    if (listener_) listener_->NodeAdded(0);
}

void DirectoryTree::AddChild(std::uint64_t parentSlot, std::uint64_t slot, std::string_view name) {
    NodeId parent = FromSlot(parentSlot);
    NodeId node = FromSlot(slot);
    // Only the next id under an existing parent is accepted; any other call is silently dropped.
    if (node != parent_.size() || parent >= parent_.size()) return;
    // The parent is open, so it is on the open path; nodes above it that are
    // still listed there have finished.
    while (!open_.empty() && open_.back() != parent) open_.pop_back();
    if (open_.empty()) return;
    // The parent's index in open_ is its depth, and pending_[depth] holds its children found so
    // far.
    std::size_t depth = open_.size() - 1;
    // Names are cut to 65535 bytes to fit the 16-bit nameLength_.
    name = name.substr(0, 0xffff);
    // PushNode records names_.size() as the offset, so it must run before the append. The row is
    // the node's index among its parent's pending children.
    PushNode(parent, static_cast<std::uint32_t>(pending_[depth].size()));
    nameLength_.back() = static_cast<std::uint16_t>(name.size());
    names_.append(name);
    pending_[depth].push_back(node);
    open_.push_back(node);
    // pending_ only grows, and its lists are reused through clear().
    if (pending_.size() <= depth + 1) pending_.resize(depth + 2);
    pending_[depth + 1].clear();
    if (listener_) listener_->NodeAdded(node);
}

// Every per-node array gets one entry, so all of them stay as long as parent_. row_ and runRow_
// start equal, and FinishNode rewrites both.
void DirectoryTree::PushNode(NodeId parent, std::uint32_t row) {
    parent_.push_back(parent);
    nameOffset_.push_back(names_.size());
    nameLength_.push_back(0);
    flags_.push_back(0);
    bytes_.push_back(0);
    allocated_.push_back(0);
    files_.push_back(0);
    ownNewest_.push_back(kUnknownTime);
    newest_.push_back(kUnknownTime);
    subdirs_.push_back(0);
    childBegin_.push_back(0);
    childCount_.push_back(0);
    row_.push_back(row);
    runRow_.push_back(row);
}

std::size_t DirectoryTree::OpenDepth(NodeId node) const {
    // Searches from the end, where the deepest and most recent nodes are; open_.size() means not
    // open.
    for (std::size_t d = open_.size(); d-- > 0;) {
        if (open_[d] == node) return d;
    }
    return open_.size();
}

// Sorts indices stably over texts made once each. Text adds the value only for finished children.
void DirectoryTree::SortByText(std::vector<NodeId>& kids) const {
    if (kids.size() < 2) return;
    // Children are ordered by their whole display text, value included.
    std::vector<std::string> texts(kids.size());
    std::vector<std::uint32_t> order(kids.size());
    for (std::size_t i = 0; i < kids.size(); ++i) {
        texts[i] = Text(kids[i]);
        order[i] = static_cast<std::uint32_t>(i);
    }
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return NaturalLess(texts[a], texts[b]);
    });
    std::vector<NodeId> sortedKids(kids.size());
    for (std::size_t i = 0; i < kids.size(); ++i) sortedKids[i] = kids[order[i]];
    kids.swap(sortedKids);
}

void DirectoryTree::FinishNode(std::uint64_t slot, std::uint64_t bytes, SizeUnit unit, bool sorted,
                               bool expand, std::uint64_t files) {
    NodeId node = FromSlot(slot);
    // Unknown and already finished nodes are ignored. Every accepted call overwrites unit_, so the
    // last finished node sets it.
    if (node >= parent_.size() || IsFinished(node)) return;
    unit_ = unit;
    bytes_[node] = bytes;
    files_[node] = files;
    flags_[node] |= kFinished;
    std::size_t depth = OpenDepth(node);
    // A node that is not on the open path gets no child range, and its childCount_ stays 0.
    if (depth < open_.size()) {
        std::vector<NodeId>& kids = pending_[depth];
        if (sorted) SortByText(kids);
        // runRow_ keeps the run's order, text-sorted when requested, before OrderRange applies the
        // chosen order.
        for (std::size_t i = 0; i < kids.size(); ++i)
            runRow_[kids[i]] = static_cast<std::uint32_t>(i);
        OrderRange(kids.data(), kids.data() + kids.size());
        // Appended at the end of children_, so each finished node's range is contiguous and never
        // moves.
        childBegin_[node] = static_cast<std::uint32_t>(children_.size());
        childCount_[node] = static_cast<std::uint32_t>(kids.size());
        for (std::size_t i = 0; i < kids.size(); ++i) {
            row_[kids[i]] = static_cast<std::uint32_t>(i);
            children_.push_back(kids[i]);
        }
        kids.clear();
        // Truncating open_ removes the node and anything below it from the path; the pending_
        // lists are kept for reuse.
        open_.resize(depth);
    }
    // In a depth-first walk the children finished first, so their newest_ and subdirs_ values are
    // final here.
    RollUpChildren(node);
    if (sorted) flags_[node] |= kSorted;
    if (expand) flags_[node] |= kExpanded;
    // Notified only after the flags are set, so the listener sees the finished, sorted and
    // expanded state.
    if (listener_) {
        listener_->NodeFinished(node);
        if (expand) listener_->NodeExpanded(node);
    }
}

void DirectoryTree::RollUpChildren(NodeId node) {
    FileTime newest = ownNewest_[node];
    std::uint32_t below = 0;
    for (std::uint32_t r = 0; r < childCount_[node]; ++r) {
        const NodeId c = children_[childBegin_[node] + r];
        newest = std::max(newest, newest_[c]);
        // Each child counts itself and its own subdirectories: children with 3 and 0 below give
        // (1+3)+(1+0) = 5.
        below += 1 + subdirs_[c];
    }
    newest_[node] = newest;
    subdirs_[node] = below;
}

void DirectoryTree::MarkNode(std::uint64_t slot, std::uint8_t marks) {
    NodeId node = FromSlot(slot);
    if (node >= parent_.size()) return;
    // Only node_marks bits are taken, so marks cannot set kFinished or any other internal flag.
    // Marks accumulate and are never cleared here.
    flags_[node] = static_cast<std::uint8_t>(flags_[node] | (marks & node_marks::kAll));
}

std::uint64_t DirectoryTree::Descendants(NodeId node) const {
    std::uint64_t count = 0;
    // An explicit stack instead of recursion, so deep trees don't grow the call stack.
    std::vector<NodeId> stack{node};
    while (!stack.empty()) {
        NodeId n = stack.back();
        stack.pop_back();
        // A finished directory has counted its own.
        if (IsFinished(n)) {
            count += subdirs_[n];
            continue;
        }
        // An unfinished node counts its pending children and descends into them.
        const std::size_t kids = ChildCount(n);
        count += kids;
        for (std::size_t r = 0; r < kids; ++r) stack.push_back(Child(n, r));
    }
    return count;
}

void DirectoryTree::ExpandRoot() {
    if (Empty()) return;
    flags_[0] |= kExpanded;
    if (listener_) listener_->NodeExpanded(0);
}

std::optional<NodeId> DirectoryTree::Find(std::string_view key) const {
    // Requires the "X " form with at least one digit. from_chars rejects signs and spaces, and the
    // checks that follow reject trailing text and slots outside 1..Size().
    if (key.size() < 3 || key.substr(0, 2) != "X ") return std::nullopt;
    std::uint64_t slot = 0;
    auto [p, ec] = std::from_chars(key.data() + 2, key.data() + key.size(), slot);
    if (ec != std::errc() || p != key.data() + key.size() || slot == 0 || slot > Size()) {
        return std::nullopt;
    }
    return FromSlot(slot);
}

std::string_view DirectoryTree::Name(NodeId node) const {
    // AddRoot never appends the root's name to names_.
    if (node == 0) return rootName_;
    return std::string_view(names_).substr(nameOffset_[node], nameLength_[node]);
}

std::string DirectoryTree::FormattedValue(NodeId node) const {
    // The total of the current measure, with the unit's divisor, goes to FormatNumber, and the
    // unit's suffix is appended.
    std::string s = FormatNumber(Ratio{Shown(node), unit_.divisor}, patterns::kTreeValue, seps_);
    s += unit_.suffix;
    return s;
}

std::string DirectoryTree::Text(NodeId node) const {
    std::string text(Name(node));
    // An unfinished node shows only its name; the value appears once it finishes, which
    // NodeFinished announces.
    if (IsFinished(node)) text += FormattedValue(node);
    return text;
}

std::string DirectoryTree::Tag(NodeId node) const {
    std::vector<NodeId> chain;
    // Collects ancestors leaf-first, stopping at the root or kNoNode, then appends their names
    // root-down onto rootName_.
    for (NodeId n = node; n != 0 && n != kNoNode; n = parent_[n]) chain.push_back(n);
    std::string path = rootName_;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) AppendChild(path, Name(*it));
    return path;
}

std::size_t DirectoryTree::ChildCount(NodeId node) const {
    // A finished node uses its stored range; an open node, its pending list; any other node has 0.
    if (IsFinished(node)) return childCount_[node];
    std::size_t depth = OpenDepth(node);
    return depth < open_.size() ? pending_[depth].size() : 0;
}

NodeId DirectoryTree::Child(NodeId node, std::size_t row) const {
    if (IsFinished(node)) {
        // May reorder the range in place before it is indexed.
        EnsureOrdered(node);
        return children_[childBegin_[node] + row];
    }
    std::size_t depth = OpenDepth(node);
    // The node is taken to be on the open path, and row to be below ChildCount.
    return pending_[depth][row];
}

std::size_t DirectoryTree::MemoryBytes() const {
    // Counted by capacity, so reserved but unused space is included.
    return parent_.capacity() * sizeof(NodeId) + nameOffset_.capacity() * 8 +
           nameLength_.capacity() * 2 + flags_.capacity() + bytes_.capacity() * 8 +
           allocated_.capacity() * 8 + files_.capacity() * 8 + ownNewest_.capacity() * 8 +
           newest_.capacity() * 8 + subdirs_.capacity() * 4 + childBegin_.capacity() * 4 +
           childCount_.capacity() * 4 + row_.capacity() * 4 + runRow_.capacity() * 4 +
           children_.capacity() * sizeof(NodeId) + names_.capacity();
}

}  // namespace tolvane
