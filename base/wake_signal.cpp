/*
 * Implements WakeSignal in two ways. On Linux it is an eventfd counter: writing raises it and
 * reading drains it, so poll can sleep on it. Where there is no descriptor, it is a flag under a
 * mutex with a condition variable. Each method takes the eventfd path whenever fd_ is valid, so
 * one object never mixes the two.
 */
#include "base/wake_signal.h"

#include <chrono>
#include <cstdint>
#ifndef _WIN32
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace tolvane {

WakeSignal::WakeSignal() {
#ifndef _WIN32
    // Non-blocking, so Lower's read returns at once when nothing is raised; if the call fails, fd_
    // is -1 and every method uses the flag.
    fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
#endif
}

WakeSignal::~WakeSignal() {
#ifndef _WIN32
    if (fd_ >= 0) close(fd_);
#endif
}

void WakeSignal::Raise() noexcept {
#ifndef _WIN32
    if (fd_ >= 0) {
        const std::uint64_t one = 1;
        // Only a full counter refuses, and that is raised already.
        while (write(fd_, &one, sizeof one) < 0 && errno == EINTR) {
        }
        return;
    }
#endif
    {
        std::lock_guard lock(mutex_);
        raised_ = true;
    }
    cv_.notify_all();
}

bool WakeSignal::Wait(double seconds) noexcept {
#ifndef _WIN32
    if (fd_ >= 0) {
        pollfd p{fd_, POLLIN, 0};
        // The wait rounds to whole milliseconds: 1.2 s waits 1200 ms, and 0.0004 s gives 0, which
        // polls without sleeping.
        const int ms = seconds <= 0 ? 0 : static_cast<int>(seconds * 1000 + 0.5);
        const int n = poll(&p, 1, ms);
        if (n <= 0) return false;
        // Reading drains the whole counter, so several raises before one wait wake it only once.
        Lower();
        return true;
    }
#endif
    std::unique_lock lock(mutex_);
    // The predicate catches a raise that came before the wait began, and it ignores spurious
    // wakes.
    cv_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return raised_; });
    const bool was = raised_;
    raised_ = false;
    return was;
}

void WakeSignal::Lower() noexcept {
#ifndef _WIN32
    if (fd_ >= 0) {
        std::uint64_t count = 0;
        while (read(fd_, &count, sizeof count) < 0 && errno == EINTR) {
        }
        return;
    }
#endif
    std::lock_guard lock(mutex_);
    raised_ = false;
}

}  // namespace tolvane
