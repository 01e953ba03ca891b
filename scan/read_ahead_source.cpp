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
#include <thread>
#include <vector>

#include "base/path_rules.h"
#include "scan/posix_listing_source.h"

namespace tolvane {
namespace {

// One directory the source knows of: read ahead, being read, or held by the
// walk. Fields marked (lock) are guarded by the source's mutex, (walk) belong
// to the walk's thread; the rest are written by the one thread that reads the
// directory before it is published, and only read afterwards.
struct Node {
    Node* parent = nullptr;
    std::size_t index = 0;  // among the parent's subdirectories
    std::size_t depth = 0;
    std::string name;  // a root's (or stray's) is its full path
    // Below the walk's root: a mount point here is not descended.
    bool belowRoot = false;
    // Counted against the parent's descriptor: a stray is opened by path.
    bool stray = false;

    Listing listing;
    // Subdirectories in listing order, the order the walk asks for them.
    std::string subdirNames;
    std::vector<std::uint32_t> subdirEnds;

    // Held while children remain to be opened; closed by whichever thread
    // opens the last one.
    int fd = -1;
    std::atomic<std::size_t> unopened{0};
    std::atomic<bool> closeFailed{false};
    std::vector<Node*> children;   // (lock) null until dispatched
    std::size_t nextDispatch = 0;  // (lock)
    std::size_t handed = 0;        // (walk) children given to the walk
    bool onStack = false;          // (lock)
    bool ready = false;            // (lock)
    bool failed = false;           // (lock) a worker could not finish it
    bool counted = false;          // (lock) in the read-ahead budget
    std::size_t bytes = 0;         // (lock)
    // Nodes not given to the walk (and those it gave back early) are listed
    // for the destructor; the walk owns and frees the others.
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

class ReadAheadSource final : public ListingSource {
  public:
    ReadAheadSource(unsigned threads, const ReadAheadLimits& limits) : limits_(limits) {
        limits_.statChunk = std::max<std::size_t>(limits_.statChunk, 1);
        live_.nextLive = live_.prevLive = &live_;
        workers_.reserve(threads);
        for (unsigned i = 0; i < threads; ++i) workers_.emplace_back([this] { WorkerLoop(); });
    }

    ~ReadAheadSource() override {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        workCv_.notify_all();
        doneCv_.notify_all();
        for (std::thread& t : workers_) t.join();
        while (live_.nextLive != &live_) {
            Node* n = live_.nextLive;
            if (n->fd >= 0) close(n->fd);
            Unlink(n);
            delete n;
        }
        delete spare_;
    }

    void Read(const std::string& path, Listing* parentListing, std::string_view name,
              Listing& out) override {
        out.Clear();
        Node* parent =
            parentListing && parentListing->handle >= 0
                ? reinterpret_cast<Node*>(static_cast<std::intptr_t>(parentListing->handle))
                : nullptr;
        std::size_t index = parent ? FindSubdir(*parent, name) : 0;
        Node* node = nullptr;
        if (parent == nullptr || index == parent->Subdirs()) {
            // A root, or a directory the parent's listing did not show: read
            // here, by path, like the sequential source would.
            node = new Node;
            node->name = path;
            if (parent) {
                node->stray = true;
                node->belowRoot = true;
            }
            ReadHere(*node, path);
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
                ReadHere(*node, path);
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
                        ReadAhead(*task, lock);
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
                lock.unlock();
                if (failed) {
                    // A worker ran out of memory on it; the walk's own thread
                    // reads it again, by path, and meets any error itself.
                    node->failed = false;
                    node->stray = true;
                    node->listing.Clear();
                    node->subdirNames.clear();
                    node->subdirEnds.clear();
                    ReadHere(*node, path);
                }
            }
            ++parent->handed;
        }
        out.Swap(node->listing);
        out.handle = static_cast<long long>(reinterpret_cast<std::intptr_t>(node));
        out.closeFailed = false;
        out.subdirectoriesLeft = 0;
    }

    bool Release(Listing& listing) override {
        if (listing.handle < 0) return true;
        Node* node = reinterpret_cast<Node*>(static_cast<std::intptr_t>(listing.handle));
        listing.handle = -1;
        bool ok = !node->closeFailed.exchange(false);
        if (node->handed == node->Subdirs() && !gaveBack_) {
            // Every child was given to the walk, so no worker can still need
            // this node, and it left the stack with its last dispatch.
            if (node->fd >= 0) {
                if (close(node->fd) != 0) ok = false;
                heldFds_.fetch_sub(1);
            }
            delete node;
        } else {
            // The walk stopped early: workers may still be reading below this
            // node and looking up through it and its ancestors, so from now on
            // nodes live until the source is destroyed.
            gaveBack_ = true;
            std::lock_guard lock(mutex_);
            RemoveFromStack(node);
            LinkLocked(node);
        }
        return ok;
    }

  private:
    struct ChunkJob {
        Listing* listing;
        int fd;
        std::size_t next;
        std::size_t end;
        int active = 0;
    };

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
        c->index = i;
        c->depth = parent.depth + 1;
        c->belowRoot = true;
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
    }

    void RemoveFromStack(Node* n) {
        if (!n->onStack) return;
        auto it = std::find(stack_.rbegin(), stack_.rend(), n);
        if (it != stack_.rend()) stack_.erase(std::next(it).base());
        n->onStack = false;
    }

