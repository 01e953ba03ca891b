// A flag one thread raises and another sleeps on until it is raised: how a
// listing read on another thread wakes a walk that stopped to wait for it.
// On Linux it is an eventfd, so an event loop can watch it (Fd) beside its
// other sources, and raising it is safe in a signal handler.
#pragma once

#include <condition_variable>
#include <mutex>

namespace tolvane {

class WakeSignal {
  public:
    WakeSignal();
    ~WakeSignal();
    WakeSignal(const WakeSignal&) = delete;
    WakeSignal& operator=(const WakeSignal&) = delete;

    // From any thread (and, on Linux, from a signal handler).
    void Raise() noexcept;
    // Sleeps until it is raised or `seconds` have passed; lowers it. True
    // when it was raised.
    bool Wait(double seconds) noexcept;
    // Lowers it without waiting.
    void Lower() noexcept;
    // Readable while raised; -1 where there is no such descriptor.
    int Fd() const { return fd_; }

  private:
    int fd_ = -1;
    // Where there is no descriptor (and when the system refused one).
    std::mutex mutex_;
    std::condition_variable cv_;
    bool raised_ = false;
};

}  // namespace tolvane
