// The one way Tolvane reads a directory: a listing source lends it, whole, as
// a lease; the caller steps through its entries and gives it back. The walk
// and the contents listing both go through it.
//
// The protocol between a source and its caller:
// - One thread at a time uses a source: the caller's (a walk's, a contents
//   listing's). It calls Read and gives the leases back; a source may read on
//   threads of its own behind it (the read-ahead source) but lends and takes
//   back only on that one.
// - Read always returns an open lease. A directory that cannot be opened or
//   read is an empty listing with its `readError` set; on Linux, a
//   subdirectory on another file system (a mount point) is found but not
//   read: an empty listing with `mountPoint` set. Running out of descriptors
//   is never a reason: a source gives back what it keeps and tries again.
// - A subdirectory is read while its parent's lease is still open, passing
//   that lease and the name the parent's listing shows, at most once per
//   parent lease: the source then opens it relative to the parent (short
//   paths, no PATH_MAX limit, never through a link) and does not cross onto
//   another file system. A caller that reads each parent's subdirectories in
//   listing order, depth first, gets them fastest: the read-ahead source
//   reads ahead in that order. Any other order, or a read by path alone, is
//   correct and only slower.
// - Every lease is given back, by Close or its destructor, before the source
//   is destroyed, in any order (a walk gives children back before parents).
//   Close tells once whether the platform failed to close something the
//   directory held; the destructor drops that answer.
// - Ready asks, without waiting, whether reading a subdirectory now would
//   wait for another of the source's threads; a caller that must not wait
//   (a window's event loop) comes back later instead. It is asked on the
//   caller's thread, like Read, with the parent's lease open. A source that
//   reads only on the caller's thread is always ready. Such a caller sleeps
//   until the source's ready notice says the listing it waits for is read.
//   RootReady asks the same of a root before it is read: a source with
//   threads of its own starts reading it on one of them and says no, so a
//   root that never answers (a dead mount) holds no caller that must not
//   wait, nor one that waits for a cancel.
// - Exclusions, when set, are set before the first Read and outlive the
//   source's reading (its destruction). Every listing a source lends then
//   lacks what they leave out, which it never sized nor read ahead, and
//   holds it apart in Listing::Excluded (see exclusions.h).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "scan/listing.h"

namespace tolvane {

class Exclusions;
class ListingSource;

// What a source keeps for one directory it lent: its listing, and whatever
// the source keeps beside it, in a type it derives from this one.
struct ListedDirectory {
    Listing listing;

  protected:
    ~ListedDirectory() = default;
};

// One directory lent by a source, given back to it when the lease is closed
// or destroyed. Move-only: exactly one lease gives a directory back.
class ListingLease {
  public:
    ListingLease() = default;
    ListingLease(ListingLease&& other) noexcept
        : source_(other.source_), directory_(other.directory_) {
        other.source_ = nullptr;
        other.directory_ = nullptr;
    }
    ListingLease& operator=(ListingLease&& other) noexcept;
    ListingLease(const ListingLease&) = delete;
    ListingLease& operator=(const ListingLease&) = delete;
    ~ListingLease() { Close(); }

    bool IsOpen() const { return directory_ != nullptr; }
    // The directory's entries, in the source's order (byte-wise by name on
    // Linux, the platform's own on Windows), "." and ".." never among them.
    // Valid until the lease is given back; empty once it was.
    const Listing& Entries() const {
        return directory_ != nullptr ? directory_->listing : NoEntries();
    }
    // Gives the directory back now. False when the platform's close failed
    // (while the directory was read, or now); true for a closed lease.
    bool Close() noexcept;

  private:
    friend class ListingSource;
    ListingLease(ListingSource& source, ListedDirectory& directory)
        : source_(&source), directory_(&directory) {}
    static const Listing& NoEntries();

