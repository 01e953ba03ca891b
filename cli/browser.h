// The terminal browser's state and what it shows, without a terminal: the
// directory being looked at, its entries in the chosen order, the cursor, and
// the text of every line to draw. The screen (browse_screen) only reads keys
// and puts these lines on the terminal, so everything here is tested without
// one.
//
// Entries are the walk's own stores: subdirectories from the directory tree,
// files from the file store (a directory's files, when the store holds them).
// Only the current directory's rows are held, as indexes into those stores.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "compare/tree_comparison.h"
#include "duplicates/duplicate_search.h"
#include "model/directory_tree.h"
#include "model/file_store.h"
#include "model/size_unit.h"

namespace tolvane::cli {

enum class BrowseOrder : std::uint8_t { kSize, kName, kItems, kModified };
enum class ShareStyle : std::uint8_t { kPercent, kBar, kBoth };

// What a row of the current directory stands for: an entry of the walk's
// stores, the ".." row that goes up, or a name the exclusions left out.
enum class RowKind : std::uint8_t { kEntry, kUp, kExcluded };

// One entry of the current directory.
struct BrowseRow {
    bool directory;       // a directory of the tree (never for kUp or kExcluded)
    std::uint64_t index;  // a NodeId, a FileIndex, or a number in ExcludedNames
    RowKind kind = RowKind::kEntry;
};

// The names the walk's exclusions left out, kept only for the browser: a
// name and its kind each, by the directory they were listed in, in the
// walk's order (so by NodeId).
class ExcludedNames {
  public:
    void Add(NodeId dir, std::string_view name, bool directory);
    std::size_t Size() const { return entries_.size(); }
    NodeId Directory(std::size_t i) const { return entries_[i].dir; }
    std::string_view Name(std::size_t i) const {
        return std::string_view(names_).substr(entries_[i].offset, entries_[i].length);
    }
    bool IsDirectory(std::size_t i) const { return entries_[i].directory; }
    // The numbers of those listed in `dir`: [first, last).
    std::pair<std::size_t, std::size_t> In(NodeId dir) const;

  private:
    struct Entry {
        NodeId dir;
        bool directory;
        std::uint32_t length;
        std::uint64_t offset;
    };
    std::string names_;
    std::vector<Entry> entries_;
};

// A line to draw and how.
struct ScreenLine {
    std::string text;  // fitted to the width, safe for a terminal
    bool selected = false;
};

// Keys as the browser understands them, whatever the terminal sent.
enum class BrowseKey {
    kUp,
    kDown,
    kPageUp,
    kPageDown,
    kHome,
    kEnd,
    kEnter,
    kLeave,
    kOrderSize,
    kOrderName,
    kOrderItems,
    kOrderModified,
    kCycleShare,
    kToggleMeasure,
    kDetails,
    kHelp,
    kDirectoriesFirst,  // t
    kTimeColumn,        // m
    kSearch,            // /: the search line takes the keys typed after it
    kUnreadList,        // u: what could not be read
    kCountLinks,        // c: hard links counted once, or every name
    kShowExcluded,      // e: what the exclusions left out, or not
    kDuplicates,        // D: what below is stored twice (the search runs in the screen's loop)
    kChange,            // H: the Change column against a remembered run, or not
    kPickRun,           // R: the list of remembered runs to compare with
    kShell,             // b: handled by the screen's loop, not here
    kReread,            // r: so is this: the walk runs again
    kQuit,
    kEscape,  // closes the details or the help; stops a walk
    kResize,  // the screen took a new size
    kOther,
};

class Browser {
  public:
    // `files` may hold no files (a scan read back holds only directories).
    Browser(const DirectoryTree& tree, const FileStore& files, Measure measure, bool utf8 = true);

    // Answers a key; false once the browser is to end. A key while the
    // details or the help show closes them first (moves keep the details
    // open, following the cursor; they scroll the help). `typed` is the
    // character the key sent, which the search line takes as text.
    bool Press(BrowseKey key, int typed = 0);
    // The screen's size in cells; the list gets what the header, path and
    // status lines leave.
    void Resize(std::size_t columns, std::size_t rows);

    // Everything to draw, top to bottom, `rows` lines of at most `columns`
    // cells: title, path, the visible entries, then the status line; the
    // details or help box replaces entries while shown.
    std::vector<ScreenLine> Lines() const;

