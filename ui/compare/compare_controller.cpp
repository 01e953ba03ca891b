#include "ui/compare/compare_controller.h"

#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QTreeView>
#include <algorithm>
#include <cstdio>

#include "base/open_for_reading.h"
#include "compare/change_report.h"
#include "ui/base/background_work.h"
#include "ui/base/core_path.h"
#include "ui/base/message_box.h"
#include "ui/compare/comparison_overlay.h"
#include "ui/tree/tree_column_fit.h"
#include "ui/tree/tree_columns.h"
#include "ui/tree/tree_model.h"

namespace tolvane::ui {

namespace {

// The last modification of the file at `path` (bytes), through the same open
// as the read, so no name is converted on the way.
std::optional<FileTime> LastModified(const std::string& path) {
    std::FILE* f = OpenForReading(path);
    if (f == nullptr) return std::nullopt;
    struct stat st {};
    const bool known = fstat(fileno(f), &st) == 0;
    std::fclose(f);
    if (!known) return std::nullopt;
    return static_cast<FileTime>(st.st_mtime);
}

}  // namespace

CompareController::CompareController(QWidget* window, QTreeView* view, DirectoryTreeModel* model,
                                     NumberSeparators seps)
    : QObject(window), window_(window), view_(view), model_(model), seps_(std::move(seps)) {
    compareAction = new QAction(QStringLiteral("Co&mpare with Data File..."), this);
    compareAction->setObjectName(QStringLiteral("actionCompare"));
    compareAction->setToolTip(
        QStringLiteral("Shows what changed since an earlier run's data file (CSV)"));
    stopAction = new QAction(QStringLiteral("S&top Comparing"), this);
    stopAction->setObjectName(QStringLiteral("actionStopCompare"));
    connect(compareAction, &QAction::triggered, this, [this] {
        const QString suggested = suggest_ ? suggest_() : QString();
        const QString name = QFileDialog::getOpenFileName(
            window_, QStringLiteral("Compare with Data File"),
            suggested.isEmpty() ? QString() : QFileInfo(suggested).absolutePath(),
            QStringLiteral("Data files (*.csv);;All files (*)"));
        if (!name.isEmpty()) Load(ToCorePath(name));
    });
    connect(stopAction, &QAction::triggered, this, &CompareController::Stop);
    UpdateEnabled();
}

CompareController::~CompareController() {
    // The model outlives nothing of ours: it must not keep the overlay.
    if (model_ && model_->Overlay() == overlay_.get()) model_->SetOverlay(nullptr);
}

void CompareController::AddTo(QMenu& file) {
    QAction* exit = file.actions().isEmpty() ? nullptr : file.actions().last();
    file.insertAction(exit, compareAction);
    file.insertAction(exit, stopAction);
    if (exit) file.insertSeparator(exit);
}

void CompareController::SetRunCompleted(bool completed) {
    completed_ = completed;
    UpdateEnabled();
}

void CompareController::SetRunning(bool running) {
    running_ = running;
    UpdateEnabled();
}

void CompareController::UpdateEnabled() {
    compareAction->setEnabled(completed_ && !running_ && !Loading());
    stopAction->setEnabled(Comparing() && !running_);
}

void CompareController::SetLoading(bool loading) {
    loadingPointer_.Set(loading);
    UpdateEnabled();
}

void CompareController::Load(const std::string& path) {
    LoadFrom(
        QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size())),
        [path] { return DataFile::Read(path); }, [path] { return LastModified(path); });
}

void CompareController::LoadFrom(const QString& name, std::function<DataFile()> read,
                                 std::function<std::optional<FileTime>()> when) {
    if (!completed_ || running_) return;
    const std::uint64_t generation = ++generation_;
    loadingPath_ = name;
    SetLoading(true);
    struct Result {
        std::shared_ptr<const DataFile> data;
        QString error;
        std::optional<FileTime> written;
    };
    // The window goes on while the disk answers; a result that comes after
    // the window closed, or after a newer request, is dropped.
    load_.Start(
        this,
        [read = std::move(read), when = std::move(when), name](const WorkStop&) {
            Result r;
            try {
                if (when) r.written = when();
                r.data = std::make_shared<const DataFile>(read());
            } catch (const std::bad_alloc&) {
                r.error = name + QStringLiteral(": too large to read");
            } catch (const std::exception& e) {
                // A data file's or the history's fault, which names the file.
                r.error = QString::fromUtf8(e.what());
            }
            return r;
        },
        [this, generation](Result r) { Loaded(generation, r.data, r.error, r.written); });
}

