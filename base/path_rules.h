// How paths are put together. Every rule that speaks of "the separator"
// means the platform's own, so the walk, the tree and the CSV agree.
#pragma once

#include <string>
#include <string_view>

namespace tolvane {

#ifdef _WIN32
inline constexpr char kSeparator = '\\';
#else
inline constexpr char kSeparator = '/';
#endif

// Drops one trailing separator, so "C:\" is walked as "C:". The Linux root
// "/" is the one path that keeps it: an empty path would name nothing.
inline std::string StripTrailingSeparator(std::string_view path) {
#ifndef _WIN32
    if (path.size() == 1 && path[0] == kSeparator) return std::string(path);
#endif
    if (!path.empty() && path.back() == kSeparator) path.remove_suffix(1);
    return std::string(path);
}

// "/" + "usr" is "/usr", never "//usr".
inline void AppendChild(std::string& path, std::string_view name) {
    if (path.empty() || path.back() != kSeparator) path += kSeparator;
    path += name;
}

inline std::string JoinPath(std::string_view parent, std::string_view name) {
    std::string path(parent);
    AppendChild(path, name);
    return path;
}

}  // namespace tolvane
