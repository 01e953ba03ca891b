/*
 * Parses tolvane-scan's command line against one table of option rows. Each row gives an option's
 * name and alias, how many values it takes, the modes it belongs to, whether it counts as an
 * output, its problem text, its help text and the store function that writes into Arguments.
 * ParseArguments walks argv once, looks each option up in the table, collects its values and calls
 * its store, then picks the mode from kModeOptions. CombinationProblem checks the parsed Arguments
 * against that mode and the outputs' files. UsageText prints the same rows as help.
 */
#include "cli/arguments.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>

#include "base/open_for_reading.h"
#include "cli/command_line.h"
#include "cli/history_command.h"
#include "history/run_times.h"
#include "outputs/output_file.h"
#include "scan/exclusions.h"
#include "scan/pattern_file.h"
#include "scan/scan_input.h"

namespace tolvane::cli {
namespace {

// kEveryMode marks --help and --version; TakesOnly leaves rows with exactly that mask out of its
// list.
constexpr std::uint8_t kWalkOrBrowse = kWalkMode | kBrowseMode;
constexpr std::uint8_t kEveryMode = kWalkMode | kDiffMode | kListMode | kBrowseMode | kHistoryMode;

// Accepts only plain decimal digits: no sign, no spaces and not empty. Then it checks the range,
// so "0" fails a low bound of 1. A digit string too long for strtoull comes back as ULLONG_MAX and
// fails the high bound.
bool ParseWhole(std::string_view text, unsigned long long low, unsigned long long high,
                unsigned long long& out) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
        return false;
    const std::string s(text);
    char* end = nullptr;
    out = std::strtoull(s.c_str(), &end, 10);
    return *end == '\0' && out >= low && out <= high;
}

// The rows' stores, one for each option.
bool SetUnit(Arguments& a, std::string_view v, std::string_view) {
    // Only these exact upper-case spellings are accepted; "mb" fails with the row's problem text.
    if (v == "MB")
        a.options.settings.unit = UnitChoice::kMB;
    else if (v == "KB")
        a.options.settings.unit = UnitChoice::kKB;
    else if (v == "B")
        a.options.settings.unit = UnitChoice::kBytes;
    else
        return false;
    return true;
}
bool SetCsv(Arguments& a, std::string_view v, std::string_view) {
    a.options.settings.writeDataFile = true;
    a.options.settings.dataFilePath = v;
    return true;
}
bool SetReport(Arguments& a, std::string_view v, std::string_view) {
    a.options.settings.printReport = true;
    a.options.reportPath = v;
    return true;
}
bool SetTree(Arguments& a, std::string_view, std::string_view) {
    a.options.printTree = true;
    return true;
}
bool SetUnsorted(Arguments& a, std::string_view, std::string_view) {
    // Turns off both the tree's sorting and the file list's sorting, so --list rows also stay in
    // the order found.
    a.options.settings.sortedTree = false;
    a.options.settings.sortFileList = false;
    return true;
}
bool SetExclude(Arguments& a, std::string_view v, std::string_view) {
    // An empty pattern, or one that PatternProblem objects to, makes the parser report the row's
    // problem text.
    if (v.empty() || !PatternProblem(v).empty()) return false;
    a.options.settings.exclusions.patterns.emplace_back(v);
    return true;
}
bool SetExcludeFrom(Arguments& a, std::string_view v, std::string_view) {
    // A file that cannot be opened fails the row. A file that is read but holds a problem still
    // returns true: only the first such problem is kept in fileProblem, none of that file's
    // patterns are added, and parsing goes on.
    std::FILE* f = OpenForReading(std::string(v));
    if (f == nullptr) return false;
    PatternFile read = ReadPatternFile(f);
    std::fclose(f);
    if (!read.problem.empty()) {
        if (a.fileProblem.empty()) a.fileProblem = std::string(v) + ": " + read.problem;
        return true;
    }
    for (std::string& p : read.patterns) {
        a.options.settings.exclusions.patterns.push_back(std::move(p));
    }
    return true;
}
bool SetExcludeCaches(Arguments& a, std::string_view, std::string_view) {
    a.options.settings.exclusions.cacheDirectories = true;
    return true;
}
bool SetSummary(Arguments& a, std::string_view, std::string_view) {
    a.options.settings.showSummary = true;
    return true;
}
bool SetThreads(Arguments& a, std::string_view v, std::string_view) {
    unsigned long long n = 0;
    // --threads accepts 1 to 256.
    if (!ParseWhole(v, 1, 256, n)) return false;
    a.options.settings.threads = static_cast<unsigned>(n);
    return true;
}
bool SetMap(Arguments& a, std::string_view v, std::string_view) {
    a.options.map.path = v;
    // The path is stored even when it is empty, but an empty one then fails the row.
    return !v.empty();
}
// "WxH", each side 16 to 16384.
bool SetMapSize(Arguments& a, std::string_view v, std::string_view) {
    // Splits at the first 'x'. "1920x1080" gives 1920 and 1080. "1920x" fails because its empty
    // height fails ParseWhole. "8x8" is below 16. "1920x1080x2" fails because "1080x2" holds a
    // non-digit.
    const std::size_t x = v.find('x');
    unsigned long long w = 0, h = 0;
    if (x == std::string_view::npos || !ParseWhole(v.substr(0, x), 16, 16384, w) ||
        !ParseWhole(v.substr(x + 1), 16, 16384, h))
        return false;
    a.options.map.width = static_cast<int>(w);
    a.options.map.height = static_cast<int>(h);
    return true;
}
bool SetDiskUsage(Arguments& a, std::string_view, std::string_view) {
    a.options.settings.measure = Measure::kAllocated;
    return true;
}
bool SetLinksOnce(Arguments& a, std::string_view, std::string_view) {
    a.options.settings.countLinksOnce = true;
    return true;
}
bool SetExport(Arguments& a, std::string_view v, std::string_view) {
    a.options.settings.exportPath = v;
    return true;
}
bool SetFrom(Arguments& a, std::string_view v, std::string_view) {
    a.options.settings.scanFile = v;
    return true;
}
bool SetCompare(Arguments& a, std::string_view v, std::string_view) {
    a.options.comparePath = v;
    return !v.empty();
}
bool SetTop(Arguments& a, std::string_view v, std::string_view) {
    unsigned long long n = 0;
    if (!ParseWhole(v, 1, 1000000, n)) return false;
    a.options.top = static_cast<std::size_t>(n);
    return true;
}
bool SetLargest(Arguments& a, std::string_view v, std::string_view) {
    unsigned long long n = 0;
    if (!ParseWhole(v, 1, 1000000, n)) return false;
    a.options.largest = static_cast<std::size_t>(n);
    return true;
}
bool SetTypes(Arguments& a, std::string_view, std::string_view) {
    a.options.types = true;
    return true;
}
bool SetFind(Arguments& a, std::string_view v, std::string_view) {
    a.options.find = v;
    return !v.empty();
}
bool SetDuplicates(Arguments& a, std::string_view, std::string_view) {
    a.options.duplicates.wanted = true;
    return true;
}
bool SetDuplicateDirs(Arguments& a, std::string_view, std::string_view) {
    a.options.duplicates.directories = true;
    return true;
}
bool SetMinSize(Arguments& a, std::string_view v, std::string_view) {
    // Accepts whatever ParseSize accepts and stores the result directly into the duplicates
    // settings.
    return ParseSize(v, a.options.duplicates.settings.minSize);
}
bool SetVerify(Arguments& a, std::string_view, std::string_view) {
    a.options.duplicates.settings.verify = true;
    return true;
}
bool SetOlderThan(Arguments& a, std::string_view v, std::string_view) {
    // The age is measured from the clock at the moment the option is read.
    a.options.age.olderThan = AgeLimit(v, static_cast<FileTime>(std::time(nullptr)));
    return a.options.age.olderThan.has_value();
}
bool SetNewerThan(Arguments& a, std::string_view v, std::string_view) {
    a.options.age.newerThan = AgeLimit(v, static_cast<FileTime>(std::time(nullptr)));
    return a.options.age.newerThan.has_value();
}
bool SetAge(Arguments& a, std::string_view, std::string_view) {
    a.options.ageChart = true;
    return true;
}
bool SetProgress(Arguments& a, std::string_view, std::string_view) {
    a.options.progress = true;
    return true;
}
bool SetNull(Arguments& a, std::string_view, std::string_view) {
    a.options.nullRecords = true;
    // One switch sets both the lists' record ending and the duplicate groups' ending.
    a.options.duplicates.nullEnded = true;
    return true;
}
bool SetDiff(Arguments& a, std::string_view older, std::string_view newer) {
    // The only row with two values; both must be non-empty.
    a.diffFiles = {std::string(older), std::string(newer)};
    return !older.empty() && !newer.empty();
}
bool SetList(Arguments& a, std::string_view v, std::string_view) {
    a.options.listDirectory = v;
    return true;
}
// Stores nothing: the mode comes from kModeOptions once parsing is done.
bool SetBrowse(Arguments&, std::string_view, std::string_view) { return true; }
bool SetRecord(Arguments& a, std::string_view, std::string_view) {
    a.options.history.record = true;
    return true;
}
bool SetHistoryDb(Arguments& a, std::string_view v, std::string_view) {
    a.options.history.database = v;
    return !v.empty();
}
bool SetRuns(Arguments& a, std::string_view, std::string_view) {
    a.options.history.runs = true;
    return true;
}
// Checked against a fixed time: only the form matters here.
bool GoodWhen(std::string_view v) { return WhenLimit(v, 1 << 30).has_value(); }
// The text is kept as given; only its form is checked here, so its meaning is worked out later.
bool SetSince(Arguments& a, std::string_view v, std::string_view) {
    a.options.history.since = v;
    return GoodWhen(v);
}
bool SetUntil(Arguments& a, std::string_view v, std::string_view) {
    a.options.history.until = v;
    return GoodWhen(v);
}
bool SetTrend(Arguments& a, std::string_view v, std::string_view) {
    a.options.history.trend = v;
    return !v.empty();
}
bool SetForgetBefore(Arguments& a, std::string_view v, std::string_view) {
    a.options.history.forgetBefore = v;
    // The value must be a date that DateStart reads.
    return DateStart(v).has_value();
}
bool SetHelp(Arguments& a, std::string_view, std::string_view) {
    a.help = true;
    return true;
}
bool SetVersion(Arguments& a, std::string_view, std::string_view) {
    a.version = true;
    return true;
}

// The modes, in the order they win when two are asked for.
struct ModeOption {
    Mode mode;
    std::string_view name;
};
// The first row whose option was given sets the mode, so the table's order decides. When two mode
// options are given together, the loser's row lies outside the winner's mode and
// CombinationProblem answers with TakesOnly for the winner. --since is not listed, so on its own
// it stays with the walk; joined by --until it moves to history mode.
constexpr std::array kModeOptions = {
    ModeOption{kDiffMode, "--diff"},
    ModeOption{kListMode, "--list"},
    ModeOption{kBrowseMode, "--browse"},
    ModeOption{kHistoryMode, "--runs"},
    ModeOption{kHistoryMode, "--trend"},
    ModeOption{kHistoryMode, "--until"},
    ModeOption{kHistoryMode, "--forget-before"},
};

// Row order is the order of --help.
const OptionSpec kOptions[] = {
    {"--unit",
     {},
     1,
     "MB|KB|B",
     kWalkMode | kDiffMode | kHistoryMode,
     false,
     "--unit needs MB, KB or B",
     "unit of the totals (default B)",
     SetUnit},
    {"--csv",
     {},
     1,
     "FILE",
     kWalkMode,
     true,
     "--csv needs a file name",
     "write \"path\",total for every directory, CR LF, post-order",
     SetCsv},
    {"--report",
     {},
     1,
     "FILE",
     kWalkMode,
     true,
     "--report needs a file name",
     "write the paged report as plain text (FILE \"-\" for --csv,\n"
     "--report and --export: standard output)",
     SetReport},
    {"--tree",
     {},
     0,
     {},
     kWalkMode,
     true,
     {},
     "print the finished tree on standard output",
     SetTree},
    {"--unsorted",
     {},
     0,
     {},
     kWalkMode | kListMode,
     false,
     {},
     "keep directories (and --list rows) in the order found",
     SetUnsorted},
    {"--summary",
     {},
     0,
     {},
     kWalkMode,
     true,
     {},
     "print the number of directories, files and the time taken",
     SetSummary},
    {"--threads",
     {},
     1,
     "N",
     kWalkOrBrowse | kListMode,
     false,
     "--threads needs a number from 1 to 256",
     "read directories with N threads (1: one reads ahead; default:\n"
     "one on a spinning disk, else one per core and more while\n"
     "the reads wait on the disk)",
     SetThreads},
    {"--map",
     {},
     1,
     "FILE.png",
     kWalkMode,
     true,
     "--map needs a file name",
     "paint the run as a treemap by file type, with a legend\n"
     "(FILE \"-\": standard output)",
     SetMap},
    {"--map-size",
     {},
     1,
     "WxH",
     kWalkMode,
     false,
     "--map-size needs WIDTHxHEIGHT, each from 16 to 16384",
     "the picture's size in pixels (default 1600x1000)",
     SetMapSize},
    {"--disk-usage",
     {},
     0,
     {},
     kWalkOrBrowse,
     false,
     {},
     "count the space files take on disk (allocated blocks, as du\n"
     "does) instead of their length, in every output",
     SetDiskUsage},
    {"--count-links-once",
     {},
     0,
     {},
     kWalkOrBrowse,
     false,
     {},
     "count a file with several hard links once, where first met",
     SetLinksOnce},
    {"--exclude",
     {},
     1,
     "PATTERN",
     kWalkOrBrowse,
     false,
     "--exclude needs a pattern that can match (no .. part, not ROOT)",
     "leave out files and directories whose name matches PATTERN\n"
     "(* ? [a-z] wildcards), or whose path below ROOT does when it\n"
     "holds a /; not read, counted nowhere; may be repeated",
     SetExclude,
     true},
    {"--exclude-from",
     {},
     1,
     "FILE",
     kWalkOrBrowse,
     false,
     "--exclude-from needs a file of patterns that can be read",
     "leave out what each pattern in FILE matches, as --exclude\n"
     "does; one a line, # starts a comment",
     SetExcludeFrom,
     true},
    {"--exclude-caches",
     {},
     0,
     {},
     kWalkOrBrowse,
     false,
     {},
     "leave out directories that hold a CACHEDIR.TAG with its\n"
     "signature line",
     SetExcludeCaches},
    {"--export",
     {},
     1,
     "FILE",
     kWalkMode,
     true,
     "--export needs a file name",
     "also write the walk in ncdu's JSON export format",
     SetExport},
    {"--from",
     {},
     1,
     "FILE",
     kWalkOrBrowse,
     false,
     "--from needs a file name",
     "read a scan in ncdu's export format (plain or gzip) instead\n"
     "of walking ROOT; - is standard input",
     SetFrom},
    {"--compare",
     {},
     1,
     "OLD.csv",
     kWalkMode,
     true,
     "--compare needs a data file",
     "after the walk, print the directories whose totals changed\n"
     "most since OLD.csv (a data file of an earlier run, read in\n"
     "this run's unit), then the new and the gone ones",
     SetCompare},
    {"--top",
     {},
     1,
     "N",
     kWalkMode | kDiffMode | kHistoryMode,
     false,
     "--top needs a number from 1 to 1000000",
     "how many of each to print (default 20)",
     SetTop},
    {"--largest",
     {},
     1,
     "N",
     kWalkMode,
     true,
     "--largest needs a number from 1 to 1000000",
     "print the N largest files, size and path, largest first",
     SetLargest},
    {"--types",
     {},
     0,
     {},
     kWalkMode,
     true,
     {},
     "print every file type: its total, share, number of files\n"
     "and largest file, the largest total first",
     SetTypes},
    {"--find",
     {},
     1,
     "PATTERN",
     kWalkMode,
     true,
     "--find needs a text or a wildcard pattern",
     "print the files and directories whose name holds PATTERN,\n"
     "or matches it when it has * ? or [...] (any case), with\n"
     "their sizes",
     SetFind},
    {"--age",
     {},
     0,
     {},
     kWalkMode,
     true,
     {},
     "print where the space is by the files' last modification:\n"
     "each year's total, share and number of files, oldest first",
     SetAge},
    {"--older-than",
     {},
     1,
     "AGE",
     kWalkMode,
     false,
     "--older-than needs an age: 30d, 2w, 6m, 2y or a date YYYY-MM-DD",
     "--largest, --find and the default output count only files\n"
     "modified before AGE ago (30d, 2w, 6m, 2y) or before a date",
     SetOlderThan},
    {"--newer-than",
     {},
     1,
     "AGE",
     kWalkMode,
     false,
     "--newer-than needs an age: 30d, 2w, 6m, 2y or a date YYYY-MM-DD",
     "the same, files modified since AGE ago or since a date",
     SetNewerThan},
    {"--duplicates",
     {},
     0,
     {},
     kWalkMode,
     true,
     {},
     "print the files stored twice (equal content) and the\n"
     "directories whose whole content is another's, largest\n"
     "reclaimable first; in a pipe the file groups as jdupes\n"
     "prints them (a path a line, an empty line after a group)",
     SetDuplicates},
    {"--duplicates-dirs",
     {},
     0,
     {},
     kWalkMode,
     false,
     {},
     "in a pipe, also the identical directories as groups (and\n"
     "not the file groups they hold)",
     SetDuplicateDirs},
    {"--progress",
     {},
     0,
     {},
     kWalkMode,
     false,
     {},
     "show the progress line on a terminal's standard error also\n"
     "when standard output goes to a pipe or a file",
     SetProgress},
    {"--null",
     "-0",
     0,
     {},
     kWalkMode,
     false,
     {},
     "end each record of the lists printed (the default output,\n"
     "--largest, --types, --find, --age) with a NUL instead of a\n"
     "line feed, in their exact form, for xargs -0; with\n"
     "--duplicates each path, and each group with another NUL",
     SetNull},
    {"--min-size",
     {},
     1,
     "SIZE",
     kWalkMode,
     false,
     "--min-size needs a size such as 4096, 64K or 1M",
     "leave out files shorter than SIZE (K, M, G: KiB, MiB, GiB)",
     SetMinSize},
    {"--verify",
     {},
     0,
     {},
     kWalkMode,
     false,
     {},
     "compare the bytes of every group's files before printing it",
     SetVerify},
    {"--diff",
     {},
     2,
     "OLD.csv NEW.csv",
     kDiffMode,
     false,
     "--diff needs two data files, the older first",
     "the same report from two data files, without a walk",
     SetDiff},
    {"--list",
     {},
     1,
     "DIR",
     kListMode,
     false,
     "--list needs a directory",
     "print the contents listing of one directory and exit",
     SetList},
    {"--browse",
     {},
     0,
     {},
     kBrowseMode,
     false,
     {},
     "browse ROOT (default: the working directory) or the scan\n"
     "--from reads in the terminal, largest first; ? lists the keys",
     SetBrowse},
    {"--record",
     {},
     0,
     {},
     kWalkMode,
     false,
     {},
     "also remember the run in the history (see --history-db)",
     SetRecord},
    {"--since",
     {},
     1,
     "WHEN",
     kWalkMode | kHistoryMode,
     true,
     "--since needs a run's time (2026-12-01T03:00:12), a date\n"
     "(2026-12-01) or an age (7d, 4w, 6m)",
     "after the walk, print what changed since the latest\n"
     "remembered run of ROOT at or before WHEN, as --compare does\n"
     "(WHEN: a run's time, a date, or an age such as 7d, 4w, 6m)",
     SetSince},
    {"--until",
     {},
     1,
     "WHEN",
     kHistoryMode,
     false,
     "--until needs a run's time, a date or an age",
     "with --since: compare two remembered runs, without a walk",
     SetUntil},
    {"--runs",
     {},
     0,
     {},
     kHistoryMode,
     false,
     {},
     "list the remembered runs (of ROOT when given), newest first:\n"
     "time, root, total and change since the run before",
     SetRuns},
    {"--trend",
     {},
     1,
     "PATH",
     kHistoryMode,
     false,
     "--trend needs a directory",
     "PATH's total at every remembered run, oldest first",
     SetTrend},
    {"--forget-before",
     {},
     1,
     "DATE",
     kHistoryMode,
     false,
     "--forget-before needs a date (2026-12-01)",
     "forget the runs made before DATE and give the space back",
     SetForgetBefore},
    {"--history-db",
     {},
     1,
     "FILE",
     kWalkMode | kHistoryMode | kBrowseMode,
     false,
     "--history-db needs a file name",
     "the history to use (default\n"
     "$XDG_DATA_HOME/tolvane/history.sqlite)",
     SetHistoryDb},
    {"--help", "-h", 0, {}, kEveryMode, false, {}, "print this text and exit", SetHelp},
    {"--version", {}, 0, {}, kEveryMode, false, {}, "print the version and exit", SetVersion},
};

// UsageText prints this before the option rows.
constexpr std::string_view kSynopsis =
    "usage: tolvane-scan [--unit MB|KB|B] [--csv FILE] [--report FILE] [--tree] [--unsorted]\n"
    "                    [--summary] [--threads N] [--disk-usage] [--count-links-once]\n"
    "                    [--exclude PATTERN]... [--exclude-from FILE] [--exclude-caches]\n"
    "                    [--export FILE.json] [--map FILE.png [--map-size WxH]]\n"
    "                    [--compare OLD.csv [--top N]]\n"
    "                    [--largest N] [--types] [--find PATTERN] [--age]\n"
    "                    [--older-than AGE] [--newer-than AGE] [-0] ROOT\n"
    "       tolvane-scan --duplicates [--duplicates-dirs] [-0] [--min-size SIZE]\n"
    "                    [--verify] [--unit MB|KB|B] [--exclude PATTERN]... ROOT\n"
    "       tolvane-scan [outputs and counting options] --from FILE.json[.gz]\n"
    "       tolvane-scan --browse [--threads N] [--disk-usage] [--count-links-once]\n"
    "                    [--exclude PATTERN]... [--exclude-from FILE] [--exclude-caches]\n"
    "                    [ROOT | --from FILE.json[.gz]]\n"
    "       tolvane-scan --diff OLD.csv NEW.csv [--top N] [--unit MB|KB|B]\n"
    "       tolvane-scan --list DIR [--unsorted] [--threads N]\n"
    "       tolvane-scan [walk options] --record [--since WHEN [--top N]] ROOT\n"
    "       tolvane-scan --runs [ROOT] | --trend PATH | --forget-before DATE\n"
    "       tolvane-scan --since WHEN --until WHEN [--top N] ROOT\n"
    "       tolvane-scan --help | --version\n"
    "\n"
    "Walks every directory below ROOT and rolls file sizes up into each\n"
    "directory's total. Without an output option it prints the root's total and\n"
    "its largest entries, largest first: on a terminal in binary units with a\n"
    "share bar, otherwise as \"size<TAB>path\" lines (sizes in binary units, or\n"
    "in --unit's when given). --largest, --types and --find print, off a\n"
    "terminal, tab-separated records with exact sizes in --unit (bytes unless\n"
    "given) and names as their bytes. --name=VALUE is read as --name VALUE.\n";

// Help text starts at this column. "  --unit MB|KB|B" is 16 characters, and 16 + 2 is not above
// 18, so it is padded with two spaces on the same line. "  --exclude PATTERN" is 19 characters and
// gets a line of its own.
constexpr std::size_t kHelpColumn = 18;

// A linear search over the rows by name or alias; "-0" and "-h" are the only aliases. A "=value"
// part must already be split off.
const OptionSpec* FindOption(std::string_view arg) {
    for (const OptionSpec& o : kOptions) {
        if (arg == o.name || (!o.alias.empty() && arg == o.alias)) return &o;
    }
    return nullptr;
}

// "A", "A and B", "A, B and C".
std::string JoinNames(const std::vector<std::string_view>& names) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += i + 1 == names.size() ? " and " : ", ";
        out += names[i];
    }
    return out;
}

