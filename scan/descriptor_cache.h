// The parent descriptors a Linux source keeps open so that children open
// relative to them, by one name, never by a path the kernel would resolve
// through links. Both the sequential source and the read-ahead source keep
// theirs here.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "scan/posix_listing_source.h"

namespace tolvane::posix {

// A directory a source has read and may keep a descriptor of. Sources derive
// their per-directory records from it; `parent` is then the record above.
struct CachedDirectory {
    CachedDirectory* parent = nullptr;
    std::string name;  // in its parent; a root's is its path
    DirectoryId id;    // what it was when read; checked when opened again
    // Subdirectories not yet opened: the descriptor goes once none is left.
    std::size_t unopened = 0;

    // The fields below belong to the cache (under the caller's lock).
    int fd = -1;
    int users = 0;  // openings under way through `fd`, which stays while any
    // In the cache; cleared last when given back, so an owner that sees it
    // false without the lock may free the record.
    std::atomic<bool> kept{false};
    std::atomic<bool> closeFailed{false};
    CachedDirectory* older = nullptr;
    CachedDirectory* newer = nullptr;
};

// How to get at a directory whose descriptor was given back: from the nearest
// ancestor still kept (`base`, in use until Settle), opening the ones between
// again one name at a time, each checked to be the directory it was.
struct ReopenPlan {
    CachedDirectory* base = nullptr;
    int baseFd = -1;
    std::vector<CachedDirectory*> chain;  // top-down, ending with the parent
    std::vector<ReopenStep> steps;
};

// Up to a budget of descriptors, least recently kept given back first. Not
// thread-safe: a source with several threads calls it under its lock, except
// OpenChild, which touches only the plan.
class DescriptorCache {
  public:
    explicit DescriptorCache(int budget);
    DescriptorCache(const DescriptorCache&) = delete;
    DescriptorCache& operator=(const DescriptorCache&) = delete;

    // Keeps `fd` as the directory's, giving back the oldest kept one no
    // opening uses when the budget is full; closes it when none can go.
    void Keep(CachedDirectory& d, int fd);
    void GiveBack(CachedDirectory& d);
    // Gives back the directory's descriptor once nothing needs it.
    void GiveBackIfDone(CachedDirectory& d);
    // One more of its subdirectories opened.
    void ChildOpened(CachedDirectory& d);
    // The open-file limit is lower than the budget assumed (other parts of
    // the program hold some): keep fewer from now on, and none for now.
    void ShrinkAndGiveBackAll();
    void GiveBackAll();

    // Plans the opening of a child of `parent` (null: a root, no plan). May
    // throw std::bad_alloc before taking anything.
    void Plan(CachedDirectory* parent, ReopenPlan& plan);
    // Opens `name` below the planned parent; -1 with errno when it cannot.
    // Touches only the plan: may run without the lock.
    static int OpenChild(ReopenPlan& plan, std::string_view name, bool& mountPoint,
                         ChildOpening how = ChildOpening::kOpenat2);
    // Ends a planned opening: the base is free again, and the ancestors
    // opened again are kept when `keep` and there is room, else closed.
    void Settle(ReopenPlan& plan, bool keep);

  private:
    int budget_;
    int count_ = 0;
    CachedDirectory ring_;  // its newer is the oldest kept, its older the newest
};

// How long an opening keeps trying while descriptors run short. First the
// kept ones are given back (twice: another thread may have held some); then,
// a millisecond apart, a moment more, while only something else in the
// process holds the rest (the C library opens a file when a new thread first
// allocates; a window loads an icon). A shortage that outlasts that wait is
// taken as lasting: later openings give up after the give-backs alone rather
// than each after the wait. One per source, used on the thread that opens.
class ShortagePatience {
  public:
    // After failed attempt `attempt` (from 0): whether to try once more.
    bool TryAgain(int attempt);
    // Whether the next attempt waits a moment first.
    bool Waits(int attempt) const { return attempt + 1 >= kGiveBacks; }
    static void Wait();

  private:
    static constexpr int kGiveBacks = 3;
    static constexpr int kWaits = 20;
    bool lasting_ = false;
};

}  // namespace tolvane::posix
