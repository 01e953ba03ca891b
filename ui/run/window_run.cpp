#include "ui/run/window_run.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QWidget>

#include "ui/base/bytes_text.h"
#include "ui/base/message_box.h"
#include "ui/tree/tree_model.h"

namespace tolvane::ui {
namespace {

// A slice short enough that the window answers at once, long enough that
// the turns of the event loop cost the walk little.
constexpr double kSliceSeconds = 0.010;
// New rows are told to the view at this pace, as other disk-usage browsers
// do: more often costs the walk and shows nothing anyone can follow.
constexpr std::chrono::milliseconds kPublishInterval{333};
// While the walk waits for a listing, the reader that reads it wakes the
// window; slices come only this often meanwhile, for the progress. Where
// there is no wake descriptor, a slice a millisecond asks again instead.
constexpr int kWaitingSampleMs = 100;
constexpr int kWaitingPollMs = 1;

bool IsInput(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::Shortcut:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            return true;
        default:
            return false;
    }
}

}  // namespace

WindowRun::WindowRun(Parts parts, QObject* parent) : QObject(parent), parts_(std::move(parts)) {
    slices_.setInterval(0);
    slices_.setTimerType(Qt::PreciseTimer);
    connect(&slices_, &QTimer::timeout, this, &WindowRun::Slice);
}

WindowRun::~WindowRun() {
    if (holdingInput_) qApp->removeEventFilter(this);
}

void WindowRun::Start(WalkRun& run) {
    run_ = &run;
    endRequested_ = false;
    interruptible_ = true;  // until the settings say otherwise
    run.SetWaitForListings(false);
    if (!run.Start()) {
        End(run.Outcome());
        return;
    }
    if (!interruptible_) {
        qApp->installEventFilter(this);
        holdingInput_ = true;
    }
    if (run.WakeFd() >= 0) {
        wake_ = std::make_unique<QSocketNotifier>(run.WakeFd(), QSocketNotifier::Read);
        connect(wake_.get(), &QSocketNotifier::activated, this, &WindowRun::SliceSoon);
    }
    // The cancel button keeps its caption until the first directory is
    // finished: the first slices go before the window's next turn, until
    // one is (a slice's time at most), so it shows a count when it first
    // shows at all.
    const auto first = std::chrono::steady_clock::now();
    do {
        Slice();
    } while (run_ != nullptr && run_->Progress().finished == 0 && !run_->Waiting() &&
             std::chrono::steady_clock::now() - first < std::chrono::milliseconds(10));
    if (run_ == nullptr) return;
    ShowProgress();
    Publish();
    slices_.setInterval(0);
    slices_.start();
}

RunSettings WindowRun::ReadSettings() {
    RunSettings settings = parts_.settings();
    interruptible_ = settings.interruptible;
    expandAll_ = settings.expandAll;
    return settings;
}

void WindowRun::Slice() {
    if (run_ == nullptr) return;
    const bool fine = turnInterval_.count() == 0;
    if (!run_->Step(fine ? 0.0 : kSliceSeconds, fine ? 1 : 128)) {
        End(run_->Outcome());
        return;
    }
    // The walk's next listing is still being read: the thread sleeps in the
    // event loop until the reader wakes it (SliceSoon), or until the next
    // sample of the progress.
    const int pause = !run_->Waiting() ? 0 : wake_ ? kWaitingSampleMs : kWaitingPollMs;
    if (slices_.interval() != pause) slices_.setInterval(pause);
    const auto now = std::chrono::steady_clock::now();
    if (now - lastProgress_ >= turnInterval_) ShowProgress();
    if (fine || now - lastPublish_ >= kPublishInterval) Publish();
}

void WindowRun::SliceSoon() {
    if (run_ == nullptr) return;
    if (slices_.interval() != 0) slices_.setInterval(0);
    slices_.start();
}

void WindowRun::RequestCancel() {
    cancelFlag_ = true;
    SliceSoon();
}

void WindowRun::RequestEnd() {
    endRequested_ = true;
    SliceSoon();
}

void WindowRun::ShowProgress() {
    lastProgress_ = std::chrono::steady_clock::now();
    if (run_ == nullptr) return;
    const RunProgress progress = run_->Progress();
    parts_.model->SetRunningTotals(progress.directories, progress.bytes);
    if (progress.finished == 0) return;
    parts_.cancel->setText(
        BytesText(ProgressCaption(progress.directories, interruptible_, parts_.separators())));
}

void WindowRun::Publish() {
    lastPublish_ = std::chrono::steady_clock::now();
    // Show All Levels Expanded opens directories as they finish.
    parts_.model->Publish(expandAll_);
}

void WindowRun::End(RunOutcome outcome) {
    slices_.stop();
    wake_.reset();
    run_ = nullptr;
    if (holdingInput_) {
        qApp->removeEventFilter(this);
        holdingInput_ = false;
    }
    parts_.model->Publish(true);
    std::vector<Message> waiting;
    waiting.swap(waiting_);
    for (const Message& m : waiting) ShowMessageBox(parts_.window, m.text, m.title);
    emit Ended(outcome, endRequested_);
}

void WindowRun::ShowCancelButton(bool visible) {
    parts_.cancel->setVisible(visible);
    if (visible) parts_.cancel->raise();
}

void WindowRun::Beep() { QApplication::beep(); }

void WindowRun::ShowMessage(std::string_view text, MessageKind kind) {
    if (run_ == nullptr) {
        ShowMessageBox(parts_.window, BytesText(text), BytesText(MessageTitle(kind)));
        return;
    }
    waiting_.push_back({BytesText(text), BytesText(MessageTitle(kind))});
}

bool WindowRun::eventFilter(QObject* watched, QEvent* event) {
    if (!IsInput(event->type())) return QObject::eventFilter(watched, event);
    // Esc still ends the program, as everywhere in the window.
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
        return false;
    if (event->type() == QEvent::Shortcut) return true;
    auto* widget = qobject_cast<QWidget*>(watched);
    return widget != nullptr && widget->window() == parts_.window;
}

}  // namespace tolvane::ui
