/*
 * Turns text into bytes a terminal can be sent, measured in the cells they take. Pieces first
 * makes control characters visible, then decodes the UTF-8 one character at a time, replacing
 * malformed sequences, direction-changing characters and unprintable ones, and records each
 * character's offset, length and width in the output. TerminalText, FitCells and WrapCells build
 * on those pieces, so they only cut or wrap between whole characters. The other functions ask the
 * platform about the locale and the terminal, and answer fixed values on Windows.
 */
#include "cli/terminal_text.h"

#include <cwchar>
#include <vector>

#ifndef _WIN32
#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

#include "format/visible_text.h"

namespace tolvane::cli {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// One character as drawn.
struct Piece {
    std::size_t offset;  // into the shown text
    std::size_t length;
    // Terminal columns: 1 for a replaced character, and 0 for a character wcwidth reports as
    // zero-width, such as a combining mark.
    std::size_t cells;
};

// The length of the well-formed UTF-8 sequence at `s`, 0 when there is none,
// and its code point.
std::size_t DecodeOne(std::string_view s, char32_t& cp) {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char c = b(0);
    std::size_t n = 0;
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    // Lead bytes 0xC0 and 0xC1 are left out because they could only start overlong two-byte forms,
    // and 0xF5 and above because they would pass U+10FFFF.
    if (c >= 0xc2 && c <= 0xdf) {
        n = 2;
        cp = c & 0x1f;
    } else if (c >= 0xe0 && c <= 0xef) {
        n = 3;
        cp = c & 0x0f;
    } else if (c >= 0xf0 && c <= 0xf4) {
        n = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    // A sequence cut short by the end of the text counts as malformed.
    if (s.size() < n) return 0;
    for (std::size_t i = 1; i < n; ++i) {
        // Every byte after the lead must have the form 10xxxxxx, and each one adds six bits to the
        // code point.
        if ((b(i) & 0xc0) != 0x80) return 0;
        cp = (cp << 6) | (b(i) & 0x3f);
    }
    // Overlong forms, surrogates and code points past U+10FFFF.
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10ffff)) ||
        (cp >= 0xd800 && cp <= 0xdfff))
        return 0;
    return n;
}

// Characters that change how the text around them is drawn.
bool ReordersText(char32_t cp) {
    // C1 controls, the Arabic letter mark, the left-to-right and right-to-left marks, the
    // embeddings and overrides, and the isolates.
    return (cp >= 0x80 && cp <= 0x9f) || cp == 0x061c || cp == 0x200e || cp == 0x200f ||
           (cp >= 0x202a && cp <= 0x202e) || (cp >= 0x2066 && cp <= 0x2069);
}

int CellsOf(char32_t cp) {
#ifdef _WIN32
    (void)cp;
    return 1;
#else
    // wcwidth gives -1 for a character it cannot print, and Pieces replaces that character; the
    // answer follows the current locale.
    return ::wcwidth(static_cast<wchar_t>(cp));
#endif
}

std::vector<Piece> Pieces(std::string_view name, bool utf8, std::string& out,
                          TextKind kind = TextKind::kName) {
    const std::string visible =
        kind == TextKind::kName ? VisibleName(name) : VisibleControlCharacters(name);
    std::vector<Piece> pieces;
    std::string_view rest = visible;
    while (!rest.empty()) {
        char32_t cp = 0;
        const std::size_t n = DecodeOne(rest, cp);
        // Offsets are taken from the current end of `out`, so they stay right even when `out`
        // already holds text.
        const std::size_t at = out.size();
        int cells = n == 0 || ReordersText(cp) ? -1 : CellsOf(cp);
        // Without UTF-8 only a printable single byte passes through, so "é" becomes one "?" of one
        // cell.
        if (!utf8 && (n != 1 || cells < 0)) {
            out += '?';
            cells = 1;
        } else if (cells < 0) {
            out += kReplacement;
            cells = 1;
        } else {
            out.append(rest.substr(0, n));
        }
        pieces.push_back({at, out.size() - at, static_cast<std::size_t>(cells)});
        // A malformed byte is skipped on its own, so decoding starts again at the very next byte.
        rest.remove_prefix(n == 0 ? 1 : n);
    }
    return pieces;
}

}  // namespace

