/*
 * Builds a throwaway directory tree under the user's temp directory through the wide Windows
 * calls, turning UTF-8 paths into wide ones with WidePath. The constructor picks a root that is
 * unique per process and per fixture, clears anything left there and creates it, and the
 * destructor removes the whole tree again. Path maps a relative name onto that root, and Dir, File
 * and Chain first create the missing parents through MakeParents. Any failed step throws a
 * runtime_error through Check that carries the GetLastError code. RemoveWindowsTree, ReadBytes and
 * Exists are free helpers that the tests call directly.
 */
#include "windows_fixture.h"

#include <atomic>
#include <stdexcept>
#include <vector>

#include "base/windows_api.h"
#include "base/windows_path.h"

namespace tolvane::testing {
namespace {

using windows::WidePath;

// Reads GetLastError itself, so it must be called straight after the Windows call whose failure it
// reports.
void Check(bool ok, const std::string& what) {
    if (!ok) {
        throw std::runtime_error("fixture: " + what + " (error " + std::to_string(GetLastError()) +
                                 ")");
    }
}

void MakeDirectory(const std::string& path) {
    // An existing directory counts as success, so MakeParents may revisit parents that are already
    // there and Dir may be called on a directory that exists.
    if (CreateDirectoryW(WidePath(path).c_str(), nullptr)) return;
    Check(GetLastError() == ERROR_ALREADY_EXISTS, "create " + path);
}

void MakeParents(const std::string& root, const std::string& path) {
    // Scanning starts past the root and its separator, so the root and the temp path above it are
    // never created; each later backslash ends a parent. Example: for root R and path R\a\b\c it
    // makes R\a and R\a\b, and the last part is left to the caller.
    for (std::size_t i = root.size() + 1; i < path.size(); ++i) {
        if (path[i] == '\\') MakeDirectory(path.substr(0, i));
    }
}

void SetAttributes(const std::string& path, std::uint32_t attributes) {
    // Zero means no attributes were asked for, and the defaults from creation are kept.
    if (attributes == 0) return;
    Check(SetFileAttributesW(WidePath(path).c_str(), attributes), "attributes of " + path);
}

}  // namespace

WindowsFixture::WindowsFixture() {
    // Shared by every fixture in the process, so two fixtures alive at once get different roots;
    // the process id in the name keeps parallel test processes apart.
    static std::atomic<int> counter{0};
    std::wstring temp(MAX_PATH + 1, L'\0');
    DWORD n = GetTempPathW(static_cast<DWORD>(temp.size()), temp.data());
    // On success GetTempPathW returns the length without the terminator; a value not below the
    // buffer size is the size it would have needed. The returned path ends in a backslash, so the
    // name is appended without one.
    Check(n > 0 && n < temp.size(), "temp path");
    temp.resize(n);
    root_ = windows::NarrowToUtf8(temp) + "tolvane-test-" + std::to_string(GetCurrentProcessId()) +
            "-" + std::to_string(counter++);
    // Clears a leftover tree from an earlier process that had the same id and counter.
    RemoveWindowsTree(root_);
    MakeDirectory(root_);
}

WindowsFixture::~WindowsFixture() { RemoveWindowsTree(root_); }

std::string WindowsFixture::Path(std::string_view rel) const {
    std::string path = root_;
    if (rel.empty()) return path;
    path += '\\';
    // Example: "a/b" becomes root\a\b; an empty rel returned the root itself, without a trailing
    // separator.
    for (char c : rel) path += c == '/' ? '\\' : c;
    return path;
}

std::string WindowsFixture::Dir(std::string_view rel, std::uint32_t attributes) {
    std::string path = Path(rel);
    MakeParents(root_, path);
    MakeDirectory(path);
    SetAttributes(path, attributes);
    return path;
}

std::string WindowsFixture::File(std::string_view rel, std::uint64_t size,
                                 std::uint32_t attributes) {
    std::string path = Path(rel);
    MakeParents(root_, path);
    // CREATE_ALWAYS truncates a file that already exists, so its size always comes from `size`.
    HANDLE f = CreateFileW(WidePath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    Check(f != INVALID_HANDLE_VALUE, "create " + path);
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(size);
    // Moving the pointer to `size` and setting the end there sizes the file without writing any
    // data, so multi-gigabyte files are made quickly.
    bool ok = SetFilePointerEx(f, end, nullptr, FILE_BEGIN) && SetEndOfFile(f);
    // The handle is closed before Check, so a failed resize still releases it.
    CloseHandle(f);
    Check(ok, "size " + path);
    SetAttributes(path, attributes);
    return path;
}

// Dir makes `rel` and its parents; each later level is created directly below the one made before
// it. Example: Chain("deep", 2, "n") returns root\deep\n\n, and depth 0 returns Dir(rel).
std::string WindowsFixture::Chain(std::string_view rel, int depth, std::string_view name) {
    std::string path = Dir(rel);
    for (int i = 0; i < depth; ++i) {
        path += '\\';
        path += name;
        MakeDirectory(path);
    }
    return path;
}

void RemoveWindowsTree(const std::string& path) {
    std::wstring wide = WidePath(path);
    DWORD attrs = GetFileAttributesW(wide.c_str());
    // A missing path is not an error: there is nothing to remove.
    if (attrs == INVALID_FILE_ATTRIBUTES) return;
    // Clearing read-only and other attributes first lets the delete calls below succeed.
    SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
    // Files and reparse points are removed as themselves without descending, so a link's target is
    // not emptied; when DeleteFileW refuses a directory link, RemoveDirectoryW is tried.
    if ((attrs & FILE_ATTRIBUTE_DIRECTORY) == 0 || (attrs & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        if (!DeleteFileW(wide.c_str())) RemoveDirectoryW(wide.c_str());
        return;
    }
    // Children are gathered and the search handle is closed before recursing, so no find handle
    // stays open on a directory while its entries are removed.
    std::vector<std::string> children;
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW(windows::SearchPattern(path).c_str(), &data);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            std::wstring_view name(data.cFileName);
            if (name == L"." || name == L"..") continue;
            children.push_back(path + "\\" + windows::NarrowToUtf8(name));
        } while (FindNextFileW(h, &data));
        FindClose(h);
    }
    for (const std::string& child : children) RemoveWindowsTree(child);
    // The directory goes last, once it is empty; failures are not reported.
    RemoveDirectoryW(wide.c_str());
}

std::string ReadBytes(const std::string& path) {
    HANDLE f = CreateFileW(WidePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    Check(f != INVALID_HANDLE_VALUE, "open " + path);
    std::string bytes;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(f, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
    CloseHandle(f);
    return bytes;
}

bool Exists(const std::string& path) {
    // Any readable attributes mean an entry exists, whether file or directory.
    return GetFileAttributesW(WidePath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace tolvane::testing
