// tolvane-scan: the walk of the window, from the command line.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/licence.h"
#include "cli/cli_host.h"
#include "cli/command_line.h"
#include "cli/compare_command.h"
#include "listing/contents_listing.h"
#include "scan/walkable.h"

namespace {

constexpr const char* kUsage =
    "usage: tolvane-scan [--unit MB|KB|B] [--csv FILE] [--report FILE] [--tree] [--unsorted]\n"
    "                    [--summary] [--threads N] [--disk-usage] [--count-links-once]\n"
    "                    [--export FILE.json] [--map FILE.png [--map-size WxH]]\n"
    "                    [--compare OLD.csv [--top N]] ROOT\n"
    "       tolvane-scan [outputs and counting options] --from FILE.json[.gz]\n"
    "       tolvane-scan --diff OLD.csv NEW.csv [--top N] [--unit MB|KB|B]\n"
    "       tolvane-scan --list DIR [--unsorted] [--threads N]\n"
    "       tolvane-scan --help | --version\n"
    "\n"
    "Walks every directory below ROOT and rolls file sizes up into each\n"
    "directory's total.\n"
    "  --unit MB|KB|B  unit of the totals (default B)\n"
    "  --csv FILE      write \"path\",total for every directory, CR LF, post-order\n"
    "  --report FILE   write the paged report as plain text\n"
    "  --tree          print the finished tree on standard output\n"
    "  --unsorted      keep directories (and --list rows) in the order found\n"
    "  --summary       print the number of directories, files and the time taken\n"
    "  --threads N     read directories with N threads (1: no read-ahead; default:\n"
    "                  one on a spinning disk, else one per core and more while\n"
    "                  the reads wait on the disk)\n"
    "  --map FILE.png  paint the run as a treemap by file type, with a legend\n"
    "  --map-size WxH  the picture's size in pixels (default 1600x1000)\n"
    "  --disk-usage    count the space files take on disk (allocated blocks, as du\n"
    "                  does) instead of their length, in every output\n"
    "  --count-links-once\n"
    "                  count a file with several hard links once, where first met\n"
    "  --export FILE   also write the walk in ncdu's JSON export format\n"
    "  --from FILE     read a scan in ncdu's export format (plain or gzip) instead\n"
    "                  of walking ROOT\n"
    "  --compare OLD.csv\n"
    "                  after the walk, print the directories whose totals changed\n"
    "                  most since OLD.csv (a data file of an earlier run, read in\n"
    "                  this run's unit), then the new and the gone ones\n"
    "  --top N         how many of each to print (default 20)\n"
    "  --diff OLD.csv NEW.csv\n"
    "                  the same report from two data files, without a walk\n"
    "  --list DIR      print the contents listing of one directory and exit\n"
    "  --help          print this text and exit\n"
    "  --version       print the version and exit\n";

// Exit statuses: 0 everything was read; 1 an error; 2 wrong usage; 3 the walk
// completed but something could not be read; 128 + n stopped by signal n.
constexpr int kSomethingNotRead = 3;

// Output that could not be written (a full disk, a closed pipe) is an error.
int FinishOutput() {
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fputs("tolvane-scan: standard output could not be written\n", stderr);
        return 1;
    }
    return 0;
}