    // (lock) The next directory to read ahead, in the walk's order, made in
    // `spare` when there is one.
    Node* TakeTask(Node* spare) {
        if (!limits_.readAhead) return nullptr;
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

    std::string PathOf(const Node& node) const {
        std::vector<const Node*> chain;
        for (const Node* n = &node; n; n = n->parent) chain.push_back(n);
        std::string path = chain.back()->name;
        for (auto it = std::next(chain.rbegin()); it != chain.rend(); ++it) {
            AppendChild(path, (*it)->name);
        }
        return path;
    }

    // Reads the node's directory; returns its descriptor, still open, when it
    // has subdirectories to open relative to it, else -1. Does what the
    // sequential source does, step for step, so the listing is the same.
    int ReadDirectory(Node& node, const std::string* knownPath) {
        Node* parent = node.stray ? nullptr : node.parent;
        int fd;
        int openError = 0;
        bool mountPoint = false;
        if (parent) {
            node.name = parent->Subdir(node.index);
            int parentFd = parent->fd;  // stable until this child is counted open
            fd = posix::OpenChildDirectory(
                parentFd, node.name,
                parentFd >= 0 ? std::string() : (knownPath ? *knownPath : PathOf(node)),
                mountPoint);
            openError = errno;
            if (parent->unopened.fetch_sub(1) == 1 && parentFd >= 0) {
                parent->fd = -1;
                heldFds_.fetch_sub(1);
                if (close(parentFd) != 0) parent->closeFailed = true;
            }
        } else if (node.belowRoot) {
            // A stray: below the walk's root, opened by path.
            fd = posix::OpenChildDirectory(-1, {}, knownPath ? *knownPath : PathOf(node),
                                           mountPoint);
            openError = errno;
        } else {
            fd = posix::OpenDirectory(-1, {}, knownPath ? *knownPath : PathOf(node));
            openError = errno;
        }
        // A mount point: found, not descended.
        node.listing.mountPoint = mountPoint;
        if (fd < 0) {
            posix::NoteOpenFailure(node.listing, openError, node.belowRoot);
            return -1;
        }
        try {
            if (posix::ReadNames(fd, node.listing)) {
                StatAll(node.listing, fd);
                node.listing.Finish();
            }
            for (std::size_t i = 0; i < node.listing.Size(); ++i) {
                SearchEntry e = node.listing.At(i);
                if (!e.IsDirectory()) continue;
                node.subdirNames.append(e.name);
                node.subdirEnds.push_back(static_cast<std::uint32_t>(node.subdirNames.size()));
            }
        } catch (...) {
            close(fd);
            throw;
        }
        node.unopened = node.Subdirs();
        node.children.assign(node.Subdirs(), nullptr);
        node.bytes = node.listing.ByteSize() + node.subdirNames.capacity() +
                     node.subdirEnds.capacity() * sizeof(std::uint32_t) +
                     node.children.capacity() * sizeof(Node*) + sizeof(Node);
        if (node.Subdirs() > 0 && heldFds_.fetch_add(1) < limits_.heldDescriptors) return fd;
        if (node.Subdirs() > 0) heldFds_.fetch_sub(1);
        if (close(fd) != 0) node.closeFailed = true;
        return -1;
    }

    // (lock) Makes a read node visible to the walk and its children to the
    // workers.
    void Publish(Node& node, int fd, bool ahead) {
        node.fd = fd;
        node.nextDispatch = 0;
        node.ready = true;
        if (ahead) {
            node.counted = true;
            ++readyCount_;
            readyBytes_ += node.bytes;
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

    // On the walk's thread: errors reach the walk as they would without
    // read-ahead.
    void ReadHere(Node& node, const std::string& path) {
        int fd = ReadDirectory(node, &path);
        std::lock_guard lock(mutex_);
        Publish(node, fd, false);
    }

    void WorkerLoop() {
        Node* spare = nullptr;
        std::unique_lock lock(mutex_);
        while (!stop_) {
            if (RunChunk(lock)) continue;
            if (spare == nullptr) {
                lock.unlock();
                spare = new Node;
                lock.lock();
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
            ReadAhead(*node, lock);
        }
        delete spare;
    }

    // (lock, released while reading) Reads a dispatched node for the walk to
    // find later.
    void ReadAhead(Node& node, std::unique_lock<std::mutex>& lock) {
        lock.unlock();
        int fd = -1;
        bool failed = false;
        try {
            fd = ReadDirectory(node, nullptr);
        } catch (const std::bad_alloc&) {
            failed = true;
        }
        lock.lock();
        if (failed) {
            node.failed = true;
            node.ready = true;
            node.children.clear();
            if (walkWaiting_ > 0) doneCv_.notify_all();
        } else if (stop_) {
            // Never published: the destructor closes what it holds.
            node.fd = fd;
        } else {
            Publish(node, fd, true);
        }
    }

    ReadAheadLimits limits_;
    mutable std::mutex mutex_;
    std::condition_variable workCv_;  // workers: a task or a chunk
    std::condition_variable doneCv_;  // a listing or a chunk job finished
    std::vector<Node*> stack_;        // nodes with undispatched children,
                                      // the walk's next at the back
    std::vector<ChunkJob*> jobs_;
    std::size_t readyCount_ = 0;
    std::size_t readyBytes_ = 0;
    std::atomic<int> heldFds_{0};
    int idle_ = 0;
    int walkWaiting_ = 0;
    bool stop_ = false;
    Node live_;              // head of the nodes the destructor frees
    Node* spare_ = nullptr;  // (walk) allocated outside the lock
    bool gaveBack_ = false;  // (walk) a node was released before its children
    std::vector<std::thread> workers_;
};

}  // namespace

std::unique_ptr<ListingSource> MakeReadAheadSource(unsigned threads,
                                                   const ReadAheadLimits& limits) {
    return std::make_unique<ReadAheadSource>(std::max(threads, 1u), limits);
}

}  // namespace tolvane
