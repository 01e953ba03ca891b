// Names as the screen shows them: a control character in a file name (a line
// feed, a tab, an escape) is drawn as its picture from the Unicode block
// U+2400, so a name cannot break a line, hide its end or move the text
// around it; spaces at a name's start or end are marked, so a name of spaces
// is not taken for no name. Only for what is drawn: paths used to read the
// disk, the CSV, the exports and the command line's listing keep their bytes.
#pragma once

#include <string>
#include <string_view>

namespace tolvane {

// Bytes 0x00 to 0x1F become U+2400 to U+241F (a line feed: U+240A), DEL
// becomes U+2421, in UTF-8. The characters that steer the order of text or
// break a paragraph without being C0 controls (C1 controls with NEL among
// them, U+2028 and U+2029, the bidirectional marks, embeddings, overrides
// and isolates) become their code written out, "<U+202E>": Unicode has no
// pictures for them, and hidden they could reverse a name's extension.
// Every other byte is kept as it is, malformed UTF-8 too.
std::string VisibleControlCharacters(std::string_view text);

// A name, or a path, as every view shows it: its control characters visible,
// and the spaces at the start or end of each name in it (of the whole text,
// and beside each "/" of a path) marked, the ASCII space as U+2423 OPEN BOX
// "␣", the Unicode spaces and zero-width spaces as their code "<U+00A0>";
// spaces inside a name are kept.
std::string VisibleName(std::string_view name);

// True when VisibleControlCharacters would change the text.
bool HasControlCharacters(std::string_view text);

// A name as a line of other text shows it: VisibleName's text, between
// U+2068 FIRST STRONG ISOLATE and U+2069 POP DIRECTIONAL ISOLATE.
// Inside, a right-to-left name reads right to left; outside, the numbers
// and words beside it keep their order whatever the name holds (without the
// isolate, "100 " before a Hebrew name moves to its right).
std::string IsolatedName(std::string_view name);

}  // namespace tolvane
