/*
 * Ranks the root's subdirectories and own files by size and prints them, either as exact
 * size-tab-path records or as a terminal table with a share bar. LargestRootEntries reads
 * subdirectory totals from the tree, or recounts them through TotalIn when a period is given, and
 * takes the root's files from the file store's directory 0; PrintRootEntries prints the total
 * first, then those entries. The entries' names are views into the tree and the file store, so
 * those must outlive them.
 */
#include "cli/root_entries.h"

#include <algorithm>

#include "analysis/query_text.h"
#include "base/path_rules.h"
#include "cli/terminal_text.h"
#include "format/binary_size.h"
#include "format/text_columns.h"

namespace tolvane::cli {
namespace {

constexpr std::size_t kSizeColumns = 9;  // "1023 GiB", "12.3 MiB"
constexpr int kBarCells = 10;

std::string Bar(std::uint64_t part, std::uint64_t whole) {
    // Rounds the share to the nearest tenth: 250 per mille fills (2500 + 500) / 1000 = 3 cells,
    // and 249 fills 2.
    const int filled = (SharePermille(part, whole) * kBarCells + 500) / 1000;
    // Appended, not concatenated: GCC 12 at -O3 (the package build) warns of
    // a false overlap in the concatenation, and warnings are errors.
    std::string bar = "[";
    bar.append(static_cast<std::size_t>(filled), '#');
    bar.append(static_cast<std::size_t>(kBarCells - filled), ' ');
    bar += ']';
    return bar;
}

void Write(std::FILE* out, const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), out);
}

// What the files of `dir` and below it modified in `times` count.
std::uint64_t TotalIn(const FileStore& files, DirIndex dir, Measure measure, Period times) {
    std::uint64_t total = 0;
    const FileScope scope{files, dir, measure};
    // Each file under dir counts in the given measure, and only when its modification time lies in
    // the period.
    scope.ForEachCountedFile([&](DirIndex, FileIndex f) {
        if (times.Holds(files.FileModified(f))) total += files.FileShown(f, measure);
    });
    return total;
}

}  // namespace

std::vector<RootEntry> LargestRootEntries(const DirectoryTree& tree, const FileStore& files,
                                          const std::optional<Period>& times) {
    std::vector<RootEntry> entries;
    if (tree.Empty()) return entries;
    const NodeId root = tree.Root();
    const Measure measure = tree.ShownMeasure();
    for (std::size_t r = 0; r < tree.ChildCount(root); ++r) {
        const NodeId child = tree.Child(root, r);
        // The file store numbers directories as the tree does.
        const std::uint64_t size =
            times ? TotalIn(files, static_cast<DirIndex>(child), measure, *times)
                  : tree.Shown(child);
        entries.push_back({tree.Name(child), size, true});
    }
    const bool allocated = measure == Measure::kAllocated;
    // Directory 0 is the root; its own files are numbered from FirstFile(0) onward.
    const FileIndex first = files.FirstFile(0);
    for (FileIndex f = first; f < first + files.FilesIn(0); ++f) {
        if (times && !times->Holds(files.FileModified(f))) continue;
        entries.push_back(
            {files.FileName(f), allocated ? files.FileAllocated(f) : files.FileSize(f), false});
    }
    std::sort(entries.begin(), entries.end(), [](const RootEntry& a, const RootEntry& b) {
        return a.size != b.size ? a.size > b.size : a.name < b.name;
    });
    return entries;
}

void PrintRootEntries(const DirectoryTree& tree, const FileStore& files,
                      const RootEntriesStyle& style, std::FILE* out) {
    if (tree.Empty()) return;
    const NodeId root = tree.Root();
    // With a period the total is recounted from every file under directory 0, so the shares and
    // bars below are against the same filtered count as the entries.
    const std::uint64_t total =
        style.times ? TotalIn(files, 0, tree.ShownMeasure(), *style.times) : tree.Shown(root);
    const std::string rootPath = tree.Tag(root);
    const std::vector<RootEntry> entries = LargestRootEntries(tree, files, style.times);
    std::string line;
    if (!style.terminal) {
        const auto size = [&](std::uint64_t bytes) {
            return style.unitGiven ? WholeUnits(bytes, style.unit) : FormatBinarySize(bytes);
        };
        line = size(total) + "\t" + rootPath + style.end;
        Write(out, line);
        for (const RootEntry& e : entries) {
            line = size(e.size) + "\t" + JoinPath(rootPath, e.name) + style.end;
            Write(out, line);
        }
        return;
    }
    // Size, bar, share, then the name in what is left of the line.
    const std::size_t nameColumn = kSizeColumns + 2 + kBarCells + 2 + 1 + 6 + 2;
    // Names start at cell 32 (9 of size, 2, 12 of bar, 1, 6 of share, 2); 80 columns leave 48
    // cells for names, and any width of 40 or less falls back to 8.
    const std::size_t nameCells = style.columns > nameColumn + 8 ? style.columns - nameColumn : 8;
    line.clear();
    AppendRightAligned(line, FormatBinarySize(total), kSizeColumns);
    // The root's line has no bar or share, so blanks carry its path over to the name column.
    line += std::string(nameColumn - kSizeColumns, ' ');
    line += FitCells(rootPath, nameCells, style.utf8).text;
    line += '\n';
    Write(out, line);
    std::size_t shown = entries.size();
    // With 22 rows and 100 entries, 21 are shown and the 22nd line sums the other 79; rows of 1
    // leaves only that summing line.
    if (style.rows > 0 && shown > style.rows) shown = style.rows - 1;  // a line for the rest
    for (std::size_t i = 0; i < shown; ++i) {
        const RootEntry& e = entries[i];
        line.clear();
        AppendRightAligned(line, FormatBinarySize(e.size), kSizeColumns);
        line += "  " + Bar(e.size, total) + " ";
        AppendRightAligned(line, FormatShare(e.size, total), 6);
        line += "  ";
        // A directory's name gets one cell less, kept for the separator appended after it.
        line += FitCells(e.name, nameCells - (e.directory ? 1 : 0), style.utf8).text;
        if (e.directory) line += kSeparator;
        line += '\n';
        Write(out, line);
    }
    if (shown < entries.size()) {
        std::uint64_t rest = 0;
        // The rest is summed from the sorted entries, so its bar and share are against the same
        // total as the lines above.
        for (std::size_t i = shown; i < entries.size(); ++i) rest += entries[i].size;
        line.clear();
        AppendRightAligned(line, FormatBinarySize(rest), kSizeColumns);
        line += "  " + Bar(rest, total) + " ";
        AppendRightAligned(line, FormatShare(rest, total), 6);
        line += "  (" + std::to_string(entries.size() - shown) + " smaller entries)\n";
        Write(out, line);
    }
}

}  // namespace tolvane::cli
