// Runs end on their own, driven by the event loop: a test that starts one
// waits here, events going, until it has ended.
#pragma once

#include <QEventLoop>
#include <QTimer>

#include "ui/window/frm_walk.h"

namespace tolvane::testing {

// Returns the window's outcome of the run that was going (or the last one).
inline tolvane::RunOutcome WaitForRun(tolvane::ui::frmWalk& window) {
    if (window.Running()) {
        QEventLoop loop;
        QObject::connect(&window, &tolvane::ui::frmWalk::RunEnded, &loop, &QEventLoop::quit);
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return window.LastOutcome();
}

// Walk Again as one call: its outcome, or kRefused when it did not start.
inline tolvane::RunOutcome WalkAgainAndWait(tolvane::ui::frmWalk& window, tolvane::NodeId node) {
    if (!window.WalkAgain(node)) return tolvane::RunOutcome::kRefused;
    return WaitForRun(window);
}

}  // namespace tolvane::testing
