// tolvane-scan: the walk of the window, from the command line.
#include <clocale>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/query_text.h"
#include "base/licence.h"
#include "cli/arguments.h"
#ifdef TOLVANE_BROWSER
#include "cli/browse_command.h"
#endif
#include "cli/cli_host.h"
#include "cli/command_line.h"
#include "cli/compare_command.h"
#include "cli/history_command.h"
#include "cli/root_entries.h"
#include "cli/source_seam.h"
#include "cli/terminal_text.h"
#include "listing/contents_listing.h"
#include "scan/walkable.h"

namespace {

using namespace tolvane;

// Output that could not be written (a full disk, a closed pipe) is an error.
int FinishOutput() {
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fputs("tolvane-scan: standard output could not be written\n", stderr);
        return 1;
    }
    return 0;
}

// The reason and where to read more: the reason must stay in sight on a
// small terminal, which the whole usage text would scroll it off.
int Usage(const std::string& problem) {
    std::fprintf(stderr, "tolvane-scan: %s\ntry tolvane-scan --help\n", problem.c_str());
    return 2;
}

// A ROOT or DIR made absolute and checked to be a directory that can be
// listed; empty after saying why not on standard error.
std::optional<std::string> ReadableDirectory(const std::string& arg) {
    const cli::AbsolutePath absolute = cli::AbsoluteRoot(arg);
    if (!absolute.problem.empty()) {
        std::fprintf(stderr, "tolvane-scan: %s\n", absolute.problem.c_str());
        return std::nullopt;
    }
    if (std::string problem = DirectoryProblem(absolute.path); !problem.empty()) {
        std::fprintf(stderr, "tolvane-scan: %s: %s\n", absolute.path.c_str(), problem.c_str());
        return std::nullopt;
    }
    return absolute.path;
}

int RunList(const cli::Options& options) {
    const std::optional<std::string> dir = ReadableDirectory(options.listDirectory);
    if (!dir) return 1;
    auto source = MakeListingSource(options.settings.threads, false);
    std::string text = ContentsText(*source, *dir, options.settings.sortFileList);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return FinishOutput();
}

// The root's total and its largest entries, for a walk without outputs.
void PrintRootEntries(const cli::Arguments& args, const cli::CliHost& host) {
    cli::RootEntriesStyle style;
    const cli::TerminalSize size = cli::SizeOfTerminal(1);
    // -0 is for scripts: the exact form even on a terminal.
    style.terminal = size.columns > 0 && !args.options.nullRecords;
    if (args.options.nullRecords) style.end = '\0';
    if (style.terminal) {
        // The terminal's character set, to measure and show names.
        std::setlocale(LC_CTYPE, "");
        style.utf8 = cli::LocaleIsUtf8();
        style.columns = size.columns;
        style.rows = size.rows > 4 ? size.rows - 2 : 0;
    }
    // -0's records hold exact numbers, as --largest's do in a pipe.
    style.unitGiven = args.Given("--unit") || args.options.nullRecords;
    style.unit = ChooseSizeUnit(args.options.settings.unit);
    if (args.options.age.Any()) style.times = args.options.age.Times();
    cli::PrintRootEntries(host.TreeStore(), host.MapFiles(), style, stdout);
}

// --largest, --types and --find, in that order, each as the window counts.
// On a terminal readable, as the window shows them; elsewhere exact.
void PrintFileQueries(const cli::Options& options, const cli::CliHost& host) {
    const FileScope scope{host.MapFiles(), 0, options.settings.measure};
    RecordStyle style;
    style.exact = options.nullRecords || !cli::IsTerminal(1);
    style.unit = ChooseSizeUnit(options.settings.unit);
    if (options.nullRecords) style.end = '\0';
    // --older-than and --newer-than: files by their time, and no
    // directory, whose time is its newest file's only.
    FileFilter filter;
    filter.anyTime = !options.age.Any();
    filter.period = options.age.Times();
    std::string text;
    if (options.largest > 0)
        text += LargestFilesText(scope, LargestFiles(scope, options.largest, filter), style);
    if (options.types) text += TypeTableText(scope, TypesOf(scope), style);
    if (!options.find.empty()) {
        std::vector<FoundName> found = FindNames(scope, NamePattern(options.find));
        if (options.age.Any()) {
            std::erase_if(found, [&](const FoundName& n) {
                return n.directory || !filter.Keeps(scope.store, n.file);
            });
        }
        text += FoundNamesText(scope, found, style);
    }
    if (options.ageChart)
        text += AgeChartText(AgesOf(scope, static_cast<FileTime>(std::time(nullptr))), style);
    std::fwrite(text.data(), 1, text.size(), stdout);
}

