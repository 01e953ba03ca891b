// Windows directory reading: one FindFirstFileExW search per directory, read
// to the end at once and closed before the walk goes on, so a walk holds no
// search handles however deep it is.
#include <cerrno>
#include <cwchar>
#include <memory>

#include "base/windows_api.h"
#include "base/windows_path.h"
#include "scan/directory_search.h"

namespace tolvane::windows {
namespace {

// The bits Tolvane keeps for itself must never come from the platform, or an
// entry could be taken for one that vanished.
constexpr std::uint32_t kOwnBits = attributes::kUnread | attributes::kVanished;

// Why a directory could not be listed, as the errno value the messages use;
// 0 for an empty drive root and for a subdirectory that vanished since its
// parent was listed, which are no errors.
int ReadError(DWORD error, bool child) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
            return 0;
        case ERROR_PATH_NOT_FOUND:
        case ERROR_DIRECTORY:
            return child ? 0 : ENOENT;
        case ERROR_ACCESS_DENIED:
            return EACCES;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return ENOMEM;
        case ERROR_FILENAME_EXCED_RANGE:
            return ENAMETOOLONG;
        default:
            return EIO;
    }
}

class SystemSource final : public PlainListingSource {
  private:
    bool Fill(const std::string& path, bool child, std::string_view, Listing& out) override {
        std::wstring pattern = SearchPattern(path);
        WIN32_FIND_DATAW data;
        // The basic level skips the short 8.3 name, and the large fetch asks
        // for bigger batches: both cut the cost of a listing.
        HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data,
                                         FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
        if (search == INVALID_HANDLE_VALUE) {
            out.readError = ReadError(GetLastError(), child);
            return true;
        }
        std::string name;
        do {
            // Add leaves out "." and "..".
            std::wstring_view wide(data.cFileName, wcsnlen(data.cFileName, MAX_PATH));
            NarrowToUtf8(wide, name);
            out.Add(name, data.dwFileAttributes & ~kOwnBits,
                    CombineSizeWords(data.nFileSizeHigh, data.nFileSizeLow),
                    UnixSecondsOfFileTime(data.ftLastWriteTime.dwHighDateTime,
                                          data.ftLastWriteTime.dwLowDateTime));
        } while (FindNextFileW(search, &data));
        // The entries stay in the order the platform returned them, as
        // Explorer and dir show them: NTFS lists names case-insensitively by
        // its upcase table, FAT in the order they were made.
        return FindClose(search) != 0;
    }
};

}  // namespace
}  // namespace tolvane::windows

namespace tolvane {
std::unique_ptr<ListingSource> MakeSystemListingSource() {
    return std::make_unique<windows::SystemSource>();
}
}  // namespace tolvane