int Usage(const char* problem) {
    if (problem) std::fprintf(stderr, "tolvane-scan: %s\n", problem);
    std::fputs(kUsage, stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace tolvane;
    std::vector<std::string> utf8Args = cli::Utf8Arguments(argc, argv);
    std::vector<char*> utf8Argv;
    for (std::string& a : utf8Args) utf8Argv.push_back(a.data());
    utf8Argv.push_back(nullptr);
    argc = static_cast<int>(utf8Args.size());
    argv = utf8Argv.data();
    cli::PrepareStandardStreams();
    cli::Options options;
    options.settings.showSummary = false;
    std::string root;
    bool haveRoot = false;
    bool list = false;
    bool walkOption = false;    // an option that only a walk uses
    bool optionsEnded = false;  // after "--" every argument is a ROOT
    bool mapSize = false;
    bool topGiven = false;
    std::vector<std::string> diffFiles;  // --diff OLD NEW
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // An option's value; an option in its place means the value is
        // missing ("--csv --tree DIR" must not write a file named --tree).
        // A name that starts with "-" can be given as "./-name".
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) return nullptr;
            const char* next = argv[i + 1];
            if (next[0] == '-' && next[1] != '\0') return nullptr;
            return argv[++i];
        };
        if (optionsEnded) {
            if (haveRoot) return Usage("only one ROOT can be walked");
            root = arg;
            haveRoot = true;
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--version") {
            std::fputs("tolvane-scan " TOLVANE_VERSION "\n", stdout);
            std::fputs(kLicenceNotice, stdout);
            return FinishOutput();
        } else if (arg == "--unit") {
            walkOption = true;
            const char* v = value();
            if (!v) return Usage("--unit needs MB, KB or B");
            std::string u = v;
            if (u == "MB")
                options.settings.unit = UnitChoice::kMB;
            else if (u == "KB")
                options.settings.unit = UnitChoice::kKB;
            else if (u == "B")
                options.settings.unit = UnitChoice::kBytes;
            else
                return Usage("--unit needs MB, KB or B");
        } else if (arg == "--csv") {
            walkOption = true;
            const char* v = value();
            if (!v) return Usage("--csv needs a file name");
            options.settings.writeDataFile = true;
            options.settings.dataFilePath = v;
        } else if (arg == "--report") {
            walkOption = true;
            const char* v = value();
            if (!v) return Usage("--report needs a file name");
            options.settings.printReport = true;
            options.reportPath = v;
        } else if (arg == "--tree") {
            walkOption = true;
            options.printTree = true;
        } else if (arg == "--unsorted") {
            options.settings.sortedTree = false;
            options.settings.sortFileList = false;
        } else if (arg == "--summary") {
            walkOption = true;
            options.settings.showSummary = true;
        } else if (arg == "--threads") {
            const char* v = value();
            char* end = nullptr;
            long n = v ? std::strtol(v, &end, 10) : 0;
            if (!v || *end != '\0' || n < 1 || n > 256)
                return Usage("--threads needs a number from 1 to 256");
            options.settings.threads = static_cast<unsigned>(n);
        } else if (arg == "--map") {
            walkOption = true;
            const char* v = value();
            if (!v || !*v) return Usage("--map needs a file name");
            options.map.path = v;
        } else if (arg == "--map-size") {
            walkOption = true;
            mapSize = true;
            const char* v = value();
            if (!v || !cli::ParseMapSize(v, options.map)) {
                return Usage("--map-size needs WIDTHxHEIGHT, each from 16 to 16384");
            }
        } else if (arg == "--disk-usage") {
            walkOption = true;
            options.settings.measure = Measure::kAllocated;
        } else if (arg == "--count-links-once") {
            walkOption = true;
            options.settings.countLinksOnce = true;
        } else if (arg == "--export") {
            walkOption = true;
            const char* v = value();
            if (!v) return Usage("--export needs a file name");
            options.settings.exportPath = v;
        } else if (arg == "--from") {
            walkOption = true;
            const char* v = value();
            if (!v) return Usage("--from needs a file name");
            options.settings.scanFile = v;
        } else if (arg == "--compare") {
            walkOption = true;
            const char* v = value();
            if (!v || !*v) return Usage("--compare needs a data file");
            options.comparePath = v;
        } else if (arg == "--top") {
            const char* v = value();
            char* end = nullptr;
            unsigned long long n = v ? std::strtoull(v, &end, 10) : 0;
            if (!v || *end != '\0' || *v == '-' || n < 1 || n > 1000000)
                return Usage("--top needs a number from 1 to 1000000");
            options.top = static_cast<std::size_t>(n);
            topGiven = true;
        } else if (arg == "--diff") {
            const char* oldFile = value();
            const char* newFile = oldFile ? value() : nullptr;
            if (!oldFile || !newFile || !*oldFile || !*newFile)
                return Usage("--diff needs two data files, the older first");
            diffFiles = {oldFile, newFile};
        } else if (arg == "--list") {
            const char* v = value();
            if (!v) return Usage("--list needs a directory");
            list = true;
            options.listDirectory = v;
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
            return Usage(("unknown option " + arg).c_str());
        } else if (!haveRoot) {
            root = arg;
            haveRoot = true;
        } else {
            return Usage("only one ROOT can be walked");
        }
    }

    if (!diffFiles.empty()) {
        // --unit names the unit the two files were written in; nothing else
        // of a walk goes with two files.
        if (haveRoot || list) return Usage("--diff takes only --top and --unit");
        for (int i = 1; i < argc; ++i) {
            const std::string a = argv[i];
            if (a.size() > 1 && a[0] == '-' && a != "--diff" && a != "--top" && a != "--unit")
                return Usage("--diff takes only --top and --unit");
        }
        return cli::RunDiff(diffFiles[0], diffFiles[1], options.top, options.settings.unit) != 0
                   ? 1
                   : FinishOutput();
    }
    if (topGiven && options.comparePath.empty()) return Usage("--top needs --compare or --diff");

    if (list) {
        if (haveRoot) return Usage("--list takes no ROOT");
        if (walkOption) return Usage("--list takes only --unsorted and --threads");
        const cli::AbsolutePath absolute = cli::AbsoluteRoot(options.listDirectory);
        if (!absolute.problem.empty()) {
            std::fprintf(stderr, "tolvane-scan: %s\n", absolute.problem.c_str());
            return 1;
        }
        const std::string& dir = absolute.path;
        if (std::string problem = DirectoryProblem(dir); !problem.empty()) {
            std::fprintf(stderr, "tolvane-scan: %s: %s\n", dir.c_str(), problem.c_str());
            return 1;
        }
        auto source = MakeListingSource(options.settings.threads, false);
        std::string text = ContentsText(*source, dir, options.settings.sortFileList);
        std::fwrite(text.data(), 1, text.size(), stdout);
        return FinishOutput();
    }
    const bool fromScan = !options.settings.scanFile.empty();
    if (fromScan && haveRoot) return Usage("--from takes no ROOT");
    if (fromScan && !options.settings.exportPath.empty())
        return Usage("--from and --export do not go together");
    if (!haveRoot && !fromScan) return Usage("no ROOT given");
    {
        // No two outputs into one file, nor over the scan being read.
        std::vector<std::string> files;
        if (options.settings.writeDataFile) files.push_back(options.settings.dataFilePath);
        if (options.settings.printReport) files.push_back(options.reportPath);
        if (!options.settings.exportPath.empty()) files.push_back(options.settings.exportPath);
        if (fromScan) files.push_back(options.settings.scanFile);
        for (std::size_t a = 0; a < files.size(); ++a) {
            for (std::size_t b = a + 1; b < files.size(); ++b) {
                if (cli::SameOutputFile(files[a], files[b]))
                    return Usage("--csv, --report, --export and --from need different files");
            }
        }
    }

    if (mapSize && options.map.path.empty()) return Usage("--map-size needs --map");
    if (!options.map.path.empty() &&
        ((options.settings.writeDataFile &&
          cli::SameOutputFile(options.settings.dataFilePath, options.map.path)) ||
         (options.settings.printReport &&
          cli::SameOutputFile(options.reportPath, options.map.path)))) {
        return Usage("--map needs a file of its own");
    }
    // What goes to standard output would land in the middle of the file.
    if (options.printTree || options.settings.showSummary) {
        if (options.settings.writeDataFile &&
            cli::IsStandardOutputFile(options.settings.dataFilePath)) {
            return Usage("--csv and standard output need different files");
        }
        if (options.settings.printReport && cli::IsStandardOutputFile(options.reportPath)) {
            return Usage("--report and standard output need different files");
        }
    }

    if (fromScan) {
        options.settings.rootDirectory.clear();
    } else {
        const cli::AbsolutePath absolute = cli::AbsoluteRoot(root);
        if (!absolute.problem.empty()) {
            std::fprintf(stderr, "tolvane-scan: %s\n", absolute.problem.c_str());
            return 1;
        }
        options.settings.rootDirectory = absolute.path;
    }
    if (std::string problem =
            fromScan ? std::string() : DirectoryProblem(options.settings.rootDirectory);
        !problem.empty()) {
        std::fprintf(stderr, "tolvane-scan: %s: %s\n", options.settings.rootDirectory.c_str(),
                     problem.c_str());
        return 1;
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
    cli::InstallStopHandlers();
    cli::CliHost host(options);
    WalkRun run(host);
    RunOutcome outcome = run.Run();
    if (outcome == RunOutcome::kFailed) return 1;
    // A stop asked for, even one that came after the last directory (while
    // the data file was written out), ends the program as the signal would.
    if (int signal = cli::gStopSignal.load()) return 128 + signal;
    if (options.printTree) cli::PrintTree(host.TreeStore(), stdout);
    if (!options.map.path.empty() && !cli::WriteMap(host.MapFiles(), options.map)) return 1;
    if (then && outcome == RunOutcome::kCompleted)
        cli::PrintTreeChanges(host.TreeStore(), *then, options.comparePath, options.top);
    if (int status = FinishOutput()) return status;
    // Completed, but some of the tree is missing from the totals.
    return run.UnreadDirectories() + run.UnreadEntries() > 0 ? kSomethingNotRead : 0;
}
