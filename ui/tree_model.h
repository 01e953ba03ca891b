// TreeView1's model: the core's DirectoryTree seen through Qt's item model.
// A run changes the tree once per directory; telling the view each time would
// make a million-directory run crawl. So the model keeps what the view has
// been told (how many rows each node shows) and tells it the rest in one
// batch when the run lets events through, and once at its end: rows that
// appeared as insertions, finished nodes as changed data, and children the
// tree sorted after the view had seen some of them as a layout change.
#pragma once

#include <QAbstractItemModel>
#include <cstdint>
#include <utility>
#include <vector>

#include "outputs/directory_tree.h"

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
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    QModelIndex IndexOf(NodeId node) const;
    NodeId NodeOf(const QModelIndex& index) const;
    const DirectoryTree& Tree() const { return tree_; }

    // Brings the view up to date with everything the tree did since the last
    // call. Expansions can wait for the end of the run: until then the root
    // is collapsed, so they would not show, and each one costs the view.
    void Publish(bool withExpansions);

  signals:
    // Nodes whose expanded flag was set since the last publication.
    void ExpandRequested(const std::vector<tolvane::NodeId>& nodes);

  private:
    void TreeReset() override;
    void NodeAdded(NodeId node) override;
    void NodeFinished(NodeId node) override;
    void NodeExpanded(NodeId node) override;

    static constexpr std::uint32_t kNotShown = 0xffffffffu;
    bool Known(quintptr id) const { return id < rows_.size() && rows_[id] != kNotShown; }
    // A node's child at `row` and a node's row, in the order the view knows.
    NodeId ChildAt(NodeId parent, int row) const;
    int RowOf(NodeId node) const;
    void AnnounceRows(NodeId parent);
    void KeepFoundOrderOfSortedNodes();
    void ApplySortedOrder();

    DirectoryTree& tree_;
    // Per node: the number of rows the view was told it has, kNotShown for a
    // node the view has not been told about.
    std::vector<std::uint32_t> rows_;
    // Nodes the view knows that finished since the last publication.
    std::vector<NodeId> finished_;
    // While a publication announces rows: nodes whose children the tree has
    // sorted but the view still has in the order found (ascending ids).
    std::vector<std::pair<NodeId, std::vector<NodeId>>> foundOrder_;
    std::vector<NodeId> toExpand_;
};

}  // namespace tolvane::ui
