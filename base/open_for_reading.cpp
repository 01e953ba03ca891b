/*
 * Opens a path for binary reading, widened and long-prefixed on Windows, with plain fopen
 * elsewhere.
 */
#include "base/open_for_reading.h"

#ifdef _WIN32
#include "base/windows_path.h"
#endif

namespace tolvane {

std::FILE* OpenForReading(const std::string& path) {
#ifdef _WIN32
    return _wfopen(windows::WidePath(path).c_str(), L"rb");
#else
    return std::fopen(path.c_str(), "rb");
#endif
}

}  // namespace tolvane
