/*
 * Runs the duplicate search over a finished walk and prints its groups. FindAndPrintDuplicates
 * decides the output format from whether standard output is a terminal and from the request. It
 * runs FindDuplicates with CliDuplicateHost reporting progress, stop signals and unreadable files
 * on standard error, then hands the result to PrintDuplicates. PrintDuplicates writes directory
 * groups first and skips the file groups they cover, passing each heading, path and group end
 * through Printer. ParseSize reads size arguments with binary suffixes.
 */
#include "cli/duplicates_command.h"

#include <unistd.h>

#include <clocale>
#include <cstring>

#include "base/path_rules.h"
#include "cli/cli_host.h"
#include "cli/terminal_text.h"
#include "format/binary_size.h"

namespace tolvane::cli {
namespace {

std::string SizeText(std::uint64_t bytes, const DuplicateStyle& style) {
    // Without a chosen unit the size is shown in binary units; otherwise it is divided by the
    // unit's divisor, with a zero divisor taken as 1, and rounded half up. For example, 1,500
    // bytes with divisor 1,000 leave 500, which is at least 1,000 − 500, so the text is 2 followed
    // by the unit's name.
    if (!style.unitGiven) return FormatBinarySize(bytes);
    const std::uint64_t d = style.unit.divisor == 0 ? 1 : style.unit.divisor;
    return std::to_string(bytes / d + (bytes % d >= d - d / 2 ? 1 : 0)) + " " +
           std::string(UnitName(style.unit));
}

std::string FilePath(const FileStore& files, DirIndex dir, FileIndex file) {
    return JoinPath(files.Path(dir), files.FileName(file));
}

class Printer {
  public:
    // The style is held by reference and must outlive the printer; line_ is reused as the buffer
    // for every write.
    Printer(const DuplicateStyle& style, std::FILE* out) : style_(style), out_(out) {}

    void Heading(std::uint64_t reclaimable, std::size_t count, std::string_view what,
                 std::uint64_t each) {
        // Headings appear only on a terminal, while a pipe receives bare paths.
        if (!style_.terminal) return;
        line_ = SizeText(reclaimable, style_) + " reclaimable: " + std::to_string(count) + " " +
                std::string(what) + " of " + SizeText(each, style_) + " each\n";
        Write();
    }
    void Path(const std::string& path, bool directory) {
        if (style_.terminal) {
            // TerminalText makes the path safe to show, and a directory gets a trailing slash
            // unless it already ends in one.
            line_ = "  " + TerminalText(path, style_.utf8).text;
            if (directory && (path.empty() || path.back() != '/')) line_ += '/';
            line_ += '\n';
        } else {
            line_ = path;
            // In a pipe the path's bytes go out unchanged, each ended by NUL under -0 or otherwise
            // by a newline.
            line_ += style_.nullEnded ? '\0' : '\n';
        }
        Write();
    }
    void GroupEnd() {
        // A group ends with one more terminator: a second NUL in a NUL-ended pipe, or an empty
        // line otherwise.
        line_.assign(1, style_.nullEnded && !style_.terminal ? '\0' : '\n');
        Write();
    }
    void Line(const std::string& text) {
        line_ = text;
        Write();
    }

  private:
    void Write() { std::fwrite(line_.data(), 1, line_.size(), out_); }

    const DuplicateStyle& style_;
    std::FILE* out_;
    std::string line_;
};

// The progress line on standard error, the cancel from the stop signals,
// and the files that cannot be read named as the walk names them.
class CliDuplicateHost final : public DuplicateHost {
  public:
    // Progress is drawn only when standard error is a terminal, because the line is redrawn in
    // place with a carriage return.
    CliDuplicateHost() : progress_(isatty(STDERR_FILENO) != 0) {}
    // The host is scoped to the search in FindAndPrintDuplicates, so this clears any leftover
    // progress line before results are printed.
    ~CliDuplicateHost() override { Clear(); }

    void ShowProgress(const DuplicateProgress& p) override {
        if (!progress_) return;
        shown_ = true;
        // The rate is zero until some time has passed, which avoids dividing by zero seconds.
        const double rate = p.seconds > 0 ? static_cast<double>(p.bytesRead) / p.seconds : 0;
        const std::string line = "Reading files: " + FormatBinarySize(p.bytesRead) + " of " +
                                 FormatBinarySize(p.bytesToRead) + ", " +
                                 FormatBinarySize(static_cast<std::uint64_t>(rate)) + "/s, " +
                                 std::to_string(p.filesLeft) + " files left";
        // The carriage return moves back to the line's start, and ESC [K erases whatever a longer
        // previous line left behind.
        std::fprintf(stderr, "\r%s\x1b[K", line.c_str());
        std::fflush(stderr);
    }
    bool CancelRequested() override { return gStopSignal.load(std::memory_order_relaxed) != 0; }
    void FileUnreadable(std::string_view path, int error) override {
        // The progress line is cleared first so that the message starts on a line of its own.
        Clear();
        std::fprintf(stderr, "tolvane-scan: cannot read file '%.*s': %s\n",
                     static_cast<int>(path.size()), path.data(), std::strerror(error));
    }
    void Clear() {
        if (!shown_) return;
        std::fputs("\r\x1b[K", stderr);
        std::fflush(stderr);
        shown_ = false;
    }

