#include "cli/map_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#ifdef TOLVANE_MAP_PICTURE
#include <QGuiApplication>

#include "ui/map_image.h"
#endif

#ifndef _WIN32
#include <unistd.h>
#endif

namespace tolvane::cli {

bool ParseMapSize(const std::string& text, MapRequest& request) {
    int w = 0, h = 0;
    char tail = 0;
    if (text.find_first_not_of("0123456789x") != std::string::npos) return false;
    if (std::sscanf(text.c_str(), "%dx%d%c", &w, &h, &tail) != 2) return false;
    if (w < 16 || h < 16 || w > 16384 || h > 16384) return false;
    request.width = w;
    request.height = h;
    return true;
}

std::string MapFileProblem(const std::string& path) {
#ifndef TOLVANE_MAP_PICTURE
    (void)path;
    return "this tolvane-scan was built without Qt and cannot paint a map";
#else
    // Opened for appending, so an existing file is not emptied by the check.
    const bool existed = ::access(path.c_str(), F_OK) == 0;
    std::FILE* f = std::fopen(path.c_str(), "ab");
    if (f == nullptr) return std::strerror(errno);
    std::fclose(f);
    if (!existed) std::remove(path.c_str());
    return {};
#endif
}

bool WriteMap(const FileStore& files, const MapRequest& request) {
#ifndef TOLVANE_MAP_PICTURE
    (void)files;
    std::fprintf(stderr, "tolvane-scan: %s: %s\n", request.path.c_str(),
                 MapFileProblem(request.path).c_str());
    return false;
#else
    // Fonts for the legend need a GUI application; the offscreen platform
    // needs no display.
    std::unique_ptr<QGuiApplication> app;
    if (QCoreApplication::instance() == nullptr) {
        // Qt's notes about a desktop session the command line does not have
        // ("XDG_RUNTIME_DIR not set") are not the user's business; its
        // errors still are.
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtCriticalMsg || type == QtFatalMsg) {
                std::fprintf(stderr, "tolvane-scan: %s\n", text.toLocal8Bit().constData());
            }
        });
        static int argc = 3;
        static char arg0[] = "tolvane-scan", arg1[] = "-platform", arg2[] = "offscreen";
        static char* argv[] = {arg0, arg1, arg2, nullptr};
        app = std::make_unique<QGuiApplication>(argc, argv);
    }
    // The store lives on the caller's stack; MapData shares it without owning it.
    const ui::MapData data(std::shared_ptr<const FileStore>(&files, [](const FileStore*) {}));
    std::string error;
    if (!ui::WriteMapPng(data, QSize(request.width, request.height), request.path, error)) {
        std::fprintf(stderr, "tolvane-scan: %s: %s\n", request.path.c_str(), error.c_str());
        return false;
    }
    return true;
#endif
}

}  // namespace tolvane::cli
