/*
 * Helpers the file views share to build and size their tables and to turn a run's numbers, names
 * and times into cell text. MakeViewTable sets a table up once, and SetColumnChars,
 * ShareWithLastColumn and KeepNumbersWhole size its columns. The last two stay connected to the
 * table or its model for as long as the table lives. The text functions pass their bytes through
 * BytesText, and sizes and shares use the locale's decimal point.
 */
#include "ui/views/file_view_parts.h"

#include <QCheckBox>
#include <QEvent>
#include <QHeaderView>
#include <QLocale>
#include <QStyle>
#include <QTableView>
#include <algorithm>
#include <string>
#include <vector>

#include "format/binary_size.h"
#include "format/visible_text.h"
#include "ui/tree/tree_columns.h"

namespace tolvane::ui {

namespace {

// Read from the default QLocale at each call, so the formatters follow the current locale.
std::string Decimal() { return QLocale().decimalPoint().toStdString(); }

// Parented to the table, so it lives as long as the table; least_ is the column's width when made,
// and the column never goes below it.
class LastColumnShare final : public QObject {
  public:
    LastColumnShare(QTableView& table, int column)
        : QObject(&table),
          table_(table),
          column_(column),
          least_(table.horizontalHeader()->sectionSize(column)) {
        table.viewport()->installEventFilter(this);
        connect(table.horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section) {
            // setting_ tells this class's own resize apart from any other; any other resize of the
            // column stops the sharing for good.
            if (section == column_ && !setting_) byHand_ = true;
        });
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // On each viewport resize, rest is the width left after every visible column except this
        // one and the last. Half of it goes to this column and the stretched last column takes the
        // other half. For example, a viewport of 900 with 300 in other columns gives rest 600, and
        // the column gets 300 unless least_ is wider.
        if (watched == table_.viewport() && event->type() == QEvent::Resize && !byHand_) {
            const QHeaderView& header = *table_.horizontalHeader();
            int rest = table_.viewport()->width();
            for (int c = 0; c + 1 < header.count(); ++c) {
                if (c != column_ && !header.isSectionHidden(c)) rest -= header.sectionSize(c);
            }
            setting_ = true;
            table_.horizontalHeader()->resizeSection(column_, std::max(least_, rest / 2));
            setting_ = false;
        }
        // The event is passed on, so the view still handles its own resize.
        return QObject::eventFilter(watched, event);
    }

  private:
    QTableView& table_;
    const int column_;
    const int least_;
    bool setting_ = false;
    bool byHand_ = false;
};

}  // namespace

DirIndex ScopeTop(const ViewFiles& files, bool subtree) {
    // 0 is the run's top directory in the store's numbering, used when no subtree is asked for or
    // the tree has no selection.
    return subtree && files.haveSelected ? files.selected : 0;
}

QCheckBox* MakeSubtreeToggle(QWidget* parent) {
    auto* box = new QCheckBox(QStringLiteral("Selected directory only"), parent);
    box->setObjectName(QStringLiteral("subtreeToggle"));
    box->setToolTip(
        QStringLiteral("Only the files below the directory selected in the tree, instead of the "
                       "whole run"));
    return box;
}

QTableView* MakeViewTable(QWidget* parent, QAbstractItemModel* model) {
    auto* table = new QTableView(parent);
    table->setModel(model);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSortingEnabled(true);
    table->setAlternatingRowColors(true);
    table->setWordWrap(false);
    table->setTextElideMode(Qt::ElideMiddle);
    table->verticalHeader()->hide();
    // One height for every row: a thousand rows are laid out without
    // measuring any.
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    table->horizontalHeader()->setStretchLastSection(true);
    table->horizontalHeader()->setHighlightSections(false);
    return table;
}

void SetColumnChars(QTableView& table, std::initializer_list<int> chars) {
    const int average = table.fontMetrics().averageCharWidth();
    int column = 0;
    // Widths run from column 0 onward, with 12 pixels added to each: {10, 9, 6} at an average
    // character width of 7 gives 82, 75 and 54.
    for (int n : chars) table.horizontalHeader()->resizeSection(column++, n * average + 12);
}

