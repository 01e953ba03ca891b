#include "scan/scan_input.h"

#include <sys/stat.h>

#include <cerrno>

#include "base/open_for_reading.h"
#include "base/run_error.h"

namespace tolvane {
namespace {

bool IsRegular(std::FILE* file) {
    struct stat st {};
    return fstat(fileno(file), &st) == 0 && (st.st_mode & S_IFMT) == S_IFREG;
}

// Copies what `from` holds, to its end, into an unnamed temporary file.
std::FILE* Spool(std::FILE* from, const std::string& path) {
    std::FILE* to = std::tmpfile();
    if (to == nullptr) throw RunError::FromErrno(errno, "a temporary copy of " + path);
    char buffer[64 * 1024];
    for (;;) {
        const std::size_t got = std::fread(buffer, 1, sizeof buffer, from);
        if (got > 0 && std::fwrite(buffer, 1, got, to) != got) {
            const int err = errno;
            std::fclose(to);
            throw RunError::FromErrno(err, "a temporary copy of " + path);
        }
        if (got < sizeof buffer) break;
    }
    if (std::ferror(from)) {
        const int err = errno;
        std::fclose(to);
        throw RunError::FromErrno(err ? err : EIO, path);
    }
    if (std::fflush(to) != 0) {
        const int err = errno;
        std::fclose(to);
        throw RunError::FromErrno(err, "a temporary copy of " + path);
    }
    return to;
}

}  // namespace

ScanInput::~ScanInput() {
    if (file_ != nullptr) std::fclose(file_);
}

void ScanInput::Open(const std::string& path) {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
    path_ = path;
    const bool standardInput = path == kStandardInputName;
    std::FILE* opened = standardInput ? stdin : OpenForReading(path);
    if (opened == nullptr) throw RunError::FromErrno(errno, path);
    if (!standardInput && IsRegular(opened)) {
        file_ = opened;
        return;
    }
    try {
        file_ = Spool(opened, path);
    } catch (...) {
        if (!standardInput) std::fclose(opened);
        throw;
    }
    if (!standardInput) std::fclose(opened);
}

void ScanInput::Rewind() {
    if (std::fseek(file_, 0, SEEK_SET) != 0) throw RunError::FromErrno(errno, path_);
    std::clearerr(file_);
}

}  // namespace tolvane
