/*
 * Reads a stream of exclusion patterns in 64 KiB chunks, splitting it at LF and refusing it once
 * it passes the size limit or a line passes the length limit. Each finished line goes to take,
 * which drops a trailing CR, skips blank and `#` lines and checks the rest with PatternProblem.
 * Any refusal empties the patterns and names the current line in problem.
 */
#include "scan/pattern_file.h"

#include <cerrno>
#include <cstring>
#include <string_view>

#include "scan/exclusions.h"

namespace tolvane {

PatternFile ReadPatternFile(std::FILE* file) {
    PatternFile out;
    std::string line;
    std::size_t lineNumber = 1;
    std::size_t total = 0;
    bool atStart = true;
    const auto fail = [&](const std::string& what) {
        out.patterns.clear();
        out.problem = "line " + std::to_string(lineNumber) + ": " + what;
        return out;
    };
    const auto take = [&]() -> std::string {
        std::string_view pattern(line);
        if (!pattern.empty() && pattern.back() == '\r') pattern.remove_suffix(1);
        if (pattern.empty() || pattern.front() == '#') return {};
        if (std::string why = PatternProblem(pattern); !why.empty()) return why;
        out.patterns.emplace_back(pattern);
        return {};
    };
    char chunk[64 * 1024];
    for (;;) {
        const std::size_t got = std::fread(chunk, 1, sizeof chunk, file);
        if (got == 0) {
            // When errno is zero, EIO's text is used so the message still names an error.
            if (std::ferror(file)) return fail(std::strerror(errno ? errno : EIO));
            break;
        }
        total += got;
        // Checked per chunk, so at most one chunk beyond the limit is read before the file is
        // refused.
        if (total > kPatternFileLimit) {
            out.patterns.clear();
            out.problem = "larger than 16 MiB: not a file of patterns";
            return out;
        }
        std::string_view piece(chunk, got);
        if (atStart) {
            // An editor's byte-order mark is no part of the first pattern.
            static constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
            if (piece.substr(0, kByteOrderMark.size()) == kByteOrderMark)
                piece.remove_prefix(kByteOrderMark.size());
            atStart = false;
        }
        for (const char c : piece) {
            if (c == '\0') return fail("a NUL byte: this is a binary file, not a file of patterns");
            if (c != '\n') {
                // Checked before appending, so a 4,096-byte line passes and its 4,097th byte
                // fails; a CR before the LF counts toward the limit.
                if (line.size() == kPatternLineLimit)
                    return fail("longer than 4,096 bytes: not a pattern");
                line += c;
                continue;
            }
            if (std::string why = take(); !why.empty()) return fail(why);
            line.clear();
            ++lineNumber;
        }
    }
    // Takes a last line that has no LF after it; an empty one is skipped.
    if (std::string why = take(); !why.empty()) return fail(why);
    return out;
}

}  // namespace tolvane
