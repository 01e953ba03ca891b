// The window while its walk waits for a listing that is slow to come (a disk
// that answers slowly, a share far away): how often the window's thread
// wakes meanwhile. A real tree in a temporary directory, read by the
// read-ahead source, whose open hook holds the reader of one directory for
// some seconds. Prints the voluntary context switches of the window's thread
// during that wait, and per second.
//
// Usage: QT_QPA_PLATFORM=offscreen window_wait_bench [seconds]
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "scan/read_ahead_source.h"
#include "ui/base/message_box.h"
#include "ui/dialogs/frm_select.h"
#include "ui/window/frm_walk.h"

namespace {

using namespace tolvane;

long VoluntarySwitches(pid_t tid) {
    std::ifstream status("/proc/self/task/" + std::to_string(tid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
            return std::strtol(line.c_str() + 24, nullptr, 10);
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
    QTemporaryDir dir;
    const std::string root = QDir(dir.path()).absolutePath().toStdString();
    // The slow directory is the root's first entry: the walk stands before it.
    QDir(dir.path()).mkpath(QStringLiteral("a-slow"));
    QDir(dir.path()).mkpath(QStringLiteral("b"));
    std::ofstream(root + "/b/f") << "x";
    ui::SetMessageHandler([](QWidget*, const QString& text, const QString&) {
        std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    const pid_t gui = gettid();
    std::atomic<long> before{-1}, after{-1};
    ui::frmWalk window;
    window.SetWalkSourceFactory([&] {
        ReadAheadLimits limits;
        limits.beforeOpen = [&, gui](std::size_t, std::string_view name) {
            if (name != "a-slow") return;
            // A moment for the walk to reach it and settle into its wait.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            before = VoluntarySwitches(gui);
            std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
            after = VoluntarySwitches(gui);
        };
        return MakeReadAheadSource(2, limits);
    });
    window.show();
    ui::frmSelect& dialog = window.Select();
    dialog.SetDirectoryPath(root);
    dialog.cbSummary->setChecked(false);
    QTimer::singleShot(0, &dialog, [&dialog] { dialog.cmdOK->click(); });
    window.cmdSelect->click();
    while (window.Running()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const long switches = after - before;
    std::printf(
        "window thread, %.1f s waiting for one listing: %ld voluntary context switches "
        "(%.0f a second)\n",
        seconds, switches, static_cast<double>(switches) / seconds);
    return 0;
}
