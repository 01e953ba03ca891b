/*
 * Measures UTF-8 text in characters rather than bytes. SequenceLength decides how many bytes the
 * character at the front takes: a well-formed sequence counts as one character, and otherwise a
 * single byte does. Each public function measures its text through it.
 */
#include "format/text_columns.h"

namespace tolvane {
namespace {

// The length of the well-formed UTF-8 sequence at the start of `s`, or 1.
std::size_t SequenceLength(std::string_view s) {
    // The view must not be empty; both callers check this before calling.
    const auto b0 = static_cast<unsigned char>(s[0]);
    std::size_t length = 1;
    unsigned char low = 0x80, high = 0xbf;  // the second byte's range
    if (b0 >= 0xc2 && b0 <= 0xdf) {
        length = 2;
    } else if (b0 >= 0xe0 && b0 <= 0xef) {
        length = 3;
        if (b0 == 0xe0) low = 0xa0;   // no overlong forms
        if (b0 == 0xed) high = 0x9f;  // no surrogates
    } else if (b0 >= 0xf0 && b0 <= 0xf4) {
        length = 4;
        if (b0 == 0xf0) low = 0x90;
        if (b0 == 0xf4) high = 0x8f;  // nothing past U+10FFFF
    } else {
        return 1;
    }
    // A sequence cut short by the end of the text is counted byte by byte, so E2 80 alone is two
    // characters.
    if (s.size() < length) return 1;
    for (std::size_t i = 1; i < length; ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        const unsigned char lo = i == 1 ? low : 0x80, hi = i == 1 ? high : 0xbf;
        if (b < lo || b > hi) return 1;
    }
    return length;
}

}  // namespace

std::size_t CharacterCount(std::string_view text) {
    std::size_t count = 0;
    while (!text.empty()) {
        text.remove_prefix(SequenceLength(text));
        ++count;
    }
    return count;
}

std::size_t BytesOfCharacters(std::string_view text, std::size_t characters) {
    std::size_t bytes = 0;
    for (; characters > 0 && bytes < text.size(); --characters) {
        bytes += SequenceLength(text.substr(bytes));
    }
    return bytes;
}

void AppendRightAligned(std::string& out, std::string_view value, std::size_t columns) {
    // Padding is based on characters, so a value with a three-byte U+202F separator still gets the
    // right number of spaces.
    const std::size_t width = CharacterCount(value);
    if (width < columns) out.append(columns - width, ' ');
    out += value;
}

}  // namespace tolvane
