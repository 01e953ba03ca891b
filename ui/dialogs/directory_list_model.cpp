/*
 * Keeps a lazily grown directory tree in one flat vector of nodes, each addressed by its position.
 * A QModelIndex carries its node's position as its internal id, and each node records its parent's
 * position and its own row, so index and parent need no search. A node starts unread. fetchMore
 * marks it as being read and lists it on a worker thread, and Take appends the children once the
 * names return. Reveal walks a path down the levels already read and asks for the first unread
 * one, so a caller repeats it on each Listed signal until the whole path shows.
 */
#include "ui/dialogs/directory_list_model.h"

#include <QStyle>
#include <algorithm>

#include "base/path_rules.h"
#include "model/directory_tree.h"
#include "scan/directory_search.h"
#include "ui/base/background_work.h"
#include "ui/base/style_icon.h"

namespace tolvane::ui {
namespace {

// The names of the subdirectories of `path`, in the tree's order. Symbolic
// links are not followed, as in a walk.
std::vector<std::string> ReadSubdirectories(const std::string& path) {
    std::vector<std::string> names;
    auto source = MakeSystemListingSource();
    const ListingLease lease = source->Read(path);
    for (const SearchEntry e : lease.Entries()) {
        if (e.IsDirectory()) names.emplace_back(e.name);
    }
    // Sorting with NaturalLess on the worker thread makes the row order match the tree's before
    // the names reach the model.
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return NaturalLess(a, b); });
    return names;
}

}  // namespace

// Roots are appended in order, so a root's row equals its place in roots_. Its name is its whole
// path, and its parent stays -1.
DirectoryListModel::DirectoryListModel(std::vector<std::string> roots, QObject* parent)
    : QAbstractItemModel(parent) {
    for (std::string& root : roots) {
        Node n;
        n.name = root;
        n.path = std::move(root);
        n.row = static_cast<int>(roots_.size());
        roots_.push_back(static_cast<int>(nodes_.size()));
        nodes_.push_back(std::move(n));
    }
}

QModelIndex DirectoryListModel::IndexOfNode(int node) const {
    if (node < 0) return {};
    // The row stored in the node gives the index directly. A negative node, which is a root's
    // parent, gives the invalid top index.
    return createIndex(nodes_[static_cast<std::size_t>(node)].row, 0, quintptr(node));
}

// An invalid index maps to -1, the same value a root keeps as its parent.
int DirectoryListModel::NodeOf(const QModelIndex& index) const {
    return index.isValid() ? static_cast<int>(index.internalId()) : -1;
}

QModelIndex DirectoryListModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0) return {};
    // Rows at the top come from roots_; rows at any other level come from the parent node's
    // children.
    const std::vector<int>& kids =
        parent.isValid() ? nodes_[static_cast<std::size_t>(NodeOf(parent))].children : roots_;
    if (static_cast<std::size_t>(row) >= kids.size()) return {};
    return createIndex(row, 0, quintptr(kids[static_cast<std::size_t>(row)]));
}

QModelIndex DirectoryListModel::parent(const QModelIndex& child) const {
    if (!child.isValid()) return {};
    // A root's parent is -1, which IndexOfNode turns into the invalid top index that Qt expects.
    return IndexOfNode(nodes_[static_cast<std::size_t>(NodeOf(child))].parent);
}

int DirectoryListModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return static_cast<int>(roots_.size());
    if (parent.column() != 0) return 0;
    return static_cast<int>(nodes_[static_cast<std::size_t>(NodeOf(parent))].children.size());
}

int DirectoryListModel::columnCount(const QModelIndex&) const { return 1; }

bool DirectoryListModel::hasChildren(const QModelIndex& parent) const {
    if (!parent.isValid()) return !roots_.empty();
    const Node& n = nodes_[static_cast<std::size_t>(NodeOf(parent))];
    // Until it is read, a directory may have subdirectories.
    return n.state != Node::kRead || !n.children.empty();
}

QVariant DirectoryListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const Node& n = nodes_[static_cast<std::size_t>(NodeOf(index))];
    switch (role) {
        case Qt::DisplayRole:
            return QString::fromUtf8(n.name.data(), static_cast<qsizetype>(n.name.size()));
        case Qt::DecorationRole:
            return StyleIcon(QStyle::SP_DirIcon);
        default:
            return {};
    }
}

bool DirectoryListModel::canFetchMore(const QModelIndex& parent) const {
    // Only an unread node can fetch. A node being read, or already read, is skipped, so no
    // directory is listed twice.
    return parent.isValid() &&
           nodes_[static_cast<std::size_t>(NodeOf(parent))].state == Node::kUnread;
}

