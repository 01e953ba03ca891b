// Work that may block on the disk (a listing, a data file, a directory of the
// options dialog) runs on a detached thread of its own, never on Qt's global
// thread pool: the program waits for that pool at exit, so a read stuck on a
// dead network mount would hang the window's end. The thread touches nothing
// of the receiver; only the GUI thread looks at the receiver, and drops the
// result when the receiver is gone by then.
#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <thread>
#include <utility>

namespace tolvane::ui {

// Runs `work()` on a detached thread, then `deliver(*receiver, result)` on the
// GUI thread if `receiver` still exists. `work` must own everything it uses.
template <typename Receiver, typename Work, typename Deliver>
void RunDetached(Receiver* receiver, Work work, Deliver deliver) {
    QPointer<Receiver> self(receiver);
    std::thread([self, work = std::move(work), deliver = std::move(deliver)]() mutable {
        auto result = work();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, deliver = std::move(deliver), result = std::move(result)]() mutable {
                if (self) deliver(*self, std::move(result));
            },
            Qt::QueuedConnection);
    }).detach();
}

}  // namespace tolvane::ui
