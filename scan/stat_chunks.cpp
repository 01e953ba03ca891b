/*
 * Hands out ranges of the open listings' entries to whichever thread asks, so several threads stat
 * one large directory at once.
 */
#include "scan/stat_chunks.h"

#include <algorithm>

#include "scan/posix_listing_source.h"
#include "scan/reader_policy.h"

namespace tolvane::read_ahead {

void StatChunks::Remove(ChunkJob& job) {
    auto it = std::find(jobs_.begin(), jobs_.end(), &job);
    if (it != jobs_.end()) jobs_.erase(it);
}

bool StatChunks::RunOne(std::unique_lock<std::mutex>& lock, ChunkJob* only, bool& finished,
                        bool* slept) {
    finished = false;
    for (ChunkJob* job : jobs_) {
        if (only && job != only) continue;
        if (job->next >= job->end) continue;
        std::size_t from = job->next;
        std::size_t to = std::min(job->end, from + chunk_);
        // Advancing next and active before unlocking lets other threads claim the following range
        // and keeps Done false until this read returns; with a chunk of 1000 and end 2500, claims
        // run [0,1000), [1000,2000), [2000,2500).
        job->next = to;
        ++job->active;
        lock.unlock();
        const std::uint64_t switchesBefore = slept ? VoluntarySwitches() : 0;
        posix::StatRange(job->fd, *job->listing, from, to);
        if (slept) *slept = VoluntarySwitches() != switchesBefore;
        lock.lock();
        --job->active;
        finished = job->Done();
        return true;
    }
    return false;
}

}  // namespace tolvane::read_ahead