  private:
    bool progress_;
    bool shown_ = false;
};

std::string Plural(std::uint64_t n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

}  // namespace

void PrintDuplicates(const FileStore& files, const DuplicateResult& result,
                     const DuplicateStyle& style, std::FILE* out) {
    Printer print(style, out);
    // A terminal always gets directory groups, while a pipe gets them only with --duplicates-dirs.
    const bool directories = style.terminal || style.directories;
    std::size_t groups = 0;
    if (directories) {
        for (const DirectoryGroup& g : result.directoryGroups) {
            print.Heading(g.Reclaimable(), g.dirs.size(), "directories", g.size);
            for (DirIndex d : g.dirs) print.Path(files.Path(d), true);
            print.GroupEnd();
            ++groups;
        }
    }
    for (std::size_t i = 0; i < result.groups.size(); ++i) {
        // A pipe without directory groups gets every file group, as jdupes
        // prints them.
        if (directories && result.covered[i]) continue;
        const DuplicateGroup& g = result.groups[i];
        print.Heading(g.Reclaimable(), g.files.size(), "files", g.size);
        // g.dirs and g.files run in parallel: member m is file g.files[m] in directory g.dirs[m].
        for (std::size_t m = 0; m < g.files.size(); ++m)
            print.Path(FilePath(files, g.dirs[m], g.files[m]), false);
        print.GroupEnd();
        ++groups;
    }
    if (style.terminal) {
        print.Line(Plural(groups, "group", "groups") + ", " +
                   SizeText(result.Reclaimable(), style) + " reclaimable\n");
    }
}

// At most 19 digits are read, so the number fits 64 bits before any suffix is applied. The letter
// sets the shift: K is 10, M is 20, G is 30 and T is 40, so "3g" gives 3 shifted left by 30, which
// is 3,221,225,472 bytes.
bool ParseSize(std::string_view text, std::uint64_t& bytes) {
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
    if (digits == 0 || digits > 19) return false;
    std::uint64_t n = 0;
    for (std::size_t i = 0; i < digits; ++i) n = n * 10 + static_cast<std::uint64_t>(text[i] - '0');
    std::string_view rest = text.substr(digits);
    unsigned shift = 0;
    if (!rest.empty()) {
        static constexpr std::string_view kLetters = "KMGT";
        // Only the first suffix character is folded to upper case; after it, only nothing, "B",
        // "iB", "b" or "ib" may follow, so "1 K" and "1KB2" are rejected.
        const char upper = static_cast<char>(rest[0] >= 'a' ? rest[0] - 'a' + 'A' : rest[0]);
        const std::size_t at = kLetters.find(upper);
        if (at == std::string_view::npos) return false;
        shift = 10 * static_cast<unsigned>(at + 1);
        rest.remove_prefix(1);
        if (rest != "" && rest != "B" && rest != "iB" && rest != "b" && rest != "ib") return false;
    }
    // The shift must not push bits out of the top: for T, the number can be at most 2^64−1 shifted
    // right by 40, which is 16,777,215.
    if (shift > 0 && n > (~std::uint64_t{0} >> shift)) return false;
    bytes = n << shift;
    return true;
}

int FindAndPrintDuplicates(const FileStore& files, const DuplicateRequest& request, bool unitGiven,
                           UnitChoice unit) {
#ifdef TOLVANE_NO_DUPLICATE_SEARCH
    std::fputs("tolvane-scan: this tolvane-scan was built without the duplicate search\n", stderr);
    return 1;
#endif
    DuplicateStyle style;
    // Whether standard output is a terminal decides the whole output format; the locale is set
    // only then, so the UTF-8 check reflects the user's environment.
    style.terminal = IsTerminal(1);
    if (style.terminal) {
        std::setlocale(LC_CTYPE, "");
        style.utf8 = LocaleIsUtf8();
    }
    style.directories = request.directories;
    style.nullEnded = request.nullEnded;
    style.unitGiven = unitGiven;
    style.unit = ChooseSizeUnit(unit);
    DuplicateResult result;
    {
        CliDuplicateHost host;
        result = FindDuplicates(files, request.settings, host);
    }
    // A stop signal during the search discards the result, prints nothing and exits with 128 plus
    // the signal number.
    if (int signal = gStopSignal.load()) return 128 + signal;
    PrintDuplicates(files, result, style, stdout);
    if (result.changedWhileRead > 0) {
        std::fprintf(stderr, "tolvane-scan: %s changed while read, left out of the groups\n",
                     Plural(result.changedWhileRead, "file", "files").c_str());
    }
    // Unreadable files make the status kSomethingNotRead even though groups were printed, while
    // files that changed during reading only cause a warning.
    return result.unreadable > 0 ? kSomethingNotRead : 0;
}

}  // namespace tolvane::cli