// "--list takes only --unsorted and --threads", from the table.
std::string TakesOnly(Mode mode, std::string_view modeName) {
    // Lists every row that shares a bit with the mode, leaving out the winning option's own name
    // and the kEveryMode rows. When --trend wins, --runs still appears in the list.
    std::vector<std::string_view> names;
    for (const OptionSpec& o : kOptions) {
        if ((o.modes & mode) && o.name != modeName && o.modes != kEveryMode)
            names.push_back(o.name);
    }
    std::string text(modeName);
    if (names.empty()) return text + " takes no other option";
    return text + " takes only " + JoinNames(names);
}

// Whether anything is printed on standard output besides the outputs that
// name it as their file.
bool PrintsToStandardOutput(const Arguments& args) {
    // A --map of "-" counts, since the picture itself then goes to standard output.
    const Options& o = args.options;
    return o.printTree || o.settings.showSummary || args.DefaultOutput() || o.FileQueries() ||
           !o.comparePath.empty() || o.map.path == kStandardOutputName;
}

// The checks run in a fixed order and the first problem found is the one returned. An empty string
// means the outputs' files are fine.
std::string OutputFileProblem(const Arguments& args, bool fromScan) {
    const Options& o = args.options;
    // No two outputs into one file, nor over the scan being read.
    std::vector<std::string> files;
    if (o.settings.writeDataFile) files.push_back(o.settings.dataFilePath);
    if (o.settings.printReport) files.push_back(o.reportPath);
    if (!o.settings.exportPath.empty()) files.push_back(o.settings.exportPath);
    // Standard input ("-") is no file an output can be.
    if (fromScan && o.settings.scanFile != ScanInput::kStandardInputName)
        files.push_back(o.settings.scanFile);
    // Each pair is checked once: with three files, (0,1), (0,2) and (1,2). SameOutputFile decides
    // whether two names are one file.
    for (std::size_t a = 0; a < files.size(); ++a) {
        for (std::size_t b = a + 1; b < files.size(); ++b) {
            if (SameOutputFile(files[a], files[b]))
                return "--csv, --report, --export and --from need different files";
        }
    }
    // The map is checked on its own so that its message can name --map alone.
    if (!o.map.path.empty()) {
        for (const std::string& file : files) {
            if (SameOutputFile(file, o.map.path)) return "--map needs a file of its own";
        }
    }
    // A picture with text around it is no picture.
    if (o.map.path == kStandardOutputName &&
        (o.printTree || o.settings.showSummary || o.FileQueries() || !o.comparePath.empty()))
        return "--map - needs standard output for itself";
    // What is printed on standard output would land in the middle of a file
    // that an output replaces, and be lost with the file it replaced.
    if (PrintsToStandardOutput(args)) {
        // Pairs each output with whether it was asked for. A --map of "-" is left out because it
        // goes to standard output on purpose, which was handled above.
        const struct {
            const char* name;
            bool given;
            const std::string& path;
        } outputs[] = {
            {"--csv", o.settings.writeDataFile, o.settings.dataFilePath},
            {"--report", o.settings.printReport, o.reportPath},
            {"--export", !o.settings.exportPath.empty(), o.settings.exportPath},
            {"--map", !o.map.path.empty() && o.map.path != kStandardOutputName, o.map.path},
        };
        for (const auto& out : outputs) {
            // Fails when an output's path is one that IsStandardOutputFile takes for standard
            // output's own file.
            if (out.given && IsStandardOutputFile(out.path))
                return std::string(out.name) + " and standard output need different files";
        }
    }
    return {};
}

}  // namespace

