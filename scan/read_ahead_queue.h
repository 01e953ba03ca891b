// The read-ahead source's directories and the order they are read in: what
// readers take next is what the depth-first walk will ask for soonest. Not
// thread-safe: the source calls everything here under its lock, except where
// a field is marked otherwise.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "scan/descriptor_cache.h"
#include "scan/directory_search.h"

namespace tolvane::read_ahead {

// One directory the source knows of: read ahead, being read, or held by the
// walk. Fields marked (lock) are guarded by the source's lock, (walk) belong
// to the walk's thread; the rest are written by the one thread that reads the
// directory before it is published, and only read afterwards.
//
// A node lives while anything refers to it: the source (until the walk takes
// it), the walk's lease (until it is given back), and each of its children,
// so a reader deep below a directory the walk already gave back still finds
// every ancestor on its way up, whatever order the walk gives them back in.
// Its listing is lent to the walk as it is, never copied.
struct Node final : ListedDirectory, posix::CachedDirectory {
    std::atomic<int> refs{1};
    std::size_t index = 0;  // among the parent's subdirectories
    std::size_t depth = 0;
    // Not among the parent's listed subdirectories: read for a caller that
    // asked for it by name.
    bool stray = false;

    // Subdirectories in listing order, the order the walk asks for them.
    std::string subdirNames;
    std::vector<std::uint32_t> subdirEnds;

    std::vector<Node*> children;   // (lock) null until dispatched
    std::size_t nextDispatch = 0;  // (lock)
    std::size_t handed = 0;        // (walk) children given to the walk
    bool onStack = false;          // (lock)
    bool ready = false;            // (lock)
    bool failed = false;           // (lock) to be read again by the walk
    bool counted = false;          // (lock) among the ready ones
    std::size_t bytes = 0;         // (lock)
    // Nodes not yet given to the walk, for the source's destructor.
    Node* prevLive = nullptr;  // (lock)
    Node* nextLive = nullptr;  // (lock)

    Node* Parent() const { return static_cast<Node*>(parent); }
    std::string_view Subdir(std::size_t i) const {
        std::size_t from = i == 0 ? 0 : subdirEnds[i - 1];
        return std::string_view(subdirNames).substr(from, subdirEnds[i] - from);
    }
    std::size_t Subdirs() const { return subdirEnds.size(); }
};

// Directories with subdirectories not yet handed to a reader, the walk's
// next at the back; the nodes handed out but not yet taken by the walk; and
// how many of those are read and waiting, within a budget.
class WorkQueue {
  public:
    WorkQueue(std::size_t maxReady, std::size_t maxReadyBytes);
    WorkQueue(const WorkQueue&) = delete;
    WorkQueue& operator=(const WorkQueue&) = delete;

    // Makes `c` the node of child `i` and marks it handed out. Its name is
    // filled in by whoever reads it, outside the lock.
    Node* Dispatch(Node& parent, std::size_t i, Node* c);
    // The next directory to read ahead, in the walk's order, made in `spare`;
    // null when there is none or the ready budget is full.
    Node* Next(Node* spare);
    bool Empty() const { return stack_.empty(); }

    // Room for one more Push, so that publishing cannot throw.
    void Reserve() { stack_.reserve(stack_.size() + 1); }
    // A read node's subdirectories wait for readers; within Reserve's room.
    void Push(Node& node) noexcept;
    void Remove(Node* node);

    // Read ahead and waiting for the walk, or taken by it.
    void CountReady(Node& node);
    // True when that made room for a reader.
    bool UncountReady(Node& node);
    std::size_t ReadyBytes() const { return readyBytes_; }
    // Memory ran out: hold at most half of what is ready now.
    void LimitReadyBytes() { maxReadyBytes_ = readyBytes_ / 2; }

    // A root read ahead for the walk: handed out like a child, parentless.
    void Adopt(Node* root);
    // Nodes handed out and not yet taken by the walk.
    static void Unlink(Node* n);
    Node* AnyLive() { return live_.nextLive != &live_ ? live_.nextLive : nullptr; }
    // Calls `f` on every such node; `f` may not unlink.
    template <class F>
    void ForEachLive(F f) {
        for (Node* n = live_.nextLive; n != &live_; n = n->nextLive) f(*n);
    }

  private:
    std::size_t maxReady_;
    std::size_t maxReadyBytes_;
    std::size_t readyCount_ = 0;
    std::size_t readyBytes_ = 0;
    std::vector<Node*> stack_;
    Node live_;
};

}  // namespace tolvane::read_ahead
