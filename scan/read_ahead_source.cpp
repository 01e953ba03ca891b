#include "scan/read_ahead_source.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "scan/descriptor_cache.h"
#include "scan/exclusions.h"
#include "scan/posix_listing_source.h"
#include "scan/read_ahead_queue.h"
#include "scan/reader_policy.h"
#include "scan/reader_threads.h"
#include "scan/stat_chunks.h"

namespace tolvane {
namespace {

using posix::DescriptorCache;
using posix::ReopenPlan;
using read_ahead::ChunkJob;
using read_ahead::Node;
using read_ahead::WorkQueue;

class ReadAheadSource final : public ListingSource,
                              public std::enable_shared_from_this<ReadAheadSource> {
  public:
    ReadAheadSource(unsigned threads, const ReadAheadLimits& limits, ReadAheadCounters* counters)
        : limits_(limits),
          governor_(threads, std::max(threads, limits.maxThreads)),
          cache_(posix::HeldDescriptorBudget(limits.heldDescriptors,
                                             std::max(threads, limits.maxThreads))),
          queue_(limits.maxReadyListings, limits.maxReadyBytes),
          chunks_(limits.statChunk),
          counters_(counters),
          // Room for the most readers the governor may ask for, taken now:
          // starting one later allocates nothing.
          threads_(std::max(threads, limits.maxThreads), [this](unsigned i) { WorkerLoop(i); }) {
        adaptive_ = limits_.readAhead && limits_.maxThreads > threads;
        std::unique_lock lock(mutex_);
        wanted_ = threads;
        // Too little room for the walk's own reading: no readers at all.
        if (threads_.Most() > 0 && !reserve_.Take(kWalkReserveBytes)) refused_ = true;
    }

    // Starts the readers, each holding its own reference to the source.
    void Launch() {
        std::unique_lock lock(mutex_);
        StartReaders(lock);
    }

    // Once every reader has ended, or on the last one out when the walk left
    // some behind (Stop).
    ~ReadAheadSource() override { FreeAll(); }

    // The end of the walk's use (the handle's destruction, on the walk's
    // thread): readers stop taking work, and those that end within a moment
    // are waited for, so that normally everything the source held is freed
    // here. A reader still in the kernel then (a hard-mounted share that no
    // longer answers, a dying disk) is left where it is: it holds the source
    // until it comes back, if ever, and the last reader out frees it.
    void Stop() {
        std::unique_lock lock(mutex_);
        stop_ = true;
        notice_ = nullptr;
        counters_ = nullptr;
        doneCv_.wait(lock, [&] { return !starting_; });
        workCv_.notify_all();
        doneCv_.notify_all();
        parkCv_.notify_all();
        if (!doneCv_.wait_for(lock, kAbandonAfter, [&] { return running_ == 0; })) return;
        lock.unlock();
        FreeAll();
    }

    void SetExclusions(const Exclusions* exclusions) override {
        // A copy: a reader left behind may read with them after the caller's
        // are gone.
        ownExclusions_ = exclusions ? std::make_unique<Exclusions>(*exclusions) : nullptr;
        ListingSource::SetExclusions(ownExclusions_.get());
    }

    void SetReadyNotice(std::function<void()> notice) override {
        std::lock_guard lock(mutex_);
        notice_ = std::move(notice);
    }

  private:
    ListingLease Open(const std::string& path, const ListingLease* parentLease,
                      std::string_view name) override {
        Node* parent = static_cast<Node*>(Lent(parentLease));
        std::size_t index = parent ? FindSubdir(*parent, name) : 0;
        Node* node = nullptr;
        if (parent == nullptr && root_ != nullptr && root_->name == path) {
            node = TakeRoot();
        } else if (parent == nullptr || index == parent->Subdirs()) {
            // A root, or a directory the parent's listing did not show: read
            // here, the root by its path, a stray by its name below the parent.
            auto fresh = std::make_unique<Node>();
            fresh->name = parent ? std::string(name) : path;
            if (parent) {
                fresh->stray = true;
                fresh->parent = parent;
                fresh->depth = parent->depth + 1;
                parent->refs.fetch_add(1, std::memory_order_relaxed);
            }
            node = fresh.release();
            ReadHereOrDrop(*node);
        } else {
            if (spare_ == nullptr) spare_ = new Node;
            std::unique_lock lock(mutex_);
            node = parent->children[index];
            if (node == nullptr) {
                // Not reached by the readers yet: reading it here beats
                // waiting behind the queue.
                node = queue_.Dispatch(*parent, index, spare_);
                spare_ = nullptr;
                WorkQueue::Unlink(node);
                lock.unlock();
                ReadHereOrDrop(*node);
            } else {
                while (!node->ready) {
                    if (RunChunk(lock)) continue;
                    // Rather than sleep while a reader reads it, read ahead
                    // too: the walk's thread is one of the cores.
                    if (spare_ == nullptr) {
                        lock.unlock();
                        spare_ = new Node;
                        lock.lock();
                        continue;
                    }
                    if (Node* task = TakeTask(spare_)) {
                        spare_ = nullptr;
                        ReadAhead(*task, lock, walkPlan_);
                        continue;
                    }
                    ++walkWaiting_;
                    doneCv_.wait(lock);
                    --walkWaiting_;
                }
                if (queue_.UncountReady(*node) && idle_ > 0) workCv_.notify_one();
                WorkQueue::Unlink(node);
                bool failed = node->failed;
                node->failed = false;
                lock.unlock();
                if (failed) {
                    // A reader ran out of memory or descriptors on it (or its
                    // listing was given up for memory); the walk's own thread
                    // reads it again, gives back kept descriptors if it must,
                    // and meets any error itself.
                    Forget(*node);
                    ReadHereOrDrop(*node);
                }
            }
            ++parent->handed;
        }
        return Lend(*node);
    }

    // (walk) A child a reader has taken and not yet published would make
    // Read wait. One no reader has reached yet is asked for: the next reader
    // free reads it before anything else, past the read-ahead budget (which
    // only the walk's taking listings frees). With no reader to ask, Read
    // reads it on the walk's thread.
    bool Ready(const ListingLease& parentLease, std::string_view name) override {
        Node* parent = static_cast<Node*>(Lent(&parentLease));
        if (parent == nullptr) return true;
        const std::size_t index = FindSubdir(*parent, name);
        if (index == parent->Subdirs()) return true;
        if (spare_ == nullptr) spare_ = new Node;
        std::lock_guard lock(mutex_);
        const Node* node = parent->children[index];
        if (node != nullptr) {
            if (!node->ready) awaited_ = node;
            return node->ready;
        }
        if (started_ == 0 || !limits_.readAhead || asked_ != nullptr) return true;
        asked_ = queue_.Dispatch(*parent, index, spare_);
        awaited_ = asked_;
        spare_ = nullptr;
        workCv_.notify_all();
        parkCv_.notify_all();
        return false;
    }

    // (walk) The root is read by a reader too, so that a root of many
    // entries, or one on a dead mount, holds up nobody who may not wait.
    bool RootReady(const std::string& path) override {
        if (root_ != nullptr) {
            if (root_->name != path) return true;
            std::lock_guard lock(mutex_);
            if (!root_->ready) awaited_ = root_;
            return root_->ready;
        }
        auto fresh = std::make_unique<Node>();
        fresh->name = path;
        std::lock_guard lock(mutex_);
        if (started_ == 0 || asked_ != nullptr || stop_) return true;
        root_ = fresh.release();
        queue_.Adopt(root_);
        asked_ = root_;
        awaited_ = root_;
        workCv_.notify_all();
        parkCv_.notify_all();
        return false;
    }

    // (walk) The root RootReady asked a reader for, once it is read.
    Node* TakeRoot() {
        Node* node = root_;
        root_ = nullptr;
        std::unique_lock lock(mutex_);
        ++walkWaiting_;
        doneCv_.wait(lock, [&] { return node->ready; });
        --walkWaiting_;
        if (queue_.UncountReady(*node) && idle_ > 0) workCv_.notify_one();
        WorkQueue::Unlink(node);
        const bool failed = node->failed;
        node->failed = false;
        lock.unlock();
        if (failed) {
            Forget(*node);
            ReadHereOrDrop(*node);
        }
        return node;
    }

    // (lock) `node` became ready: the walk is told when it waits for it.
    void TellReady(const Node& node) {
        if (&node != awaited_) return;
        awaited_ = nullptr;
        if (notice_ && !stop_) notice_();
    }

    // (no lock) What the source still holds, once no reader will touch it.
    void FreeAll() {
        while (Node* n = queue_.AnyLive()) {
            WorkQueue::Unlink(n);
            Unref(n);
        }
        delete spare_;
        spare_ = nullptr;
    }

    bool TakeBack(ListedDirectory& directory) noexcept override {
        Node* node = static_cast<Node*>(&directory);
        bool ok = !node->closeFailed.exchange(false);
        if (node->handed < node->Subdirs()) {
            // The walk stopped early: no more of its children are read ahead.
            // Those being read keep it alive.
            std::lock_guard lock(mutex_);
            queue_.Remove(node);
        }
        Unref(node);
        return ok;
    }

    // (walk, or the destructor) Drops a reference; a node nothing refers to
    // any more is freed, and its reference on its parent dropped in turn.
    void Unref(Node* n) {
        while (n != nullptr && n->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            if (n->kept.load(std::memory_order_acquire)) {
                std::lock_guard lock(mutex_);
                cache_.GiveBack(*n);
            }
            Node* parent = n->Parent();
            delete n;
            n = parent;
        }
    }

    // (walk) The walk asks in listing order, so the first child not yet
    // handed over is nearly always the one.
    static std::size_t FindSubdir(const Node& parent, std::string_view name) {
        std::size_t start = parent.handed;
        for (std::size_t i = start; i < parent.Subdirs(); ++i) {
            if (parent.Subdir(i) == name) return i;
        }
        for (std::size_t i = 0; i < start && i < parent.Subdirs(); ++i) {
            if (parent.Subdir(i) == name) return i;
        }
        return parent.Subdirs();
    }

    // What a node read before holds, memory included.
    static void Forget(Node& node) {
        node.listing = Listing();
        std::string().swap(node.subdirNames);
        std::vector<std::uint32_t>().swap(node.subdirEnds);
        std::vector<Node*>().swap(node.children);
    }

    // (lock) Ends an opening; when `final` the parent has one child fewer to
    // open.
    void FinishOpen(Node& node, ReopenPlan& plan, bool final) {
        cache_.Settle(plan, !stop_);
        if (final && node.parent != nullptr && !node.stray) cache_.ChildOpened(*node.parent);
    }

    // (lock) The next directory to read ahead, made in `spare`.
    Node* TakeTask(Node* spare) {
        if (!limits_.readAhead || paused_) return nullptr;
        return queue_.Next(spare);
    }

    // (lock) Sizes one chunk of a large directory (of `only` when given).
    // Every chunk is sampled as a directory read is: one cold directory of
    // many files is otherwise read with only the readers there were.
    bool RunChunk(std::unique_lock<std::mutex>& lock, ChunkJob* only = nullptr) {
        if (stop_) return false;
        bool finished = false;
        bool slept = false;
        if (!chunks_.RunOne(lock, only, finished, adaptive_ ? &slept : nullptr)) return false;
        if (finished) doneCv_.notify_all();
        if (adaptive_) {
            Govern(limits_.readWaited ? limits_.readWaited() : slept);
            if (started_ < wanted_) StartReaders(lock);
        }
        return true;
    }

    // Sizes a listing, a large one in chunks that every thread takes.
    void StatAll(Listing& listing, int fd) {
        std::size_t n = listing.Size();
        if (!chunks_.Shared(n)) {
            posix::StatRange(fd, listing, 0, n);
            return;
        }
        ChunkJob job{&listing, fd, 0, n};
        std::unique_lock lock(mutex_);
        chunks_.Add(job);
        if (idle_ > 0) workCv_.notify_all();
        if (walkWaiting_ > 0) doneCv_.notify_all();
        while (RunChunk(lock, &job)) {
        }
        if (stop_) job.next = job.end;
        chunks_.Remove(job);
        doneCv_.wait(lock, [&] { return job.active == 0; });
    }

    // Opens the node's directory as planned: a root by its path, anything
    // below it by name from its parent, never by a path the kernel resolves.
    int OpenNode(Node& node, ReopenPlan& plan, bool& mountPoint) {
        if (node.parent == nullptr) {
            if (limits_.beforeRootOpen) limits_.beforeRootOpen(node.name);
            return posix::OpenDirectory(node.name);
        }
        if (limits_.beforeOpen) limits_.beforeOpen(node.depth, node.name);
        return DescriptorCache::OpenChild(plan, node.name, mountPoint,
                                          limits_.withoutOpenat2
                                              ? posix::ChildOpening::kWithoutOpenat2
                                              : posix::ChildOpening::kOpenat2);
    }

    // Reads the node's directory; returns its descriptor, still open, when it
    // has subdirectories to open relative to it, else -1. Does what the
    // sequential source does, step for step, so the listing is the same.
    int ReadDirectory(Node& node, ReopenPlan& plan, bool forWalk) {
        if (limits_.beforeRead) limits_.beforeRead(forWalk);
        if (node.parent != nullptr && !node.stray) node.name = node.Parent()->Subdir(node.index);
        bool mountPoint = false;
        posix::UniqueFd fd(OpenNode(node, plan, mountPoint));
        int error = errno;
        // A mount point: found, not descended.
        node.listing.mountPoint = mountPoint;
        if (fd.Get() < 0) {
            if (!mountPoint) posix::NoteOpenFailure(node.listing, error, node.parent != nullptr);
            return -1;
        }
        if (node.parent != nullptr && limits_.afterOpen) limits_.afterOpen(node.depth, node.name);
        if (posix::ReadNames(fd.Get(), node.listing)) {
            if (const Exclusions* exclusions = Excluding()) {
                const std::string below = exclusions->NeedsPaths()
                                              ? PathBelowRoot(node.parent, node.name)
                                              : std::string();
                posix::MarkExcluded(fd.Get(), *exclusions, below, node.listing);
            }
            StatAll(node.listing, fd.Get());
            node.listing.Finish();
        } else {
            posix::NoteOpenFailure(node.listing, errno, node.parent != nullptr);
        }
        for (std::size_t i = 0; i < node.listing.Size(); ++i) {
            SearchEntry e = node.listing.At(i);
            if (!e.IsDirectory()) continue;
            node.subdirNames.append(e.name);
            node.subdirEnds.push_back(static_cast<std::uint32_t>(node.subdirNames.size()));
        }
        node.unopened = node.Subdirs();
        node.children.assign(node.Subdirs(), nullptr);
        node.bytes = node.listing.ByteSize() + node.subdirNames.capacity() +
                     node.subdirEnds.capacity() * sizeof(std::uint32_t) +
                     node.children.capacity() * sizeof(Node*) + sizeof(Node);
        if (node.Subdirs() > 0) {
            posix::IdentifyDirectory(fd.Get(), node.id);
            return fd.Release();
        }
        if (close(fd.Release()) != 0) node.closeFailed = true;
        return -1;
    }

    // (lock) Makes a read node visible to the walk and its children to the
    // readers. Cannot throw: the queue has room (Reserve).
    void Publish(Node& node, int fd, bool ahead) {
        if (fd >= 0) cache_.Keep(node, fd);
        node.nextDispatch = 0;
        node.ready = true;
        if (ahead) {
            queue_.CountReady(node);
            if (counters_) counters_->readAhead.fetch_add(1, std::memory_order_relaxed);
        }
        if (node.Subdirs() > 0 && limits_.readAhead) {
            queue_.Push(node);
            if (idle_ > 0) {
                if (node.Subdirs() > 1) {
                    workCv_.notify_all();
                } else {
                    workCv_.notify_one();
                }
            }
        }
        if (walkWaiting_ > 0) doneCv_.notify_all();
        TellReady(node);
    }

    // On the walk's thread: errors reach the walk as they would without
    // read-ahead. Running out of descriptors is never taken for an empty
    // directory: the readers are paused, every kept descriptor given back,
    // and the directory opened once more (see ShortagePatience). Running out
    // of memory gives up what was read ahead and not yet taken with the room
    // set aside for it, and tries again.
    void ReadHere(Node& node) {
        std::unique_lock lock(mutex_);
        int memoryAttempts = 0;
        int descriptorAttempt = 0;
        for (;;) {
            int fd = -1;
            try {
                try {
                    cache_.Plan(node.parent, walkPlan_);
                    if (limits_.beforeReopen && !walkPlan_.chain.empty())
                        limits_.beforeReopen(walkPlan_.chain.size());
                } catch (...) {
                    Resume();
                    throw;
                }
                lock.unlock();
                try {
                    fd = ReadDirectory(node, walkPlan_, true);
                } catch (...) {
                    lock.lock();
                    FinishOpen(node, walkPlan_, false);
                    Resume();
                    throw;
                }
            } catch (const std::bad_alloc&) {
                if (++memoryAttempts == kAttempts) throw;
                // The readers have had their share: no more of them start.
                refused_ = true;
                reserve_.Release();
                Forget(node);
                GiveUpReadAhead(lock);
                continue;
            }
            posix::UniqueFd guard(fd);
            lock.lock();
            const bool outOfDescriptors = fd < 0 && posix::OutOfDescriptors(node.listing.readError);
            if (outOfDescriptors && shortage_.TryAgain(descriptorAttempt)) {
                FinishOpen(node, walkPlan_, false);
                node.listing.Clear();
                PauseAndGiveBackAll(lock);
                if (shortage_.Waits(descriptorAttempt++)) {
                    lock.unlock();
                    posix::ShortagePatience::Wait();
                    lock.lock();
                }
                continue;
            }
            FinishOpen(node, walkPlan_, true);
            Resume();
            queue_.Reserve();
            Publish(node, guard.Release(), false);
            return;
        }
    }

    // Frees the node when reading it throws (out of memory), so the walk
    // stops cleanly with the error.
    void ReadHereOrDrop(Node& node) {
        try {
            ReadHere(node);
        } catch (...) {
            Unref(&node);
            throw;
        }
    }

    // (lock) Stops the readers from taking new directories and waits for
    // those reading.
    void Pause(std::unique_lock<std::mutex>& lock) {
        paused_ = true;
        doneCv_.wait(lock, [&] { return reading_ == 0; });
    }
    void Resume() {
        if (!paused_) return;
        paused_ = false;
        if (idle_ > 0) workCv_.notify_all();
    }
    // (lock) The open-file limit is lower than the budget assumed.
    void PauseAndGiveBackAll(std::unique_lock<std::mutex>& lock) {
        Pause(lock);
        cache_.ShrinkAndGiveBackAll();
    }

    // (lock) Memory ran out on the walk's thread: listings read ahead and
    // waiting, none of whose subdirectories a reader took, are given up (the
    // walk reads them again when it comes to them), and from now on at most
    // half as much waits.
    void GiveUpReadAhead(std::unique_lock<std::mutex>& lock) {
        Pause(lock);
        queue_.LimitReadyBytes();
        queue_.ForEachLive([&](Node& n) {
            // A reader's failed attempt holds what it got that far.
            if (n.ready && n.failed) Forget(n);
            if (!n.ready || n.failed || !n.counted || n.nextDispatch > 0) return;
            queue_.Remove(&n);
            queue_.UncountReady(n);
            cache_.GiveBack(n);
            Forget(n);
            n.failed = true;
            ++n.parent->unopened;  // to be opened again
        });
        Resume();
    }

    void WorkerLoop(unsigned index) {
        Node* spare = nullptr;
        ReopenPlan plan;
        std::unique_lock lock(mutex_);
        while (!stop_) {
            if (Node* asked = paused_ ? nullptr : asked_) {
                // The walk asked for it and waits: before anything else.
                // Not while the walk has the readers paused to open a
                // directory with the descriptors they gave back: a reader
                // taking one of those would leave the walk short again.
                asked_ = nullptr;
                ReadAhead(*asked, lock, plan);
                continue;
            }
            if (index >= governor_.Active()) {
                parkCv_.wait(lock);
                continue;
            }
            if (RunChunk(lock)) continue;
            if (spare == nullptr) {
                lock.unlock();
                spare = new (std::nothrow) Node;
                lock.lock();
                // Out of memory: leave the reading to the walk until
                // something changes. The lock was let go: a stop may have
                // been told meanwhile, and would not be told again.
                if (spare == nullptr && !stop_) {
                    ++idle_;
                    workCv_.wait(lock);
                    --idle_;
                }
                continue;
            }
            Node* node = TakeTask(spare);
            if (node != nullptr) spare = nullptr;
            if (node == nullptr) {
                ++idle_;
                workCv_.wait(lock);
                --idle_;
                continue;
            }
            ReadAhead(*node, lock, plan);
        }
        delete spare;
        // Stop waits for this, under the lock, before it frees everything.
        if (--running_ == 0) doneCv_.notify_all();
    }

    // (lock, released while reading) Reads a dispatched node for the walk to
    // find later. Never throws: what a reader cannot do (memory, descriptors)
    // it leaves to the walk's thread.
    void ReadAhead(Node& node, std::unique_lock<std::mutex>& lock, ReopenPlan& plan) {
        ++reading_;
        // A sample is two system calls: every fourth read is sampled while
        // the device may be in play, one in 64 once the governor is quiet
        // (on a cached tree the samples cost a twentieth of the walk's time).
        // A read that sleeps ends the quiet at once.
        const unsigned every = governor_.Quiet() ? 63 : 3;
        const bool sample = adaptive_ && ((reads_++ & every) == 0 || limits_.readWaited);
        bool failed = false;
        bool outOfMemory = false;
        try {
            cache_.Plan(node.parent, plan);
            if (limits_.beforeReopen && !plan.chain.empty())
                limits_.beforeReopen(plan.chain.size());
        } catch (const std::bad_alloc&) {
            outOfMemory = true;
        }
        lock.unlock();
        const std::uint64_t switchesBefore = sample ? VoluntarySwitches() : 0;
        int fd = -1;
        if (!outOfMemory) {
            try {
                fd = ReadDirectory(node, plan, false);
            } catch (const std::bad_alloc&) {
                outOfMemory = true;
            }
        }
        failed = outOfMemory || (fd < 0 && posix::OutOfDescriptors(node.listing.readError));
        const bool slept = sample && (limits_.readWaited ? limits_.readWaited()
                                                         : VoluntarySwitches() != switchesBefore);
        posix::UniqueFd guard(fd);
        lock.lock();
        // A large directory's read also waits for other threads' chunks.
        if (sample && !failed && !chunks_.Shared(node.listing.Size())) Govern(slept);
        if (!failed) {
            try {
                queue_.Reserve();
            } catch (const std::bad_alloc&) {
                failed = outOfMemory = true;
            }
        }
        // Fewer listings wait from now on, so the walk's own reads find room.
        if (outOfMemory) queue_.LimitReadyBytes();
        FinishOpen(node, plan, !failed);
        if (--reading_ == 0 && paused_) doneCv_.notify_all();
        if (failed) {
            node.failed = true;
            node.ready = true;
            if (walkWaiting_ > 0) doneCv_.notify_all();
            TellReady(node);
        } else if (!stop_) {
            // A root asked for is not read ahead of the walk, nor counted so.
            Publish(node, guard.Release(), node.parent != nullptr);
        }
        if (started_ < wanted_) StartReaders(lock);
    }

    // (lock) Lets the governor set how many readers work; more threads are
    // started once this read is published (StartReaders).
    void Govern(bool slept) {
        if (stop_) return;
        const unsigned before = governor_.Active();
        governor_.Sample(slept);
        const unsigned want = governor_.Active();
        if (want <= before) return;
        wanted_ = std::max(wanted_, want);
        parkCv_.notify_all();
        if (idle_ > 0 && !queue_.Empty()) workCv_.notify_all();
    }

    // (lock, released while a thread starts) Starts readers up to the
    // number wanted; one thread at a time does, and the destructor waits for
    // it. A thread the system will not start (a process or memory limit):
    // the walk goes on with the readers that did start, or with its own.
    void StartReaders(std::unique_lock<std::mutex>& lock) {
        if (starting_ || refused_) return;
        starting_ = true;
        while (!stop_ && started_ < wanted_) {
            const unsigned i = started_;
            // Counted before it can run, so that its end is never counted first.
            ++running_;
            lock.unlock();
            bool ok = true;
            try {
                if (limits_.beforeThreadStart) limits_.beforeThreadStart(i);
            } catch (const std::system_error&) {
                ok = false;
            }
            ok = ok && threads_.Start(i, shared_from_this());
            lock.lock();
            if (!ok) {
                --running_;
                refused_ = true;
                break;
            }
            started_ = i + 1;
        }
        starting_ = false;
        if (counters_) counters_->readers = started_;
        if (stop_) doneCv_.notify_all();
        parkCv_.notify_all();
        if (idle_ > 0 && !queue_.Empty()) workCv_.notify_all();
    }

    static constexpr int kAttempts = 3;
    // Readers still going this long after the walk's end are left behind: a
    // healthy read ends far sooner, and the walk's end may not wait longer.
    static constexpr std::chrono::milliseconds kAbandonAfter{100};
    posix::ShortagePatience shortage_;  // (walk)
    static constexpr std::size_t kWalkReserveBytes = std::size_t{8} << 20;
    ReadAheadLimits limits_;
    ReaderGovernor governor_;  // (lock)
    bool adaptive_ = false;
    std::uint64_t reads_ = 0;        // (lock)
    DescriptorCache cache_;          // (lock)
    WorkQueue queue_;                // (lock)
    read_ahead::StatChunks chunks_;  // (lock)
    ReadAheadCounters* counters_;
    mutable std::mutex mutex_;
    std::condition_variable workCv_;  // readers: a task or a chunk
    std::condition_variable doneCv_;  // a listing or a chunk job finished
    std::condition_variable parkCv_;  // readers past the governor's count
    int idle_ = 0;                    // (lock)
    int walkWaiting_ = 0;             // (lock)
    int reading_ = 0;                 // (lock) readers between plan and publish
    bool paused_ = false;             // (lock) the walk is giving things back
    bool stop_ = false;               // (lock)
    unsigned wanted_ = 0;             // (lock) reader threads to have started
    unsigned started_ = 0;            // (lock)
    bool starting_ = false;           // (lock) a thread is starting readers
    bool refused_ = false;            // (lock) the system started no more
    Node* asked_ = nullptr;           // (lock) asked for by Ready, for a reader
    const Node* awaited_ = nullptr;   // (lock) Ready said no to it
    std::function<void()> notice_;    // (lock) tells the walk it is ready
    int running_ = 0;                 // (lock) reader threads not yet ended
    std::unique_ptr<Exclusions> ownExclusions_;
    Node* spare_ = nullptr;              // (walk) allocated outside the lock
    Node* root_ = nullptr;               // (walk) asked for by RootReady, not yet lent
    ReopenPlan walkPlan_;                // (walk)
    read_ahead::WalkReserve reserve_;    // (lock)
    read_ahead::ReaderThreads threads_;  // last: its threads use the rest
};

// What the walk holds of a read-ahead source. Its destruction ends the walk's
// use of the source without waiting for a reader stuck in the kernel; the
// readers keep the source itself until they have all ended.
class ReadAheadHandle final : public ListingSource {
  public:
    explicit ReadAheadHandle(std::shared_ptr<ReadAheadSource> source)
        : source_(std::move(source)) {}
    ~ReadAheadHandle() override { source_->Stop(); }

