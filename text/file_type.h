// A file's type as every view names it: the extension of its name, and the
// label the map's legend, Types, --types and the file lists show for it.
#pragma once

#include <string>
#include <string_view>

namespace tolvane {

// The type of a file name: the lower-case extension after the last dot,
// when that dot does not start the name and the extension is short and plain;
// otherwise empty.
std::string TypeOfName(std::string_view name);

// A type as the views name it: ".jpg", or "(no extension)" for the empty type.
std::string TypeLabel(std::string_view typeName);

}  // namespace tolvane
