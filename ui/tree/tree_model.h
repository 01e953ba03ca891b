// TreeView1's model: the core's DirectoryTree seen through Qt's item model.
// A run changes the tree once per directory; telling the view each time would
// make a million-directory run crawl. So the model keeps what the view has
// been told (how many rows each node shows) and tells it the rest in one
// batch between slices of the run (a few times a second), and once at its
// end: rows that appeared as insertions, finished nodes as changed data.
//
// Rows are in the run's final order from the start. Below a directory still
// being walked, a finished directory is inserted where it will be once its
// parent finishes (its total and text no longer change); directories still
// being read go last, as found, and when one finishes it is moved to its
// place (with the run's order as found, last is its place). So a parent that
// finishes keeps its rows where they are: no layout change during a run.
#pragma once

#include <QAbstractItemModel>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "model/directory_tree.h"
#include "ui/tree/tree_overlay.h"

namespace tolvane::ui {

class DirectoryTreeModel final : public QAbstractItemModel, public TreeListener {
    Q_OBJECT
  public:
    enum Role { kTagRole = Qt::UserRole + 1, kKeyRole, kSortedRole, kExpandedRole };

    explicit DirectoryTreeModel(DirectoryTree& tree, QObject* parent = nullptr);
    ~DirectoryTreeModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    // Names are shown isolated, after U+2068: typing a name's start in the
    // view still finds it.
    QModelIndexList match(const QModelIndex& start, int role, const QVariant& value, int hits,
                          Qt::MatchFlags flags) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    QModelIndex IndexOf(NodeId node) const;
    NodeId NodeOf(const QModelIndex& index) const;
    const DirectoryTree& Tree() const { return tree_; }

    // Brings the view up to date with everything the tree did since the last
    // call. Expansions can wait for the end of the run: until then the root
    // is collapsed, so they would not show, and each one costs the view.
    void Publish(bool withExpansions);

    // While a run walks, the root's row shows how far it has come: the
    // directories found and the bytes counted so far.
    void SetRunningTotals(std::uint64_t directories, std::uint64_t bytes);

    // Every directory's children in `order` of `key`, as one layout change.
    void SetChildOrder(ChildOrder order, OrderKey key = OrderKey::kTotal);
    // The total the texts show. Every text changes and children ordered by
    // size are put in the order of the new total, told to the view as one
    // layout change whatever the tree's size. MeasureChanged follows.
    void SetMeasure(Measure measure);
    // Shows `overlay` in the Share column's place (nullptr: the Share column
    // again); the caller keeps it alive while it is shown.
    void SetOverlay(const TreeOverlay* overlay);
    const TreeOverlay* Overlay() const { return overlay_; }
    // Orders every directory's children as the overlay does, as one layout
    // change; false returns to the tree's own order. Choosing another order
    // with SetChildOrder ends it too.
    void SetOverlayOrder(bool on);
    bool OverlayOrdered() const { return overlayOrdered_ && orderer_ == overlay_; }
    // Fills the Duplicated column from `column` (nullptr: empty again); the
    // caller keeps it alive while it is shown. Its order is one more the
    // children can take, largest first, as the overlay's is.
    void SetDuplicated(const TreeOverlay* column);
    const TreeOverlay* Duplicated() const { return duplicated_; }
    void SetDuplicatedOrder(bool on);
    bool DuplicatedOrdered() const { return overlayOrdered_ && orderer_ == duplicated_; }

    // Walk Again: `node`'s subtree becomes `fresh`'s, announced as removed
    // and inserted rows, then one layout change for the nodes that moved.
    void ReplaceSubtree(NodeId node, const DirectoryTree& fresh);
    // Walk Again found `node` gone: its row is removed, then one layout
    // change for the nodes that moved. False, and nothing changed, for the
    // root and for a node the view does not show.
    bool RemoveSubtree(NodeId node);

  signals:
    // The total the texts show changed (views of the same run follow it).
    void MeasureChanged();
    // The Duplicated column was filled or emptied (SetDuplicated).
    void DuplicatedChanged();
    // Nodes whose expanded flag was set since the last publication.
    void ExpandRequested(const std::vector<tolvane::NodeId>& nodes);
    // Walk Again packed the store: each old node id's new one (kNoNode for
    // a node taken out), for whoever keeps node ids (the map).
    void NodesRenumbered(const std::vector<tolvane::NodeId>& ids);

