/*
 * Converts between Tolvane's UTF-8 paths and the 16-bit names of Windows, and shapes those names
 * for the wide calls. WidenUtf8 decodes bytes into units and splits code points past U+FFFF into
 * surrogate pairs. NarrowToUtf8 rejoins only well-formed pairs and encodes every other unit alone.
 * WidePath widens a path, makes a long relative path absolute, and then hands it to
 * ExtendedLengthPath, which SearchPattern also uses for its "*.*" pattern.
 */
#include "base/windows_path.h"

#include "base/windows_api.h"

namespace tolvane::windows {
namespace {

constexpr wchar_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Encodes one value in one to four bytes: U+00E9 gives 0xC3 0xA9. A lone surrogate below 0x10000
// takes the three-byte form like any other unit, which is how it survives the round trip.
void AppendUnit(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool IsHighSurrogate(std::uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(std::uint32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Accepts "C:" alone or "C:" followed by a separator; "C:foo" is relative to the drive's current
// directory and does not count.
bool IsDriveAbsolute(std::wstring_view p) {
    return p.size() >= 2 && p[1] == L':' &&
           ((p[0] >= L'A' && p[0] <= L'Z') || (p[0] >= L'a' && p[0] <= L'z')) &&
           (p.size() == 2 || p[2] == L'\\' || p[2] == L'/');
}

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

}  // namespace

std::wstring WidenUtf8(std::string_view text) {
    std::wstring out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        std::uint32_t cp = 0;
        std::size_t len = 0;
        std::uint32_t least = 0;
        if (c < 0x80) {
            out += static_cast<wchar_t>(c);
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F, len = 2, least = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F, len = 3, least = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07, len = 4, least = 0x10000;
        }
        // A lead byte that fits no pattern (a stray continuation byte, or 0xF8 and up) leaves len
        // at 0, and a sequence cut off by the end of the text fails here too.
        bool ok = len != 0 && i + len <= text.size();
        for (std::size_t k = 1; ok && k < len; ++k) {
            unsigned char n = static_cast<unsigned char>(text[i + k]);
            ok = IsContinuation(n);
            cp = (cp << 6) | (n & 0x3F);
        }
        // Overlong forms (0xC0 0x80 decodes to 0, below 0x80) and values past U+10FFFF become one
        // replacement. Only the lead byte is consumed, so the bytes after it are decoded again on
        // their own. Three-byte surrogate values pass, as WTF-8 needs.
        if (!ok || cp < least || cp > 0x10FFFF) {
            out += kReplacement;
            ++i;
            continue;
        }
        // U+1F600 becomes 0xF600 after the subtraction, which gives the high unit 0xD800 + 0x3D =
        // 0xD83D and the low unit 0xDC00 + 0x200 = 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<wchar_t>(0xD800 + (cp >> 10));
            out += static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<wchar_t>(cp);
        }
        i += len;
    }
    return out;
}

void NarrowToUtf8(std::wstring_view text, std::string& out) {
    out.clear();
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t u = static_cast<std::uint16_t>(text[i]);
        // A high surrogate joins only with a low one directly after it; any other surrogate goes
        // to AppendUnit alone.
        if (IsHighSurrogate(u) && i + 1 < text.size() &&
            IsLowSurrogate(static_cast<std::uint16_t>(text[i + 1]))) {
            std::uint32_t low = static_cast<std::uint16_t>(text[++i]);
            // D83D DE00 gives (0x3D << 10) + 0x200 + 0x10000 = 0x1F600.
            u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
        }
        AppendUnit(out, u);
    }
}

std::string NarrowToUtf8(std::wstring_view text) {
    std::string out;
    NarrowToUtf8(text, out);
    return out;
}

std::wstring ExtendedLengthPath(std::wstring path) {
    // A path shorter than kClassicPathLimit units passes unchanged, forward slashes included.
    if (path.size() < kClassicPathLimit) return path;
    if (path.starts_with(L"\\\\?\\") || path.starts_with(L"\\\\.\\")) return path;
    bool drive = IsDriveAbsolute(path);
    // Two leading separators mark a UNC share; requiring more than two units keeps a bare "\\"
    // out.
    bool unc = path.size() > 2 && IsSeparator(path[0]) && IsSeparator(path[1]);
    if (!drive && !unc) return path;
    for (wchar_t& c : path) {
        if (c == L'/') c = L'\\';
    }
    // A UNC path drops its own two leading separators, so \\server\share\x becomes
    // \\?\UNC\server\share\x.
    return drive ? L"\\\\?\\" + path : L"\\\\?\\UNC\\" + path.substr(2);
}

std::wstring WidePath(std::string_view path) {
    std::wstring wide = WidenUtf8(path);
    if (wide.size() >= kClassicPathLimit && !IsDriveAbsolute(wide) &&
        !(wide.size() > 2 && IsSeparator(wide[0]) && IsSeparator(wide[1]))) {
        // A long relative path: only the full form can take the prefix.
        DWORD need = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
        // The first call, with no buffer, returns the size needed including the terminator. The
        // second returns the length written without it, so got < need confirms that the path fit.
        // On any failure the path stays relative, and ExtendedLengthPath leaves it unprefixed.
        if (need > 0) {
            std::wstring full(need, L'\0');
            DWORD got = GetFullPathNameW(wide.c_str(), need, full.data(), nullptr);
            if (got > 0 && got < need) {
                full.resize(got);
                wide.swap(full);
            }
        }
    }
    return ExtendedLengthPath(std::move(wide));
}

std::wstring SearchPattern(std::string_view directory) {
    std::wstring pattern = WidenUtf8(directory);
    // A separator is added only when none ends the path, so "C:" and "C:\" both give "C:\*.*".
    if (pattern.empty() || !IsSeparator(pattern.back())) pattern += L'\\';
    pattern += L"*.*";
    // The length tested includes the four added units, so a directory just under the limit still
    // gets a prefixed pattern.
    return ExtendedLengthPath(std::move(pattern));
}

}  // namespace tolvane::windows
