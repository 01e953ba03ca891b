// tolvane: the desktop window. `tolvane DIR` walks DIR at once.
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#ifndef _WIN32
#include <unistd.h>

#include <csignal>
#endif

#include "base/licence.h"
#include "outputs/temporary_files.h"
#include "scan/walkable.h"
#include "ui/base/core_path.h"
#include "ui/window/autorun.h"
#include "ui/window/frm_walk.h"

namespace {

constexpr const char* kUsage =
    "usage: tolvane [DIR]\n"
    "       tolvane --help | --version\n"
    "\n"
    "Opens Tolvane's window. With DIR, walks DIR at once with the options\n"
    "dialog's current choices; without, waits for \"Setup and Start\".\n"
    "  --help      print this text and exit\n"
    "  --version   print the version and exit\n";

#ifndef _WIN32
std::string CurrentDirectory() {
    std::vector<char> buffer(4096);
    while (getcwd(buffer.data(), buffer.size()) == nullptr && errno == ERANGE) {
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}
#endif

}  // namespace

int main(int argc, char** argv) {
    // Answered before Qt starts, so they work without a display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::fputs("tolvane " TOLVANE_VERSION "\n", stdout);
            std::fputs(tolvane::kLicenceNotice, stdout);
            return 0;
        }
    }
    QApplication app(argc, argv);
#ifndef _WIN32
    // A data file on a pipe whose reader went away is that file's write
    // error, shown as any other; it does not end the window.
    // (QProcess does the same and gives its children the default back.)
    std::signal(SIGPIPE, SIG_IGN);
#endif
    tolvane::InstallTemporaryFileCleanup();
    QApplication::setApplicationName(QStringLiteral("Tolvane"));
    QApplication::setApplicationVersion(QStringLiteral(TOLVANE_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("org.tolvane.Tolvane"));
    // QApplication took its own options (-platform and the like) out of argv.
    std::string directory;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.size() > 1 && arg[0] == '-') {
            std::fprintf(stderr, "tolvane: unknown option %s\n%s", arg.c_str(), kUsage);
            return 2;
        }
        if (!directory.empty()) {
            std::fprintf(stderr, "tolvane: only one DIR can be walked\n%s", kUsage);
            return 2;
        }
        // The directory's own bytes, made absolute: a name that is not UTF-8
        // survives.
#ifdef _WIN32
        directory =
            tolvane::ui::ToCorePath(QFileInfo(QString::fromLocal8Bit(arg)).absoluteFilePath());
#else
        directory = arg[0] == '/' ? arg : CurrentDirectory() + "/" + arg;
#endif
        if (const std::string problem = tolvane::DirectoryProblem(directory); !problem.empty()) {
            std::fprintf(stderr, "tolvane: %s: %s\n", arg.c_str(), problem.c_str());
            return 1;
        }
    }
    tolvane::ui::frmWalk window;
    window.showMaximized();
    if (!directory.empty()) {
        QTimer::singleShot(0, &window, [&window, directory] { window.WalkDirectory(directory); });
    }
    tolvane::ui::StartUnattendedIfAsked(window);
    return QApplication::exec();
}
