#include "scan/read_ahead_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <iterator>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "scan/posix_listing_source.h"
#include "scan/reader_policy.h"

namespace tolvane {
namespace {

// One directory the source knows of: read ahead, being read, or held by the
// walk. Fields marked (lock) are guarded by the source's mutex, (walk) belong
// to the walk's thread; the rest are written by the one thread that reads the
// directory before it is published, and only read afterwards.
//
// A node lives while anything refers to it: the source (until the walk takes
// it), the walk's lease (until it is given back), and each of its children,
// so a worker reading deep below a directory the walk already gave back still
// finds every ancestor on its way up, whatever order the walk gives them back
// in. Its listing is lent to the walk as it is, never copied.
struct Node final : ListedDirectory {
    Node* parent = nullptr;  // holds a reference on it
    std::atomic<int> refs{1};
    std::size_t index = 0;  // among the parent's subdirectories
    std::size_t depth = 0;
    std::string name;  // a root's is its full path
    // Not among the parent's listed subdirectories: read for a caller that
    // asked for it by name.
    bool stray = false;

    // Subdirectories in listing order, the order the walk asks for them.
    std::string subdirNames;
    std::vector<std::uint32_t> subdirEnds;
    // Which directory it was when read; checked whenever it is opened again.
    posix::DirectoryId id;

    // Its descriptor while kept for its children. Given back when the last
    // child was opened, or to make room; never while a reader opens below
    // it (fdUsers).
    int fd = -1;                    // (lock)
    int fdUsers = 0;                // (lock)
    std::size_t unopened = 0;       // (lock) subdirectories not yet opened
    std::atomic<bool> kept{false};  // in the kept list; cleared last
    Node* olderKept = nullptr;      // (lock)
    Node* newerKept = nullptr;      // (lock)
    std::atomic<bool> closeFailed{false};

    std::vector<Node*> children;   // (lock) null until dispatched
    std::size_t nextDispatch = 0;  // (lock)
    std::size_t handed = 0;        // (walk) children given to the walk
    bool onStack = false;          // (lock)
    bool ready = false;            // (lock)
    bool failed = false;           // (lock) to be read again by the walk
    bool counted = false;          // (lock) in the read-ahead budget
    std::size_t bytes = 0;         // (lock)
    // Nodes not yet given to the walk, for the destructor.
    Node* prevLive = nullptr;  // (lock)
    Node* nextLive = nullptr;  // (lock)

    std::string_view Subdir(std::size_t i) const {
        std::size_t from = i == 0 ? 0 : subdirEnds[i - 1];
        return std::string_view(subdirNames).substr(from, subdirEnds[i] - from);
    }
    std::size_t Subdirs() const { return subdirEnds.size(); }
};

// True when the walk reaches `a`'s remaining subdirectories before `b`'s:
// post-order, since a node's unread children come before those of any
// ancestor and, between unrelated nodes, the walk's order decides.
bool WalkedBefore(const Node* a, const Node* b) {
    const Node* x = a;
    const Node* y = b;
    while (x->depth > y->depth) {
        if (x->parent == y) return true;
        x = x->parent;
    }
    while (y->depth > x->depth) {
        if (y->parent == x) return false;
        y = y->parent;
    }
    if (x == y) return false;
    while (x->parent != y->parent) {
        x = x->parent;
        y = y->parent;
    }
    return x->index < y->index;
}

// How a reader gets at a directory's parent: through the nearest ancestor
// whose descriptor is kept (`base`, marked as in use), opening again the
// ancestors between them, one name at a time.
struct OpenPlan {
    Node* base = nullptr;
    int baseFd = -1;
    std::vector<Node*> chain;  // top-down, ending with the parent
    std::vector<posix::ReopenStep> steps;
};

class ReadAheadSource final : public ListingSource {
  public:
    ReadAheadSource(unsigned threads, const ReadAheadLimits& limits, ReadAheadCounters* counters)
        : limits_(limits),
          governor_(threads, std::max(threads, limits.maxThreads)),
          heldBudget_(posix::HeldDescriptorBudget(limits.heldDescriptors,
                                                  std::max(threads, limits.maxThreads))),
          counters_(counters) {
        limits_.statChunk = std::max<std::size_t>(limits_.statChunk, 1);
        adaptive_ = limits_.readAhead && limits_.maxThreads > threads;
        live_.nextLive = live_.prevLive = &live_;
        kept_.olderKept = kept_.newerKept = &kept_;
        workers_.reserve(threads);
        for (unsigned i = 0; i < threads; ++i) {
            // A thread the system will not start (a process limit): the walk
            // goes on with the readers that did start, or with its own.
            try {
                if (limits_.beforeThreadStart) limits_.beforeThreadStart(i);
                workers_.emplace_back([this, i] { WorkerLoop(i); });
            } catch (const std::system_error&) {
                break;
            }
        }
        if (counters_) counters_->readers = static_cast<unsigned>(workers_.size());
    }

