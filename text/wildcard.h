// Wildcard patterns as the walk's exclusions and Find have them: `*` any
// run of bytes, `?` one byte, `[a-z]` / `[!a-z]` a byte in or not in a set,
// `\` makes the next byte plain. `*`, `?` and sets never match a `/`, so a
// pattern with `/` in it stays within one directory's name at each step.
#pragma once

#include <string_view>

namespace tolvane {

// Whether the whole of `text` matches the wildcard `pattern`.
bool WildcardMatch(std::string_view pattern, std::string_view text);

}  // namespace tolvane
