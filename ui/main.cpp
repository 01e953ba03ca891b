// tolvane: the desktop window. `tolvane DIR` walks DIR at once.
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>
#include <cstring>

#include "ui/autorun.h"
#include "ui/frm_walk.h"

namespace {

// Printed in full to stdout for --help, and appended to each usage error on stderr.
constexpr const char* kUsage =
    "usage: tolvane [DIR]\n"
    "       tolvane --help | --version\n"
    "\n"
    "Opens Tolvane's window. With DIR, walks DIR at once with the options\n"
    "dialog's current choices; without, waits for \"Setup and Start\".\n"
    "  --help      print this text and exit\n"
    "  --version   print the version and exit\n";

}  // namespace

int main(int argc, char** argv) {
    // Answered before Qt starts, so they work without a display.
    for (int i = 1; i < argc; ++i) {
        // The first of --help, -h or --version found in argv wins, whatever else is given.
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::puts("tolvane " TOLVANE_VERSION);
            return 0;
        }
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tolvane"));
    QApplication::setApplicationVersion(QStringLiteral(TOLVANE_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("org.tolvane.Tolvane"));
    // QApplication took its own options (-platform and the like) out of argv.
    QString directory;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // A lone "-" is let through and taken as a directory name; any other argument starting
        // with a dash exits with status 2.
        if (arg[0] == '-' && std::strcmp(arg, "-") != 0) {
            std::fprintf(stderr, "tolvane: unknown option %s\n%s", arg, kUsage);
            return 2;
        }
        if (!directory.isEmpty()) {
            std::fprintf(stderr, "tolvane: only one DIR can be walked\n%s", kUsage);
            return 2;
        }
        // A relative DIR is resolved against the current directory here, so the window always
        // receives an absolute path.
        directory = QFileInfo(QFile::decodeName(arg)).absoluteFilePath();
        const QFileInfo info(directory);
        // A missing or unreadable directory exits with 1 before any window opens; usage errors
        // exit with 2.
        if (!info.isDir() || !info.isReadable()) {
            std::fprintf(stderr, "tolvane: %s: not a directory that can be read\n", arg);
            return 1;
        }
    }
    tolvane::ui::frmWalk window;
    window.showMaximized();
    if (!directory.isEmpty()) {
        // The zero-delay timer starts the walk once the event loop runs, after the window has been
        // shown.
        QTimer::singleShot(0, &window, [&window, directory] { window.WalkDirectory(directory); });
    }
    tolvane::ui::StartUnattendedIfAsked(window);
    return QApplication::exec();
}