  private:
    void TreeReset() override;
    void NodeAdded(NodeId node) override;
    void NodeFinished(NodeId node) override;
    void NodeExpanded(NodeId node) override;

    // Runs `change` inside layoutAboutToBeChanged/layoutChanged and moves
    // every persistent index to its node's new row; `ids` maps old node ids
    // to new ones when the change renumbered them.
    void ChangeLayout(const std::function<void()>& change, const std::vector<NodeId>* ids);
    // After nodes were taken out: packs the store as one layout change,
    // reorders the children of every directory above `changed` and tells
    // who keeps node ids; returns `changed`'s new id.
    NodeId PackStore(NodeId changed);
    // The totals of `node` and every directory above it changed, and with
    // them the shares of their children (`node`'s own when `ownChildren`).
    void TotalsChangedUpFrom(NodeId node, bool ownChildren);
    static constexpr std::uint32_t kNotShown = 0xffffffffu;
    bool Known(quintptr id) const { return id < rows_.size() && rows_[id] != kNotShown; }
    // A node's child at `row` and a node's row, in the order the view knows.
    NodeId ChildAt(NodeId parent, int row) const;
    int RowOf(NodeId node) const;
    void AnnounceRows(NodeId parent);

    // The rows the view knows below a directory still being walked (the
    // tree has its children only in the order found until it finishes).
    // `rows` holds them with a gap at `gapStart` of `gapLength` slots, where
    // a publication makes room for new rows without moving the others more
    // than once; outside a publication the gap is empty.
    struct LiveRows {
        NodeId parent = kNoNode;
        std::vector<NodeId> rows;
        std::size_t gapStart = 0;
        std::size_t gapLength = 0;
        std::size_t reading = 0;  // the last rows: still being read when told
        std::size_t Count() const { return rows.size() - gapLength; }
        NodeId At(std::size_t row) const { return rows[row < gapStart ? row : row + gapLength]; }
    };
    const LiveRows* LiveOf(NodeId parent) const;
    LiveRows& MakeLive(NodeId parent);
    // Brings the view's rows below `parent` up to the tree's.
    void UpdateRows(NodeId parent);
    void MoveFinishedReadingRows(LiveRows& live);
    void InsertFinishedRows(LiveRows& live, std::vector<NodeId>& fresh);
    // The finished rows' order after the order or the measure changed.
    void ReorderLiveRows();

    // The overlay's order of one node's children, made when first asked for.
    const std::vector<NodeId>& OverlayChildren(NodeId parent) const;
    // Orders every directory's children as `by` does (nullptr: the tree's
    // own order again), as one layout change.
    void SetOrderer(const TreeOverlay* by);
    // Changes what a column shows in every row at once.
    void SwapColumn(const std::function<void()>& change);

    DirectoryTree& tree_;
    const TreeOverlay* overlay_ = nullptr;
    const TreeOverlay* duplicated_ = nullptr;
    // Children in an order of the overlay's or of the Duplicated column's:
    // `orderer_` says whose.
    bool overlayOrdered_ = false;
    const TreeOverlay* orderer_ = nullptr;
    // Per node, while the overlay orders: its children in that order (empty
    // until asked for) and its own row among its siblings.
    mutable std::vector<std::vector<NodeId>> overlayChildren_;
    mutable std::vector<std::uint32_t> overlayRow_;
    // Per node: the number of rows the view was told it has, kNotShown for a
    // node the view has not been told about.
    std::vector<std::uint32_t> rows_;
    // Nodes the view knows that finished since the last publication.
    std::vector<NodeId> finished_;
    // Ascending parents: the walk's open path, and during a publication the
    // directories on it that finished.
    std::vector<LiveRows> live_;
    std::vector<NodeId> toExpand_;
    NumberSeparators seps_;
    std::uint64_t runningDirectories_ = 0;
    std::uint64_t runningBytes_ = 0;
};

}  // namespace tolvane::ui
