// The one way Tolvane reads a directory: open a search, step through its
// entries, close it. The walk and the contents listing both go through it.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "scan/listing.h"

namespace tolvane {

// Where listings come from: the operating system, or a read-ahead pool in
// front of it. A source reads a directory whole when it is opened, so a walk
// holds no descriptor per open level.
class ListingSource {
  public:
    virtual ~ListingSource() = default;
    // Reads the directory at `path`. When the caller still holds the parent's
    // listing it passes it with the child's `name`, so the source may open the
    // child relative to the parent (short paths, no PATH_MAX limit) and may
    // refuse to cross onto another file system. A directory that cannot be
    // opened or read is an empty listing with its `readError` set; running
    // out of descriptors is never a reason. "." and ".." are never entries.
    virtual void Read(const std::string& path, Listing* parent, std::string_view name,
                      Listing& out) = 0;
    // Gives back what the listing still holds. False when the platform's close
    // failed.
    virtual bool Release(Listing& listing) = 0;
};

// The operating system's own source, without read-ahead.
std::unique_ptr<ListingSource> MakeSystemListingSource();

// The source a walk should use: `threads` threads reading ahead of it, 0 for
// one per core; 1 (or a platform without read-ahead) is the system's own.
// `readAhead` false: the threads only share the reading of each directory
// asked for (a contents listing, which reads one).
std::unique_ptr<ListingSource> MakeListingSource(unsigned threads, bool readAhead = true);

// One open search over a directory's listing.
class DirectorySearch {
  public:
    DirectorySearch() = default;
    DirectorySearch(const DirectorySearch&) = delete;
    DirectorySearch& operator=(const DirectorySearch&) = delete;
    ~DirectorySearch() { Close(); }

    // Opens the search and makes the first entry current. Returns whether
    // there is one (a directory that could not be read has none).
    bool First(ListingSource& source, const std::string& path, DirectorySearch* parent = nullptr,
               std::string_view name = {});
    // Makes the next entry current; false at the end of the listing.
    bool Next();
    SearchEntry Entry() const { return listing_.At(position_); }
    bool IsOpen() const { return source_ != nullptr; }
    // Why the directory could not be read (an errno value), 0 when it was.
    int ReadError() const { return listing_.readError; }
    // True unless the platform's close failed.
    bool Close();

    const Listing& Entries() const { return listing_; }

  private:
    ListingSource* source_ = nullptr;
    Listing listing_;
    std::size_t position_ = 0;
};

}  // namespace tolvane
