// Columns and limits of shown text count characters, not bytes: a thousands
// separator such as U+202F or a name in another script takes several bytes
// but one column. Text is UTF-8; a byte that does not start a well-formed
// sequence counts as one character of its own, as the pane shows it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tolvane {

std::size_t CharacterCount(std::string_view text);

// The number of bytes that the first `characters` characters of `text` take;
// never ends inside a character.
std::size_t BytesOfCharacters(std::string_view text, std::size_t characters);

// Appends `value` right-aligned in `columns` characters; a wider value is
// appended whole.
void AppendRightAligned(std::string& out, std::string_view value, std::size_t columns);

}  // namespace tolvane