CellText TerminalText(std::string_view name, bool utf8) {
    CellText shown{{}, 0};
    for (const Piece& p : Pieces(name, utf8, shown.text)) shown.cells += p.cells;
    return shown;
}

CellText FitCells(std::string_view name, std::size_t cells, bool utf8, TextKind kind) {
    std::string text;
    const std::vector<Piece> pieces = Pieces(name, utf8, text, kind);
    std::size_t total = 0;
    for (const Piece& p : pieces) total += p.cells;
    if (total <= cells) return {std::move(text), total};
    constexpr std::string_view kCut = "...";
    // Below five cells there is no room for the cut plus one character on each side of it.
    if (cells < kCut.size() + 2) {
        // Too narrow for a cut in the middle: the start only.
        CellText start{{}, 0};
        for (const Piece& p : pieces) {
            if (start.cells + p.cells > cells) break;
            start.text.append(text, p.offset, p.length);
            start.cells += p.cells;
        }
        return start;
    }
    // For example, a 15-letter ASCII name in 10 cells keeps 7: the head takes up to 4 ("abcd"),
    // the tail takes the 3 left ("mno"), and the result is "abcd...mno". A wide character that
    // does not fit in the head leaves its cell to the tail.
    const std::size_t keep = cells - kCut.size();
    const std::size_t headCells = (keep + 1) / 2;
    CellText head{{}, 0};
    std::size_t i = 0;
    for (; i < pieces.size() && head.cells + pieces[i].cells <= headCells; ++i) {
        head.text.append(text, pieces[i].offset, pieces[i].length);
        head.cells += pieces[i].cells;
    }
    // The end: as many whole characters as fit in what is left.
    std::size_t tailCells = 0;
    std::size_t j = pieces.size();
    // The tail is counted back from the end and stops at `i`, so the head and the tail never share
    // a character.
    while (j > i && tailCells + pieces[j - 1].cells <= keep - head.cells) {
        --j;
        tailCells += pieces[j].cells;
    }
    head.text += kCut;
    // The kept tail pieces run to the end of `text`, so one append from the first of them takes
    // them all.
    if (j < pieces.size()) head.text.append(text, pieces[j].offset, std::string::npos);
    head.cells += kCut.size() + tailCells;
    return head;
}

std::vector<CellText> WrapCells(std::string_view text, std::size_t cells, bool utf8) {
    std::string shown;
    std::vector<CellText> lines(1, CellText{{}, 0});
    for (const Piece& p : Pieces(text, utf8, shown)) {
        // A line breaks only once it holds something, so a character wider than `cells` still gets
        // a line of its own instead of leaving an empty one.
        if (lines.back().cells + p.cells > cells && lines.back().cells > 0) {
            lines.push_back({{}, 0});
        }
        lines.back().text.append(shown, p.offset, p.length);
        lines.back().cells += p.cells;
    }
    return lines;
}

bool LocaleIsUtf8() {
#ifdef _WIN32
    return true;
#else
    const std::string_view set = nl_langinfo(CODESET);
    return set == "UTF-8" || set == "utf8";
#endif
}

bool IsTerminal(int fd) {
#ifdef _WIN32
    (void)fd;
    return false;
#else
    return isatty(fd) != 0;
#endif
}

TerminalSize SizeOfTerminal(int fd) {
#ifdef _WIN32
    (void)fd;
    return {};
#else
    struct winsize ws {};
    // A file that is not a terminal, or a failed query, gives zero columns and zero rows.
    if (!isatty(fd) || ioctl(fd, TIOCGWINSZ, &ws) != 0) return {};
    return {ws.ws_col, ws.ws_row};
#endif
}

}  // namespace tolvane::cli
