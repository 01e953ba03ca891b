#include "text/file_type.h"

#include <cstddef>
#include <utility>

namespace tolvane {

namespace {

constexpr std::size_t kMaxTypeLength = 10;

// The extension after the last dot: short, plain ASCII, and not the whole
// name; in lower case. Empty when there is none.
std::string LastExtension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return {};
    std::string_view ext = name.substr(dot + 1);
    if (ext.size() > kMaxTypeLength) return {};
    std::string out;
    out.reserve(ext.size());
    for (char c : ext) {
        const auto u = static_cast<unsigned char>(c);
        // Letters, digits and a few marks; "report.2024 final" is no type.
        if (u < 0x21 || u >= 0x7f || c == '/' || c == '\\') return {};
        out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return out;
}

bool AllDigits(std::string_view s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

std::string TypeOfName(std::string_view name) {
    std::string type = LastExtension(name);
    // A version is no type: "libz.so.1.2.13" is a shared library. A name
    // with only a number after its one dot ("ls.1") keeps the number.
    std::string_view rest = name;
    while (AllDigits(type)) {
        rest = rest.substr(0, rest.rfind('.'));
        std::string before = LastExtension(rest);
        if (before.empty()) break;
        type = std::move(before);
    }
    return type;
}

std::string TypeLabel(std::string_view typeName) {
    if (typeName.empty()) return "(no extension)";
    return "." + std::string(typeName);
}

}  // namespace tolvane