    NodeId Current() const { return current_; }
    std::size_t RowCount() const { return rows_.size(); }
    const BrowseRow& Row(std::size_t i) const { return rows_[i]; }
    std::size_t Cursor() const { return cursor_; }
    std::size_t Top() const { return top_; }
    BrowseOrder Order() const { return order_; }
    bool Descending() const { return descending_; }
    ShareStyle Share() const { return share_; }
    Measure ShownMeasure() const { return measure_; }
    bool ShowingDetails() const { return details_; }
    bool ShowingHelp() const { return help_; }
    bool ShowingUnreadList() const { return unreadList_; }
    bool ShowingDuplicates() const { return dupList_; }
    bool ShowingChange() const { return showChange_ && change_ != nullptr; }
    bool ShowingRuns() const { return runList_; }
    // The run picked in the list of runs (Enter), once; -1 when none.
    std::ptrdiff_t TakePickedRun() {
        const std::ptrdiff_t picked = pickedRun_;
        pickedRun_ = -1;
        return picked;
    }
    bool DirectoriesFirst() const { return directoriesFirst_; }
    bool ShowingTimes() const { return times_; }
    bool ShowingExcluded() const { return showExcluded_; }
    bool CountingLinksOnce() const { return linksOnce_; }
    // The text searched for; rows then hold only the entries whose name
    // holds it (in any case of A to Z).
    const std::string& Search() const { return search_; }
    bool TypingSearch() const { return typing_; }

    // What the walk could not read, as "path: reason", for the u list. The
    // marks show where; this says what.
    void SetUnreadable(std::vector<std::string> lines) { unreadable_ = std::move(lines); }
    // Entries are on this machine's disk (a walk, not a scan read back):
    // details then also look at the entry itself (a link's target, its
    // inode and links).
    void SetOnDisk(bool onDisk) { onDisk_ = onDisk; }
    // How the stores count a file of several names: `once` as the walk
    // counted them; `noted` whether later names are marked (counted once,
    // or file_marks::kNamedBefore), so c can count the other way.
    void SetLinkCounting(bool once, bool noted);
    // What the duplicate search found over these stores, for D and the =
    // mark; must outlive the browser (null: not searched).
    void SetDuplicates(const DuplicateResult* result);
    const DuplicateResult* Duplicates() const { return duplicates_; }
    // The Change column's comparison (null: none) and the run it is with,
    // shown by H; must outlive the browser or be set again.
    void SetChange(const TreeComparison* change, std::string since);
    // The remembered runs R lists, one line each, newest first.
    void SetRuns(std::vector<std::string> runs) { runs_ = std::move(runs); }
    // What the exclusions left out, for e; must outlive the browser.
    void SetExcluded(const ExcludedNames* excluded) { excluded_ = excluded; }
    // The current directory's path.
    const std::string& CurrentPath() const { return currentPath_; }
    // The names from the root down to the current directory, and back to
    // them (as far as they still are) in a browser over a new walk.
    std::vector<std::string> CurrentNames() const;
    void Open(const std::vector<std::string>& names);

    std::string_view Name(const BrowseRow& row) const;
    std::uint64_t Size(const BrowseRow& row) const;
    // Files and directories below a directory (all levels), as the tree
    // counted them; 0 for a file.
    std::uint64_t Items(const BrowseRow& row) const;
    // A file's last modification, a directory's newest file below it (all
    // levels); kUnknownTime when the walk or the scan does not know it.
    FileTime Modified(const BrowseRow& row) const;
    std::string Path(const BrowseRow& row) const;
    // The total shown for the current directory.
    std::uint64_t CurrentTotal() const;
    // A directory's totals as c counts them now.
    std::uint64_t DirectoryBytes(NodeId node) const;
    std::uint64_t DirectoryAllocated(NodeId node) const;
    std::uint64_t DirectoryFiles(NodeId node) const;
    // A note for the status line, until the next key.
    const std::string& Note() const { return note_; }
    void SetNote(std::string note) { note_ = std::move(note); }

  private:
    static constexpr std::size_t kHeadLines = 2;  // title, path
    static constexpr std::size_t kFootLines = 1;  // status

