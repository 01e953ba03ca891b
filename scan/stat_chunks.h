// The sizes of a large directory's entries, read in chunks by every thread of
// the read-ahead source at once: one directory of 200,000 files would
// otherwise keep one core in the kernel while the others wait.
#pragma once

#include <cstddef>
#include <mutex>
#include <vector>

#include "scan/listing.h"

namespace tolvane::read_ahead {

// One listing whose entries [next, end) are still to be sized, through `fd`.
struct ChunkJob {
    Listing* listing;
    int fd;
    std::size_t next;
    std::size_t end;
    int active = 0;  // chunks being read
    bool Done() const { return active == 0 && next >= end; }
};

// The jobs open now. Not thread-safe: called under the source's lock, which
// RunOne releases while it reads.
class StatChunks {
  public:
    explicit StatChunks(std::size_t chunk) : chunk_(chunk < 1 ? 1 : chunk) {}

    // Whether a listing of `entries` is worth sharing out.
    bool Shared(std::size_t entries) const { return entries >= 2 * chunk_; }
    void Add(ChunkJob& job) { jobs_.push_back(&job); }
    void Remove(ChunkJob& job);
    // Claims one chunk (of `only` when given) and sizes it with the lock
    // released. False when none was left; `finished` when this chunk was its
    // job's last; `slept`, when given, whether the sizing waited (on the
    // device, as a directory read would).
    bool RunOne(std::unique_lock<std::mutex>& lock, ChunkJob* only, bool& finished,
                bool* slept = nullptr);

  private:
    std::size_t chunk_;
    std::vector<ChunkJob*> jobs_;
};

}  // namespace tolvane::read_ahead
