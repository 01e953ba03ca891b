#include "outputs/output_file.h"

#include <cerrno>

#include "base/run_error.h"

#ifdef _WIN32
#include "base/windows_path.h"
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

void CloseOutputFile(std::FILE* file, const std::string& path) {
    errno = 0;
    bool ok = std::fflush(file) == 0 && !std::ferror(file);
    int err = errno;
    if (std::fclose(file) != 0) {
        ok = false;
        if (err == 0) err = errno;
    }
    if (!ok) throw RunError::FromErrno(err ? err : EIO, path);
}

}  // namespace tolvane
