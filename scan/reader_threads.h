// The read-ahead source's reader threads. A reader needs little stack (its
// listings live on the heap), so each gets a small one: under a low
// address-space limit (ulimit -v) eight default stacks of 8 MiB would take
// the room the listings need. They are detached, never joined: a reader
// stuck in the kernel on a dead mount must not hold up whoever ends the walk,
// nor the program's exit. Each holds its own reference to what it uses, this
// object among it, and lets go of it last.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>

namespace tolvane::read_ahead {

class ReaderThreads {
  public:
    // Room for up to `most` threads, each running `body(its index)`.
    ReaderThreads(unsigned most, std::function<void(unsigned)> body);
    ReaderThreads(const ReaderThreads&) = delete;
    ReaderThreads& operator=(const ReaderThreads&) = delete;
    ~ReaderThreads() = default;

    unsigned Most() const { return most_; }
    // Starts thread `i` (below Most, not started before), which holds `keep`
    // (what owns this object) until its body has returned, and drops it as
    // the last thing it does. Allocates nothing, touches only slot `i`:
    // several may start at once, without a lock. False (errno set) when the
    // system will not start it.
    bool Start(unsigned i, std::shared_ptr<void> keep) noexcept;

  private:
    struct Slot {
        ReaderThreads* owner = nullptr;
        unsigned index = 0;
        std::shared_ptr<void> keep;  // taken over by the thread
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
