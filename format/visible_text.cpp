#include "format/visible_text.h"

#include <algorithm>

namespace tolvane {
namespace {

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

}  // namespace

bool HasControlCharacters(std::string_view text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return IsControl(static_cast<unsigned char>(c)); });
}

std::string VisibleControlCharacters(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (!IsControl(c)) {
            out += ch;
            continue;
        }
        // U+2400 + c is E2 90 80+c in UTF-8; DEL's picture is U+2421.
        const unsigned char last = c == 0x7f ? 0xa1 : static_cast<unsigned char>(0x80 + c);
        out += static_cast<char>(0xe2);
        out += static_cast<char>(0x90);
        out += static_cast<char>(last);
    }
    return out;
}

}  // namespace tolvane
