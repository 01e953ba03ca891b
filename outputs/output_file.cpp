#include "outputs/output_file.h"

#ifdef _WIN32
#include "scan/windows_path.h"
#endif

namespace tolvane {

std::FILE* OpenOutputFile(const std::string& path) {
#ifdef _WIN32
    // The narrow fopen would read the path in the ANSI code page and lose
    // every name outside it.
    return _wfopen(windows::WidePath(path).c_str(), L"wb");
#else
    return std::fopen(path.c_str(), "wb");
#endif
}

}  // namespace tolvane