    ~ReadAheadSource() override {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        workCv_.notify_all();
        doneCv_.notify_all();
        parkCv_.notify_all();
        for (std::thread& t : workers_) t.join();
        while (live_.nextLive != &live_) {
            Node* n = live_.nextLive;
            Unlink(n);
            Unref(n);
        }
        delete spare_;
    }

  private:
    ListingLease Open(const std::string& path, const ListingLease* parentLease,
                      std::string_view name) override {
        Node* parent = static_cast<Node*>(Lent(parentLease));
        std::size_t index = parent ? FindSubdir(*parent, name) : 0;
        Node* node = nullptr;
        if (parent == nullptr || index == parent->Subdirs()) {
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
                // Not reached by the workers yet: reading it here beats
                // waiting behind the queue.
                node = Dispatch(*parent, index, spare_);
                spare_ = nullptr;
                Unlink(node);
                lock.unlock();
                ReadHereOrDrop(*node);
            } else {
                while (!node->ready) {
                    if (RunChunk(lock)) continue;
                    // Rather than sleep while a worker reads it, read ahead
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
                if (node->counted) {
                    node->counted = false;
                    --readyCount_;
                    readyBytes_ -= node->bytes;
                    if (idle_ > 0 && !stack_.empty()) workCv_.notify_one();
                }
                Unlink(node);
                bool failed = node->failed;
                node->failed = false;
                lock.unlock();
                if (failed) {
                    // A reader ran out of memory or descriptors on it; the
                    // walk's own thread reads it again, gives back kept
                    // descriptors if it must, and meets any error itself.
                    node->listing.Clear();
                    node->subdirNames.clear();
                    node->subdirEnds.clear();
                    ReadHereOrDrop(*node);
                }
            }
            ++parent->handed;
        }
        return Lend(*node);
    }

    bool TakeBack(ListedDirectory& directory) noexcept override {
        Node* node = static_cast<Node*>(&directory);
        bool ok = !node->closeFailed.exchange(false);
        if (node->handed < node->Subdirs()) {
            // The walk stopped early: no more of its children are read ahead.
            // Those being read keep it alive.
            std::lock_guard lock(mutex_);
            RemoveFromStack(node);
        }
        Unref(node);
        return ok;
    }

    struct ChunkJob {
        Listing* listing;
        int fd;
        std::size_t next;
        std::size_t end;
        int active = 0;
    };

