// Names as a terminal shows them. A terminal draws what it is sent: a name
// could move the cursor, clear the screen or turn the text after it around.
// Control characters become their pictures, spaces at a name's ends are
// marked ("␣"), and characters that could turn the line round or that a
// terminal would act on (C1 controls, direction marks) are written out as
// their code ("<U+202E>"), all as the window shows them; bytes that are not UTF-8 become U+FFFD,
// and every character is measured in the cells it takes, so wide characters line up.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::cli {

struct CellText {
    std::string text;   // safe to send to a terminal
    std::size_t cells;  // the columns it takes
};

// `utf8`: whether the terminal takes UTF-8 (the locale's character set);
// without it every character outside ASCII is shown as "?".
CellText TerminalText(std::string_view name, bool utf8);

// A name or a path, whose spaces at either end are marked as every view
// marks them (VisibleName), or a line of other text, whose spaces are its own.
enum class TextKind { kName, kText };

// At most `cells` columns of `text`: a longer one loses its middle to "...",
// so both its start and its end (the extension) stay in sight. Never cuts a
// character in two.
CellText FitCells(std::string_view name, std::size_t cells, bool utf8,
                  TextKind kind = TextKind::kName);

// `text` shown whole over as many lines of at most `cells` columns as it
// takes (at least one), each cut between two characters.
std::vector<CellText> WrapCells(std::string_view text, std::size_t cells, bool utf8);

// Whether the locale's character set is UTF-8 (after setlocale).
bool LocaleIsUtf8();

// Whether `fd` is a terminal that names are drawn on (never on Windows,
// whose console this program leaves to the bytes as they are).
bool IsTerminal(int fd);

// The size of the terminal `fd` is, when it is one.
struct TerminalSize {
    std::size_t columns = 0;
    std::size_t rows = 0;
};
TerminalSize SizeOfTerminal(int fd);

}  // namespace tolvane::cli
