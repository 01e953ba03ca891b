// The map's painter as a module that tolvane-scan loads only for --map: Qt is
// then loaded only by the runs that paint, and every other run starts as fast
// and as small as before.
#include <QBuffer>
#include <QGuiApplication>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "map/painter_module.h"
#include "ui/map/map_image.h"

extern "C" __attribute__((visibility("default"))) int TolvaneWriteMapPng2(
    const tolvane::FileStore* files, int measure, int width, int height, const char* path,
    char* error, std::size_t errorSize) {
    using namespace tolvane;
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
        // Fonts for the legend need a GUI application; the offscreen
        // platform needs no display.
        static int argc = 3;
        static char arg0[] = "tolvane-scan", arg1[] = "-platform", arg2[] = "offscreen";
        static char* argv[] = {arg0, arg1, arg2, nullptr};
        app = std::make_unique<QGuiApplication>(argc, argv);
    }
    // The store belongs to the caller; MapData shares it without owning it.
    const ui::MapData data(
        std::shared_ptr<const FileStore>(files, [](const FileStore*) {}),
        measure == static_cast<int>(Measure::kAllocated) ? Measure::kAllocated : Measure::kLength);
    std::string why;
    if (std::string_view(path) == "-") {
        // Standard output, through the program's own stream: never opened
        // again, so a log the shell appends to keeps what it holds.
        const QImage image = ui::PaintMapPicture(data, 0, QSize(width, height));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (image.isNull() || !image.save(&buffer, "PNG")) {
            why = "the picture could not be made";
        } else if (std::fwrite(png.constData(), 1, std::size_t(png.size()), stdout) !=
                       std::size_t(png.size()) ||
                   std::fflush(stdout) != 0) {
            why = "standard output could not be written";
        } else {
            return 0;
        }
    } else if (ui::WriteMapPng(data, QSize(width, height), path, why)) {
        return 0;
    }
    std::snprintf(error, errorSize, "%s", why.c_str());
    return 1;
}
