// What D shows: the = mark, the list of groups with a member below the
// directory shown, and the search with its progress on the screen.
#include "cli/browser_duplicates.h"

#include <algorithm>
#include <atomic>

#include "base/path_rules.h"
#include "cli/browser.h"
#include "cli/cli_host.h"
#include "cli/terminal_text.h"
#include "format/binary_size.h"
#include "format/numeric_pattern.h"

namespace tolvane::cli {
namespace {

// Groups listed at most: a tree of copies can have millions, and the list
// is read by a person; the duplicated bytes above it count them all.
constexpr std::size_t kListedGroups = 500;

// Numbers with the grouping of the listing pattern, as the browser's lines show them.
std::string Grouped(std::uint64_t n) { return FormatNumber(n, patterns::kListing); }

// A search host that draws the progress over the browser's screen and turns q or Esc, read between
// progress reports, into a request to stop.
class ScreenDuplicateHost final : public DuplicateHost {
  public:
    ScreenDuplicateHost(const SearchScreen& screen, bool utf8) : screen_(screen), utf8_(utf8) {}

    // Starts from the walk's progress screen, keeping its title and layout, and writes its own
    // text over the lines from the third one down. Each line is fitted to the width and then
    // padded with spaces to the full width, so no text from the walk's screen stays visible beside
    // it. Every key waiting is read and dropped. Only q and Esc have an effect, and they set a
    // flag that stays set.
    void ShowProgress(const DuplicateProgress& p) override {
        const auto [columns, rows] = screen_.size();
        const struct { std::size_t columns, rows; } size{columns, rows};
        WalkProgress shown;
        shown.root = "files of equal length, for copies";
        std::vector<ScreenLine> lines = ProgressLines(shown, size.columns, size.rows, utf8_);
        const std::string text[] = {
            "  Reading files for copies (D)",
            "",
            "  Read          " + FormatBinarySize(p.bytesRead) + " of " +
                FormatBinarySize(p.bytesToRead),
            "  Files left    " + Grouped(p.filesLeft),
            "",
            "  q or Esc stops the search",
        };
        for (std::size_t i = 0; i < std::size(text) && i + 2 < lines.size(); ++i) {
            const CellText fitted = FitCells(text[i], size.columns, true, TextKind::kText);
            lines[i + 2].text =
                fitted.text +
                std::string(size.columns > fitted.cells ? size.columns - fitted.cells : 0, ' ');
        }
        screen_.draw(lines);
        while (const std::optional<BrowseKey> key = screen_.key()) {
            if (*key == BrowseKey::kQuit || *key == BrowseKey::kEscape) cancelled_ = true;
        }
    }
    // Stops on a key seen while drawing or on the process-wide stop signal. The signal is only
    // read as a flag, so a relaxed load is used.
    bool CancelRequested() override {
        return cancelled_ || gStopSignal.load(std::memory_order_relaxed) != 0;
    }

