// A Linux listing source that reads directories on worker threads ahead of a
// depth-first walk. Nearly all of a walk's time is spent in system calls, so
// keeping every core in the kernel is what makes a large walk fast. The walk
// itself stays on its own thread and sees exactly what the sequential source
// would give it, in the same order.
//
// Threads, besides the protocol every source keeps (directory_search.h):
// - Who calls what. The walk's thread alone calls Read and gives leases
//   back, so it alone lends and takes back; the source is made and destroyed
//   on it too. Reader threads call nothing of the source's interface.
// - What readers do. In the walk's order (depth first, each directory's
//   subdirectories in listing order; read_ahead_queue.h) they take the
//   subdirectories of the listings read so far and read them, until
//   maxReadyListings or maxReadyBytes wait; the walk taking one makes room.
//   A directory of many entries has its sizes read in chunks by every
//   thread, the walk's included (stat_chunks.h).
// - What the walk's thread does in Read. It takes the child's listing when a
//   reader has published it; while a reader is still on it, it reads ahead
//   or sizes chunks itself; when none has started it, it reads it itself. A
//   reader that failed on one (memory, descriptors) leaves it to the walk's
//   thread, which reads it again and meets any error itself.
// - Asking without waiting. Ready, on the walk's thread, looks under the
//   lock whether a reader holds the child unpublished (then Read would wait
//   for it) and returns at once; it reads nothing and helps nobody. A child
//   no reader has taken yet is asked for (not ready): the first reader free
//   reads it before anything else, budget or not. Without readers every
//   child is ready: Read reads it on the walk's thread.
// - What is shared. One lock guards the queue, the chunk jobs, the parent
//   descriptors kept (descriptor_cache.h), the thread count and every field
//   of a directory marked (lock). A listing is written by the one thread that
//   reads it, with the lock released, before it is published; once
//   published nobody writes it, and once lent only the walk reads it. A
//   directory lives while the walk's lease, a child or the queue refers to it.
// - Threads and memory. Readers start outside the lock, one starter at a
//   time, into room taken when the source is made; one the system refuses is
//   left out. A listing memory cannot be had for is left to the walk's
//   thread, which, short of memory itself, gives up what waits read ahead and
//   the room set aside for it, and tries again.
// - Stopping. A lease given back before all its subdirectories were asked
//   for stops their reading ahead; those already read, or being read, are
//   kept until the source is destroyed, which stops the readers, waits a
//   moment for them and frees them. A reader still in the kernel after that
//   moment (a dead mount) is left behind, detached: it holds the source's
//   state until it returns, and frees it if it is the last.
// - Waking the walk. Ready's no is followed by the ready notice once that
//   listing is published (or left to the walk), so a walk that must not
//   wait sleeps until then instead of asking again and again. RootReady
//   asks a reader for the root the same way: the walk's thread reads no
//   directory at all while it never waits, not even with one reader.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "scan/directory_search.h"

namespace tolvane {

struct ReadAheadLimits {
    // Listings read but not yet taken by the walk, whichever limit comes
    // first; keeps memory independent of the tree's size.
    std::size_t maxReadyListings = 4096;
    std::size_t maxReadyBytes = std::size_t{64} << 20;
    // A directory with at least twice this many entries has its sizes read
    // in chunks of this many, which all threads take.
    std::size_t statChunk = 1024;
    // Parent descriptors kept open so children open relative to them; fewer
    // when the open-file limit leaves less room.
    int heldDescriptors = 256;
    // False: only help with the chunks of one directory, never read its
    // subdirectories ahead (a contents listing reads one directory).
    bool readAhead = true;

    // Seams for tests. Called before a directory below the root is opened,
    // on whichever thread opens it, with its depth and name.
    std::function<void(std::size_t depth, std::string_view name)> beforeOpen;
    // Called before a root is opened, on whichever thread opens it, with
    // its path.
    std::function<void(std::string_view path)> beforeRootOpen;
    // Called once such a directory is open, before its names are read.
    std::function<void(std::size_t depth, std::string_view name)> afterOpen;
    // Called, under the source's lock, before directories whose descriptors
    // were given back are opened again on the way to a child, with how many.
    std::function<void(std::size_t directories)> beforeReopen;
    // Opens children as on a kernel without openat2 (the mount checked
    // after the opening), as it does by itself where the call is refused.
    bool withoutOpenat2 = false;
    // Called before reader thread `i` is started, on the thread that starts
    // it (the constructor's, or whichever read a sample that asked for more)
    // without the source's lock; may throw std::system_error as a refused
    // thread start would.
    std::function<void(unsigned i)> beforeThreadStart;
    // Called before a directory is read, on the thread that reads it;
    // `forWalk` when it is the walk's own read of a directory it asked for.
    // May throw std::bad_alloc as memory running out would.
    std::function<void(bool forWalk)> beforeRead;

    // More reader threads, up to this many, while sampled reads keep
    // waiting on the device (see ReaderGovernor); 0: the count is fixed.
    unsigned maxThreads = 0;
    // Seam for tests: when set, every read is sampled and this says whether
    // it waited, in place of the thread's context switches. Called on the
    // thread that read.
    std::function<bool()> readWaited;
};

// What a source did, for tests and benchmarks to check that it did read ahead.
// Written by any of its threads; read them once the walk is done.
struct ReadAheadCounters {
    // Listings a reader thread read before the walk took them.
    std::atomic<std::uint64_t> readAhead{0};
    // Reader threads started besides the walk's own, also those started
    // later because reads kept waiting on the device.
    std::atomic<unsigned> readers{0};
};

// Up to `threads` reader threads besides the caller's: fewer when the
// open-file limit is low or the system refuses to start one; with none the
// walk's own thread reads everything. `counters`, when given, must outlive
// the source.
std::unique_ptr<ListingSource> MakeReadAheadSource(unsigned threads,
                                                   const ReadAheadLimits& limits = {},
                                                   ReadAheadCounters* counters = nullptr);

}  // namespace tolvane
