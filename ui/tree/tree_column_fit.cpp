#include "ui/tree/tree_column_fit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QTreeView>
#include <algorithm>

#include "ui/tree/share_bar_delegate.h"
#include "ui/tree/time_delegate.h"

namespace tolvane::ui {

namespace {

// The columns that give up width, the first the first to give.
// The bar is the least loss; a date cut short the largest.
constexpr int kGiving[] = {kShareColumn, kSubdirsColumn, kFilesColumn, kModifiedColumn};

}  // namespace

TreeColumnFit::TreeColumnFit(QTreeView& tree) : QObject(&tree), tree_(tree) {
    QHeaderView& header = *tree.header();
    for (int c = 0; c < kTreeColumnCount; ++c) own_[c] = header.sectionSize(c);
    again_.setSingleShot(true);
    again_.setInterval(0);
    connect(&again_, &QTimer::timeout, this, &TreeColumnFit::Fit);
    connect(&header, &QHeaderView::sectionResized, this,
            [this, &header](int column, int oldSize, int newSize) {
                if (fitting_ || column == kNameColumn || column >= kTreeColumnCount) return;
                // A drag on the header holds the button down: the user's
                // width stands until the tree is resized. Any other change
                // (a comparison's wider column, a column shown or hidden)
                // fits the others around it.
                if (QGuiApplication::mouseButtons() == Qt::NoButton) again_.start();
                // Hidden, a column reads as width 0; shown, it has its own back.
                if (newSize > 0 && oldSize > 0 && !header.isSectionHidden(column))
                    own_[column] = newSize;
            });
    // The viewport's own size: it follows the tree's after the tree's
    // event, and a scroll bar coming or going changes it too.
    tree.viewport()->installEventFilter(this);
    // Counts grow as a run goes: their columns grow with them.
    if (QAbstractItemModel* model = tree.model()) {
        connect(model, &QAbstractItemModel::modelReset, &again_, qOverload<>(&QTimer::start));
        connect(model, &QAbstractItemModel::layoutChanged, &again_, qOverload<>(&QTimer::start));
        connect(model, &QAbstractItemModel::rowsInserted, &again_, qOverload<>(&QTimer::start));
        connect(model, &QAbstractItemModel::dataChanged, &again_, qOverload<>(&QTimer::start));
    }
}

int TreeColumnFit::OwnWidth(const QTreeView& tree, int column) {
    const auto* fit = tree.findChild<TreeColumnFit*>(QString(), Qt::FindDirectChildrenOnly);
    return fit != nullptr ? fit->own_[static_cast<std::size_t>(column)]
                          : tree.header()->sectionSize(column);
}

bool TreeColumnFit::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tree_.viewport() && event->type() == QEvent::Resize) Fit();
    return QObject::eventFilter(watched, event);
}

int TreeColumnFit::Floor(int column) const {
    const QString title = tree_.model() != nullptr
                              ? tree_.model()->headerData(column, Qt::Horizontal).toString()
                              : QString();
    const int header = tree_.header()->fontMetrics().horizontalAdvance(title) + 16;
    if (column == kShareColumn)
        return std::max(header, ShareBarDelegate::NarrowestWidth(tree_.fontMetrics()));
    return std::max(header, ValuesWidth(column));
}

int TreeColumnFit::ValuesWidth(int column) const {
    if (column == kModifiedColumn) return NarrowestTimeWidth(tree_.fontMetrics());
    if (column != kFilesColumn && column != kSubdirsColumn) return 0;
    // A directory counts what is below it: the top rows hold the largest.
    const QAbstractItemModel* model = tree_.model();
    if (model == nullptr) return 0;
    int widest = 0;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QString text = model->index(row, column).data().toString();
        widest = std::max(widest, tree_.fontMetrics().horizontalAdvance(text));
    }
    return widest > 0 ? widest + 16 : 0;
}

void TreeColumnFit::Fit() {
    QHeaderView& header = *tree_.header();
    // A count wider than the column's own width widens it: a number is
    // never cut.
    std::array<int, kTreeColumnCount> full = own_;
    for (const int c : {kFilesColumn, kSubdirsColumn}) full[c] = std::max(own_[c], ValuesWidth(c));
    int numbers = 0;
    for (int c = 0; c < kTreeColumnCount; ++c) {
        if (c != kNameColumn && !header.isSectionHidden(c)) numbers += full[c];
    }
    const int room = tree_.viewport()->width();
    int excess = numbers - (room - room / 3);
    fitting_ = true;
    for (const int c : kGiving) {
        if (header.isSectionHidden(c)) continue;
        const int give = std::clamp(excess, 0, std::max(0, full[c] - Floor(c)));
        if (header.sectionSize(c) != full[c] - give) header.resizeSection(c, full[c] - give);
        excess -= give;
    }
    fitting_ = false;
}

}  // namespace tolvane::ui
