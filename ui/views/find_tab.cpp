/*
 * Runs a name search over the current files as a background job and fills the results table batch
 * by batch. Restart is the single way a search starts. It cancels any running job, raises the
 * generation, records the Key the search is for, clears the model and, with a store and a text,
 * starts the job. The job posts each step's rows to the GUI thread, and Ended writes the final
 * status only for the latest generation. Show and the three input signals all lead to Restart, and
 * the entry menu checks the recorded key against the current store.
 */
#include "ui/views/find_tab.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTableView>
#include <QVBoxLayout>
#include <thread>

#include "analysis/name_find.h"
#include "analysis/query_text.h"
#include "ui/views/entry_menu.h"
#include "ui/views/find_model.h"

namespace tolvane::ui {

namespace {

// Names looked at between two deliveries: a few milliseconds of work, so
// results come at once and a new text stops the search soon.
constexpr std::uint64_t kStepNames = 1u << 16;

}  // namespace

FindTab::FindTab(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("findTab"));
    model_ = new FindModel(this);
    text_ = new QLineEdit(this);
    text_->setObjectName(QStringLiteral("findText"));
    text_->setPlaceholderText(QStringLiteral("Part of a name, or a pattern with * ? [ ]"));
    text_->setClearButtonEnabled(true);
    // Enter in the field searches (it already does): it does not start a run.
    text_->setProperty("keepsEnter", true);
    // Esc empties the field before it ends the program.
    text_->setProperty("clearsOnEsc", true);
    matchCase_ = new QCheckBox(QStringLiteral("Match case"), this);
    matchCase_->setObjectName(QStringLiteral("findMatchCase"));
    subtree_ = MakeSubtreeToggle(this);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("findStatus"));
    status_->setTextFormat(Qt::PlainText);
    status_->setWordWrap(true);
    table_ = MakeViewTable(this, model_);
    table_->setObjectName(QStringLiteral("findTable"));
    table_->sortByColumn(FindModel::kName, Qt::AscendingOrder);
    SetColumnChars(*table_, {32, 9});
    KeepNumbersWhole(*table_, {FindModel::kSize});
    // Names are what is looked for: they have as much room as the paths.
    ShareWithLastColumn(*table_, FindModel::kName);

    auto* label = new QLabel(QStringLiteral("&Find:"), this);
    label->setBuddy(text_);
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(text_, 1);
    auto* options = new QHBoxLayout;
    options->addWidget(matchCase_);
    options->addWidget(subtree_);
    options->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(row);
    layout->addLayout(options);
    layout->addWidget(status_);
    layout->addWidget(table_, 1);

    AddEntryMenu(*table_, QStringLiteral("Find"), [this](int at) -> std::optional<EntryTarget> {
        const FileStore* store = files_.store.get();
        // Rows of a search over files since replaced name nothing now.
        if (store == nullptr || key_.store != store || at < 0 || at >= model_->rowCount())
            return std::nullopt;
        const FoundName found = model_->RowAt(at).found;
        if (found.dir >= store->DirectoryCount() ||
            (!found.directory && found.file >= store->FileCount()))
            return std::nullopt;
        std::string folder = store->Path(found.dir);
        std::string path = found.directory ? folder : FilePath(*store, {found.file, found.dir});
        return EntryTarget{std::move(path), std::move(folder)};
    });

    connect(text_, &QLineEdit::textChanged, this, &FindTab::Restart);
    connect(matchCase_, &QCheckBox::toggled, this, &FindTab::Restart);
    connect(subtree_, &QCheckBox::toggled, this, &FindTab::Restart);
    connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid()) emit Revealed(model_->RowAt(current.row()).found);
            });
    Restart();
}

FindTab::~FindTab() { Stop(); }

void FindTab::Activate() {
    text_->setFocus(Qt::ShortcutFocusReason);
    text_->selectAll();
}

void FindTab::Show(const ViewFiles& files) {
    files_ = files;
    // Without files only the reason changes, and saying it costs nothing.
    if (!(WantedKey() == key_) || !files_.store) Restart();
}

FindTab::Key FindTab::WantedKey() const {
    return {files_.store.get(), files_.measure, ScopeTop(files_, subtree_->isChecked()),
            text_->text(), matchCase_->isChecked()};
}

