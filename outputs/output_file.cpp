#include "outputs/output_file.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <random>

#include "base/run_error.h"
#include "outputs/temporary_files.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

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

// The sync call in use: fsync unless a test put a failing one in.
std::atomic<SyncCall> gSync{nullptr};

int SyncNow(int fd) {
    if (const SyncCall call = gSync.load()) return call(fd);
#ifdef _WIN32
    return _commit(fd);
#else
    return fsync(fd);
#endif
}

// A sync that failed only because the file system cannot sync (some network
// and FUSE file systems) says nothing about the data: the write succeeded.
bool SyncFailed(int result) {
    if (result == 0) return false;
#ifdef _WIN32
    return true;
#else
    return errno != EINVAL && errno != ENOTSUP && errno != EOPNOTSUPP;
#endif
}

}  // namespace

void SetSyncCall(SyncCall call) { gSync.store(call); }

#ifndef _WIN32
namespace {

// Six letters or digits, as mkstemp makes; our own so that the name can be
// listed for the signal handler before the file exists.
std::string RandomTail() {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::atomic<std::uint64_t> counter{0};
    std::uint64_t bits = std::random_device{}();
    bits = (bits << 32) ^ std::random_device{}() ^ counter.fetch_add(0x9E3779B97F4A7C15ULL);
    std::string tail(6, 'X');
    for (char& c : tail) {
        c = kLetters[bits % 62];
        bits /= 62;
    }
    return tail;
}

// The descriptor (1 or 2) whose open file `path` names: "-", or a name in
// /dev or /proc (/dev/stdout, /dev/fd/1, /proc/self/fd/2) that leads to it.
// Opening such a name again would start a file that the shell opened for
// appending (`>> log.txt`) from its beginning; -1 for any other path.
int StandardDescriptor(const std::string& path, const std::string& directory) {
    if (path == kStandardOutputName) return STDOUT_FILENO;
    if (!UnderDevOrProc(directory)) return -1;
    struct stat named {};
    if (stat(path.c_str(), &named) != 0) return -1;
    for (int fd : {STDOUT_FILENO, STDERR_FILENO}) {
        struct stat open {};
        if (fstat(fd, &open) == 0 && open.st_dev == named.st_dev && open.st_ino == named.st_ino)
            return fd;
    }
    return -1;
}

// The temporary file, created new with `mode`; its name is listed for the
// signal handler before it exists. -1 with errno set when it cannot be made.
int CreateTemporary(const std::string& stem, mode_t mode, std::string& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = stem + RandomTail();
        if (!AddTemporaryFile(name)) {
            errno = EMFILE;
            return -1;
        }
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) return fd;
        const int err = errno;
        ForgetTemporaryFile(name);
        errno = err;
        if (err != EEXIST) return -1;
    }
    return -1;
}

}  // namespace
#endif

void OutputFile::Open(const std::string& path) {
    Discard();
    path_ = path;
    target_ = path;
    temp_.clear();
    std::FILE* f = nullptr;
#ifdef _WIN32
    if (path == kStandardOutputName) {
        const int fd = _dup(_fileno(stdout));
        if (fd < 0) throw RunError::FromErrno(errno, path);
        _setmode(fd, _O_BINARY);
        f = _fdopen(fd, "wb");
        if (f == nullptr) {
            const int err = errno;
            _close(fd);
            throw RunError::FromErrno(err, path);
        }
    } else {
        const DWORD attrs = GetFileAttributesW(windows::WidePath(path).c_str());
        const bool exists = attrs != INVALID_FILE_ATTRIBUTES;
        const bool replace =
            !IsDeviceName(path) &&
            (!exists || (attrs & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0);
        if (replace) {
            static std::atomic<unsigned> counter{0};
            temp_ = TemporaryStem(path) + std::to_string(GetCurrentProcessId()) + "-" +
                    std::to_string(counter.fetch_add(1)) + ".tmp";
            if (AddTemporaryFile(temp_)) f = OpenForWriting(temp_);
            if (f == nullptr) {
                const int err = errno;
                ForgetTemporaryFile(temp_);
                temp_.clear();
                throw RunError::FromErrno(err, path);
            }
        } else {
            f = OpenForWriting(path);
        }
    }
#else
    if (const int standard = StandardDescriptor(path, SplitPath(path).directory); standard >= 0) {
        // Written through the shell's own descriptor, never reopened.
        const int fd = fcntl(standard, F_DUPFD_CLOEXEC, 3);
        if (fd < 0 || (f = fdopen(fd, "wb")) == nullptr) {
            const int err = errno;
            if (fd >= 0) close(fd);
            throw RunError::FromErrno(err, path);
        }
        Buffer(f);
        return;
    }
    struct stat st {};
    const bool exists = stat(path.c_str(), &st) == 0;
    const int statError = exists ? 0 : errno;
    // Only a regular file (or a new name) can be replaced: a FIFO, a terminal
    // or a file in /dev is written where it is, and a path that cannot be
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
        std::string name;
        const int fd = CreateTemporary(TemporaryStem(target_), 0600, name);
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
                RemoveTemporary();
                throw RunError::FromErrno(err, path);
            }
        }
    }
    if (!replace) f = std::fopen(path.c_str(), "wb");
#endif
    if (f == nullptr) throw RunError::FromErrno(errno, path);
    Buffer(f);
}

void OutputFile::Buffer(std::FILE* f) {
    buffer_ = std::make_unique<char[]>(kOutputBufferBytes);
    std::setvbuf(f, buffer_.get(), _IOFBF, kOutputBufferBytes);
    file_ = f;
}

bool OutputFile::Close() noexcept {
    errno = 0;
    bool ok = std::fflush(file_) == 0 && !std::ferror(file_);
    int err = errno;
    // A replacement reaches the disk before it takes the earlier file's
    // place: after a crash the name holds one file or the other, whole.
    if (ok && !temp_.empty() && SyncFailed(SyncNow(fileno(file_)))) {
        ok = false;
        err = errno;
    }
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
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    const int err = moved ? 0 : ErrnoOf(GetLastError());
#else
    const bool moved = std::rename(temp_.c_str(), target_.c_str()) == 0;
    const int err = errno;
#endif
    if (!moved) {
        Discard();
        throw RunError::FromErrno(err ? err : EIO, path_);
    }
    ForgetTemporaryFile(temp_);
    temp_.clear();
#ifndef _WIN32
    // The rename itself is the directory's data. When this sync fails the new
    // file is in place already and only its lasting through a crash is in
    // doubt; that is still an error, said before anything is called written.
    const int dir = open(SplitPath(target_).directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;  // a directory we may write but not read: nothing to sync it by
    const bool failed = SyncFailed(SyncNow(dir));
    const int syncError = errno;
    close(dir);
    if (failed) throw RunError::FromErrno(syncError ? syncError : EIO, path_);
#endif
}

void OutputFile::CommitQuietly() noexcept {
    try {
        Commit();
    } catch (...) {
        // Nothing is left to tell it to.
    }
}

void OutputFile::RemoveTemporary() noexcept {
    if (temp_.empty()) return;
#ifdef _WIN32
    DeleteFileW(windows::WidePath(temp_).c_str());
#else
    unlink(temp_.c_str());
#endif
    ForgetTemporaryFile(temp_);
    temp_.clear();
}

void OutputFile::Discard() noexcept {
    if (file_ != nullptr) {
        // Flushes what a file written directly still holds; a temporary
        // file goes next, unsynced.
        std::fclose(file_);
        file_ = nullptr;
        buffer_.reset();
    }
    RemoveTemporary();
}

}  // namespace tolvane
