#include "cli/map_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#ifdef TOLVANE_MAP_MODULE_NAME
#include <dlfcn.h>
#include <unistd.h>

#include "map/painter_module.h"
#endif

namespace tolvane::cli {

#ifdef TOLVANE_MAP_MODULE_NAME
namespace {

// The painter module, found from where the program is: bin/../lib/tolvane/
// as installed, cli/../ui/ in the build tree. Never by the path the build
// had, which an installed program built on the same machine would find
// though its own package lacks the painter. Empty when it is not there.
std::string FindPainter() {
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return {};
    std::string dir(self, static_cast<std::size_t>(n));
    dir.resize(dir.rfind('/') + 1);
    for (const char* place : {"../lib/tolvane/", "../ui/"}) {
        std::string candidate = dir + place + TOLVANE_MAP_MODULE_NAME;
        if (::access(candidate.c_str(), R_OK) == 0) return candidate;
    }
    return {};
}

// The painter needs Qt Gui and is installed with the window, so that the
// command line's own package stays free of Qt.
constexpr const char* kNoPainter =
    "painting a map needs the package tolvane (the window), which brings the map "
    "painter " TOLVANE_MAP_MODULE_NAME;

}  // namespace
#endif

std::string MapFileProblem(const std::string& path) {
#ifndef TOLVANE_MAP_MODULE_NAME
    (void)path;
    return "this tolvane-scan was built without Qt and cannot paint a map";
#else
    if (FindPainter().empty()) return kNoPainter;
    // Standard output, written through the program's own stream.
    if (path == "-") return {};
    // Opened for appending, so an existing file is not emptied by the check.
    const bool existed = ::access(path.c_str(), F_OK) == 0;
    std::FILE* f = std::fopen(path.c_str(), "ab");
    if (f == nullptr) return std::strerror(errno);
    std::fclose(f);
    if (!existed) std::remove(path.c_str());
    return {};
#endif
}

#ifdef TOLVANE_MAP_MODULE_NAME
namespace {

TolvaneWriteMapPngFunction LoadPainter(std::string& error) {
    const std::string path = FindPainter();
    if (path.empty()) {
        error = kNoPainter;
        return nullptr;
    }
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        error = ::dlerror();
        return nullptr;
    }
    // Never closed: Qt does not expect to be unloaded.
    if (void* entry = ::dlsym(module, kTolvaneWriteMapPngName)) {
        return reinterpret_cast<TolvaneWriteMapPngFunction>(entry);
    }
    error = "the map painter " + path + " has no entry point";
    return nullptr;
}

}  // namespace
#endif

bool WriteMap(const FileStore& files, const MapRequest& request) {
#ifndef TOLVANE_MAP_MODULE_NAME
    (void)files;
    std::fprintf(stderr, "tolvane-scan: %s: %s\n", request.path.c_str(),
                 MapFileProblem(request.path).c_str());
    return false;
#else
    std::string error;
    TolvaneWriteMapPngFunction paint = LoadPainter(error);
    char why[512] = "";
    if (paint == nullptr || paint(&files, static_cast<int>(request.measure), request.width,
                                  request.height, request.path.c_str(), why, sizeof why) != 0) {
        std::fprintf(stderr, "tolvane-scan: %s: %s\n", request.path.c_str(),
                     paint == nullptr ? error.c_str() : why);
        return false;
    }
    return true;
#endif
}

}  // namespace tolvane::cli
