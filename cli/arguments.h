// tolvane-scan's arguments: one table of options, read in one place, then
// checked as a whole. An option is a row of the table; what it goes with,
// what its value must be and what --help says of it live in that row only.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_host.h"

namespace tolvane::cli {

// What a command line asks for: bits, so a row can name every mode it fits.
enum Mode : std::uint8_t {
    kWalkMode = 1,      // walk ROOT (or read --from) and write the outputs
    kDiffMode = 2,      // --diff: two data files, no walk
    kListMode = 4,      // --list: one directory's listing
    kBrowseMode = 8,    // --browse: the terminal browser
    kHistoryMode = 16,  // --runs, --trend, --until, --forget-before: the history, no walk
};

struct Arguments;

struct OptionSpec {
    std::string_view name;
    std::string_view alias;  // another spelling ("-h"), or empty
    int values = 0;          // how many values follow it: 0, 1 or 2
    std::string_view valueName;
    std::uint8_t modes = kWalkMode;
    // It gives a walk an output of its own; without any, the walk prints
    // the root's largest entries.
    bool output = false;
    // The usage error when a value is missing or not good.
    std::string_view problem;
    // What --help says; lines after the first are indented by the usage.
    std::string_view help;
    // Stores the values; false when they are not good.
    bool (*apply)(Arguments& args, std::string_view value, std::string_view second) = nullptr;
    // Given again, it adds to what it gave; an option with a value that is
    // not would silently drop the first one, and is refused.
    bool repeatable = false;
};

struct Arguments {
    Options options;
    Mode mode = kWalkMode;
    bool help = false;
    bool version = false;
    std::string root;
    bool haveRoot = false;
    std::vector<std::string> diffFiles;  // --diff OLD NEW
    // Every option given, in order, as its row.
    std::vector<const OptionSpec*> given;
    // A file an option names that was read and refused (--exclude-from's
    // patterns): an error, status 1, rather than wrong usage.
    std::string fileProblem;

    bool Given(std::string_view name) const;
    // A walk with no output option prints the root's largest entries.
    bool DefaultOutput() const;
};

std::span<const OptionSpec> OptionTable();

// The usage text --help prints, its option lines made from the table.
std::string UsageText();

// Reads the arguments (without the program's name). `problem` is a usage
// error, empty when the arguments read well; --help and --version end the
// reading where they stand.
struct ParsedArguments {
    Arguments args;
    std::string problem;
};
ParsedArguments ParseArguments(const std::vector<std::string>& argv);

// The usage error of arguments that read well but do not go together (an
// option another mode does not take, two outputs on one file); empty when
// they do.
std::string CombinationProblem(const Arguments& args);

}  // namespace tolvane::cli
