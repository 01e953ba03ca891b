#include "scan/walkable.h"

#ifdef _WIN32
// clang-format off
#include "base/windows_api.h"
// clang-format on

#include "base/windows_path.h"
#else
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "scan/posix_listing_source.h"
#endif

namespace tolvane {

#ifdef _WIN32

std::string DirectoryProblem(const std::string& path) {
    // The drive root "C:" stands for "C:\"; the search pattern shows whether
    // the directory can be listed.
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileExW(windows::SearchPattern(path).c_str(), FindExInfoBasic, &data,
                                FindExSearchNameMatch, nullptr, 0);
    if (h != INVALID_HANDLE_VALUE) {
        FindClose(h);
        return {};
    }
    DWORD err = GetLastError();
    if (err == ERROR_FILE_NOT_FOUND) return {};  // an empty drive root
    wchar_t* text = nullptr;
    FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, err, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message = text ? windows::NarrowToUtf8(text) : "cannot be read";
    if (text) LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
        message.pop_back();
    return message;
}

#else

std::string DirectoryProblem(const std::string& path) {
    int fd = posix::OpenDirectory(path);
    if (fd < 0) return std::strerror(errno);
    close(fd);
    return {};
}

#endif

}  // namespace tolvane
