/*
 * Gives the command line what it needs from the platform: its arguments as UTF-8, standard streams
 * ready for raw output, and checks of whether two output paths, or a path and standard output, are
 * one file. On Windows, arguments are re-read from the wide command line, and paths are compared
 * as resolved full paths regardless of case. Elsewhere, argv is taken as it is and closed
 * descriptors 0 to 2 are reopened on /dev/null. Files there are compared by device and inode
 * through IdentityOf, which gives a name that does not exist yet its directory's identity plus
 * that name.
 */
#include "cli/command_line.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "outputs/output_file.h"
#endif

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

#include <cstdio>
// clang-format off
#include "base/windows_api.h"
#include <shellapi.h>
// clang-format on

#include "base/windows_path.h"
#endif

namespace tolvane::cli {

#ifdef _WIN32

std::vector<std::string> Utf8Arguments(int, char**) {
    std::vector<std::string> args;
    int count = 0;
    // CommandLineToArgvW splits the whole wide command line itself, so the argc and argv given are
    // ignored; if it fails the result is an empty vector, without even a program name.
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) return args;
    for (int i = 0; i < count; ++i) args.push_back(windows::NarrowToUtf8(wide[i]));
    // The array is one allocation that must be released with LocalFree, and that happens only
    // after every argument has been converted.
    LocalFree(wide);
    return args;
}

void PrepareStandardStreams() {
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    SetConsoleOutputCP(CP_UTF8);
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    // GetConsoleMode fails when standard error is redirected to a file or pipe, so escape-code
    // processing is switched on only for a real console.
    if (err != INVALID_HANDLE_VALUE && GetConsoleMode(err, &mode)) {
        SetConsoleMode(err, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    }
}

bool SameOutputFile(const std::string& a, const std::string& b) {
    const std::string fa = FullPathName(a), fb = FullPathName(b);
    // When either path cannot be resolved, only an identical spelling counts as the same file.
    if (fa.empty() || fb.empty()) return a == b;
    // NTFS names differ in case only for programs that ask for it.
    return CompareStringOrdinal(windows::WidenUtf8(fa).c_str(), -1, windows::WidenUtf8(fb).c_str(),
                                -1, TRUE) == CSTR_EQUAL;
}

// On Windows this is always false, so no output path is ever taken to be standard output's file.
bool IsStandardOutputFile(const std::string&) { return false; }

std::string FullPathName(const std::string& path) {
    std::wstring wide = windows::WidenUtf8(path);
    // The first call, with no buffer, returns the size needed including the terminating NUL; the
    // second returns the length written without it, so a result of `need` or more means the buffer
    // was too small and the path counts as unresolved.
    DWORD need = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (need == 0) return {};
    std::wstring full(need, L'\0');
    DWORD got = GetFullPathNameW(wide.c_str(), need, full.data(), nullptr);
    if (got == 0 || got >= need) return {};
    full.resize(got);
    return windows::NarrowToUtf8(full);
}

#else

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

void PrepareStandardStreams() {
    for (int fd = 0; fd <= 2; ++fd) {
        // Only a descriptor that fcntl reports as EBADF, that is, not open, is reopened; an open
        // descriptor, or any other error, leaves it alone.
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free descriptor, which is `fd` itself.
        const int null = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        // If open returns another number, `fd` was not the lowest free one, so that extra
        // descriptor is closed; a failed open leaves `fd` closed.
        if (null >= 0 && null != fd) close(null);
    }
}

std::string FullPathName(const std::string& path) { return path; }

namespace {

// A file by what it is: its device and inode, or for a name that does not
// exist yet, its directory's and the name.
struct FileIdentity {
    dev_t device;
    ino_t inode;
    std::string newName;
    bool operator==(const FileIdentity&) const = default;
};

// "-" is identified by fstat of descriptor 1 and an existing path by stat; only ENOENT falls back
// to the directory, and any other failure gives nothing. The directory is everything before the
// last slash: "out/a.txt" gives "out" with name "a.txt", "a.txt" gives ".", and "/a.txt" gives
// "/".
std::optional<FileIdentity> IdentityOf(const std::string& path) {
    struct stat st {};
    if (path == kStandardOutputName) {
        if (fstat(STDOUT_FILENO, &st) != 0) return std::nullopt;
        return FileIdentity{st.st_dev, st.st_ino, {}};
    }
    if (stat(path.c_str(), &st) == 0) return FileIdentity{st.st_dev, st.st_ino, {}};
    if (errno != ENOENT) return std::nullopt;
    const std::size_t cut = path.rfind('/');
    const std::string directory = cut == std::string::npos ? "."
                                  : cut == 0               ? "/"
                                                           : path.substr(0, cut);
    if (stat(directory.c_str(), &st) != 0) return std::nullopt;
    return FileIdentity{st.st_dev, st.st_ino, path.substr(cut == std::string::npos ? 0 : cut + 1)};
}

}  // namespace

bool SameOutputFile(const std::string& a, const std::string& b) {
    // Equal spellings match even when neither can be identified; otherwise both must be identified
    // and agree in device, inode and pending name.
    if (a == b) return true;
    const auto ia = IdentityOf(a), ib = IdentityOf(b);
    return ia && ib && *ia == *ib;
}

bool IsStandardOutputFile(const std::string& path) {
    struct stat out {};
    // Only a regular file counts, so a terminal or pipe on standard output never matches a path.
    if (fstat(STDOUT_FILENO, &out) != 0 || !S_ISREG(out.st_mode)) return false;
    const auto id = IdentityOf(path);
    // A path that does not exist yet carries a pending name, so it cannot be the file standard
    // output already has open.
    return id && id->newName.empty() && id->device == out.st_dev && id->inode == out.st_ino;
}

#endif

}  // namespace tolvane::cli
