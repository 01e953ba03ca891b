#include "listing/contents_listing.h"

#include <vector>

#include "format/visible_text.h"
#include "listing/entry_sort.h"

namespace tolvane {
namespace {

// Right-aligned in 13 columns. A value wider than the column is shown whole
// rather than cut to its last 13 characters: sizes past 2 GiB are real now.
void AppendColumn(std::string& out, const std::string& value) {
    if (value.size() < 13) out.append(13 - value.size(), ' ');
    out += value;
}

}  // namespace

std::string ContentsText(ListingSource& source, const std::string& tag, bool sort,
                         const NumberSeparators& seps, ContentsHost* host, NameDisplay names) {
    DirectorySearch search;
    bool have = search.First(source, tag);
    SkipDotEntries(search, have);
    if (host) host->SetBusyPointer(true);

    const Listing& listing = search.Entries();
    std::vector<EntryRow> rows;
    rows.reserve(listing.Size() + 1);
    rows.emplace_back();  // row 0 is never a row
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < listing.Size(); ++i) {
        SearchEntry e = listing.At(i);
        std::string_view name = TrimAtNul(e.name);
        if (name == "." || name == "..") continue;
        EntryRow row;
        row.name = static_cast<std::uint32_t>(i);
        if (e.IsDirectory()) {
            row.key.isDirectory = true;
        } else {
            row.key.size = e.size;
            total += e.size;
        }
        rows.push_back(row);
    }
    const std::int64_t count = static_cast<std::int64_t>(rows.size()) - 1;
    if (sort) SortEntries(rows, 1, count);

    std::string text = "Contents of\r\n";
    auto appendName = [&text, names](std::string_view name) {
        if (names == NameDisplay::kVisible && HasControlCharacters(name)) {
            text += VisibleControlCharacters(name);
        } else {
            text += name;
        }
    };
    appendName(tag);
    text += "\r\n\r\n";
    bool cut = false;
    for (std::int64_t r = count; r >= 1; --r) {
        const EntryRow& row = rows[static_cast<std::size_t>(r)];
        AppendColumn(text, row.key.isDirectory
                               ? std::string(kDirMarker)
                               : FormatNumber(row.key.size, patterns::kListing, seps));
        text += ' ';
        appendName(TrimAtNul(listing.At(row.name).name));
        text += "\r\n";
        // Stop building as soon as the cut is certain.
        if (text.size() > kListingTextLimit) {
            cut = true;
            break;
        }
    }
    if (cut) {
        text.resize(kListingTextLimit);
        text += "\r\nToo many files...";
    }
    text += "\r\n";
    AppendColumn(text, FormatNumber(total, patterns::kListing, seps));
    text += " Total Bytes\r\n";
    AppendColumn(text, FormatNumber(static_cast<std::uint64_t>(count), patterns::kListing, seps));
    text += " Files";
    search.Close();
    if (host) host->SetBusyPointer(false);
    return text;
}

void ShowContents(ContentsHost& host, const std::string& tag) {
    const bool sort = host.SortFileList();
    auto source = MakeSystemListingSource();
    std::string text = ContentsText(*source, tag, sort, host.Separators(), &host);
    host.SetContentsText(std::move(text));
}

}  // namespace tolvane
