#include "scan/scan_input.h"

#include <sys/stat.h>
#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdlib>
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

// A new file without a name in TMPDIR (else /tmp), read and written: the
// space it takes is given back when it is closed, on every way out, a
// crash's included. `directory` says where, for a message.
std::FILE* UnnamedTemporaryFile(std::string& directory) {
#ifdef _WIN32
    directory = "the temporary directory";
    return std::tmpfile();
#else
    const char* tmp = std::getenv("TMPDIR");
    directory = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
    int fd = open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0 && errno != ENOENT && errno != EACCES && errno != ENOSPC) {
        // A file system without unnamed files: a name, removed at once.
        std::string name = directory + "/.tolvane-XXXXXX";
        fd = mkostemp(name.data(), O_CLOEXEC);
        if (fd >= 0) unlink(name.c_str());
    }
    if (fd < 0) return nullptr;
    std::FILE* file = fdopen(fd, "w+b");
    if (file == nullptr) {
        const int error = errno;
        close(fd);
        errno = error;
    }
    return file;
#endif
}

// Copies what `from` holds, to its end, into an unnamed temporary file;
// nullptr when `stop` asked to stop.
std::FILE* Spool(std::FILE* from, const std::string& path, const std::function<bool()>& stop) {
    std::string directory;
    OwnedFile to(UnnamedTemporaryFile(directory));
    const std::string copy = "a temporary copy of " + path + " in " + directory;
    if (!to) throw RunError::FromErrno(errno, copy);
    char buffer[64 * 1024];
    std::size_t got;
    do {
        if (stop && stop()) return nullptr;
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

bool ScanInput::Open(const std::string& path, const std::function<bool()>& stop) {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
    path_ = path;
    if (path == kStandardInputName) {
        file_ = Spool(stdin, path, stop);
        return file_ != nullptr;
    }
    OwnedFile opened(OpenForReading(path));
    if (!opened) throw RunError::FromErrno(errno, path);
    file_ = IsRegular(opened.get()) ? opened.release() : Spool(opened.get(), path, stop);
    return file_ != nullptr;
}

void ScanInput::Rewind() {
    if (std::fseek(file_, 0, SEEK_SET) != 0) throw RunError::FromErrno(errno, path_);
    std::clearerr(file_);
}

}  // namespace tolvane
