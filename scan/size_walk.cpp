/*
 * Walks the tree below a root depth first, using a stack of Level entries instead of recursion and
 * one shared path_ string whose prefixes are every open level's path. Each loop iteration in Walk
 * does one thing: it enters the current subdirectory, adds one file to the deepest level, or
 * finishes the deepest level into its parent. Begin must come before Run, Step or ListRoot, and
 * Run and Step share Walk, so one walk can be split across many Steps. Level 0 holds no lease and
 * only receives the root's totals.
 */
#include "scan/size_walk.h"

#include "base/checked_total.h"
#include "base/path_rules.h"

namespace tolvane {

// Levels are made on first use and kept when the walk climbs back; a deque, so growing never moves
// a lease already open.
SizeWalk::Level& SizeWalk::At(std::size_t n) {
    while (levels_.size() <= n) levels_.emplace_back();
    return levels_[n];
}

SizeWalk::~SizeWalk() { CloseAll(); }

void SizeWalk::CloseAll() {
    // Deepest first, stopping above level 0, which holds no lease.
    for (std::size_t n = levels_.size(); n-- > 1;) levels_[n].lease.Close();
}

void SizeWalk::Begin(std::string_view rootPath) {
    // Closing before clear gives back leases left from an earlier walk; At(1) then rebuilds both
    // level 0, zeroed, and the root's level.
    CloseAll();
    levels_.clear();
    Level& r = At(1);
    rootPath_ = StripTrailingSeparator(rootPath);
    path_ = rootPath_;
    r.pathLength = path_.size();
    r.nameOffset = 0;
    r.size = 0;
    r.allocated = 0;
    r.files = 0;
    r.newest = kUnknownTime;
    slotCounter_ = 1;
    r.slot = 1;
    directoryCount_ = 0;
    level_ = 1;
    rootListed_ = false;
    seenLinks_.clear();
    r.position = 0;
    r.storedFiles = 0;
    rootPending_ = true;
    haveEntry_ = false;
    rootError_ = 0;
}

bool SizeWalk::ListRoot() {
    waiting_ = false;
    if (!rootPending_ || level_ != 1) return true;
    waiting_ = !ReadRoot(waitForListings_);
    return !waiting_;
}

bool SizeWalk::ReadRoot(bool wait) {
    if (!wait && !source_.RootReady(rootPath_)) return false;
    Level& r = levels_[1];
    r.lease = source_.Read(rootPath_);
    rootPending_ = false;
    haveEntry_ = r.HasEntry();
    rootError_ = r.Entries().readError;
    return true;
}

bool SizeWalk::FirstMeeting(const LinkIdentity& link) {
    // True means count it: always when neither option is set or the file has one name, otherwise
    // only when its identity is newly inserted.
    if (!(countLinksOnce_ || noteLinks_) || !link.Linked()) return true;
    return seenLinks_.emplace(link.inode, link.device).second;
}

void SizeWalk::CloseSearch(Level& level, WalkSink* sink) {
    if (!level.lease.Close() && sink) sink->SearchCloseFailed();
}

WalkOutcome SizeWalk::Run(WalkSink& sink) {
    return Walk(sink, static_cast<std::size_t>(-1), true) == WalkStep::kCompleted
               ? WalkOutcome::kCompleted
               : WalkOutcome::kStopped;
}

WalkStep SizeWalk::Step(WalkSink& sink, std::size_t budget) {
    return Walk(sink, budget, waitForListings_);
}

WalkStep SizeWalk::Stop(WalkSink& sink) {
    for (std::size_t n = level_; n >= 1; --n) CloseSearch(levels_[n], &sink);
    level_ = 0;
    waiting_ = false;
    return WalkStep::kStopped;
}

WalkCounts SizeWalk::Counts() const {
    WalkCounts counts;
    counts.directories = directoryCount_;
    // Finished directories are rolled up into the open ones (and the root's
    // into level 0), so the open levels hold everything counted so far.
    for (std::size_t n = 0; n <= level_ && n < levels_.size(); ++n) {
        counts.files += levels_[n].files;
        counts.bytes += levels_[n].size;
    }
    return counts;
}

WalkStep SizeWalk::Walk(WalkSink& sink, std::size_t budget, bool wait) {
    waiting_ = false;
    if (rootPending_ && level_ == 1 && !ReadRoot(wait)) {
        waiting_ = true;
        return WalkStep::kMore;
    }
    if (!rootListed_ && level_ == 1) {
        rootListed_ = true;
        sink.DirectoryListed(levels_[1].slot, levels_[1].Entries());
    }
    if (rootError_ != 0) {
        sink.DirectoryUnreadable(rootPath_, rootError_);
        rootError_ = 0;
    }
    while (level_ != 0) {
        // Each iteration costs one unit, checked before any work: a budget of 3 does three
        // iterations and returns kMore at the fourth check, and a budget of 0 does nothing.
        if (budget-- == 0) return WalkStep::kMore;
        Level* cur = &levels_[level_];
        if (haveEntry_ && cur->Entry().IsDirectory()) {
            std::string_view name = cur->Entry().name;
            // Checked before any state changes, so the next Step retries this same entry.
            if (!wait && !source_.Ready(cur->lease, name)) {
                waiting_ = true;
                return WalkStep::kMore;
            }
            ++level_;
            ++slotCounter_;
            ++directoryCount_;
            Level& child = At(level_);
            Level& parent = levels_[level_ - 1];
            child.size = 0;
            child.allocated = 0;
            child.files = 0;
            child.newest = kUnknownTime;
            // path_ may still end with the last finished sibling's name; cutting it to the
            // parent's length keeps every open level's path a prefix of it.
            path_.resize(parent.pathLength);
            AppendChild(path_, name);
            child.pathLength = path_.size();
            child.nameOffset = path_.size() - name.size();
            child.slot = slotCounter_;
            child.lease = source_.Read(path_, &parent.lease, name);
            child.position = 0;
            child.storedFiles = 0;
            std::string_view childName = std::string_view(path_).substr(child.nameOffset);
            sink.DirectoryFound(parent.slot, child.slot, childName, path_);
            sink.DirectoryListed(child.slot, child.Entries());
            if (int error = child.Entries().readError) sink.DirectoryUnreadable(path_, error);
            haveEntry_ = child.HasEntry();
        } else if (haveEntry_) {
            const SearchEntry entry = cur->Entry();
            const std::string_view dir = std::string_view(path_).substr(0, cur->pathLength);
            if (entry.error != 0) sink.EntryUnreadable(JoinPath(dir, entry.name), entry.error);
            const bool stored = IsStoredFile(entry);
            const bool first = FirstMeeting(entry.link);
            // When counting links once, a later name of a file met before adds nothing; otherwise
            // every entry adds.
            if (first || !countLinksOnce_) {
                AddToTotal(cur->size, entry.size, dir);
                AddToTotal(cur->allocated, entry.allocated, dir, TotalKind::kSpace);
                cur->files += 1;
            }
            // storedFiles counts the stored files before this entry, so a directory's third stored
            // file is reported as file 2.
            if (!first && stored) {
                if (countLinksOnce_)
                    sink.FileCountedBefore(cur->slot, cur->storedFiles);
                else
                    sink.FileNamedBefore(cur->slot, cur->storedFiles);
            }
            if (stored) ++cur->storedFiles;
            if (entry.modified > cur->newest) cur->newest = entry.modified;
            // Running off the end leaves haveEntry_ false, so the next iteration finishes this
            // level.
            haveEntry_ = ++cur->position < cur->Entries().Size();
        } else {
            // A false answer stops with this level still open, so Stop closes it too and it is
            // never finished.
            if (!sink.LevelExhausted(directoryCount_)) return Stop(sink);
            sink.DirectoryModified(cur->slot, cur->newest);
            sink.DirectoryAllocated(cur->slot, cur->allocated);
            sink.DirectoryFinished(level_, std::string_view(path_).substr(0, cur->pathLength),
                                   cur->slot, cur->size, cur->files);
            --level_;
            Level& parent = levels_[level_];
            // AddToTotal names the directory whose total would overflow; level 0 has no path of
            // its own.
            if (level_ != 0) {
                const std::string_view dir = std::string_view(path_).substr(0, parent.pathLength);
                AddToTotal(parent.size, cur->size, dir);
                AddToTotal(parent.allocated, cur->allocated, dir, TotalKind::kSpace);
            } else {
                parent.size += cur->size;  // level 0 only receives the root's
                parent.allocated += cur->allocated;
            }
            parent.files += cur->files;
            // The parent's position stays on the subdirectory while the child is open and moves
            // past it only here, so the child is entered once.
            if (level_ != 0) haveEntry_ = ++parent.position < parent.Entries().Size();
            CloseSearch(*cur, &sink);
        }
    }
    return WalkStep::kCompleted;
}

}  // namespace tolvane
