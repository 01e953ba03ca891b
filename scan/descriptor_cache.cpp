/*
 * Keeps directory descriptors open on an intrusive ring, oldest at `ring_.newer` and newest at
 * `ring_.older`, counted against a budget. Keep appends one, giving back the oldest unused one
 * when full; GiveBack closes and unlinks it, clearing `kept` last. Plan climbs from a parent to
 * the nearest ancestor still holding a descriptor, pins it through `users`, and lists the
 * ancestors between it and the parent, top-down, to open again. OpenChild opens them and the child
 * without the lock, and Settle unpins the base and keeps or closes what was opened again. Failed
 * closes are recorded in `closeFailed`, never returned.
 */
#include "scan/descriptor_cache.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

namespace tolvane::posix {

DescriptorCache::DescriptorCache(int budget) : budget_(budget) {
    // A sentinel pointing at itself is the empty ring; every walk of the ring stops on reaching
    // `&ring_`.
    ring_.older = ring_.newer = &ring_;
}

void DescriptorCache::Keep(CachedDirectory& d, int fd) {
    if (count_ >= budget_) {
        // Searches from the oldest for one with no opening under way, since a pinned descriptor
        // may be in use by OpenChild without the lock.
        CachedDirectory* victim = ring_.newer;
        while (victim != &ring_ && victim->users > 0) victim = victim->newer;
        // When every kept one is pinned, or the budget is zero or less, the new descriptor is
        // closed at once and `d` stays out of the ring.
        if (victim == &ring_ || budget_ <= 0) {
            if (close(fd) != 0) d.closeFailed = true;
            return;
        }
        GiveBack(*victim);
    }
    d.fd = fd;
    // Links `d` in as newest, e.g. ring holding only A: d.older = A, d.newer = sentinel, A.newer =
    // d, ring_.older = d.
    d.older = ring_.older;
    d.newer = &ring_;
    ring_.older->newer = &d;
    ring_.older = &d;
    ++count_;
    d.kept.store(true, std::memory_order_relaxed);
}

void DescriptorCache::GiveBack(CachedDirectory& d) {
    // A record not in the ring has fd -1, so a second give-back does nothing.
    if (d.fd < 0) return;
    if (close(d.fd) != 0) d.closeFailed = true;
    d.fd = -1;
    d.older->newer = d.newer;
    d.newer->older = d.older;
    --count_;
    // Release after the close and unlink, so an owner that reads false without the lock sees the
    // record already out of the ring before freeing it.
    d.kept.store(false, std::memory_order_release);
}

void DescriptorCache::GiveBackIfDone(CachedDirectory& d) {
    // Only once no subdirectory is left to open and no opening is using the descriptor.
    if (d.fd >= 0 && d.unopened == 0 && d.users == 0) GiveBack(d);
}

void DescriptorCache::ChildOpened(CachedDirectory& d) {
    if (d.unopened == 0) return;
    --d.unopened;
    GiveBackIfDone(d);
}

void DescriptorCache::ShrinkAndGiveBackAll() {
    // e.g. budget 100 with 30 kept becomes 15; a budget already lower stays.
    budget_ = std::min(budget_, count_ / 2);
    GiveBackAll();
}

void DescriptorCache::GiveBackAll() {
    for (CachedDirectory* d = ring_.newer; d != &ring_;) {
        // Taken before GiveBack unlinks `d`.
        CachedDirectory* next = d->newer;
        GiveBack(*d);
        d = next;
    }
}

void DescriptorCache::Plan(CachedDirectory* parent, ReopenPlan& plan) {
    plan.base = nullptr;
    plan.baseFd = -1;
    plan.chain.clear();
    plan.steps.clear();
    if (parent == nullptr) return;
    CachedDirectory* base = parent;
    // Collects every ancestor without a descriptor; `base` ends at the first one with one, or null
    // when none has, and then the top of the chain is a root opened again by its path.
    for (; base != nullptr && base->fd < 0; base = base->parent) plan.chain.push_back(base);
    std::reverse(plan.chain.begin(), plan.chain.end());
    plan.steps.resize(plan.chain.size());
    // The deepest ones opened again are kept for the children still to come.
    std::size_t keep = 0;
    if (budget_ > 0) {
        // Free room, at least 1: budget 10 with 8 kept and a chain of 5 gives keep 2, so steps 3
        // and 4 are kept; with more kept than the budget it is still 1.
        keep = static_cast<std::size_t>(std::max(budget_ - count_, 1));
        keep = std::min(keep, plan.chain.size());
    }
    for (std::size_t i = 0; i < plan.chain.size(); ++i) {
        // A root's name is its path: opened again by it when nothing below
        // it is kept.
        plan.steps[i].name = plan.chain[i]->name;
        plan.steps[i].id = plan.chain[i]->id;
        plan.steps[i].keep = i + keep >= plan.chain.size();
        plan.steps[i].fd = -1;
    }
    if (base != nullptr) {
        // Pinned so Keep cannot give `baseFd` back while OpenChild uses it without the lock.
        ++base->users;
        plan.base = base;
        plan.baseFd = base->fd;
    }
}

int DescriptorCache::OpenChild(ReopenPlan& plan, std::string_view name, bool& mountPoint,
                               ChildOpening how) {
    // The parent itself is kept: nothing to open again.
    if (plan.chain.empty()) return OpenChildDirectory(plan.baseFd, name, mountPoint, how);
    int parentFd = Reopen(plan.baseFd, plan.steps, how);
    if (parentFd < 0) return -1;
    int fd = OpenChildDirectory(parentFd, name, mountPoint, how);
    // errno is saved across the close so the caller sees the child's error, not one from closing
    // the parent.
    int error = errno;
    // A parent to be kept is left open for Settle to keep or close.
    if (!plan.steps.back().keep) close(parentFd);
    errno = error;
    return fd;
}

void DescriptorCache::Settle(ReopenPlan& plan, bool keep) {
    if (plan.base != nullptr) {
        --plan.base->users;
        GiveBackIfDone(*plan.base);
        plan.base = nullptr;
    }
    for (std::size_t i = 0; i < plan.steps.size(); ++i) {
        int fd = plan.steps[i].fd;
        if (fd < 0) continue;
        plan.steps[i].fd = -1;
        CachedDirectory& c = *plan.chain[i];
        // Another thread may have opened it again meanwhile.
        if (c.fd < 0 && keep) {
            Keep(c, fd);
            // May give it back at once when none of its subdirectories is left to open.
            GiveBackIfDone(c);
        } else if (close(fd) != 0) {
            c.closeFailed = true;
        }
    }
}

bool ShortagePatience::TryAgain(int attempt) {
    // Until lasting, attempts 0 to 21 get another try (attempt + 1 below 23) and attempt 22 marks
    // the shortage lasting; from then on only attempts 0 and 1 get one.
    if (attempt + 1 < kGiveBacks + (lasting_ ? 0 : kWaits)) return true;
    lasting_ = true;
    return false;
}

void ShortagePatience::Wait() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

}  // namespace tolvane::posix
