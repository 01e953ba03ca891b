// Wildcard patterns as the walk's exclusions and Find have them, on UTF-8
// characters: `*` any run of characters, `?` one character, `[a-z]` /
// `[!a-z]` a character in or not in a set (ranges over code points), `\`
// makes the next character plain; a `[` without its `]` is a plain `[`.
// Bytes that are not UTF-8 each count as one character, equal only to
// themselves. `*`, `?` and sets never match a `/`, so a pattern with `/` in
// it stays within one directory's name at each step.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tolvane {

// A pattern made ready once to match many names.
class Wildcard {
  public:
    explicit Wildcard(std::string_view pattern);
    // Whether the whole of `text` matches.
    bool Matches(std::string_view text) const;
    const std::string& Pattern() const { return pattern_; }

  private:
    std::string pattern_;
    std::uint8_t way_;  // how it is matched (wildcard.cpp)
};

// Whether the whole of `text` matches the wildcard `pattern`.
bool WildcardMatch(std::string_view pattern, std::string_view text);

// Whether `pattern` holds a `*`, a `?` or a set closed by its `]`: anything
// else matches only itself.
bool IsWildcardPattern(std::string_view pattern);

}  // namespace tolvane
