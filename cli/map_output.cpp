#include "cli/map_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#ifdef TOLVANE_MAP_MODULE
#include <dlfcn.h>
#include <unistd.h>

#include "map/painter_module.h"
#endif

namespace tolvane::cli {

std::string MapFileProblem(const std::string& path) {
#ifndef TOLVANE_MAP_MODULE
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

#ifdef TOLVANE_MAP_MODULE
namespace {

// The painter module: beside the program as installed, or where the build
// made it.
TolvaneWriteMapPngFunction LoadPainter(std::string& error) {
    std::vector<std::string> candidates;
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        std::string dir(self, static_cast<std::size_t>(n));
        dir.resize(dir.rfind('/') + 1);
        candidates.push_back(dir + "../lib/tolvane/" TOLVANE_MAP_MODULE_NAME);
    }
    candidates.push_back(TOLVANE_MAP_MODULE);
    for (const std::string& candidate : candidates) {
        if (::access(candidate.c_str(), R_OK) != 0) continue;
        void* module = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            error = ::dlerror();
            return nullptr;
        }
        // Never closed: Qt does not expect to be unloaded.
        if (void* entry = ::dlsym(module, kTolvaneWriteMapPngName)) {
            return reinterpret_cast<TolvaneWriteMapPngFunction>(entry);
        }
        error = "the map painter " + candidate + " has no entry point";
        return nullptr;
    }
    error = "the map painter " TOLVANE_MAP_MODULE_NAME " was not found";
    return nullptr;
}

}  // namespace
#endif

bool WriteMap(const FileStore& files, const MapRequest& request) {
#ifndef TOLVANE_MAP_MODULE
    (void)files;
    std::fprintf(stderr, "tolvane-scan: %s: %s\n", request.path.c_str(),
                 MapFileProblem(request.path).c_str());
    return false;
#else
    std::string error;
    TolvaneWriteMapPngFunction paint = LoadPainter(error);
    char why[512] = "";
    if (paint == nullptr ||
        paint(&files, request.width, request.height, request.path.c_str(), why, sizeof why) != 0) {
        std::fprintf(stderr, "tolvane-scan: %s: %s\n", request.path.c_str(),
                     paint == nullptr ? error.c_str() : why);
        return false;
    }
    return true;
#endif
}

}  // namespace tolvane::cli
