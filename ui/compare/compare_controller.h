// File → Compare with Data File… and Stop Comparing: the finished run against
// an earlier data file. The file is read on a thread of its own (a data file
// of a million directories takes a second), then the tree's Share column
// becomes Change and the pane lists the directories gone since. A bad file
// leaves everything as it was and says why.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/file_time.h"
#include "compare/data_file.h"
#include "compare/tree_comparison.h"
#include "format/numeric_pattern.h"
#include "ui/base/background_work.h"
#include "ui/base/busy_pointer.h"

class QAction;
class QMenu;
class QTreeView;
class QWidget;

namespace tolvane::ui {

class ComparisonOverlay;
class DirectoryTreeModel;

class CompareController final : public QObject {
    Q_OBJECT
  public:
    CompareController(QWidget* window, QTreeView* view, DirectoryTreeModel* model,
                      NumberSeparators seps);
    ~CompareController() override;

    // Where the file box opens: the folder of the file this returns (the
    // data file the runs write), when there is one.
    void SetSuggestedFile(std::function<QString()> suggest) { suggest_ = std::move(suggest); }
    // Puts the two commands just above File → Exit.
    void AddTo(QMenu& file);
    // Whether the tree holds a completed run that can be compared; a run or
    // Walk Again in progress cannot.
    void SetRunCompleted(bool completed);
    void SetRunning(bool running);

    // Reads the data file at `path` (bytes) and shows the comparison when it
    // has been read; a fault is shown in a message box.
    void Load(const std::string& path);
    // The same for an earlier side read by `read` on a thread of its own (a
    // remembered run), shown as `name`; what `read` throws is the message.
    // `when` tells, on the same thread, when the compared run was taken.
    void LoadFrom(const QString& name, std::function<DataFile()> read,
                  std::function<std::optional<FileTime>()> when);
    // What the comparison is against, as shown ("" when none).
    const QString& ComparedName() const { return dataPath_; }
    // Back to the Share column; the data file is forgotten.
    void Stop();
    // While the tree changes under it (Walk Again): hidden, then made anew
    // from the same data file.
    void Suspend();
    void Resume();

    bool Comparing() const { return comparison_ != nullptr; }
    bool Loading() const { return loadingPointer_.Busy(); }
    const TreeComparison* Comparison() const { return comparison_.get(); }
    // When the compared run was taken, as far as it is known: a data file
    // holds no time, so its last modification (written as its run ended)
    // stands for it. Files modified since then count as changed in the tabs.
    std::optional<FileTime> ComparedTime() const {
        return Comparing() ? comparedTime_ : std::nullopt;
    }
    // The data file compared with, as shown.
    const QString& ComparedSource() const { return dataPath_; }
    // What the pane adds after `node`'s listing: a blank line, then the
    // directories gone from directly below it, with line feeds; empty when
    // not comparing or none went.
    QString GoneSection(NodeId node) const;

    QAction* compareAction = nullptr;
    QAction* stopAction = nullptr;

  signals:
    // Shown (also when made anew after Walk Again) or ended.
    void ComparisonChanged(bool comparing);

  private:
    void Loaded(std::uint64_t generation, std::shared_ptr<const DataFile> data,
                const QString& error, std::optional<FileTime> written);
    // Shows `made`, or a comparison made now from the data file.
    void Show(std::unique_ptr<TreeComparison> made = nullptr);
    // `announce` false: hidden for a moment, to be shown again (Suspend).
    void Hide(bool announce = true);
    void UpdateEnabled();
    void SetLoading(bool loading);

    QWidget* window_;
    QTreeView* view_;
    DirectoryTreeModel* model_;
    NumberSeparators seps_;
    std::function<QString()> suggest_;
    std::shared_ptr<const DataFile> data_;
    QString dataPath_;     // the file `data_` was read from, as shown
    QString loadingPath_;  // the file being read
    std::optional<FileTime> comparedTime_;
    std::unique_ptr<TreeComparison> comparison_;
    std::unique_ptr<ComparisonOverlay> overlay_;
    std::uint64_t generation_ = 0;
    BackgroundWork load_;
    BusyPointer loadingPointer_{Qt::BusyCursor};  // busy while a file is read
    bool completed_ = false;
    bool running_ = false;
    int shareWidth_ = -1;  // the Share column's width before the comparison
    bool resumeOrdered_ = false;
};

}  // namespace tolvane::ui