    // (walk, or the destructor) Drops a reference; a node nothing refers to
    // any more is freed, and its reference on its parent dropped in turn.
    void Unref(Node* n) {
        while (n != nullptr && n->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            if (n->kept.load(std::memory_order_acquire)) {
                std::lock_guard lock(mutex_);
                GiveBack(*n);
            }
            Node* parent = n->parent;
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

    // (lock) Makes `c` the node of child `i` and marks it taken. Its name is
    // filled in by whoever reads it, outside the lock.
    Node* Dispatch(Node& parent, std::size_t i, Node* c) {
        c->parent = &parent;
        parent.refs.fetch_add(1, std::memory_order_relaxed);
        c->index = i;
        c->depth = parent.depth + 1;
        parent.children[i] = c;
        while (parent.nextDispatch < parent.Subdirs() && parent.children[parent.nextDispatch]) {
            ++parent.nextDispatch;
        }
        if (parent.nextDispatch == parent.Subdirs()) RemoveFromStack(&parent);
        LinkLocked(c);
        return c;
    }

    void LinkLocked(Node* n) {
        n->nextLive = live_.nextLive;
        n->prevLive = &live_;
        live_.nextLive->prevLive = n;
        live_.nextLive = n;
    }
    static void Unlink(Node* n) {
        n->prevLive->nextLive = n->nextLive;
        n->nextLive->prevLive = n->prevLive;
        n->prevLive = n->nextLive = nullptr;
    }

    void RemoveFromStack(Node* n) {
        if (!n->onStack) return;
        auto it = std::find(stack_.rbegin(), stack_.rend(), n);
        if (it != stack_.rend()) stack_.erase(std::next(it).base());
        n->onStack = false;
    }

    // (lock) Keeps `fd` as the node's descriptor, giving back the oldest one
    // no reader uses when the budget is full, else closing it.
    void Keep(Node& n, int fd) {
        if (heldCount_ >= heldBudget_) {
            Node* victim = kept_.newerKept;
            while (victim != &kept_ && victim->fdUsers > 0) victim = victim->newerKept;
            if (victim == &kept_ || heldBudget_ <= 0) {
                if (close(fd) != 0) n.closeFailed = true;
                return;
            }
            GiveBack(*victim);
        }
        // In the ring the head's newer is the oldest kept, its older the newest.
        n.fd = fd;
        n.olderKept = kept_.olderKept;
        n.newerKept = &kept_;
        kept_.olderKept->newerKept = &n;
        kept_.olderKept = &n;
        ++heldCount_;
        n.kept.store(true, std::memory_order_relaxed);
    }

    // (lock)
    void GiveBack(Node& n) {
        if (n.fd < 0) return;
        if (close(n.fd) != 0) n.closeFailed = true;
        n.fd = -1;
        n.olderKept->newerKept = n.newerKept;
        n.newerKept->olderKept = n.olderKept;
        --heldCount_;
        // Last: the walk may free the node once it reads false.
        n.kept.store(false, std::memory_order_release);
    }

    // (lock) A node's descriptor goes once no child is left to open relative
    // to it and no reader opens through it.
    void MaybeGiveBack(Node& n) {
        if (n.fd >= 0 && n.unopened == 0 && n.fdUsers == 0) GiveBack(n);
    }

    // (lock) Plans the opening of `node`; may throw std::bad_alloc before
    // taking anything.
    void MakePlan(const Node& node, OpenPlan& plan) {
        plan.base = nullptr;
        plan.baseFd = -1;
        plan.chain.clear();
        plan.steps.clear();
        if (node.parent == nullptr) return;
        Node* base = node.parent;
        for (; base != nullptr && base->fd < 0; base = base->parent) plan.chain.push_back(base);
        std::reverse(plan.chain.begin(), plan.chain.end());
        plan.steps.resize(plan.chain.size());
        std::size_t keep = 0;
        if (heldBudget_ > 0) {
            keep = static_cast<std::size_t>(std::max(heldBudget_ - heldCount_, 1));
            keep = std::min(keep, plan.chain.size());
        }
        for (std::size_t i = 0; i < plan.chain.size(); ++i) {
            // A root's name is its path: opened again by it when no
            // descriptor below it is kept.
            plan.steps[i].name = plan.chain[i]->name;
            plan.steps[i].id = plan.chain[i]->id;
            plan.steps[i].keep = i + keep >= plan.chain.size();
            plan.steps[i].fd = -1;
        }
        if (base != nullptr) {
            ++base->fdUsers;
            plan.base = base;
            plan.baseFd = base->fd;
        }
    }

    // (lock) Ends an opening: the base is no longer in use, the ancestors
    // opened again are kept if there is room, and when `final` the parent has
    // one child fewer to open.
    void FinishOpen(Node& node, OpenPlan& plan, bool final) {
        if (plan.base != nullptr) {
            --plan.base->fdUsers;
            MaybeGiveBack(*plan.base);
            plan.base = nullptr;
        }
        for (std::size_t i = 0; i < plan.steps.size(); ++i) {
            int fd = plan.steps[i].fd;
            if (fd < 0) continue;
            plan.steps[i].fd = -1;
            Node& c = *plan.chain[i];
            if (c.fd < 0 && !stop_) {
                Keep(c, fd);
                MaybeGiveBack(c);
            } else if (close(fd) != 0) {
                c.closeFailed = true;
            }
        }
        if (final && node.parent != nullptr && !node.stray) {
            --node.parent->unopened;
            MaybeGiveBack(*node.parent);
        }
    }

    // (lock) The next directory to read ahead, in the walk's order, made in
    // `spare` when there is one.
    Node* TakeTask(Node* spare) {
        if (!limits_.readAhead || paused_) return nullptr;
        if (readyCount_ >= limits_.maxReadyListings || readyBytes_ >= limits_.maxReadyBytes) {
            return nullptr;
        }
        while (!stack_.empty()) {
            Node* p = stack_.back();
            if (p->nextDispatch >= p->Subdirs()) {
                p->onStack = false;
                stack_.pop_back();
                continue;
            }
            return Dispatch(*p, p->nextDispatch, spare);
        }
        return nullptr;
    }

    // (lock) Claims one chunk of a large directory's sizes and reads it.
    bool RunChunk(std::unique_lock<std::mutex>& lock, ChunkJob* only = nullptr) {
        if (stop_) return false;
        for (ChunkJob* job : jobs_) {
            if (only && job != only) continue;
            if (job->next >= job->end) continue;
            std::size_t from = job->next;
            std::size_t to = std::min(job->end, from + limits_.statChunk);
            job->next = to;
            ++job->active;
            lock.unlock();
            posix::StatRange(job->fd, *job->listing, from, to);
            lock.lock();
            if (--job->active == 0 && job->next >= job->end) doneCv_.notify_all();
            return true;
        }
        return false;
    }

    // Sizes a listing, a large one in chunks that every thread takes.
    void StatAll(Listing& listing, int fd) {
        std::size_t n = listing.Size();
        if (n < 2 * limits_.statChunk) {
            posix::StatRange(fd, listing, 0, n);
            return;
        }
        ChunkJob job{&listing, fd, 0, n};
        std::unique_lock lock(mutex_);
        jobs_.push_back(&job);
        if (idle_ > 0) workCv_.notify_all();
        if (walkWaiting_ > 0) doneCv_.notify_all();
        while (RunChunk(lock, &job)) {
        }
        if (stop_) job.next = job.end;
        jobs_.erase(std::find(jobs_.begin(), jobs_.end(), &job));
        doneCv_.wait(lock, [&] { return job.active == 0; });
    }

    // Opens the node's directory as planned: a root by its path, anything
    // below it by name from its parent, never by a path the kernel resolves.
    int OpenNode(Node& node, OpenPlan& plan, bool& mountPoint) {
        if (node.parent == nullptr) return posix::OpenDirectory(node.name);
        if (limits_.beforeOpen) limits_.beforeOpen(node.depth, node.name);
        const auto how = limits_.withoutOpenat2 ? posix::ChildOpening::kWithoutOpenat2
                                                : posix::ChildOpening::kOpenat2;
        if (plan.chain.empty())
            return posix::OpenChildDirectory(plan.baseFd, node.name, mountPoint, how);
        int parentFd = posix::Reopen(plan.baseFd, plan.steps, how);
        if (parentFd < 0) return -1;
        int fd = posix::OpenChildDirectory(parentFd, node.name, mountPoint, how);
        int error = errno;
        if (!plan.steps.back().keep) close(parentFd);
        errno = error;
        return fd;
    }

    // Reads the node's directory; returns its descriptor, still open, when it
    // has subdirectories to open relative to it, else -1. Does what the
    // sequential source does, step for step, so the listing is the same.
    int ReadDirectory(Node& node, OpenPlan& plan) {
        if (node.parent != nullptr && !node.stray) node.name = node.parent->Subdir(node.index);
        bool mountPoint = false;
        posix::UniqueFd fd(OpenNode(node, plan, mountPoint));
        int error = errno;
        // A mount point: found, not descended.
        node.listing.mountPoint = mountPoint;
        if (fd.Get() < 0) {
            if (!mountPoint) posix::NoteOpenFailure(node.listing, error, node.parent != nullptr);
            return -1;
        }
        if (node.parent != nullptr && limits_.beforeRead) limits_.beforeRead(node.depth, node.name);
        if (posix::ReadNames(fd.Get(), node.listing)) {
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
    // workers. Cannot throw: the stack has room (ReserveStack).
    void Publish(Node& node, int fd, bool ahead) {
        if (fd >= 0) Keep(node, fd);
        node.nextDispatch = 0;
        node.ready = true;
        if (ahead) {
            node.counted = true;
            ++readyCount_;
            readyBytes_ += node.bytes;
            if (counters_) counters_->readAhead.fetch_add(1, std::memory_order_relaxed);
        }
        if (node.Subdirs() > 0 && limits_.readAhead) {
            auto pos = stack_.end();
            while (pos != stack_.begin() && WalkedBefore(*std::prev(pos), &node)) --pos;
            stack_.insert(pos, &node);
            node.onStack = true;
            if (idle_ > 0) {
                if (node.Subdirs() > 1) {
                    workCv_.notify_all();
                } else {
                    workCv_.notify_one();
                }
            }
        }
        if (walkWaiting_ > 0) doneCv_.notify_all();
    }
    void ReserveStack() { stack_.reserve(stack_.size() + 1); }

    // On the walk's thread: errors reach the walk as they would without
    // read-ahead, and running out of descriptors is never taken for an
    // empty directory: the readers are paused, every kept descriptor given
    // back, and the directory opened once more.
    void ReadHere(Node& node) {
        std::unique_lock lock(mutex_);
        for (int attempt = 0;; ++attempt) {
            try {
                MakePlan(node, walkPlan_);
            } catch (...) {
                Resume();
                throw;
            }
            lock.unlock();
            int fd = -1;
            try {
                fd = ReadDirectory(node, walkPlan_);
            } catch (...) {
                lock.lock();
                FinishOpen(node, walkPlan_, false);
                Resume();
                throw;
            }
            posix::UniqueFd guard(fd);
            lock.lock();
            const bool outOfDescriptors = fd < 0 && posix::OutOfDescriptors(node.listing.readError);
            if (outOfDescriptors && attempt + 1 < kAttempts) {
                FinishOpen(node, walkPlan_, false);
                node.listing.Clear();
                PauseAndGiveBackAll(lock);
                continue;
            }
            FinishOpen(node, walkPlan_, true);
            Resume();
            ReserveStack();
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

    // (lock) Stops the readers from taking new directories, waits for those
    // reading, and gives back every kept descriptor.
    void PauseAndGiveBackAll(std::unique_lock<std::mutex>& lock) {
        paused_ = true;
        doneCv_.wait(lock, [&] { return reading_ == 0; });
        // The limit is lower than the budget assumed: keep fewer from now on.
        heldBudget_ = std::min(heldBudget_, heldCount_ / 2);
        for (Node* n = kept_.newerKept; n != &kept_;) {
            Node* next = n->newerKept;
            GiveBack(*n);
            n = next;
        }
    }
    void Resume() {
        if (!paused_) return;
        paused_ = false;
        if (idle_ > 0) workCv_.notify_all();
    }

    void WorkerLoop(unsigned index) {
        Node* spare = nullptr;
        OpenPlan plan;
        std::unique_lock lock(mutex_);
        while (!stop_) {
            if (index >= governor_.Active()) {
                parkCv_.wait(lock);
                continue;
            }
            if (RunChunk(lock)) continue;
            if (spare == nullptr) {
                lock.unlock();
                spare = new (std::nothrow) Node;
                lock.lock();
                if (spare == nullptr) {
                    // Out of memory: leave the reading to the walk until
                    // something changes.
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
    }

    // (lock, released while reading) Reads a dispatched node for the walk to
    // find later. Never throws: what a reader cannot do (memory, descriptors)
    // it leaves to the walk's thread.
    void ReadAhead(Node& node, std::unique_lock<std::mutex>& lock, OpenPlan& plan) {
        ++reading_;
        // Every fourth read is sampled: two system calls, next to nothing
        // beside a directory read, even a cached one.
        const bool sample = adaptive_ && ((reads_++ & 3) == 0 || limits_.readWaited);
        bool failed = false;
        try {
            MakePlan(node, plan);
        } catch (const std::bad_alloc&) {
            failed = true;
        }
        lock.unlock();
        const std::uint64_t switchesBefore = sample ? VoluntarySwitches() : 0;
        int fd = -1;
        if (!failed) {
            try {
                fd = ReadDirectory(node, plan);
            } catch (const std::bad_alloc&) {
                failed = true;
            }
        }
        if (!failed && fd < 0 && posix::OutOfDescriptors(node.listing.readError)) failed = true;
        const bool slept = sample && (limits_.readWaited ? limits_.readWaited()
                                                         : VoluntarySwitches() != switchesBefore);
        posix::UniqueFd guard(fd);
        lock.lock();
        // A large directory's read also waits for other threads' chunks.
        if (sample && !failed && node.listing.Size() < 2 * limits_.statChunk) Govern(slept);
        if (!failed) {
            try {
                ReserveStack();
            } catch (const std::bad_alloc&) {
                failed = true;
            }
        }
        FinishOpen(node, plan, !failed);
        if (--reading_ == 0 && paused_) doneCv_.notify_all();
        if (failed) {
            node.failed = true;
            node.ready = true;
            if (walkWaiting_ > 0) doneCv_.notify_all();
        } else if (!stop_) {
            Publish(node, guard.Release(), true);
        }
    }

    // (lock) Lets the governor set how many readers work, starting threads
    // as it asks for more.
    void Govern(bool slept) {
        if (stop_) return;
        const unsigned before = governor_.Active();
        governor_.Sample(slept);
        const unsigned want = governor_.Active();
        if (want <= before) return;
        while (workers_.size() < want) {
            try {
                const unsigned index = static_cast<unsigned>(workers_.size());
                if (limits_.beforeThreadStart) limits_.beforeThreadStart(index);
                workers_.emplace_back([this, index] { WorkerLoop(index); });
            } catch (const std::system_error&) {
                // The system will start no more: carry on with those running.
                break;
            }
        }
        if (counters_) counters_->readers = static_cast<unsigned>(workers_.size());
        parkCv_.notify_all();
        if (idle_ > 0 && !stack_.empty()) workCv_.notify_all();
    }

    static constexpr int kAttempts = 3;
    ReadAheadLimits limits_;
    ReaderGovernor governor_;  // (lock)
    bool adaptive_ = false;
    std::uint64_t reads_ = 0;  // (lock)
    int heldBudget_;           // (lock)
    ReadAheadCounters* counters_;
    mutable std::mutex mutex_;
    std::condition_variable workCv_;  // workers: a task or a chunk
    std::condition_variable doneCv_;  // a listing or a chunk job finished
    std::condition_variable parkCv_;  // workers past the governor's count
    std::vector<Node*> stack_;        // nodes with undispatched children,
                                      // the walk's next at the back
    std::vector<ChunkJob*> jobs_;
    std::size_t readyCount_ = 0;
    std::size_t readyBytes_ = 0;
    Node kept_;          // (lock) head of the kept descriptors' ring
    int heldCount_ = 0;  // (lock)
    int idle_ = 0;
    int walkWaiting_ = 0;
    int reading_ = 0;      // (lock) readers between plan and publish
    bool paused_ = false;  // (lock) the walk is giving descriptors back
    bool stop_ = false;
    Node live_;              // head of the nodes the destructor frees
    Node* spare_ = nullptr;  // (walk) allocated outside the lock
    OpenPlan walkPlan_;      // (walk)
    std::vector<std::thread> workers_;
};

}  // namespace

std::unique_ptr<ListingSource> MakeReadAheadSource(unsigned threads, const ReadAheadLimits& limits,
                                                   ReadAheadCounters* counters) {
    ReadAheadLimits capped = limits;
    if (capped.maxThreads > 0)
        capped.maxThreads = posix::ReadersForDescriptorLimit(capped.maxThreads);
    return std::make_unique<ReadAheadSource>(
        posix::ReadersForDescriptorLimit(std::max(threads, 1u)), capped, counters);
}

}  // namespace tolvane
