/*
 * Writes query results as text, one record per result in the result's order. RecordStyle chooses
 * between exact records (tab-separated fields, sizes in whole units, raw paths) and readable ones
 * (padded columns, binary sizes, visible names). Largest files, found names and age bars go
 * through the same size-and-path or per-bar forms. The type table lays out its own columns: exact
 * rows end with style.end, readable rows with '\n'.
 */
#include "analysis/query_text.h"

#include <algorithm>

#include "base/path_rules.h"
#include "format/binary_size.h"
#include "format/numeric_pattern.h"
#include "format/visible_text.h"
#include "text/file_type.h"

namespace tolvane {

namespace {

// "1023 GiB" is the widest a binary size gets.
constexpr std::size_t kSizeWidth = 8;

// Right-aligns by padding before the text; wider text is kept whole and pushes the line out.
void AppendRight(std::string& line, const std::string& text, std::size_t width) {
    if (text.size() < width) line.append(width - text.size(), ' ');
    line += text;
}

void AppendLeft(std::string& line, const std::string& text, std::size_t width) {
    line += text;
    if (text.size() < width) line.append(width - text.size(), ' ');
}

void AppendRecord(std::string& out, std::uint64_t size, std::string_view path,
                  const RecordStyle& style) {
    if (style.exact) {
        out += WholeUnits(size, style.unit);
        out += '\t';
        out += path;
    } else {
        AppendRight(out, FormatBinarySize(size), kSizeWidth);
        out += "  ";
        out += VisibleName(path);
    }
    out += style.end;
}

}  // namespace

std::string WholeUnits(std::uint64_t bytes, SizeUnit unit) {
    // A divisor of 0 is taken as 1, that is, plain bytes.
    const std::uint64_t d = unit.divisor == 0 ? 1 : unit.divisor;
    // Rounds up when the remainder is at least half the divisor. With d = 1024, 1536 bytes is 1
    // remainder 512, and 512 >= 512, so the result is 2. With d = 1 the remainder is never enough.
    return std::to_string(bytes / d + (bytes % d >= d - d / 2 ? 1 : 0));
}

std::string FilePath(const FileStore& store, FileRef file) {
    std::string path = store.Path(file.dir);
    AppendChild(path, store.FileName(file.file));
    return path;
}

std::string LargestFilesText(const FileScope& scope, const std::vector<FileRef>& files,
                             const RecordStyle& style) {
    std::string out;
    for (const FileRef f : files)
        AppendRecord(out, scope.Size(f.file), FilePath(scope.store, f), style);
    return out;
}

std::string TypeTableText(const FileScope& scope, const TypeTable& table,
                          const RecordStyle& style) {
    if (style.exact) {
        std::string out;
        for (const TypeRow& row : table.rows) {
            out += TypeLabel(scope.store.TypeName(row.type));
            out += '\t';
            out += WholeUnits(row.total, style.unit);
            out += '\t';
            out += FormatShare(row.total, table.total);
            out += '\t';
            out += std::to_string(row.files);
            out += '\t';
            out += FilePath(scope.store, row.largest);
            out += style.end;
        }
        return out;
    }
    // The readable table is built in two passes: format every cell and find each column's width,
    // then pad every row to those widths.
    struct Cells {
        std::string type, total, share, files;
    };
    std::vector<Cells> cells;
    std::size_t typeWidth = 0, shareWidth = 0, filesWidth = 0;
    for (const TypeRow& row : table.rows) {
        Cells c{TypeLabel(scope.store.TypeName(row.type)), FormatBinarySize(row.total),
                FormatShare(row.total, table.total), FormatNumber(row.files, patterns::kListing)};
        // An empty share (nothing to share) keeps its column.
        if (c.share.empty()) c.share.push_back('-');
        // The total column needs no measuring; kSizeWidth already fits any binary size.
        typeWidth = std::max(typeWidth, c.type.size());
        shareWidth = std::max(shareWidth, c.share.size());
        filesWidth = std::max(filesWidth, c.files.size());
        cells.push_back(std::move(c));
    }
    std::string out;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        AppendLeft(out, cells[i].type, typeWidth);
        out += "  ";
        AppendRight(out, cells[i].total, kSizeWidth);
        out += "  ";
        AppendRight(out, cells[i].share, shareWidth);
        out += "  ";
        AppendRight(out, cells[i].files, filesWidth);
        out += "  ";
        // cells was filled in row order, so cells[i] and rows[i] describe the same type.
        out += VisibleName(FilePath(scope.store, table.rows[i].largest));
        out += '\n';
    }
    return out;
}

std::string FoundNamesText(const FileScope& scope, const std::vector<FoundName>& found,
                           const RecordStyle& style) {
    // Directory totals need a pass over the whole store, so they are computed only when a
    // directory is among the results.
    const bool anyDirectory =
        std::any_of(found.begin(), found.end(), [](const FoundName& n) { return n.directory; });
    const std::vector<std::uint64_t> totals =
        anyDirectory ? DirectoryTotals(scope.store, scope.measure) : std::vector<std::uint64_t>();
    std::string out;
    for (const FoundName& n : found) {
        if (n.directory) {
            std::string path = scope.store.Path(n.dir);
            // The trailing separator is how a reader tells a directory from a file.
            path += kSeparator;
            AppendRecord(out, totals[n.dir], path, style);
        } else {
            AppendRecord(out, scope.Size(n.file), FilePath(scope.store, {n.file, n.dir}), style);
        }
    }
    return out;
}

std::string AgeChartText(const AgeChart& chart, const RecordStyle& style) {
    std::vector<const AgeBar*> bars;
    for (const AgeBar& bar : chart.years) bars.push_back(&bar);
    // Unknown times go last, and only when they hold files; their bar has year 0.
    if (chart.unknown.files > 0) bars.push_back(&chart.unknown);
    std::string out;
    for (const AgeBar* bar : bars) {
        const std::string year = bar->year == 0 ? "unknown" : std::to_string(bar->year);
        std::string share = FormatShare(bar->total, chart.total);
        if (share.empty()) share = "-";
        if (style.exact) {
            out += year + '\t' + WholeUnits(bar->total, style.unit) + '\t' + share + '\t' +
                   std::to_string(bar->files);
        } else {
            // A width of 7 fits "unknown" and any four-digit year.
            AppendLeft(out, year, 7);
            out += "  ";
            AppendRight(out, FormatBinarySize(bar->total), kSizeWidth);
            out += "  ";
            AppendRight(out, share, 6);
            out += "  ";
            out += FormatNumber(bar->files, patterns::kListing);
            out += bar->files == 1 ? " file" : " files";
        }
        out += style.end;
    }
    return out;
}

}  // namespace tolvane