  private:
    const SearchScreen& screen_;
    bool utf8_;
    bool cancelled_ = false;
};

}  // namespace

// Draws once with an all-zero progress before the search starts, so the screen shows the search at
// once instead of the browser. The search then runs with default settings, through the host.
DuplicateResult SearchDuplicatesOnScreen(const SearchScreen& screen, const FileStore& files,
                                         bool utf8) {
    ScreenDuplicateHost host(screen, utf8);
    host.ShowProgress({});
    return FindDuplicates(files, DuplicateSettings{}, host);
}

// Rebuilds both membership tables from the result. A null result leaves them empty, so HasCopies
// answers false for every row. File groups mark by FileIndex. Directory groups mark by DirIndex,
// and only indexes within the tree's size are marked.
void Browser::SetDuplicates(const DuplicateResult* result) {
    duplicates_ = result;
    fileCopied_.assign(result ? files_.FileCount() : 0, false);
    dirCopied_.assign(result ? tree_.Size() : 0, false);
    if (result == nullptr) return;
    for (const DuplicateGroup& g : result->groups) {
        for (FileIndex f : g.files) fileCopied_[f] = true;
    }
    for (const DirectoryGroup& g : result->directoryGroups) {
        for (DirIndex d : g.dirs) {
            if (d < dirCopied_.size()) dirCopied_[d] = true;
        }
    }
}

// Only entries can carry the = mark; ".." and rows left out by the exclusions never do. An index
// beyond its table, such as any row before a search has run, reads as having no copy.
bool Browser::HasCopies(const BrowseRow& row) const {
    if (row.kind != RowKind::kEntry) return false;
    const std::vector<bool>& copied = row.directory ? dirCopied_ : fileCopied_;
    return row.index < copied.size() && copied[row.index];
}

// Builds the D list for the current directory. It starts with the duplicated bytes counted below
// it. Then come the directory groups, then the file groups whose covered flag is not set. A group
// is listed when any of its members lies below the current directory, and then all of its members
// are listed, those elsewhere included.
std::vector<std::string> Browser::DuplicateLines() const {
    std::vector<std::string> lines;
    if (duplicates_ == nullptr) return lines;
    const DuplicateResult& r = *duplicates_;
    const std::uint64_t here =
        current_ < r.duplicatedBytes.size() ? r.duplicatedBytes[current_] : 0;
    lines.push_back("Stored twice below " + TerminalText(currentPath_, utf8_).text);
    lines.push_back("  " + FormatBinarySize(here) + " (" + Grouped(here) +
                    " bytes) are copies of files elsewhere");
    lines.push_back({});
    // A directory and everything below it are the store's directories from
    // it up to SubtreeEnd: membership is two comparisons.
    const DirIndex first = current_;
    const DirIndex end = files_.SubtreeEnd(current_);
    const auto below = [&](DirIndex d) { return d >= first && d < end; };
    // `listed` still counts past the cap, so it is 0 only when nothing matched. For example, 600
    // matching groups list 500 and end with "and 100 groups more". The cap is shared by both kinds
    // of group.
    std::size_t listed = 0, more = 0;
    const auto path = [&](const std::string& p) {
        const std::string shown = TerminalText(p, utf8_).text;
        lines.push_back("    " + shown);
    };
    for (const DirectoryGroup& g : r.directoryGroups) {
        if (std::none_of(g.dirs.begin(), g.dirs.end(), below)) continue;
        if (listed++ >= kListedGroups) {
            ++more;
            continue;
        }
        lines.push_back("  " + Grouped(g.dirs.size()) + " identical directories of " +
                        FormatBinarySize(g.size) + ", " + FormatBinarySize(g.Reclaimable()) +
                        " reclaimable");
        for (DirIndex d : g.dirs) path(files_.Path(d));
    }
    for (std::size_t i = 0; i < r.groups.size(); ++i) {
        const DuplicateGroup& g = r.groups[i];
        if (r.covered[i] || std::none_of(g.dirs.begin(), g.dirs.end(), below)) continue;
        if (listed++ >= kListedGroups) {
            ++more;
            continue;
        }
        lines.push_back("  " + Grouped(g.files.size()) + " copies of " + FormatBinarySize(g.size) +
                        ", " + FormatBinarySize(g.Reclaimable()) + " reclaimable");
        // Member m of a file group is the file g.files[m] in the directory g.dirs[m]. The two
        // vectors run in step.
        for (std::size_t m = 0; m < g.files.size(); ++m)
            path(JoinPath(files_.Path(g.dirs[m]), files_.FileName(g.files[m])));
    }
    if (listed == 0) lines.push_back("  nothing below is stored twice");
    if (more > 0) lines.push_back("  and " + Grouped(more) + " groups more");
    lines.push_back({});
    lines.push_back("= marks what has a copy elsewhere. Any key closes this list.");
    return lines;
}

}  // namespace tolvane::cli