    ListingSource* source_ = nullptr;
    ListedDirectory* directory_ = nullptr;
};

// Where listings come from: the operating system, or a read-ahead pool in
// front of it. A source reads a directory whole before it lends it, so a walk
// holds no search open per level.
class ListingSource {
  public:
    virtual ~ListingSource() = default;

    // Reads the directory at `path`; below an open `parent`, the child that
    // its listing names `name` (see the protocol above).
    ListingLease Read(const std::string& path, const ListingLease* parent = nullptr,
                      std::string_view name = {}) {
        return Open(path, parent, name);
    }
    // Whether Read(path, &parent, name) would start at once rather than wait
    // for a listing another thread of the source is reading. Never waits.
    virtual bool Ready(const ListingLease& /*parent*/, std::string_view /*name*/) { return true; }
    // Whether Read(path), of a root, would start at once; no: one of the
    // source's threads now reads it. Never waits.
    virtual bool RootReady(const std::string& /*path*/) { return true; }
    // Called once after each Ready or RootReady that said no, when that listing can be
    // read without waiting: on one of the source's own threads, with its
    // lock held, so it must be quick and touch nothing of the source (it
    // raises a WakeSignal). Set before the first Ready; never called once the
    // source's destruction has begun. A source always ready never calls it.
    virtual void SetReadyNotice(std::function<void()> /*notice*/) {}

    // What to leave out of every listing from now on (null: nothing, the
    // default). A source in front of another passes them on.
    virtual void SetExclusions(const Exclusions* exclusions) { exclusions_ = exclusions; }

  protected:
    // The exclusions to apply, null when none (then no listing pays for them).
    const Exclusions* Excluding() const { return exclusions_; }
    virtual ListingLease Open(const std::string& path, const ListingLease* parent,
                              std::string_view name) = 0;
    // Takes back a directory this source lent. False when the platform's
    // close failed.
    virtual bool TakeBack(ListedDirectory& directory) noexcept = 0;

    ListingLease Lend(ListedDirectory& directory) { return ListingLease(*this, directory); }
    // The directory behind `lease` when this source lent it; null for none
    // and for another source's.
    ListedDirectory* Lent(const ListingLease* lease) const {
        return lease != nullptr && lease->source_ == this ? lease->directory_ : nullptr;
    }
    // For a source in front of another: the listing the other lent, to be
    // changed before it is passed on.
    static Listing& EntriesOf(ListingLease& lease) { return lease.directory_->listing; }

  private:
    friend class ListingLease;
    const Exclusions* exclusions_ = nullptr;
};

// A source that keeps nothing for a directory but its listing: it reads it
// whole in Fill and holds nothing open afterwards (the Windows search, and
// sources that make listings up for tests and benchmarks).
class PlainListingSource : public ListingSource {
  public:
    PlainListingSource();
    ~PlainListingSource() override;

  protected:
    // Fills `out`, which is empty; `child` tells whether it was read below a
    // parent. Returns false when the platform's close failed.
    virtual bool Fill(const std::string& path, bool child, std::string_view name, Listing& out) = 0;

  private:
    struct Directory;
    ListingLease Open(const std::string& path, const ListingLease* parent,
                      std::string_view name) final;
    bool TakeBack(ListedDirectory& directory) noexcept final;
    void Exclude(const std::string& path, Listing& out) const;

    std::size_t rootLength_ = 0;  // of the last root read, for the paths below it

    // Given back, to be lent again with their listings' room.
    std::vector<Directory*> spare_;
};

// The operating system's own source, without read-ahead.
std::unique_ptr<ListingSource> MakeSystemListingSource();

// The source a walk should use: `threads` threads reading ahead of it, 0 for
// one per core; 1 (or a platform without read-ahead) is the system's own.
// `readAhead` false: the threads only share the reading of each directory
// asked for (a contents listing, which reads one).
std::unique_ptr<ListingSource> MakeListingSource(unsigned threads, bool readAhead = true);

}  // namespace tolvane
