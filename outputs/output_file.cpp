#include "outputs/output_file.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>

#include "base/run_error.h"

#ifdef _WIN32
#include "base/windows_api.h"
#include "base/windows_path.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tolvane {
namespace {

// Directory part and name part of a path, cut at its last separator.
struct PathParts {
    std::string directory;
    std::string name;
};

PathParts SplitPath(const std::string& path) {
#ifdef _WIN32
    const std::size_t cut = path.find_last_of("\\/:");
#else
    const std::size_t cut = path.rfind('/');
#endif
    if (cut == std::string::npos) return {".", path};
#ifdef _WIN32
    // "C:name" and "C:\name" keep the drive's own form.
    const std::size_t keep = path[cut] == ':' || cut == 2 ? cut + 1 : cut;
    return {path.substr(0, keep), path.substr(cut + 1)};
#else
    return {cut == 0 ? std::string("/") : path.substr(0, cut), path.substr(cut + 1)};
#endif
}

// A hidden name in the target's directory, so the rename stays on one file
// system; cut short enough that a long name still leaves room for the tail.
std::string TemporaryStem(const std::string& target) {
    PathParts parts = SplitPath(target);
    std::string stem = parts.directory;
#ifdef _WIN32
    if (!stem.empty() && stem.back() != '\\' && stem.back() != '/' && stem.back() != ':') {
        stem += '\\';
    }
#else
    if (stem.back() != '/') stem += '/';
#endif
    stem += '.';
    stem.append(parts.name, 0, std::min<std::size_t>(parts.name.size(), 200));
    stem += ".tolvane-";
    return stem;
}

#ifdef _WIN32

bool IsDeviceName(const std::string& path) {
    if (path.rfind("\\\\.\\", 0) == 0 || path.rfind("//./", 0) == 0) return true;
    std::string base = SplitPath(path).name;
    base = base.substr(0, base.find('.'));
    for (char& c : base) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    if (base == "NUL" || base == "CON" || base == "PRN" || base == "AUX") return true;
    return base.size() == 4 && (base.rfind("COM", 0) == 0 || base.rfind("LPT", 0) == 0) &&
           base[3] >= '1' && base[3] <= '9';
}

int ErrnoOf(DWORD error) {
    switch (error) {
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
            return EACCES;
        case ERROR_PATH_NOT_FOUND:
        case ERROR_FILE_NOT_FOUND:
            return ENOENT;
        case ERROR_DISK_FULL:
            return ENOSPC;
        default:
            return EIO;
    }
}

std::FILE* OpenForWriting(const std::string& path) {
    return _wfopen(windows::WidePath(path).c_str(), L"wb");
}

#else

bool UnderDevOrProc(const std::string& directory) {
    char* real = realpath(directory.c_str(), nullptr);
    if (real == nullptr) return false;
    const std::string_view r(real);
    const bool special =
        r == "/dev" || r == "/proc" || r.rfind("/dev/", 0) == 0 || r.rfind("/proc/", 0) == 0;
    std::free(real);
    return special;
}

mode_t CreationMode() {
    // What fopen would have given a new file.
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

#endif

}  // namespace

void OutputFile::Open(const std::string& path) {
    Discard();
    path_ = path;
    target_ = path;
    temp_.clear();
    std::FILE* f = nullptr;
#ifdef _WIN32
    const DWORD attrs = GetFileAttributesW(windows::WidePath(path).c_str());
    const bool exists = attrs != INVALID_FILE_ATTRIBUTES;
    const bool replace =
        !IsDeviceName(path) &&
        (!exists || (attrs & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0);
    if (replace) {
        static std::atomic<unsigned> counter{0};
        temp_ = TemporaryStem(path) + std::to_string(GetCurrentProcessId()) + "-" +
                std::to_string(counter.fetch_add(1)) + ".tmp";
        f = OpenForWriting(temp_);
        if (f == nullptr) {
            const int err = errno;
            temp_.clear();
            throw RunError::FromErrno(err, path);
        }
    } else {
        f = OpenForWriting(path);
    }
#else
    struct stat st {};
    const bool exists = stat(path.c_str(), &st) == 0;
    const int statError = exists ? 0 : errno;
    // Only a regular file (or a new name) can be replaced: a FIFO, a terminal
    // or /dev/stdout is written where it is, and a path that cannot be
    // looked at gets fopen's own answer.
    bool replace = exists ? S_ISREG(st.st_mode) : statError == ENOENT;
    if (replace && UnderDevOrProc(SplitPath(path).directory)) replace = false;
    if (replace) {
        struct stat link {};
        if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
            // Through a link the file it leads to is replaced, never the link;
            // a dangling link is written through, as fopen would.
            char* real = exists ? realpath(path.c_str(), nullptr) : nullptr;
            if (real == nullptr) {
                replace = false;
            } else {
                target_ = real;
                std::free(real);
            }
        }
    }
    if (replace) {
        std::string name = TemporaryStem(target_) + "XXXXXX";
        const int fd = mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0) {
            const int err = errno;
            // A file we may write in a directory we may not add to: written
            // in place, as before.
            if (!(exists && (err == EACCES || err == EPERM || err == EROFS))) {
                throw RunError::FromErrno(err, path);
            }
            replace = false;
        } else {
            temp_ = name;
            if (exists) {
                (void)fchmod(fd, st.st_mode & 07777);
                if (geteuid() == 0) (void)fchown(fd, st.st_uid, st.st_gid);
            } else {
                (void)fchmod(fd, CreationMode());
            }
            f = fdopen(fd, "wb");
            if (f == nullptr) {
                const int err = errno;
                close(fd);
                unlink(temp_.c_str());
                temp_.clear();
                throw RunError::FromErrno(err, path);
            }
        }
    }
    if (!replace) f = std::fopen(path.c_str(), "wb");
#endif
    if (f == nullptr) throw RunError::FromErrno(errno, path);
    buffer_ = std::make_unique<char[]>(kOutputBufferBytes);
    std::setvbuf(f, buffer_.get(), _IOFBF, kOutputBufferBytes);
    file_ = f;
}

bool OutputFile::Close() noexcept {
    errno = 0;
    bool ok = std::fflush(file_) == 0 && !std::ferror(file_);
    const int err = errno;
    if (std::fclose(file_) != 0) ok = false;
    if (err != 0) errno = err;
    file_ = nullptr;
    buffer_.reset();
    return ok;
}

void OutputFile::Commit() {
    if (file_ == nullptr) return;
    if (!Close()) {
        const int err = errno;
        Discard();
        throw RunError::FromErrno(err ? err : EIO, path_);
    }
    if (temp_.empty()) return;
#ifdef _WIN32
    const bool moved =
        MoveFileExW(windows::WidePath(temp_).c_str(), windows::WidePath(target_).c_str(),
                    MOVEFILE_REPLACE_EXISTING) != 0;
    const int err = moved ? 0 : ErrnoOf(GetLastError());
#else
    const bool moved = std::rename(temp_.c_str(), target_.c_str()) == 0;
    const int err = errno;
#endif
    if (!moved) {
        Discard();
        throw RunError::FromErrno(err ? err : EIO, path_);
    }
    temp_.clear();
}

void OutputFile::CommitQuietly() noexcept {
    try {
        Commit();
    } catch (...) {
        // Nothing is left to tell it to.
    }
}

void OutputFile::Discard() noexcept {
    if (file_ != nullptr) Close();
    if (temp_.empty()) return;
#ifdef _WIN32
    DeleteFileW(windows::WidePath(temp_).c_str());
#else
    unlink(temp_.c_str());
#endif
    temp_.clear();
}

}  // namespace tolvane
