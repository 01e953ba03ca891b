/*
 * Builds the History dialog and keeps it in step with HistoryController. ShowRoot clears the list
 * and asks the controller to list a root; each RunsListed signal then calls Fill, which makes rows
 * from Runs() and sets the status text. Editing the retention saves the settings at once; choosing
 * another database saves and lists the same root again. A compare request is emitted as a row
 * index, which the listener maps back to the controller's Runs().
 */
#include "ui/history/history_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "compare/change_report.h"
#include "format/binary_size.h"
#include "format/visible_text.h"
#include "history/run_times.h"
#include "ui/base/bytes_text.h"
#include "ui/base/core_path.h"
#include "ui/history/history_controller.h"

namespace tolvane::ui {
namespace {

// Subtracts the smaller from the larger so the unsigned difference cannot wrap. For example, now 5
// GiB and then 3 GiB gives "+" and the formatted 2 GiB; equal totals give no sign and the
// formatted zero.
QString SignedSize(std::uint64_t now, std::uint64_t then) {
    const std::uint64_t bytes = now > then ? now - then : then - now;
    const QString sign = now > then   ? QStringLiteral("+")
                         : now < then ? QStringLiteral("-")
                                      : QString();
    return sign + BytesText(FormatBinarySize(bytes));
}

}  // namespace

HistoryDialog::HistoryDialog(HistoryController& history, QWidget* parent)
    : QDialog(parent), history_(history) {
    setObjectName(QStringLiteral("historyDialog"));
    setWindowTitle(QStringLiteral("History"));
    setModal(false);
    auto* layout = new QVBoxLayout(this);

    rootLabel_ = new QLabel(this);
    rootLabel_->setObjectName(QStringLiteral("historyRoot"));
    // Plain text, so a root name containing `<` or `&` is shown as it is and never read as rich
    // text.
    rootLabel_->setTextFormat(Qt::PlainText);
    layout->addWidget(rootLabel_);

    runList = new QTreeWidget(this);
    runList->setObjectName(QStringLiteral("historyRuns"));
    runList->setRootIsDecorated(false);
    runList->setUniformRowHeights(true);
    runList->setHeaderLabels(
        {QStringLiteral("Time"), QStringLiteral("Total"), QStringLiteral("Change")});
    runList->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The header alignment matches the right-aligned Total and Change cells that Fill makes.
    runList->headerItem()->setTextAlignment(kTotalColumn, Qt::AlignRight | Qt::AlignVCenter);
    runList->headerItem()->setTextAlignment(kChangeColumn, Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(runList, 1);

    status = new QLabel(this);
    status->setObjectName(QStringLiteral("historyStatus"));
    status->setTextFormat(Qt::PlainText);
    status->setWordWrap(true);
    layout->addWidget(status);

    auto* settings = new QGroupBox(QStringLiteral("Settings"), this);
    auto* form = new QFormLayout(settings);
    auto* databaseRow = new QHBoxLayout;
    databaseLabel = new QLabel(settings);
    databaseLabel->setObjectName(QStringLiteral("historyDatabase"));
    databaseLabel->setTextFormat(Qt::PlainText);
    databaseLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    databaseButton = new QPushButton(QStringLiteral("C&hange..."), settings);
    databaseButton->setObjectName(QStringLiteral("historyDatabaseButton"));
    databaseRow->addWidget(databaseLabel, 1);
    databaseRow->addWidget(databaseButton);
    form->addRow(QStringLiteral("Database:"), databaseRow);
    auto* keepRow = new QHBoxLayout;
    keepBox = new QSpinBox(settings);
    keepBox->setObjectName(QStringLiteral("historyKeep"));
    keepBox->setRange(0, 9999);
    // The lowest value, 0, is shown as "never".
    keepBox->setSpecialValueText(QStringLiteral("never"));
    periodBox = new QComboBox(settings);
    periodBox->setObjectName(QStringLiteral("historyPeriod"));
    periodBox->addItems({QStringLiteral("days"), QStringLiteral("months")});
    keepRow->addWidget(keepBox);
    keepRow->addWidget(periodBox);
    keepRow->addStretch(1);
    form->addRow(QStringLiteral("Forget runs older than:"), keepRow);
    layout->addWidget(settings);

    auto* buttons = new QDialogButtonBox(this);
    compareButton = buttons->addButton(QStringLiteral("&Compare with Remembered Run"),
                                       QDialogButtonBox::ActionRole);
    compareButton->setObjectName(QStringLiteral("historyCompare"));
    // Close has the reject role, so the `rejected` connection below closes the dialog.
    buttons->addButton(QDialogButtonBox::Close);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(compareButton, &QPushButton::clicked, this, [this] {
        // Without a current item the row is -1, and nothing is emitted.
        const int row = runList->indexOfTopLevelItem(runList->currentItem());
        if (row >= 0) emit CompareRequested(row);
    });
    connect(runList, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        // Activation bypasses the button, so it checks `canCompare_` itself.
        if (canCompare_) emit CompareRequested(runList->indexOfTopLevelItem(item));
    });
    connect(runList, &QTreeWidget::currentItemChanged, this, &HistoryDialog::UpdateEnabled);
    connect(databaseButton, &QPushButton::clicked, this, &HistoryDialog::ChooseDatabase);
    connect(keepBox, &QSpinBox::valueChanged, this, &HistoryDialog::RetentionEdited);
    // Either control saves the whole retention at once.
    connect(periodBox, &QComboBox::currentIndexChanged, this, &HistoryDialog::RetentionEdited);
    // Every RunsListed refills the list, whoever asked for the listing.
    connect(&history_, &HistoryController::RunsListed, this, &HistoryDialog::Fill);
    // ShowSettings blocks the controls' signals, so loading the values does not trigger a save.
    ShowSettings();
    resize(520, 420);
}

void HistoryDialog::ShowRoot(const std::string& root) {
    root_ = root;
    rootLabel_->setText(QStringLiteral("Remembered runs of ") + BytesText(IsolatedName(root)));
    // Cleared at once, so the old root's runs are never shown under the new label; with no current
    // item, UpdateEnabled disables Compare.
    runList->clear();
    status->setText(QStringLiteral("Reading the history..."));
    UpdateEnabled();
    history_.ListRuns(root);
}

void HistoryDialog::Fill() {
    runList->clear();
    const auto& runs = history_.Runs();
    QList<QTreeWidgetItem*> items;
    // Runs come newest first. For example, totals 10, 7 and 7 give Change "+3", an unsigned 0, and
    // "first".
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const RunFacts& f = runs[i].facts;
        auto* item = new QTreeWidgetItem;
        item->setText(kTimeColumn, BytesText(RunTimeText(f.started)));
        item->setText(kTotalColumn, BytesText(FormatBinarySize(f.total)));
        // Newest first: the run before is the next row.
        item->setText(kChangeColumn, i + 1 < runs.size()
                                         ? SignedSize(f.total, runs[i + 1].facts.total)
                                         : QStringLiteral("first"));
        item->setTextAlignment(kTotalColumn, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(kChangeColumn, Qt::AlignRight | Qt::AlignVCenter);
        items << item;
    }
    runList->addTopLevelItems(items);
    // A fault takes precedence over the count: a failed read leaves `runs` empty too.
    if (!history_.ListError().isEmpty()) {
        status->setText(history_.ListError());
    } else if (runs.empty()) {
        status->setText(
            QStringLiteral("No run of this directory has been remembered yet: "
                           "\"Remember this run\" in Setup and Start keeps the "
                           "next one."));
    } else {
        status->setText(runs.size() == 1 ? QStringLiteral("1 run remembered.")
                                         : QStringLiteral("%1 runs remembered.").arg(runs.size()));
    }
    // Selecting the newest row lets Compare be enabled when comparing is allowed.
    if (!items.isEmpty()) runList->setCurrentItem(items.first());
    UpdateEnabled();
}

void HistoryDialog::SetCanCompare(bool can) {
    canCompare_ = can;
    UpdateEnabled();
}

void HistoryDialog::UpdateEnabled() {
    compareButton->setEnabled(canCompare_ && runList->currentItem() != nullptr);
}

void HistoryDialog::ShowSettings() {
    const HistorySettings& s = history_.Settings();
    databaseLabel->setText(BytesText(VisibleControlCharacters(s.database)));
    // `blockSignals` returns the earlier state, which is restored afterwards rather than forcing
    // signals back on.
    const bool blocked = keepBox->blockSignals(true);
    const bool blockedPeriod = periodBox->blockSignals(true);
    keepBox->setValue(s.keep);
    // Index 0 is days and 1 is months, the order of `addItems`; RetentionEdited maps them back the
    // same way.
    periodBox->setCurrentIndex(s.period == HistorySettings::Period::kDays ? 0 : 1);
    keepBox->blockSignals(blocked);
    periodBox->blockSignals(blockedPeriod);
}

void HistoryDialog::ChooseDatabase() {
    const QString current = BytesText(history_.Settings().database);
    const QString name =
        QFileDialog::getSaveFileName(this, QStringLiteral("History Database"), current,
                                     QStringLiteral("History databases (*.sqlite);;All files (*)"),
                                     nullptr, QFileDialog::DontConfirmOverwrite);
    // An empty name means the file dialog was cancelled; the settings are left unchanged.
    if (name.isEmpty()) return;
    HistorySettings s = history_.Settings();
    s.database = ToCorePath(name);
    history_.SetSettings(s, true);
    ShowSettings();
    // Lists the same root again from the newly chosen database.
    ShowRoot(root_);
}

void HistoryDialog::RetentionEdited() {
    HistorySettings s = history_.Settings();
    // Both controls are read on every edit; the other settings are kept as they were.
    s.keep = keepBox->value();
    s.period = periodBox->currentIndex() == 0 ? HistorySettings::Period::kDays
                                              : HistorySettings::Period::kMonths;
    history_.SetSettings(s, true);
}

}  // namespace tolvane::ui
