#include "duplicates/content_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <xxhash.h>

#include <cerrno>
#include <cstring>

namespace tolvane::duplicates {
namespace {

ContentHash FromXxh(XXH128_hash_t h) { return {h.low64, h.high64}; }

}  // namespace

ContentReader::ContentReader(const FileStore& files) : files_(files) {}

char* ContentReader::Buffer() {
    // Made on first use: readers the governor never wakes cost no memory.
    if (!buffer_) buffer_.reset(new char[kBufferBytes]);
    return buffer_.get();
}

ContentReader::~ContentReader() {
    if (dirFd_ >= 0) close(dirFd_);
}

int ContentReader::OpenDirectory(DirIndex dir) {
    const std::string path = files_.Path(dir);
    int fd = open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0 || errno != ENAMETOOLONG || dir == 0) return fd;
    // Deeper than a path can name: one name at a time from the parent.
    const int parent = OpenDirectory(files_.Parent(dir));
    if (parent < 0) return -1;
    const std::string name(files_.DirectoryName(dir));
    fd = openat(parent, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int saved = errno;
    close(parent);
    errno = saved;
    return fd;
}

int ContentReader::DirectoryFd(DirIndex dir) {
    if (dirFd_ >= 0 && dir_ == dir) return dirFd_;
    if (dirFd_ >= 0) close(dirFd_);
    dirFd_ = OpenDirectory(dir);
    dir_ = dir;
    return dirFd_;
}

int ContentReader::Open(DirIndex dir, FileIndex file) {
    const int at = DirectoryFd(dir);
    if (at < 0) return -1;
    const std::string name(files_.FileName(file));
    // Nonblocking: a FIFO put where a file was must not hold the reader.
    // O_NOATIME is for the file's owner only; others get EPERM and open
    // without it from then on.
    const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    if (noAtime_) {
        const int fd = openat(at, name.c_str(), flags | O_NOATIME);
        if (fd >= 0 || errno != EPERM) return fd;
    }
    return openat(at, name.c_str(), flags);
}

bool ContentReader::State(int fd, FileState& state) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return false;
    state.device = st.st_dev;
    state.inode = st.st_ino;
    state.size = static_cast<std::uint64_t>(st.st_size);
    state.modifiedNs =
        static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    state.modifiedSeconds = static_cast<std::int64_t>(st.st_mtim.tv_sec);
    state.regular = S_ISREG(st.st_mode);
    return true;
}

ssize_t ContentReader::ReadFull(int fd, char* into, std::size_t n, std::uint64_t offset) {
    std::size_t done = 0;
    while (done < n) {
        const ssize_t got = pread(fd, into + done, n - done, static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<ssize_t>(done);
}

ssize_t ContentReader::ReadNoting(int fd, char* into, std::size_t n, std::uint64_t offset) {
    // A read that would have to wait for the device fails (or comes back
    // short) under RWF_NOWAIT: the file, or some of it, was not cached.
    iovec piece{into, n};
    ssize_t got;
    do {
        got = preadv2(fd, &piece, 1, static_cast<off_t>(offset), RWF_NOWAIT);
    } while (got < 0 && errno == EINTR);
    if (got < 0 && errno != EAGAIN && errno != EOPNOTSUPP) return -1;
    if (got >= 0 && (static_cast<std::size_t>(got) == n || got == 0)) return got;
    // Not cached (EOPNOTSUPP: unknown; kept as it is).
    cold_ = got >= 0 || errno == EAGAIN;
    const std::size_t done = got > 0 ? static_cast<std::size_t>(got) : 0;
    const ssize_t rest = ReadFull(fd, into + done, n - done, offset + done);
    return rest < 0 ? -1 : static_cast<ssize_t>(done) + rest;
}

bool ContentReader::HashFirstBlock(int fd, std::uint64_t size, std::uint64_t& block,
                                   ContentHash& whole) {
    const std::size_t want = size < kFirstBlock ? static_cast<std::size_t>(size) : kFirstBlock;
    cold_ = false;
    const ssize_t got = ReadNoting(fd, Buffer(), want, 0);
    if (got < 0) return false;
    if (static_cast<std::size_t>(got) != want) {
        errno = 0;  // shorter than listed: it changed
        return false;
    }
    block = XXH3_64bits(buffer_.get(), want);
    if (size <= kFirstBlock) whole = FromXxh(XXH3_128bits(buffer_.get(), want));
    return true;
}

bool ContentReader::HashLastBlock(int fd, std::uint64_t size, std::uint64_t& block) {
    cold_ = false;
    const ssize_t got = ReadNoting(fd, Buffer(), kFirstBlock, size - kFirstBlock);
    if (got < 0) return false;
    if (static_cast<std::size_t>(got) != kFirstBlock) {
        errno = 0;  // shorter than listed: it changed
        return false;
    }
    block = XXH3_64bits(buffer_.get(), kFirstBlock);
    return true;
}

bool ContentReader::HashWhole(int fd, std::uint64_t size, ContentHash& hash) {
    XXH3_state_t* state = XXH3_createState();
    if (state == nullptr) {
        errno = ENOMEM;
        return false;
    }
    XXH3_128bits_reset(state);
    // Read-ahead widened for a file of several pieces only: for one that
    // fits the buffer the call cost more than it saved.
    if (size > kBufferBytes) posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    cold_ = false;
    std::uint64_t offset = 0;
    bool ok = true;
    while (offset < size) {
        const std::uint64_t left = size - offset;
        const std::size_t want =
            left < kBufferBytes ? static_cast<std::size_t>(left) : kBufferBytes;
        // The first piece tells whether the file was cached.
        const ssize_t got = offset == 0 ? ReadNoting(fd, Buffer(), want, offset)
                                        : ReadFull(fd, Buffer(), want, offset);
        if (got < 0 || static_cast<std::size_t>(got) != want) {
            if (got >= 0) errno = 0;
            ok = false;
            break;
        }
        XXH3_128bits_update(state, buffer_.get(), want);
        offset += want;
    }
    if (ok) hash = FromXxh(XXH3_128bits_digest(state));
    XXH3_freeState(state);
    return ok;
}

bool ContentReader::SameBytes(int a, int b, std::uint64_t size, bool& same) {
    if (!second_) second_.reset(new char[kBufferBytes]);
    same = true;
    for (std::uint64_t offset = 0; offset < size;) {
        const std::uint64_t left = size - offset;
        const std::size_t want =
            left < kBufferBytes ? static_cast<std::size_t>(left) : kBufferBytes;
        const ssize_t gotA = ReadFull(a, Buffer(), want, offset);
        const ssize_t gotB = ReadFull(b, second_.get(), want, offset);
        if (gotA < 0 || gotB < 0) return false;
        if (gotA != gotB ||
            std::memcmp(buffer_.get(), second_.get(), static_cast<std::size_t>(gotA)) != 0) {
            same = false;
            return true;
        }
        if (static_cast<std::size_t>(gotA) != want) break;
        offset += want;
    }
    return true;
}

void ContentReader::Close(int fd, bool drop) {
    if (drop && cold_) posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    close(fd);
}

}  // namespace tolvane::duplicates