void ShareWithLastColumn(QTableView& table, int column) { new LastColumnShare(table, column); }

void KeepNumbersWhole(QTableView& table, std::initializer_list<int> columns) {
    const std::vector<int> numbers(columns);
    // The columns are copied into the lambda, which lives on in the connections. It only ever
    // widens, so a column the user made wider keeps its width.
    auto widen = [&table, numbers] {
        const QAbstractItemModel* model = table.model();
        QHeaderView& header = *table.horizontalHeader();
        // The style's focus-frame margin plus one, on each side; 4 more pixels go on top of the
        // widest text.
        const int margins =
            2 * (table.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &table) + 1);
        // A view shows a thousand rows at most, Find aside, whose numbers
        // are sizes no wider than "1023 KiB": the first rows decide.
        const int rows = std::min(model->rowCount(), 5000);
        for (const int column : numbers) {
            int widest = 0;
            for (int row = 0; row < rows; ++row) {
                widest = std::max(widest, table.fontMetrics().horizontalAdvance(
                                              model->index(row, column).data().toString()));
            }
            if (header.sectionSize(column) < widest + margins + 4)
                header.resizeSection(column, widest + margins + 4);
        }
    };
    QAbstractItemModel* model = table.model();
    // The table is the connections' context, so they end with the table.
    QObject::connect(model, &QAbstractItemModel::modelReset, &table, widen);
    QObject::connect(model, &QAbstractItemModel::layoutChanged, &table, widen);
    QObject::connect(model, &QAbstractItemModel::rowsInserted, &table, widen);
}

QString ScopeText(const FileStore& store, DirIndex top) {
    // Top 0 is the whole run, as ScopeTop gives it.
    if (top == 0) return QStringLiteral("the whole run");
    return QStringLiteral("below ") + DirectoryPathText(store, top);
}

QString NameText(std::string_view name) { return BytesText(IsolatedName(name)); }

QString SizeText(std::uint64_t bytes) { return BytesText(FormatBinarySize(bytes, Decimal())); }

QString ShareText(std::uint64_t part, std::uint64_t whole) {
    return BytesText(FormatShare(part, whole, Decimal()));
}

// Grouped by the locale: 173914 reads "173,914" in an English locale.
QString CountText(std::uint64_t n) { return QLocale().toString(static_cast<qulonglong>(n)); }

QString TimeText(FileTime time) {
    // kUnknownTime reads "unknown" rather than as a date.
    if (time == kUnknownTime) return QStringLiteral("unknown");
    return ShortDateTime(time);
}

QString FileChangeText(FileChangeKind kind) {
    // kUnchanged, and any value outside the enum, gives an empty cell.
    switch (kind) {
        case FileChangeKind::kNew:
            return QStringLiteral("new");
        case FileChangeKind::kModified:
            return QStringLiteral("modified");
        case FileChangeKind::kUnchanged:
            break;
    }
    return {};
}

QString FileChangeToolTip(FileChangeKind kind) {
    // kUnchanged, and any value outside the enum, falls through to the unchanged text.
    switch (kind) {
        case FileChangeKind::kNew:
            return QStringLiteral("In a directory that is new since the compared run");
        case FileChangeKind::kModified:
            return QStringLiteral("Modified since the compared run");
        case FileChangeKind::kUnchanged:
            break;
    }
    return QStringLiteral("Not modified since the compared run");
}

void FitTimeColumn(QTableView& table, int column) {
    // A two-digit day and hour: the last second of 2026, as the tree's column.
    table.horizontalHeader()->resizeSection(
        column, table.fontMetrics().horizontalAdvance(ShortDateTime(FileTime{1798761599})) + 16);
}

QString DirectoryPathText(const FileStore& store, DirIndex dir) {
    std::string path = store.Path(dir);
    // A path that already ends in '/' is left as it is.
    if (path.empty() || path.back() != '/') path += '/';
    return NameText(path);
}

}  // namespace tolvane::ui
