// A table of rows held by value, sortable by any column, that can grow while
// it is shown: the views' answers arrive from a worker in one piece or in
// batches. Sorting keeps the selection on the rows it was on. A model names
// its columns and says what a row's cell holds; numbers align right.
#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>
#include <algorithm>
#include <numeric>
#include <vector>

namespace tolvane::ui {

template <class Row>
class RowTableModel : public QAbstractTableModel {
  public:
    // `headers` name the columns; those in `numeric` align right.
    RowTableModel(QStringList headers, QList<int> numeric, QObject* parent)
        : QAbstractTableModel(parent), headers_(std::move(headers)), numeric_(std::move(numeric)) {}

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(headers_.size());
    }
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override {
        if (!index.isValid() || index.row() >= rowCount()) return {};
        if (role == Qt::TextAlignmentRole) return Alignment(index.column());
        return Cell(RowAt(index.row()), index.column(), role);
    }
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override {
        if (orientation != Qt::Horizontal || section < 0 || section >= headers_.size()) return {};
        if (role == Qt::DisplayRole) return headers_[section];
        if (role == Qt::TextAlignmentRole) return Alignment(section);
        return {};
    }
    const Row& RowAt(int row) const { return rows_[static_cast<std::size_t>(row)]; }
    const std::vector<Row>& Rows() const { return rows_; }

    // A new answer: the old rows go, the new ones come in the current order.
    void SetRows(std::vector<Row> rows) {
        beginResetModel();
        rows_ = std::move(rows);
        if (sortColumn_ >= 0) Order(rows_.begin(), rows_.end());
        endResetModel();
    }
    // More rows of the same answer, put where the current order wants them:
    // the new rows sorted among themselves, then merged with the old, so a
    // search delivering a hundred thousand rows in batches never sorts them
    // all again.
    void AppendRows(std::vector<Row> rows) {
        if (rows.empty()) return;
        const std::size_t old = rows_.size();
        beginInsertRows({}, static_cast<int>(old), static_cast<int>(old + rows.size()) - 1);
        rows_.insert(rows_.end(), std::make_move_iterator(rows.begin()),
                     std::make_move_iterator(rows.end()));
        endInsertRows();
        if (sortColumn_ < 0) return;
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        std::vector<std::size_t> order = Identity();
        const auto middle = order.begin() + static_cast<std::ptrdiff_t>(old);
        std::stable_sort(middle, order.end(), ByRow());
        std::inplace_merge(order.begin(), middle, order.end(), ByRow());
        Apply(order);
    }
    void Clear() { SetRows({}); }

    void sort(int column, Qt::SortOrder order) override {
        sortColumn_ = column;
        order_ = order;
        Resort();
    }
    int SortColumn() const { return sortColumn_; }
    Qt::SortOrder SortOrder() const { return order_; }

  protected:
    // What `row` shows in `column` for `role` (not the alignment).
    virtual QVariant Cell(const Row& row, int column, int role) const = 0;
    // Strictly before by `column`, ascending; the model turns it for
    // descending orders.
    virtual bool Less(const Row& a, const Row& b, int column) const = 0;

  private:
    QVariant Alignment(int column) const {
        if (!numeric_.contains(column)) return {};
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    }
    template <class It>
    void Order(It begin, It end) {
        std::stable_sort(begin, end, [this](const Row& a, const Row& b) { return Before(a, b); });
    }
    bool Before(const Row& a, const Row& b) const {
        return order_ == Qt::AscendingOrder ? Less(a, b, sortColumn_) : Less(b, a, sortColumn_);
    }
    std::vector<std::size_t> Identity() const {
        std::vector<std::size_t> order(rows_.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        return order;
    }
    auto ByRow() const {
        return [this](std::size_t a, std::size_t b) { return Before(rows_[a], rows_[b]); };
    }
    void Resort() {
        if (sortColumn_ < 0 || rows_.empty()) return;
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        std::vector<std::size_t> order = Identity();
        std::stable_sort(order.begin(), order.end(), ByRow());
        Apply(order);
    }
    // Puts row `order[i]` at row i, moves the persistent indexes with their
    // rows and ends the layout change.
    void Apply(const std::vector<std::size_t>& order) {
        std::vector<int> newRow(rows_.size());
        std::vector<Row> sorted;
        sorted.reserve(rows_.size());
        for (std::size_t i = 0; i < order.size(); ++i) {
            newRow[order[i]] = static_cast<int>(i);
            sorted.push_back(std::move(rows_[order[i]]));
        }
        rows_ = std::move(sorted);
        const QModelIndexList from = persistentIndexList();
        QModelIndexList to;
        to.reserve(from.size());
        for (const QModelIndex& i : from) {
            to.push_back(index(newRow[static_cast<std::size_t>(i.row())], i.column()));
        }
        changePersistentIndexList(from, to);
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }

    QStringList headers_;
    QList<int> numeric_;
    std::vector<Row> rows_;
    int sortColumn_ = -1;
    Qt::SortOrder order_ = Qt::AscendingOrder;
};

}  // namespace tolvane::ui