    void Load(NodeId node, NodeId select);
    // The directory's rows in the order the stores hold them.
    std::vector<BrowseRow> FoundRows(NodeId node) const;
    // Where the entries start in `rows` (after the ".." row).
    static std::size_t BodyStart(const std::vector<BrowseRow>& rows) {
        return !rows.empty() && rows[0].kind == RowKind::kUp ? 1 : 0;
    }
    bool IsFile(const BrowseRow& row) const {
        return !row.directory && row.kind == RowKind::kEntry;
    }
    void ToggleLinkCounting();
    void ToggleExcluded();
    // What counting once takes away below each directory (all levels).
    void CountLaterNames();
    std::uint64_t Adjusted(NodeId node, std::uint64_t total,
                           const std::vector<std::uint64_t>& later) const;
    void Reload();
    void SetCurrent(NodeId node);
    void StartSearch();
    void EndSearch();
    void ApplySearch();
    void Type(BrowseKey key, int typed);
    bool HoldsUnreadable(const BrowseRow& row) const;
    bool EmptyDirectory(const BrowseRow& row) const;
    std::vector<std::string> UnreadLines() const;
    std::vector<std::string> DuplicateLines() const;
    std::vector<std::string> RunLines() const;
    std::string ChangeText(const BrowseRow& row) const;
    void PressInRunList(BrowseKey key);
    bool HasCopies(const BrowseRow& row) const;
    std::string StatusLine() const;
    void Leave();
    void Sort();
    void Resort();
    void SortUnfiltered();
    std::vector<BrowseRow> NameOrder(std::span<const BrowseRow> rows) const;
    void SetOrder(BrowseOrder order);
    void Move(std::int64_t delta);
    void KeepCursorInView();
    std::size_t ListRows() const;
    std::string EntryLine(const BrowseRow& row) const;
    std::vector<std::string> DetailLines() const;
    static std::vector<std::string> HelpLines();

    const DirectoryTree& tree_;
    const FileStore& files_;
    bool utf8_;
    Measure measure_;
    BrowseOrder order_ = BrowseOrder::kSize;
    bool descending_ = true;
    ShareStyle share_ = ShareStyle::kBoth;
    NodeId current_ = kNoNode;
    std::vector<BrowseRow> rows_;
    std::size_t cursor_ = 0;
    std::size_t top_ = 0;
    std::size_t columns_ = 80;
    std::size_t screenRows_ = 24;
    bool details_ = false;
    bool help_ = false;
    bool unreadList_ = false;
    bool dupList_ = false;
    bool runList_ = false;
    std::vector<std::string> runs_;
    std::ptrdiff_t pickedRun_ = -1;
    std::size_t runSelected_ = 0;
    const TreeComparison* change_ = nullptr;
    std::string changeSince_;
    bool showChange_ = false;
    const DuplicateResult* duplicates_ = nullptr;
    // Files (by FileIndex) and directories (by NodeId) with a copy elsewhere.
    std::vector<bool> fileCopied_, dirCopied_;
    std::size_t boxTop_ = 0;  // the first line of the help or list shown
    bool directoriesFirst_ = false;
    bool times_ = false;
    bool onDisk_ = false;
    bool showExcluded_ = false;
    const ExcludedNames* excluded_ = nullptr;
    // Hard links: counted once now, by the walk, and whether its later
    // names are known; the sizes of the later names below each directory,
    // made at the first c.
    bool linksOnce_ = false;
    bool walkLinksOnce_ = false;
    bool linksNoted_ = false;
    std::vector<std::uint64_t> laterBytes_, laterAllocated_, laterFiles_;
    // The search: its text, whether keys still go to it, and every row of
    // the directory while the rows hold only the matches.
    std::string search_;
    bool typing_ = false;
    std::vector<BrowseRow> unfiltered_;
    // unfiltered_ is in an order asked for while searching: sort it before
    // it is shown or searched again.
    bool unfilteredStale_ = false;
    std::vector<std::string> unreadable_;
    // Directories with something unreadable below them (not themselves),
    // by NodeId: marked '.' as ncdu marks them.
    std::vector<bool> unreadBelow_;
    // The current directory's path, made once: a path of hundreds of long
    // names must not be rebuilt at every key.
    std::string currentPath_;
    mutable std::size_t fittedColumns_ = 0;
    mutable std::string fittedPath_;
    std::string note_;
    // The rows of the directories above the current one, as they were
    // shown, to go back to without sorting again.
    struct Above {
        NodeId node;
        std::vector<BrowseRow> rows;
        BrowseOrder order;
        bool descending;
        Measure measure;
        bool directoriesFirst;
    };
    std::vector<Above> above_;
    // The current directory's rows by name, A first, once made.
    NodeId nameOrderOf_ = kNoNode;
    std::vector<BrowseRow> nameOrder_;
};

// What the screen shows while the walk goes.
struct WalkProgress {
    std::string root;
    std::uint64_t directories = 0;
    std::uint64_t files = 0;
    std::uint64_t bytes = 0;
    std::string current;  // the directory found last
    // A scan read back: bytes read of the file, of its size when known.
    bool reading = false;
    std::uint64_t inputBytes = 0;
    std::uint64_t inputSize = 0;
};
std::vector<ScreenLine> ProgressLines(const WalkProgress& progress, std::size_t columns,
                                      std::size_t rows, bool utf8 = true);

}  // namespace tolvane::cli
