// Case folding for finding names: the letters A to Z, and the capitals of
// Latin-1, Latin Extended-A, Greek and Cyrillic written in UTF-8, become
// their small letters, so "ÉTÉ" finds "été" and "ПАПКА" finds "папка". Each
// of these letters keeps its length in bytes, so a name folds in place;
// every other byte (an invalid sequence, a name that is not UTF-8, any
// other script) stays as it is.
#pragma once

#include <string>

namespace tolvane {

// Folds `text` in place.
void FoldCase(std::string& text);

// The small letter of a code point below U+0800, or the code point itself.
char32_t SmallLetter(char32_t c);

}  // namespace tolvane
