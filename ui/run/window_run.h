// The window's side of a run: the RunHost the run talks to, and the driving
// of the run from the event loop. The window never waits for a run and the
// run never calls back into the event loop: a slice of about 10 ms of the
// walk, then the event loop has its turn, again and again until the run ends.
// Nor does a slice wait for the source's reader threads: when the walk's next
// listing is still being read, the slice ends there and the thread sleeps in
// the event loop until the reader that reads it wakes it (the run's wake
// descriptor, watched by a socket notifier); only the progress is sampled
// meanwhile. A reader that never answers (a dead mount) therefore never
// holds up the window: Cancel, Esc and closing the window end the run at the
// next slice, which they ask for at once, and the run leaves the reader
// behind.
// Progress is sampled, not told: the cancel button's count ten times a
// second, the tree's new rows three times a second (and the root's running
// totals with them).
//
// A run without Allow Interuption takes no input until it ends, as the window
// documents: clicks, keys and shortcuts into the window are dropped. It still
// paints and counts, and closing the window or Esc stops it at the next slice;
// its outputs are then closed as a cancel closes them (the data file keeps
// every whole record) and Ended says the program should end.
//
// Message boxes run an event loop of their own, so none is shown while a run
// is under way: the run's messages wait until it has ended.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "run/walk_run.h"
#include "ui/base/busy_pointer.h"

class QPushButton;
class QWidget;

namespace tolvane::ui {

class DirectoryTreeModel;

class WindowRun final : public QObject, public RunHost {
    Q_OBJECT
  public:
    // What the window keeps that a run reads or fills.
    struct Parts {
        QWidget* window = nullptr;      // message boxes' parent; its input is held back
        QPushButton* cancel = nullptr;  // cmdCancel, the progress caption's place
        DirectoryTree* tree = nullptr;
        DirectoryTreeModel* model = nullptr;
        std::function<RunSettings()> settings;
        std::function<bool()> showSummary;
        std::function<std::unique_ptr<PrintDevice>()> printer;
        std::function<FileStore*()> files;
        std::function<NumberSeparators()> separators;
    };

    explicit WindowRun(Parts parts, QObject* parent = nullptr);
    ~WindowRun() override;

    // Starts `run`, whose host is this one or passes through it (Walk
    // Again), and steps it from the event loop until it ends; Ended follows,
    // also when it ends at once. `run` must outlive its steps.
    void Start(WalkRun& run);
    bool Running() const { return run_ != nullptr; }
    // cmdCancel_Click: CancelFlag becomes "-1".
    void RequestCancel();
    bool CancelFlag() const { return cancelFlag_; }
    // Closing the window or Esc during a run: it stops at the next slice.
    void RequestEnd();
    // The pause between two publications of the tree and two samples of the
    // progress; 0 (for tests) also makes a slice one entry of the walk, so a
    // small tree takes many turns of the event loop.
    void SetTurnInterval(std::chrono::milliseconds interval) { turnInterval_ = interval; }

    // RunHost
    RunSettings ReadSettings() override;
    bool ReadShowSummary() override { return parts_.showSummary(); }
    void ShowCancelButton(bool visible) override;
    bool CancelRequested() override { return cancelFlag_ || endRequested_; }
    void ClearCancelRequest() override { cancelFlag_ = false; }
    void SetBusyPointer(bool busy) override { pointer_.Set(busy); }
    void Beep() override;
    void ShowMessage(std::string_view text, MessageKind kind) override;
    DirectoryTree* Tree() override { return parts_.tree; }
    FileStore* Files() override { return parts_.files ? parts_.files() : nullptr; }
    std::unique_ptr<PrintDevice> OpenPrinter() override { return parts_.printer(); }
    NumberSeparators Separators() override { return parts_.separators(); }

  signals:
    // The run has ended and its messages have been shown; `endProgram` when
    // the window was closed or Esc pressed while it ran.
    void Ended(tolvane::RunOutcome outcome, bool endProgram);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Slice();
    // The next slice at once, also while the walk waits for a listing.
    void SliceSoon();
    void ShowProgress();
    void Publish();
    void End(RunOutcome outcome);

    Parts parts_;
    WalkRun* run_ = nullptr;
    bool interruptible_ = false;
    bool expandAll_ = false;
    bool holdingInput_ = false;
    bool cancelFlag_ = false;  // CancelFlag: true is "-1"
    bool endRequested_ = false;
    QTimer slices_;
    std::unique_ptr<QSocketNotifier> wake_;  // the run's listing is ready
    std::chrono::milliseconds turnInterval_{100};
    std::chrono::steady_clock::time_point lastProgress_{};
    std::chrono::steady_clock::time_point lastPublish_{};
    BusyPointer pointer_;
    struct Message {
        QString text;
        QString title;
    };
    std::vector<Message> waiting_;  // shown once the run has ended
};

}  // namespace tolvane::ui