// Hands the rows to other code as a read-only span.
std::span<const OptionSpec> OptionTable() { return kOptions; }

// Compares row names, so an option given by its alias, such as -0, is found under --null.
bool Arguments::Given(std::string_view name) const {
    return std::any_of(given.begin(), given.end(),
                       [&](const OptionSpec* o) { return o->name == name; });
}

// True in walk mode when no given row is marked as an output. --unsorted alone is not an output,
// so the default output stays.
bool Arguments::DefaultOutput() const {
    return mode == kWalkMode &&
           std::none_of(given.begin(), given.end(), [](const OptionSpec* o) { return o->output; });
}

// Each row is the option's name and value name indented by two spaces, then its help text from
// kHelpColumn on.
std::string UsageText() {
    std::string text(kSynopsis);
    for (const OptionSpec& o : kOptions) {
        std::string left = "  ";
        left += o.name;
        if (!o.valueName.empty()) {
            left += ' ';
            left += o.valueName;
        }
        text += left;
        // A long option and its value stand on a line of their own.
        if (left.size() + 2 > kHelpColumn)
            text += '\n' + std::string(kHelpColumn, ' ');
        else
            text += std::string(kHelpColumn - left.size(), ' ');
        // Each line break inside a row's help is followed by indentation to kHelpColumn, so
        // continuation lines line up under the first.
        for (char c : o.help) {
            text += c;
            if (c == '\n') text += std::string(kHelpColumn, ' ');
        }
        text += '\n';
    }
    return text;
}

