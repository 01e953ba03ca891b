#include "outputs/temporary_files.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include "base/windows_api.h"
#include "base/windows_path.h"
#else
#include <unistd.h>
#endif

namespace tolvane {
namespace {

// A run has three outputs at most; the window may hold a few more while a
// new run starts. Fixed slots, because a signal handler can neither lock nor
// allocate. Whoever swaps a name out of its slot owns it: the handler never
// frees (the program is ending), ForgetTemporaryFile does.
std::array<std::atomic<char*>, 64> gSlots{};
// Names a handler took out of their slots stay reachable here: the handler
// cannot free them, and when the program goes on (a caller that removes the
// files early) they are not lost either.
std::array<std::atomic<char*>, 64> gRemoved{};

void RemoveFile(const char* name) noexcept {
#ifdef _WIN32
    DeleteFileW(windows::WidePath(name).c_str());
#else
    unlink(name);
#endif
}

}  // namespace

bool AddTemporaryFile(const std::string& name) {
    char* copy = static_cast<char*>(std::malloc(name.size() + 1));
    if (copy == nullptr) return false;
    std::memcpy(copy, name.c_str(), name.size() + 1);
    for (std::atomic<char*>& slot : gSlots) {
        char* empty = nullptr;
        if (slot.compare_exchange_strong(empty, copy)) return true;
    }
    std::free(copy);
    return false;
}

void ForgetTemporaryFile(const std::string& name) noexcept {
    for (std::atomic<char*>& slot : gSlots) {
        char* held = slot.load();
        if (held == nullptr || name != held) continue;
        if (slot.compare_exchange_strong(held, nullptr)) std::free(held);
        return;
    }
}

void RemoveTemporaryFilesNow() noexcept {
    const int saved = errno;
    for (std::size_t i = 0; i < gSlots.size(); ++i) {
        char* name = gSlots[i].exchange(nullptr);
        if (name == nullptr) continue;
        RemoveFile(name);
        // Overwrites what an earlier removal kept here: a program that is
        // ending does not mind, and that is the only caller in a run.
        gRemoved[i].store(name);
    }
    errno = saved;
}

#ifdef _WIN32

void InstallTemporaryFileCleanup() noexcept {}

void EndBySignal(int signal) noexcept {
    RemoveTemporaryFilesNow();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

#else

void EndBySignal(int signal) noexcept {
    RemoveTemporaryFilesNow();
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(signal, &dfl, nullptr);
    // Blocked while the handler runs, so the default action comes when it
    // returns; a fault (SIGSEGV) happens again then and ends it as well.
    raise(signal);
}

void InstallTemporaryFileCleanup() noexcept {
    // Every signal whose default action is to end the program (with or
    // without a core), SIGPIPE aside.
    static constexpr int kFixed[] = {
        SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1,
        SIGSEGV,   SIGUSR2, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGSTKFLT
        SIGSTKFLT,
#endif
#ifdef SIGPOLL
        SIGPOLL,
#endif
#ifdef SIGPWR
        SIGPWR,
#endif
    };
    struct sigaction sa {};
    sa.sa_handler = EndBySignal;
    sigemptyset(&sa.sa_mask);
    auto install = [&sa](int signal) {
        struct sigaction old {};
        if (sigaction(signal, nullptr, &old) != 0) return;
        if ((old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL) return;
        sigaction(signal, &sa, nullptr);
    };
    for (int signal : kFixed) install(signal);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) install(signal);
}

#endif

}  // namespace tolvane