int RunWalk(const cli::Arguments& args) {
    cli::Options options = args.options;
    options.rootEntries = args.DefaultOutput();
    if (options.duplicates.wanted && !options.settings.scanFile.empty()) {
        std::fputs(
            "tolvane-scan: --duplicates reads the files' content, which a scan read back "
            "(--from) does not hold\n",
            stderr);
        return 1;
    }
    if (options.settings.scanFile.empty()) {
        const std::optional<std::string> root = ReadableDirectory(args.root);
        if (!root) return 1;
        options.settings.rootDirectory = *root;
    }
    if (!options.map.path.empty()) {
        // Before the walk: an hour's walk must not end in "cannot write".
        if (std::string problem = cli::MapFileProblem(options.map.path); !problem.empty()) {
            std::fprintf(stderr, "tolvane-scan: %s: %s\n", options.map.path.c_str(),
                         problem.c_str());
            return 1;
        }
    }
    // A bad data file stops here, before an hour's walk.
    std::optional<DataFile> then;
    if (!options.comparePath.empty()) {
        then = cli::ReadDataFile(options.comparePath);
        if (!then) return 1;
    }
    // The history too: one that cannot be used stops the program here.
    std::optional<cli::WalkHistory> history;
    if (options.history.NeedsTree() &&
        !history.emplace().Prepare(options, options.settings.rootDirectory))
        return 1;
    cli::InstallStopHandlers();
    cli::CliHost host(options);
    WalkRun run(host);
    const auto started = static_cast<std::int64_t>(std::time(nullptr));
    if (WalkRun::SourceMaker maker = cli::WalkSourceMaker()) run.SetSourceMaker(std::move(maker));
    RunOutcome outcome = run.Run();
    if (outcome == RunOutcome::kFailed) return 1;
    if (options.settings.showSummary) {
        for (const std::string& pattern : run.UnmatchedPatterns())
            std::printf("--exclude %s matched nothing\n", pattern.c_str());
    }
    // A stop asked for, even one that came after the last directory (while
    // the data file was written out), ends the program as the signal would.
    if (int signal = cli::gStopSignal.load()) return 128 + signal;
    if (options.printTree) {
        cli::TreeStyle style;
        style.terminal = cli::IsTerminal(1);
        if (style.terminal) {
            std::setlocale(LC_CTYPE, "");
            style.utf8 = cli::LocaleIsUtf8();
        }
        cli::PrintTree(host.TreeStore(), stdout, style);
    }
    if (options.rootEntries) PrintRootEntries(args, host);
    if (outcome == RunOutcome::kCompleted && options.FileQueries()) PrintFileQueries(options, host);
    options.map.measure = options.settings.measure;
    if (!options.map.path.empty() && !cli::WriteMap(host.MapFiles(), options.map)) return 1;
    if (then && outcome == RunOutcome::kCompleted)
        cli::PrintTreeChanges(host.TreeStore(), *then, options.comparePath, options.top);
    int duplicatesStatus = 0;
    if (options.duplicates.wanted && outcome == RunOutcome::kCompleted) {
        options.duplicates.settings.threads = options.settings.threads;
        duplicatesStatus = cli::FindAndPrintDuplicates(host.MapFiles(), options.duplicates,
                                                       args.Given("--unit"), options.settings.unit);
        if (duplicatesStatus > cli::kSomethingNotRead) return duplicatesStatus;  // stopped
    }
    if (history && history->Then() && outcome == RunOutcome::kCompleted)
        cli::PrintTreeChanges(host.TreeStore(), *history->Then(), history->ThenName(), options.top);
    // Only a walk that went to the end is remembered: a stopped one would
    // show every directory it did not reach as gone.
    if (history && outcome == RunOutcome::kCompleted &&
        !history->Record(options, host.TreeStore(), started, run.UnreadDirectories(),
                         run.UnreadEntries()))
        return 1;
    if (int status = FinishOutput()) return status;
    // Completed, but some of the tree is missing from the totals.
    return run.UnreadDirectories() + run.UnreadEntries() > 0 ? cli::kSomethingNotRead
                                                             : duplicatesStatus;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments = cli::Utf8Arguments(argc, argv);
    cli::PrepareStandardStreams();
    if (!arguments.empty()) arguments.erase(arguments.begin());  // the program's name
    const cli::ParsedArguments parsed = cli::ParseArguments(arguments);
    if (!parsed.problem.empty()) return Usage(parsed.problem);
    const cli::Arguments& args = parsed.args;
    if (args.help) {
        std::fputs(cli::UsageText().c_str(), stdout);
        return FinishOutput();
    }
    if (args.version) {
        std::fputs("tolvane-scan " TOLVANE_VERSION "\n", stdout);
        std::fputs(kLicenceNotice, stdout);
        return FinishOutput();
    }
    if (std::string problem = cli::CombinationProblem(args); !problem.empty())
        return Usage(problem);
    if (!args.fileProblem.empty()) {
        std::fprintf(stderr, "tolvane-scan: %s\n", args.fileProblem.c_str());
        return 1;
    }

    switch (args.mode) {
        case cli::kDiffMode:
            // --unit names the unit the two files were written in.
            return cli::RunDiff(args.diffFiles[0], args.diffFiles[1], args.options.top,
                                args.options.settings.unit) != 0
                       ? 1
                       : FinishOutput();
        case cli::kListMode:
            return RunList(args.options);
        case cli::kBrowseMode:
#ifdef TOLVANE_BROWSER
            return cli::RunBrowse(args);
#else
            std::fputs("tolvane-scan: this tolvane-scan was built without the terminal browser\n",
                       stderr);
            return 1;
#endif
        case cli::kHistoryMode:
            return cli::RunHistory(args) != 0 ? 1 : FinishOutput();
        case cli::kWalkMode:
            break;
    }
    return RunWalk(args);
}
