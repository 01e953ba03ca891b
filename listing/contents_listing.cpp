#include "listing/contents_listing.h"

#include <vector>

#include "format/text_columns.h"
#include "format/visible_text.h"
#include "listing/entry_sort.h"

namespace tolvane {
namespace {

// Right-aligned in 13 columns. A value wider than the column is shown whole
// rather than cut to its last 13 characters: sizes past 2 GiB are real now.
void AppendColumn(std::string& out, const std::string& value) {
    AppendRightAligned(out, value, 13);
}

}  // namespace

std::string ContentsText(ListingSource& source, const std::string& tag, bool sort,
                         const NumberSeparators& seps, ContentsHost* host, NameDisplay names) {
    // The pointer shows the wait before the directory is read: a large or
    // slow one is most of it.
    if (host) host->SetBusyPointer(true);
    ListingLease lease = source.Read(tag);

    const Listing& listing = lease.Entries();
    std::vector<EntryRow> rows;
    rows.reserve(listing.Size() + 1);
    rows.emplace_back();  // row 0 is never a row
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < listing.Size(); ++i) {
        SearchEntry e = listing.At(i);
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
    // A name beside a total is isolated from it; the directory's own path
    // has its line to itself.
    auto appendName = [&text, names](std::string_view name) {
        if (names == NameDisplay::kVisible) {
            text += IsolatedName(name);
        } else {
            text += name;
        }
    };
    text += names == NameDisplay::kVisible ? VisibleName(tag) : tag;
    text += "\r\n\r\n";
    // The limit is in characters: a cut by bytes would split a name's
    // character in two.
    std::size_t characters = CharacterCount(text);
    bool cut = false;
    for (std::int64_t r = count; r >= 1; --r) {
        const EntryRow& row = rows[static_cast<std::size_t>(r)];
        const std::size_t start = text.size();
        AppendColumn(text, row.key.isDirectory
                               ? std::string(kDirMarker)
                               : FormatNumber(row.key.size, patterns::kListing, seps));
        text += ' ';
        appendName(listing.At(row.name).name);
        text += "\r\n";
        characters += CharacterCount(std::string_view(text).substr(start));
        // Stop building as soon as the cut is certain.
        if (characters > kListingTextLimit) {
            cut = true;
            break;
        }
    }
    if (cut) {
        text.resize(BytesOfCharacters(text, kListingTextLimit));
        text += "\r\nToo many files...";
    }
    text += "\r\n";
    AppendColumn(text, FormatNumber(total, patterns::kListing, seps));
    text += " Total Bytes\r\n";
    AppendColumn(text, FormatNumber(static_cast<std::uint64_t>(count), patterns::kListing, seps));
    text += " Files";
    lease.Close();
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
