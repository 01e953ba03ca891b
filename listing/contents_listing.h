// The text pane's listing of one directory: subdirectories first, then files
// from the largest to the smallest, then the total bytes and entry count.
#pragma once

#include <string>
#include <string_view>

#include "format/numeric_pattern.h"
#include "scan/directory_search.h"

namespace tolvane {

inline constexpr std::size_t kListingTextLimit = 32000;

class ContentsHost {
  public:
    virtual ~ContentsHost() = default;
    // "Sort File List", read at every listing.
    virtual bool SortFileList() = 0;
    virtual void SetBusyPointer(bool busy) = 0;
    virtual void SetContentsText(std::string text) = 0;
    virtual NumberSeparators Separators() { return {}; }
};

// How names and the path appear: as their bytes (the command line's
// listing), or with control characters drawn visibly and each name isolated
// from the total beside it (the window's pane; see IsolatedName).
enum class NameDisplay { kBytes, kVisible };

// Builds the listing of the directory `tag`, read through `source`.
std::string ContentsText(ListingSource& source, const std::string& tag, bool sort,
                         const NumberSeparators& seps = {}, ContentsHost* host = nullptr,
                         NameDisplay names = NameDisplay::kBytes);

// The whole click: reads the option, lists, replaces the pane's text.
void ShowContents(ContentsHost& host, const std::string& tag);

}  // namespace tolvane
