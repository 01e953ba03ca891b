#include "scan/scan_input.h"

#include <sys/stat.h>

#include <cerrno>
#include <memory>

#include "base/open_for_reading.h"
#include "base/run_error.h"

namespace tolvane {
namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using OwnedFile = std::unique_ptr<std::FILE, FileCloser>;

bool IsRegular(std::FILE* file) {
    struct stat st {};
    return fstat(fileno(file), &st) == 0 && (st.st_mode & S_IFMT) == S_IFREG;
}

// Copies what `from` holds, to its end, into an unnamed temporary file.
std::FILE* Spool(std::FILE* from, const std::string& path) {
    const std::string copy = "a temporary copy of " + path;
    OwnedFile to(std::tmpfile());
    if (!to) throw RunError::FromErrno(errno, copy);
    char buffer[64 * 1024];
    std::size_t got;
    do {
        got = std::fread(buffer, 1, sizeof buffer, from);
        if (got > 0 && std::fwrite(buffer, 1, got, to.get()) != got)
            throw RunError::FromErrno(errno, copy);
    } while (got == sizeof buffer);
    if (std::ferror(from)) throw RunError::FromErrno(errno ? errno : EIO, path);
    if (std::fflush(to.get()) != 0) throw RunError::FromErrno(errno, copy);
    return to.release();
}

}  // namespace

ScanInput::~ScanInput() {
    if (file_ != nullptr) std::fclose(file_);
}

void ScanInput::Open(const std::string& path) {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
    path_ = path;
    if (path == kStandardInputName) {
        file_ = Spool(stdin, path);
        return;
    }
    OwnedFile opened(OpenForReading(path));
    if (!opened) throw RunError::FromErrno(errno, path);
    file_ = IsRegular(opened.get()) ? opened.release() : Spool(opened.get(), path);
}

void ScanInput::Rewind() {
    if (std::fseek(file_, 0, SEEK_SET) != 0) throw RunError::FromErrno(errno, path_);
    std::clearerr(file_);
}

}  // namespace tolvane