void FindTab::Stop() {
    work_.Cancel();
    searching_ = false;
}

void FindTab::Restart() {
    Stop();
    // The generation tags this search; Ended compares it, so the end callback of a superseded
    // search changes neither the status nor searching_.
    ++generation_;
    key_ = WantedKey();
    model_->Clear();
    if (!files_.store) {
        status_->setText(files_.reason);
        return;
    }
    if (key_.text.isEmpty()) {
        status_->setText(QStringLiteral(
            "Type part of a name, or a pattern: * any characters, ? one, [abc] one of them. "
            "Case does not matter unless asked."));
        return;
    }
    searching_ = true;
    status_->setText(QStringLiteral("Searching..."));
    // The pattern goes to NamePattern as UTF-8 bytes, matched with or without case as the check
    // box says.
    const std::string pattern = key_.text.toStdString();
    const std::uint64_t generation = generation_;
    // Steps of the search come as they are found; a changed text cancels the
    // search under way (work_.StartJob supersedes it) and drops what it finds.
    work_.StartJob(
        this,
        [store = files_.store, measure = key_.measure,
         search = NameSearch(FileScope{*files_.store, key_.top, key_.measure},
                             NamePattern(pattern, key_.matchCase)),
         this](const BackgroundWork::Job& job) mutable {
            // `totals` stays empty until a step finds a directory. DirectoryTotals is then
            // computed once for the whole search, and a search that finds only files never
            // computes it.
            std::vector<std::uint64_t> totals;
            std::size_t delivered = 0;
            bool more = true;
            bool limited = false;
            while (more && !job.Stopped()) {
                std::vector<FoundName> found;
                more = search.Step(kStepNames, found);
                // The cap on what is delivered: with 99,990 rows delivered and 30 found in this
                // step, the step is cut to 10.
                if (delivered + found.size() > kFoundShown) found.resize(kFoundShown - delivered);
                if (totals.empty()) {
                    for (const FoundName& f : found) {
                        if (!f.directory) continue;
                        totals = DirectoryTotals(*store, measure);
                        break;
                    }
                }
                delivered += found.size();
                // `limited` means the cap was reached while names were left to look at, which ends
                // the loop. Reaching exactly kFoundShown on the final step counts as a complete
                // search.
                limited = delivered >= kFoundShown && more;
                if (limited) more = false;
                // The rows and their texts are built here, off the GUI thread; the shared_ptr lets
                // the posted closure carry them without copying the vector.
                auto rows = std::make_shared<std::vector<FoundRow>>(
                    FindModel::MakeRows(*store, measure, totals, found));
                // Runs on the GUI thread, only while this tab and this search last.
                job.Post([this, rows, more] {
                    model_->AppendRows(std::move(*rows));
                    // The last batch leaves the status to Ended, which writes the final count.
                    if (more) {
                        status_->setText(QStringLiteral("Searching... ") +
                                         CountText(static_cast<std::uint64_t>(model_->rowCount())) +
                                         QStringLiteral(" found so far"));
                    }
                });
            }
            // This value reaches the end callback as `limited`.
            return limited;
        },
        [this, generation](bool limited) { Ended(generation, limited); });
}

void FindTab::Ended(std::uint64_t generation, bool limited) {
    // A newer Restart has already taken over the model and the status, so an older search's end is
    // ignored.
    if (generation != generation_) return;
    searching_ = false;
    const auto found = static_cast<std::uint64_t>(model_->rowCount());
    QString text = found == 0 ? QStringLiteral("Nothing found")
                   : limited  ? QStringLiteral("The first ") + CountText(found) +
                                   QStringLiteral(" found (the search stops there)")
                             : CountText(found) + QStringLiteral(" found");
    // files_.store is non-null here. A search only starts with a store, and a Show without one
    // restarts, which raises the generation and makes the line above drop this end.
    text += QStringLiteral(" in ") + ScopeText(*files_.store, key_.top) +
            (QStringLiteral(". Select one to show it in the tree."));
    status_->setText(text);
    emit Finished();
}

}  // namespace tolvane::ui
