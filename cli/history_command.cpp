/*
 * Implements the commands that use the database of remembered runs, and the part of a walk that
 * reads from and records into it. RunHistory opens the database with creation off and serves the
 * first action asked for: forgetting, listing runs, a trend, or comparing two runs picked by time.
 * HistoryCombinationProblem rejects option sets these cannot serve. WalkHistory wraps a walk:
 * Prepare opens the database, loads the --since run and starts reading the root's previous state
 * on another thread, and Record later takes that state and stores the finished tree. Errors are
 * printed under the program's name and turn into a failing result.
 */
#include "cli/history_command.h"

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <ctime>
#include <vector>

#include "cli/cli_host.h"
#include "cli/terminal_text.h"
#include "compare/change_report.h"
#include "format/numeric_pattern.h"
#include "format/text_columns.h"
#include "format/visible_text.h"
#include "history/history_database.h"
#include "history/run_times.h"

namespace tolvane::cli {
namespace {

// Columns right-aligned to their widest cell, the first left as it is.
void AppendColumns(std::string& out, const std::vector<std::vector<std::string>>& rows) {
    // Widths count characters rather than bytes, so multibyte UTF-8 cells line up; rows may differ
    // in length, and the widths cover the longest row.
    std::vector<std::size_t> widths;
    for (const auto& row : rows) {
        widths.resize(std::max(widths.size(), row.size()));
        for (std::size_t c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths[c], CharacterCount(row[c]));
    }
    for (const auto& row : rows) {
        // Every row must have at least one cell: the first is padded on the right, and each later
        // cell is right-aligned after two spaces.
        out += row[0] + std::string(widths[0] - CharacterCount(row[0]), ' ');
        for (std::size_t c = 1; c < row.size(); ++c) {
            out += "  ";
            AppendRightAligned(out, row[c], widths[c]);
        }
        out += '\n';
    }
}

std::int64_t Now() { return static_cast<std::int64_t>(std::time(nullptr)); }

std::unique_ptr<HistoryDatabase> OpenHistory(const HistoryOptions& h, bool create) {
    // An empty --history-db means the default location; Prepare passes --record as `create`, and
    // RunHistory passes false.
    const std::string path = h.database.empty() ? HistoryDatabase::DefaultPath() : h.database;
    try {
        return std::make_unique<HistoryDatabase>(path, create);
    } catch (const HistoryError& e) {
        std::fprintf(stderr, "tolvane-scan: %s\n", e.what());
    }
    return nullptr;
}

std::string RunName(const RememberedRun& run) {
    return "the run of " + RunTimeText(run.facts.started);
}

// The latest run of `root` at or before WHEN, or nothing after saying so.
std::optional<RememberedRun> RunOfWhen(const HistoryDatabase& db, const std::string& root,
                                       const std::string& when) {
    // WhenLimit turns the text into a time relative to now; text it cannot read gives no limit,
    // and that is reported just like a missing run.
    const std::optional<std::int64_t> limit = WhenLimit(when, Now());
    std::optional<RememberedRun> run;
    if (limit) run = db.RunAtOrBefore(root, *limit);
    if (!run) {
        std::fprintf(stderr, "tolvane-scan: no remembered run of %s at or before %s\n",
                     VisibleControlCharacters(root).c_str(), when.c_str());
    }
    return run;
}

void WarnOtherMeasure(const RememberedRun& then, Measure now) {
    // Runs counted with different measures are still compared; this only warns.
    if (then.facts.measure == now) return;
    std::fprintf(stderr, "tolvane-scan: warning: %s counted %s, and this one counts %s\n",
                 RunName(then).c_str(),
                 then.facts.measure == Measure::kAllocated ? "the space on disk" : "lengths",
                 now == Measure::kAllocated ? "the space on disk" : "lengths");
}

// The total as the data file writes it, but 0 as "0" (the file leaves it
// empty).
std::string Exact(std::uint64_t bytes, SizeUnit unit) {
    return std::to_string(RoundedQuotient(Ratio{bytes, unit.divisor}));
}

std::uint64_t Rounded(std::uint64_t bytes, SizeUnit unit) {
    return RoundedQuotient(Ratio{bytes, unit.divisor});
}

int PrintRuns(const HistoryDatabase& db, const Arguments& args, SizeUnit unit) {
    std::optional<std::string> root;
    if (args.haveRoot) {
        const AbsolutePath absolute = AbsoluteRoot(args.root);
        if (!absolute.problem.empty()) {
            std::fprintf(stderr, "tolvane-scan: %s\n", absolute.problem.c_str());
            return 1;
        }
        root = absolute.path;
    }
    const std::vector<RememberedRun> runs = root ? db.Runs(std::string_view(*root)) : db.Runs();
    // Newest first: a run's "before" is the next one of its root below it.
    std::string out;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const RunFacts& f = runs[i].facts;
        std::string change = "new";
        // The search looks further down for the next older run of the same root, and with none the
        // run is marked "new". The change is taken between totals already rounded to the unit, so
        // it agrees with the printed figures.
        for (std::size_t j = i + 1; j < runs.size(); ++j) {
            if (runs[j].facts.root != f.root) continue;
            change = SignedChange(Rounded(f.total, unit), Rounded(runs[j].facts.total, unit));
            break;
        }
        // Each output line has four tab-separated fields: start time, root with control characters
        // made visible, exact total and change.
        out += RunTimeText(f.started) + '\t' + VisibleControlCharacters(f.root) + '\t' +
               Exact(f.total, unit) + '\t' + change + '\n';
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}

// "▁▃█": one bar a run, from the smallest total to the largest.
std::string Sparkline(const std::vector<HistoryDatabase::TrendPoint>& points, bool utf8) {
    static const char* const kBars[] = {"▁", "▂", "▃", "▄", "▅", "▆", "▇", "█"};
    // For locales without UTF-8, eight ASCII characters of rising ink stand in for the block
    // characters.
    static const char kAscii[] = "_.-:=+*#";
    std::uint64_t low = UINT64_MAX, high = 0;
    for (const auto& p : points) {
        low = std::min(low, p.total);
        high = std::max(high, p.total);
    }
    std::string line;
    for (const auto& p : points) {
        // The total is scaled into 0 to 7 between low and high, rounded to nearest. With low 100,
        // high 200 and total 150, 50 × 7 / 100 + 0.5 = 4.0 gives level 4. When all totals are
        // equal, every bar is the top one.
        const std::size_t level =
            high == low ? 7
                        : static_cast<std::size_t>(static_cast<double>(p.total - low) * 7.0 /
                                                       static_cast<double>(high - low) +
                                                   0.5);
        if (utf8)
            line += kBars[level];
        else
            line += kAscii[level];
    }
    return line;
}

int PrintTrend(const HistoryDatabase& db, const Arguments& args, SizeUnit unit) {
    const AbsolutePath absolute = AbsoluteRoot(args.options.history.trend);
    if (!absolute.problem.empty()) {
        std::fprintf(stderr, "tolvane-scan: %s\n", absolute.problem.c_str());
        return 1;
    }
    const auto points = db.Trend(absolute.path);
    // A trend is printed only if at least one run holds the path; runs without it still appear,
    // shown as "-" on a terminal.
    const bool any =
        std::any_of(points.begin(), points.end(), [](const auto& p) { return p.present; });
    if (!any) {
        std::fprintf(stderr, "tolvane-scan: no remembered run holds %s\n",
                     VisibleControlCharacters(absolute.path).c_str());
        return 1;
    }
    std::string out;
    // Outside a terminal, each run gets one line of tab-separated time and exact total, with no
    // header, table, sparkline or growth line.
    if (!IsTerminal(1)) {
        for (const auto& p : points)
            out += RunTimeText(p.run.facts.started) + '\t' + Exact(p.total, unit) + '\n';
        std::fwrite(out.data(), 1, out.size(), stdout);
        return 0;
    }
    // The locale is set before LocaleIsUtf8 is asked, so block characters are used only where the
    // environment is UTF-8.
    std::setlocale(LC_CTYPE, "");
    const std::string unitName(UnitName(unit));
    out += "Trend of " + VisibleControlCharacters(absolute.path) + " (in " + unitName + "):\n";
    std::vector<std::vector<std::string>> rows{{"time", "total", "change"}};
    for (std::size_t i = 0; i < points.size(); ++i) {
        const auto& p = points[i];
        // Each change is against the previous point, so the first row's change is left blank.
        std::string change =
            i == 0 ? std::string()
                   : SignedChange(Rounded(p.total, unit), Rounded(points[i - 1].total, unit));
        rows.push_back({RunTimeText(p.run.facts.started),
                        p.present ? FormatNumber(Rounded(p.total, unit), patterns::kListing)
                                  : std::string("-"),
                        change});
    }
    AppendColumns(out, rows);
    out += Sparkline(points, LocaleIsUtf8()) + '\n';
    const auto& first = points.front();
    const auto& last = points.back();
    // Growth is the difference between the first and last totals, in the chosen unit, spread over
    // the days between their starts: 2,000 more over 10 days prints +200.0 a day. It is left out
    // for a single run, or when the first and last runs started at the same time.
    const double days =
        static_cast<double>(last.run.facts.started - first.run.facts.started) / 86400.0;
    if (points.size() > 1 && days > 0) {
        const double change = static_cast<double>(last.total) - static_cast<double>(first.total);
        char text[160];
        std::snprintf(text, sizeof text, "Growth: %+.1f %s a day over %.1f days\n",
                      change / static_cast<double>(unit.divisor) / days, unitName.c_str(), days);
        out += text;
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}

int PrintBetweenRuns(const HistoryDatabase& db, const Arguments& args, SizeUnit unit) {
    const AbsolutePath root = AbsoluteRoot(args.root);
    if (!root.problem.empty()) {
        std::fprintf(stderr, "tolvane-scan: %s\n", root.problem.c_str());
        return 1;
    }
    const HistoryOptions& h = args.options.history;
    const auto then = RunOfWhen(db, root.path, h.since);
    if (!then) return 1;
    const auto now = RunOfWhen(db, root.path, h.until);
    if (!now) return 1;
    WarnOtherMeasure(*then, now->facts.measure);
    // CompareRuns takes the newer run first, the same order CompareDataFiles uses.
    const ChangeReport report = db.CompareRuns(now->id, then->id, unit, args.options.top);
    const std::string text = ChangeReportText(report, RunName(*then), unit);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}

int Forget(HistoryDatabase& db, const Arguments& args) {
    // DateStart reads --forget-before as the start of a date; runs before it are removed, then the
    // count and the database file's size in bytes are printed.
    const std::optional<std::int64_t> limit = DateStart(args.options.history.forgetBefore);
    const std::size_t forgotten = db.ForgetBefore(*limit);
    std::printf("Forgot %zu run%s; %s takes %s bytes.\n", forgotten, forgotten == 1 ? "" : "s",
                VisibleControlCharacters(db.Path()).c_str(),
                FormatNumber(db.FileBytes(), patterns::kListing).c_str());
    return 0;
}

}  // namespace

WalkHistory::WalkHistory() = default;
WalkHistory::~WalkHistory() {
    // A pending background read is waited for here, so the thread never outlives db_, which it
    // reads through and which is destroyed only after this body.
    if (previous_.valid()) previous_.wait();
}

bool WalkHistory::Prepare(const Options& options, const std::string& root) {
    const HistoryOptions& h = options.history;
    db_ = OpenHistory(h, h.record);
    if (!db_) return false;
    try {
        if (!h.since.empty()) {
            const auto run = RunOfWhen(*db_, root, h.since);
            if (!run) return false;
            WarnOtherMeasure(*run, options.settings.measure);
            // The --since run is read in this walk's unit, so the later comparison is made in a
            // single unit.
            then_ = db_->ReadRun(run->id, ChooseSizeUnit(options.settings.unit));
            thenName_ = RunName(*run);
        }
    } catch (const HistoryError& e) {
        std::fprintf(stderr, "tolvane-scan: %s\n", e.what());
        return false;
    }
    // A scan read --from names its root only once read.
    if (h.record && !root.empty()) {
        // The previous state is read on another thread while the walk runs. The lambda holds a raw
        // pointer to the database, which stays valid because Record or the destructor waits for
        // the result.
        previous_ = std::async(std::launch::async,
                               [db = db_.get(), root]() -> std::unique_ptr<PreviousState> {
                                   try {
                                       return db->ReadPrevious(root);
                                   } catch (const HistoryError&) {
                                       return nullptr;  // the record reads it again, and says why
                                   }
                               });
    }
    return true;
}

bool WalkHistory::Record(const Options& options, const DirectoryTree& tree, std::int64_t started,
                         std::uint64_t unreadDirectories, std::uint64_t unreadEntries) {
    // Recording is skipped, and counts as success, when --record was not given or the tree is
    // empty.
    if (!options.history.record || tree.Empty()) return true;
    RunFacts facts;
    const NodeId root = tree.Root();
    facts.root = tree.Tag(root);
    facts.started = started;
    facts.ended = Now();
    facts.measure = options.settings.measure;
    facts.countLinksOnce = options.settings.countLinksOnce;
    // Exclusions are stored one pattern per line, with "caches" standing for the cache-directory
    // option.
    for (const std::string& p : options.settings.exclusions.patterns) facts.exclusions += p + '\n';
    if (options.settings.exclusions.cacheDirectories) facts.exclusions += "caches\n";
    facts.total = tree.Shown(root);
    facts.files = tree.Files(root);
    facts.directories = tree.Size();
    facts.unreadDirectories = unreadDirectories;
    facts.unreadEntries = unreadEntries;
    std::unique_ptr<PreviousState> previous;
    // get() waits for the background read and may be called only once; valid() covers a walk that
    // started no read, such as one read --from.
    if (previous_.valid()) previous = previous_.get();
    try {
        db_->Record(facts, tree, previous.get());
        return true;
    } catch (const HistoryError& e) {
        std::fprintf(stderr, "tolvane-scan: %s\n", e.what());
    }
    return false;
}

int RunHistory(const Arguments& args) {
    const HistoryOptions& h = args.options.history;
    const SizeUnit unit = ChooseSizeUnit(args.options.settings.unit);
    std::unique_ptr<HistoryDatabase> db = OpenHistory(h, false);
    if (!db) return 1;
    try {
        if (!h.forgetBefore.empty()) return Forget(*db, args);
        if (h.runs) return PrintRuns(*db, args, unit);
        if (!h.trend.empty()) return PrintTrend(*db, args, unit);
        return PrintBetweenRuns(*db, args, unit);
    } catch (const HistoryError& e) {
        std::fprintf(stderr, "tolvane-scan: %s\n", e.what());
    }
    return 1;
}

// The checks run in order and the first problem found is returned as text; an empty string means
// the combination can be served.
std::string HistoryCombinationProblem(const Arguments& args) {
    const HistoryOptions& h = args.options.history;
    // This counts the mutually exclusive history actions asked for; more than one is an error only
    // in history mode.
    const int asked =
        int{h.runs} + int{!h.trend.empty()} + int{!h.until.empty()} + int{!h.forgetBefore.empty()};
    // Outside history mode, only --since and --history-db are checked against the walk's other
    // options.
    if (args.mode != kHistoryMode) {
        if (!h.since.empty() && !args.options.comparePath.empty())
            return "--since and --compare do not go together";
        if (!h.since.empty() && !args.options.settings.scanFile.empty())
            return "--since needs a walk of ROOT, not --from";
        if (args.Given("--history-db") && !h.NeedsTree() && args.mode != kBrowseMode)
            return "--history-db needs --record, --since, --runs, --trend, --forget-before or "
                   "--browse";
        return {};
    }
    if (asked > 1) return "--runs, --trend, --until and --forget-before do not go together";
    if (!h.until.empty() && h.since.empty()) return "--until needs --since";
    // In history mode --since alone has nothing to compare with, because the second run comes
    // either from --until or from a walk.
    if (!h.since.empty() && h.until.empty()) return "--since without --until needs a walk";
    if (!h.until.empty() && !args.haveRoot) return "--since and --until need ROOT";
    if ((!h.trend.empty() || !h.forgetBefore.empty()) && args.haveRoot)
        return !h.trend.empty() ? "--trend takes no ROOT" : "--forget-before takes no ROOT";
    if (args.Given("--top") && h.until.empty()) return "--top needs --compare, --since or --diff";
    return {};
}

}  // namespace tolvane::cli
