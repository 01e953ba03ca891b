// The read-ahead source's reader threads. A reader needs little stack (its
// listings live on the heap), so each gets a small one: under a low
// address-space limit (ulimit -v) eight default stacks of 8 MiB would take
// the room the listings need.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <functional>
#include <memory>

namespace tolvane::read_ahead {

class ReaderThreads {
  public:
    // Room for up to `most` threads, each running `body(its index)`.
    ReaderThreads(unsigned most, std::function<void(unsigned)> body);
    ReaderThreads(const ReaderThreads&) = delete;
    ReaderThreads& operator=(const ReaderThreads&) = delete;
    ~ReaderThreads();  // joins those started

    unsigned Most() const { return most_; }
    // Starts thread `i` (below Most, not started before). Allocates nothing,
    // touches only slot `i`: several may start at once, without a lock.
    // False (errno set) when the system will not start it.
    bool Start(unsigned i) noexcept;
    // Waits for every thread started; their bodies must be returning.
    void JoinAll() noexcept;

  private:
    struct Slot {
        ReaderThreads* owner = nullptr;
        unsigned index = 0;
        pthread_t thread{};
        bool started = false;
    };
    static void* Run(void* slot);

    unsigned most_;
    std::function<void(unsigned)> body_;
    std::unique_ptr<Slot[]> slots_;
};

// Address space set aside for the walk's own thread while readers run, given
// up when the walk runs out of memory: under a low address-space limit the
// readers' stacks and listings take what is left, and the walk, which
// cannot leave its reading to anyone, comes first. Untouched, it costs no
// memory, only addresses.
class WalkReserve {
  public:
    WalkReserve() = default;
    WalkReserve(const WalkReserve&) = delete;
    WalkReserve& operator=(const WalkReserve&) = delete;
    ~WalkReserve() { Release(); }

    // False when not even this much can be had.
    bool Take(std::size_t bytes) noexcept;
    // True when there was something to give up.
    bool Release() noexcept;

  private:
    void* at_ = nullptr;
    std::size_t bytes_ = 0;
};

}  // namespace tolvane::read_ahead