void CompareController::Loaded(std::uint64_t generation, std::shared_ptr<const DataFile> data,
                               const QString& error, std::optional<FileTime> written) {
    if (generation != generation_) return;
    SetLoading(false);
    if (!data) {
        ShowMessageBox(window_, error);
        return;
    }
    // A run that started meanwhile made another tree: the file is not for it.
    if (!completed_ || running_) return;
    // A file of another directory would call every directory new.
    auto made = std::make_unique<TreeComparison>(model_->Tree(), *data);
    if (made->NewCount() == made->Size()) {
        ShowMessageBox(
            window_,
            loadingPath_ + QStringLiteral(": holds none of the directories of this run: it was "
                                          "written for another directory."));
        return;
    }
    // Every total a thousandfold off is far more likely a file of another
    // unit than a change: a comparison drawn from it would be all red or all
    // green, so it is refused with the reason and the earlier one stays.
    const NodeId root = model_->Tree().Root();
    const UnitChoice runUnit = UnitChoiceOf(model_->Tree().Unit());
    if (made->Known(root)) {
        if (const auto fileUnit = LikelyFileUnit(made->Now(root), made->Then(root), runUnit)) {
            const std::string_view file = UnitName(ChooseSizeUnit(*fileUnit));
            const std::string_view run = UnitName(ChooseSizeUnit(runUnit));
            ShowMessageBox(window_,
                           QStringLiteral("%1 looks written in %2, and this run counts in %3: a "
                                          "data file records no unit, so every change would be "
                                          "a thousandfold off. It is not compared; compare it "
                                          "with a run in %2.")
                               .arg(loadingPath_, QString::fromLatin1(file.data(), file.size()),
                                    QString::fromLatin1(run.data(), run.size())));
            return;
        }
    }
    Hide();
    data_ = std::move(data);
    dataPath_ = loadingPath_;
    comparedTime_ = written;
    Show(std::move(made));
}

void CompareController::Show(std::unique_ptr<TreeComparison> made) {
    if (!data_ || model_->Tree().Empty()) return;
    comparison_ = made ? std::move(made) : std::make_unique<TreeComparison>(model_->Tree(), *data_);
    overlay_ = std::make_unique<ComparisonOverlay>(*comparison_, model_->Tree(), seps_, dataPath_);
    model_->SetOverlay(overlay_.get());
    // Share's width in a wide tree: a narrow one has it shortened for now.
    if (shareWidth_ < 0) shareWidth_ = TreeColumnFit::OwnWidth(*view_, kShareColumn);
    // Wide enough for the longest change, never narrower than Share was.
    view_->resizeColumnToContents(kShareColumn);
    if (view_->header()->sectionSize(kShareColumn) < shareWidth_)
        view_->header()->resizeSection(kShareColumn, shareWidth_);
    UpdateEnabled();
    emit ComparisonChanged(true);
}

void CompareController::Hide(bool announce) {
    if (!comparison_) return;
    model_->SetOverlay(nullptr);
    overlay_.reset();
    comparison_.reset();
    if (shareWidth_ >= 0) view_->header()->resizeSection(kShareColumn, shareWidth_);
    shareWidth_ = -1;
    UpdateEnabled();
    if (announce) emit ComparisonChanged(false);
}

void CompareController::Stop() {
    ++generation_;  // a file still being read is no longer wanted
    SetLoading(false);
    Hide();
    data_.reset();
    UpdateEnabled();
}

void CompareController::Suspend() {
    const bool ordered = model_->OverlayOrdered();
    Hide(false);
    resumeOrdered_ = ordered;
}

void CompareController::Resume() {
    Show();
    if (Comparing() && resumeOrdered_) model_->SetOverlayOrder(true);
    resumeOrdered_ = false;
}

QString CompareController::GoneSection(NodeId node) const {
    if (!comparison_ || node == kNoNode) return {};
    const std::string text = comparison_->GoneSection(node, seps_);
    if (text.empty()) return {};
    // A blank line after the listing, as between the listing's own parts.
    return QStringLiteral("\n\n") +
           QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace tolvane::ui
