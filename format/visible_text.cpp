#include "format/visible_text.h"

namespace tolvane {
namespace {

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

// The length of the hidden format character that starts `text`, 0 for none;
// its code point in `code`.
std::size_t HiddenFormatCharacter(std::string_view text, char32_t& code) {
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    if (text.size() >= 2 && byte(0) == 0xc2 && byte(1) >= 0x80 && byte(1) <= 0x9f) {
        code = byte(1);  // a C1 control, U+0080 to U+009F
        return 2;
    }
    if (text.size() >= 2 && byte(0) == 0xd8 && byte(1) == 0x9c) {
        code = 0x061c;  // ARABIC LETTER MARK
        return 2;
    }
    if (text.size() < 3 || byte(0) != 0xe2) return 0;
    code = 0x2000 + ((byte(1) & 0x3fu) << 6) + (byte(2) & 0x3fu);
    if (byte(1) == 0x80 &&
        (code == 0x200e || code == 0x200f || (code >= 0x2028 && code <= 0x202e))) {
        return 3;  // LRM, RLM, line and paragraph separators, embeddings, overrides
    }
    if (byte(1) == 0x81 && code >= 0x2066 && code <= 0x2069) return 3;  // isolates
    return 0;
}

// The length of the space that starts `text`, 0 for none; its code point in
// `code`. Besides the ASCII space, the Unicode spaces and the zero-width ones
// (U+200B, U+2060, U+FEFF): at a name's end any of them looks like nothing.
std::size_t SpaceCharacter(std::string_view text, char32_t& code) {
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    if (text.empty()) return 0;
    if (byte(0) == 0x20) {
        code = 0x20;
        return 1;
    }
    if (text.size() >= 2 && byte(0) == 0xc2 && byte(1) == 0xa0) {
        code = 0xa0;
        return 2;
    }
    if (text.size() < 3 || byte(0) < 0xe1 || byte(0) > 0xef) return 0;
    if ((byte(1) & 0xc0) != 0x80 || (byte(2) & 0xc0) != 0x80) return 0;
    code = (static_cast<char32_t>(byte(0) & 0x0fu) << 12) + ((byte(1) & 0x3fu) << 6) +
           (byte(2) & 0x3fu);
    const bool space = code == 0x1680 || (code >= 0x2000 && code <= 0x200b) || code == 0x202f ||
                       code == 0x205f || code == 0x2060 || code == 0x3000 || code == 0xfeff;
    return space ? 3 : 0;
}

// What ends one name and starts the next in a path.
bool IsSeparator(char c) {
#ifdef _WIN32
    return c == '/' || c == '\\';
#else
    return c == '/';
#endif
}

void AppendCode(std::string& out, char32_t code) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += "<U+";
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(code >> shift) & 0xf];
    out += '>';
}

// A space at a name's start or end: the ASCII space as U+2423 OPEN BOX, the
// others as their code.
void AppendSpaceMark(std::string& out, char32_t code) {
    if (code == 0x20) {
        out += "\xE2\x90\xA3";
    } else {
        AppendCode(out, code);
    }
}

void AppendControlsVisible(std::string& out, std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        char32_t code = 0;
        if (const std::size_t length = HiddenFormatCharacter(text.substr(i), code)) {
            AppendCode(out, code);
            i += length;
            continue;
        }
        ++i;
        if (!IsControl(c)) {
            out += static_cast<char>(c);
            continue;
        }
        // U+2400 + c is E2 90 80+c in UTF-8; DEL's picture is U+2421.
        const unsigned char last = c == 0x7f ? 0xa1 : static_cast<unsigned char>(0x80 + c);
        out += static_cast<char>(0xe2);
        out += static_cast<char>(0x90);
        out += static_cast<char>(last);
    }
}

// One name: its spaces at either end marked, its control characters visible.
void AppendName(std::string& out, std::string_view name) {
    char32_t code = 0;
    while (const std::size_t length = SpaceCharacter(name, code)) {
        AppendSpaceMark(out, code);
        name.remove_prefix(length);
    }
    // Where the spaces at the end start: after the last character that is
    // not one.
    std::size_t end = 0;
    for (std::size_t i = 0; i < name.size();) {
        if (const std::size_t length = SpaceCharacter(name.substr(i), code)) {
            i += length;
        } else {
            end = ++i;
        }
    }
    AppendControlsVisible(out, name.substr(0, end));
    for (std::size_t i = end; i < name.size();) {
        const std::size_t length = SpaceCharacter(name.substr(i), code);
        AppendSpaceMark(out, code);
        i += length;
    }
}

}  // namespace

bool HasControlCharacters(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t code = 0;
        if (IsControl(static_cast<unsigned char>(text[i])) ||
            HiddenFormatCharacter(text.substr(i), code) != 0) {
            return true;
        }
    }
    return false;
}

std::string VisibleControlCharacters(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    AppendControlsVisible(out, text);
    return out;
}

std::string VisibleName(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (std::size_t start = 0; start <= name.size();) {
        std::size_t end = start;
        while (end < name.size() && !IsSeparator(name[end])) ++end;
        AppendName(out, name.substr(start, end - start));
        if (end == name.size()) break;
        out += name[end];
        start = end + 1;
    }
    return out;
}

std::string IsolatedName(std::string_view name) {
    std::string out = "\xE2\x81\xA8";  // U+2068
    out += VisibleName(name);
    out += "\xE2\x81\xA9";  // U+2069
    return out;
}

}  // namespace tolvane
