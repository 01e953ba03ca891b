// A file of exclusion patterns (--exclude-from), read with bounds: it comes
// from the user, but a wrong name (/dev/zero, a binary, an endless pipe) must
// end in a message, never in all the memory there is.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace tolvane {

inline constexpr std::size_t kPatternLineLimit = 4096;
inline constexpr std::size_t kPatternFileLimit = std::size_t{16} << 20;

struct PatternFile {
    std::vector<std::string> patterns;
    // Why the file is refused ("line 3: a NUL byte: ..."); empty when read.
    std::string problem;
};

// One pattern a line as PatternsFromText takes them (blank lines and `#`
// comments skipped, a CR before the LF dropped), a UTF-8 byte-order mark at
// the start left out. Refuses a NUL byte, a line longer than
// kPatternLineLimit bytes, a file larger than kPatternFileLimit, a read
// error, and a pattern PatternProblem refuses, each naming its line.
PatternFile ReadPatternFile(std::FILE* file);

}  // namespace tolvane
