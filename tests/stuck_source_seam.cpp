// tolvane-scan-stuck's listings: the system's, read ahead by two readers (one
// with --threads 1), where the directory named in TOLVANE_TEST_STUCK (a name
// below the root, or the root's own path) never answers, as on a
// hard-mounted share that went away. Its reader first writes a line to the
// FIFO named in TOLVANE_TEST_STUCK_FIFO, so the test knows the walk has
// reached it, then blocks for good.
#include <fcntl.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>

#include "cli/source_seam.h"
#include "scan/read_ahead_source.h"

namespace tolvane::cli {

WalkRun::SourceMaker WalkSourceMaker() {
    const char* name = std::getenv("TOLVANE_TEST_STUCK");
    const char* fifo = std::getenv("TOLVANE_TEST_STUCK_FIFO");
    if (name == nullptr || fifo == nullptr) return {};
    return [stuck = std::string(name), mark = std::string(fifo)](unsigned threads) {
        const auto block = [stuck, mark](std::string_view opened) {
            if (opened != stuck) return;
            const int fd = open(mark.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd >= 0) {
                if (write(fd, "stuck\n", 6) != 6) std::abort();
                close(fd);
            }
            // Never destroyed: the exit must not wait for this thread's wait
            // (a condition variable's destructor would).
            static auto* mutex = new std::mutex;
            static auto* never = new std::condition_variable;
            std::unique_lock lock(*mutex);
            never->wait(lock, [] { return false; });
        };
        ReadAheadLimits limits;
        limits.beforeOpen = [block](std::size_t, std::string_view opened) { block(opened); };
        limits.beforeRootOpen = block;
        return MakeReadAheadSource(threads == 1 ? 1 : 2, limits);
    };
}

}  // namespace tolvane::cli
