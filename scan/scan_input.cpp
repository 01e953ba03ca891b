/*
 * Opens a scan's bytes by descriptor and reads them with a byte count, waiting with a bound only
 * on inputs that are not regular files. Open closes any earlier input, keeps standard input's
 * descriptor without owning it, and uses fstat to mark a regular file and record its size.
 */
#include "scan/scan_input.h"

#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <poll.h>
#include <unistd.h>
#endif

#include <cerrno>

#include "base/open_for_reading.h"
#include "base/run_error.h"

namespace tolvane {

ScanInput::~ScanInput() { Close(); }

void ScanInput::Close() {
    // Only an opened file is closed, so standard input stays open.
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
    fd_ = -1;
    regular_ = false;
    size_ = read_ = 0;
}

void ScanInput::Open(const std::string& path) {
    Close();
    path_ = path;
    if (path == kStandardInputName) {
        fd_ = fileno(stdin);
    } else {
        file_ = OpenForReading(path);
        if (file_ == nullptr) throw RunError::FromErrno(errno, path);
        fd_ = fileno(file_);
    }
    struct stat st {};
    // A failed fstat leaves the input treated as a stream of unknown size.
    if (fstat(fd_, &st) == 0 && (st.st_mode & S_IFMT) == S_IFREG) {
        regular_ = true;
        size_ = static_cast<std::uint64_t>(st.st_size);
    }
}

std::size_t ScanInput::Read(void* buffer, std::size_t size) {
    for (;;) {
#ifdef _WIN32
        const int got = _read(fd_, buffer, static_cast<unsigned>(size));
#else
        const ssize_t got = read(fd_, buffer, size);
#endif
        if (got >= 0) {
            read_ += static_cast<std::uint64_t>(got);
            return static_cast<std::size_t>(got);
        }
        // EINTR retries the read; any other error throws.
        if (errno != EINTR) throw RunError::FromErrno(errno, path_);
    }
}

bool ScanInput::WaitReadable(double seconds) const {
#ifdef _WIN32
    (void)seconds;
    return true;
#else
    if (regular_) return true;
    pollfd p{fd_, POLLIN, 0};
    // Rounded to whole milliseconds, so 1.5 s waits 1500 ms; zero or less polls without sleeping.
    const int ms = seconds <= 0 ? 0 : static_cast<int>(seconds * 1000 + 0.5);
    // EINTR: a signal, which the caller's stop may be about.
    return poll(&p, 1, ms) > 0;
#endif
}

}  // namespace tolvane