void DirectoryListModel::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent)) return;
    const int node = NodeOf(parent);
    Node& n = nodes_[static_cast<std::size_t>(node)];
    // The state is set before the work starts, so another fetchMore while the listing is pending
    // does nothing.
    n.state = Node::kReading;
    // Every directory opened is read, none supersedes another.
    BackgroundWork::StartAlone(
        this, [path = n.path](const WorkStop&) { return ReadSubdirectories(path); },
        [this, node](std::vector<std::string> names) { Take(node, std::move(names)); });
}

// Called with the names once the listing returns; the node's position stays valid because nodes
// are only ever appended.
void DirectoryListModel::Take(int node, std::vector<std::string> names) {
    const QModelIndex parentIndex = IndexOfNode(node);
    if (!names.empty()) {
        const std::string parentPath = nodes_[static_cast<std::size_t>(node)].path;
        // All rows are announced at once; e.g. three names give rows 0 to 2. They are appended at
        // the end of nodes_, so no existing position moves.
        beginInsertRows(parentIndex, 0, static_cast<int>(names.size()) - 1);
        for (std::size_t r = 0; r < names.size(); ++r) {
            Node child;
            child.path = JoinPath(parentPath, names[r]);
            child.name = std::move(names[r]);
            child.parent = node;
            child.row = static_cast<int>(r);
            nodes_[static_cast<std::size_t>(node)].children.push_back(
                static_cast<int>(nodes_.size()));
            nodes_.push_back(std::move(child));
        }
        // The state becomes read before endInsertRows, so anything that reacts to the insert sees
        // hasChildren and canFetchMore already settled.
        nodes_[static_cast<std::size_t>(node)].state = Node::kRead;
        endInsertRows();
    } else {
        // With no children, hasChildren now returns false; dataChanged prompts the view to ask
        // again.
        nodes_[static_cast<std::size_t>(node)].state = Node::kRead;
        // No expander any more.
        emit dataChanged(parentIndex, parentIndex);
    }
    // Emitted in both cases, so a caller repeating Reveal carries on even past an empty directory.
    emit Listed(parentIndex);
}

std::string DirectoryListModel::PathOf(const QModelIndex& index) const {
    return index.isValid() ? nodes_[static_cast<std::size_t>(NodeOf(index))].path : std::string();
}

QModelIndex DirectoryListModel::Reveal(const std::string& path, bool* whole) {
    *whole = false;
    // The root the path lies under: the longest one that is a prefix of it.
    int node = -1;
    for (int root : roots_) {
        const std::string& r = nodes_[static_cast<std::size_t>(root)].path;
        // A root counts as a prefix only at a separator boundary. With root "/home", the path
        // "/homework" is not under it, while root "/" ends in a separator and takes any path that
        // starts with it.
        const bool under =
            path.compare(0, r.size(), r) == 0 &&
            (path.size() == r.size() || r.back() == kSeparator || path[r.size()] == kSeparator);
        if (under && (node < 0 || r.size() > nodes_[static_cast<std::size_t>(node)].path.size()))
            node = root;
    }
    if (node < 0) return {};
    // Each round skips separators, takes the next name up to the following separator or the end,
    // and steps into the child of that name. E.g. root "/" and path "/usr/lib" go through "usr",
    // then "lib", then reach the end with whole set.
    std::size_t at = nodes_[static_cast<std::size_t>(node)].path.size();
    while (true) {
        while (at < path.size() && path[at] == kSeparator) ++at;
        if (at >= path.size()) {
            *whole = true;
            return IndexOfNode(node);
        }
        // A missing separator makes find return npos, and the min turns that into the path's end,
        // so the last name runs to the end.
        const std::size_t end = std::min(path.find(kSeparator, at), path.size());
        const std::string_view name(path.data() + at, end - at);
        Node& n = nodes_[static_cast<std::size_t>(node)];
        // The walk stops at a level that is not yet read. fetchMore asks only when the node is
        // unread, so calling Reveal again while the level is being read starts nothing new.
        if (n.state != Node::kRead) {
            fetchMore(IndexOfNode(node));
            return IndexOfNode(node);
        }
        auto it = std::find_if(n.children.begin(), n.children.end(), [&](int c) {
            return nodes_[static_cast<std::size_t>(c)].name == name;
        });
        // Not a directory the list shows (a symbolic link, say): the path is
        // still the choice, the list shows where it stops.
        if (it == n.children.end()) return IndexOfNode(node);
        node = *it;
        at = end;
    }
}

}  // namespace tolvane::ui
