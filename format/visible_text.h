// Names as the screen shows them: a control character in a file name (a line
// feed, a tab, an escape) is drawn as its picture from the Unicode block
// U+2400, so a name cannot break a line, hide its end or move the text
// around it. Only for what is drawn: paths used to read the disk, the CSV,
// the report and the command line's listing keep their bytes.
#pragma once

#include <string>
#include <string_view>

namespace tolvane {

// Bytes 0x00 to 0x1F become U+2400 to U+241F (a line feed: U+240A), DEL
// becomes U+2421, in UTF-8; every other byte is kept as it is.
std::string VisibleControlCharacters(std::string_view text);

// True when VisibleControlCharacters would change the text.
bool HasControlCharacters(std::string_view text);

}  // namespace tolvane