    bool Ready(const ListingLease& parent, std::string_view name) override {
        return static_cast<ListingSource&>(*source_).Ready(parent, name);
    }
    bool RootReady(const std::string& path) override {
        return static_cast<ListingSource&>(*source_).RootReady(path);
    }
    void SetExclusions(const Exclusions* exclusions) override {
        source_->SetExclusions(exclusions);
    }
    void SetReadyNotice(std::function<void()> notice) override {
        source_->SetReadyNotice(std::move(notice));
    }

  private:
    // The source lends the directories and takes them back itself.
    ListingLease Open(const std::string& path, const ListingLease* parent,
                      std::string_view name) override {
        return source_->Read(path, parent, name);
    }
    bool TakeBack(ListedDirectory&) noexcept override { return true; }

    std::shared_ptr<ReadAheadSource> source_;
};

}  // namespace

std::unique_ptr<ListingSource> MakeReadAheadSource(unsigned threads, const ReadAheadLimits& limits,
                                                   ReadAheadCounters* counters) {
    ReadAheadLimits capped = limits;
    if (capped.maxThreads > 0)
        capped.maxThreads = std::max(1u, posix::ReadersForDescriptorLimit(capped.maxThreads));
    auto source = std::make_shared<ReadAheadSource>(
        std::max(1u, posix::ReadersForDescriptorLimit(std::max(threads, 1u))), capped, counters);
    source->Launch();
    return std::make_unique<ReadAheadHandle>(std::move(source));
}

}  // namespace tolvane