// Stops at the first problem and returns with problem set; the options stored before it stay in
// args.
ParsedArguments ParseArguments(const std::vector<std::string>& argv) {
    ParsedArguments parsed;
    Arguments& args = parsed.args;
    // The summary stays off unless --summary is given.
    args.options.settings.showSummary = false;
    bool optionsEnded = false;  // after "--" every argument is a ROOT
    for (std::size_t i = 0; i < argv.size(); ++i) {
        const std::string& arg = argv[i];
        // A lone "-" is not an option, so it is taken as a ROOT here or as a value below.
        const bool looksLikeOption = arg.size() > 1 && arg[0] == '-';
        if (optionsEnded || !looksLikeOption) {
            // A second non-option argument fails, even one given after "--".
            if (args.haveRoot) {
                parsed.problem = "only one ROOT can be walked";
                return parsed;
            }
            args.root = arg;
            args.haveRoot = true;
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // "--name=value" as du and find's users type it: the value is
        // whatever follows the first "=", even "" or "-x".
        std::string_view name = arg;
        std::optional<std::string_view> attached;
        // Only double-dash names are split at "=". "-0=x" stays whole and fails below as an
        // unknown option.
        if (const std::size_t eq = name.find('='); name.starts_with("--") && eq != name.npos) {
            attached = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        const OptionSpec* option = FindOption(name);
        if (!option) {
            parsed.problem = "unknown option " + std::string(name);
            return parsed;
        }
        // For example, "--tree=1" fails because --tree takes no value.
        if (attached && option->values == 0) {
            parsed.problem = std::string(name) + " takes no value";
            return parsed;
        }
        // A value option given twice fails unless its row is repeatable, as --exclude and
        // --exclude-from are. Options without values may appear again harmlessly.
        if (option->values > 0 && !option->repeatable && args.Given(option->name)) {
            parsed.problem = std::string(option->name) + " given twice (the first would be lost)";
            return parsed;
        }
        // An option's value; an option in its place means the value is
        // missing ("--csv --tree DIR" must not write a file named --tree).
        // A name that starts with "-" can be given as "./-name", or as
        // "--csv=-name".
        std::string_view values[2];
        // An attached value fills only the first slot, so in "--diff=OLD.csv NEW.csv" the second
        // value still comes from the next argument.
        for (int v = 0; v < option->values; ++v) {
            if (v == 0 && attached) {
                values[v] = *attached;
                continue;
            }
            // The next argument is missing or looks like an option. A lone "-" is still accepted,
            // which is how "--csv -" names standard output.
            const bool have =
                i + 1 < argv.size() && !(argv[i + 1].size() > 1 && argv[i + 1][0] == '-');
            if (!have) {
                parsed.problem = option->problem;
                return parsed;
            }
            values[v] = argv[++i];
        }
        // One-value options get an empty second value. A store that returns false turns into the
        // row's problem text.
        if (!option->apply(args, values[0], values[1])) {
            parsed.problem = option->problem;
            return parsed;
        }
        // Rows are recorded in the order given; a repeated or no-value option appears once per
        // use.
        args.given.push_back(option);
        // Help and version stop parsing at once, so arguments after them, even unknown ones, are
        // never checked.
        if (args.help || args.version) return parsed;
    }
    for (const ModeOption& m : kModeOptions) {
        if (args.Given(m.name)) {
            args.mode = m.mode;
            break;
        }
    }
    return parsed;
}

// Relies on the mode that ParseArguments set. Mode-specific checks come first, then the walk and
// browse checks, then the output files.
std::string CombinationProblem(const Arguments& args) {
    const Options& o = args.options;
    for (const ModeOption& m : kModeOptions) {
        if (m.mode != args.mode) continue;
        // A ROOT goes with --browse and the history only.
        const bool rootTaken = m.mode == kBrowseMode || m.mode == kHistoryMode;
        // A ROOT with --list gets its own message rather than TakesOnly's list.
        if (args.haveRoot && !rootTaken && m.mode == kListMode) return "--list takes no ROOT";
        // Stray means a given row whose modes lack the mode's bit. For example, "--list DIR --csv
        // x" gives --csv, a walk-only row, so it is stray.
        const bool stray = std::any_of(args.given.begin(), args.given.end(),
                                       [&](const OptionSpec* g) { return !(g->modes & m.mode); });
        if ((args.haveRoot && !rootTaken) || stray) return TakesOnly(m.mode, m.name);
    }
    // The history's own rules come before the general ones below.
    if (std::string problem = HistoryCombinationProblem(args); !problem.empty()) return problem;
    // --top counts only changes, which come from --compare, --since or --diff.
    if (args.Given("--top") && o.comparePath.empty() && o.history.since.empty() &&
        args.mode != kDiffMode)
        return "--top needs --compare or --diff";
    // The checks below concern the walk and the browser only.
    if (args.mode == kDiffMode || args.mode == kListMode || args.mode == kHistoryMode) return {};
    if (args.Given("--map-size") && o.map.path.empty()) return "--map-size needs --map";
    if (!o.duplicates.wanted &&
        (args.Given("--duplicates-dirs") || args.Given("--min-size") || args.Given("--verify")))
        return "--duplicates-dirs, --min-size and --verify need --duplicates";
    // The age filter narrows --largest, --find or the default output; with none of those it would
    // have nothing to act on.
    if (o.age.Any() && !args.DefaultOutput() && o.largest == 0 && o.find.empty())
        return "--older-than and --newer-than need --largest, --find or the default output";
    // A non-empty --from path means the scan is read from a file instead of walking ROOT.
    const bool fromScan = !o.settings.scanFile.empty();
    if (fromScan && args.haveRoot) return "--from takes no ROOT";
    if (fromScan && !o.settings.exportPath.empty()) return "--from and --export do not go together";
    // A scan read back holds what its walk left out, as it was written.
    if (fromScan && (!o.settings.exclusions.Empty() || args.Given("--exclude-from")))
        return "--exclude, --exclude-from and --exclude-caches need a walk, not --from";
    // The browser looks at the working directory when given nothing.
    if (!args.haveRoot && !fromScan && args.mode != kBrowseMode) return "no ROOT given";
    // Output files are checked last, once everything else holds.
    return OutputFileProblem(args, fromScan);
}

}  // namespace tolvane::cli
