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

void AppendRight(std::string& line, const std::string& text, std::size_t width) {
    if (text.size() < width) line.append(width - text.size(), ' ');
    line += text;
}

void AppendLeft(std::string& line, const std::string& text, std::size_t width) {
    line += text;
    if (text.size() < width) line.append(width - text.size(), ' ');
}

std::string ShownPath(std::string_view path, PathShown shown) {
    return shown == PathShown::kTerminal ? VisibleName(path) : VisibleControlCharacters(path);
}

void AppendRecord(std::string& out, std::uint64_t size, std::string_view path, PathShown shown) {
    AppendRight(out, FormatBinarySize(size), kSizeWidth);
    out += "  ";
    out += ShownPath(path, shown);
    out += '\n';
}

}  // namespace

std::string FilePath(const FileStore& store, FileRef file) {
    std::string path = store.Path(file.dir);
    AppendChild(path, store.FileName(file.file));
    return path;
}

std::string LargestFilesText(const FileScope& scope, const std::vector<FileRef>& files,
                             PathShown shown) {
    std::string out;
    for (const FileRef f : files)
        AppendRecord(out, scope.Size(f.file), FilePath(scope.store, f), shown);
    return out;
}

std::string TypeTableText(const FileScope& scope, const TypeTable& table, PathShown shown) {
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
        out += ShownPath(FilePath(scope.store, table.rows[i].largest), shown);
        out += '\n';
    }
    return out;
}

std::string FoundNamesText(const FileScope& scope, const std::vector<FoundName>& found,
                           PathShown shown) {
    const bool anyDirectory =
        std::any_of(found.begin(), found.end(), [](const FoundName& n) { return n.directory; });
    const std::vector<std::uint64_t> totals =
        anyDirectory ? DirectoryTotals(scope.store, scope.measure) : std::vector<std::uint64_t>();
    std::string out;
    for (const FoundName& n : found) {
        if (n.directory) {
            std::string path = scope.store.Path(n.dir);
            path += kSeparator;
            AppendRecord(out, totals[n.dir], path, shown);
        } else {
            AppendRecord(out, scope.Size(n.file), FilePath(scope.store, {n.file, n.dir}), shown);
        }
    }
    return out;
}

}  // namespace tolvane
