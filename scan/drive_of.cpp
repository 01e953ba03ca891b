/*
 * Picks, from a list of drive roots, the longest one that is a prefix of a path and ends on a
 * separator boundary, ignoring case on Windows; an empty string when none matches.
 */
#include "scan/drive_of.h"

#include <algorithm>
#include <cctype>

#include "base/path_rules.h"

namespace tolvane {
namespace {

bool SameText(std::string_view a, std::string_view b) {
#ifdef _WIN32
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
#else
    return a == b;
#endif
}

}  // namespace

std::string DriveOf(const std::vector<std::string>& drives, std::string_view path) {
    std::string best;
    for (const std::string& d : drives) {
        const bool endsWithSeparator = !d.empty() && d.back() == kSeparator;
        // e.g. "/home" matches "/home" and "/home/x" but not "/homework"; a root ending in a
        // separator, like "/", matches any path it starts.
        const bool prefix =
            SameText(path.substr(0, d.size()), d) &&
            (path.size() == d.size() || endsWithSeparator || path[d.size()] == kSeparator);
        // Strictly longer, so of equal roots the first listed wins.
        if (prefix && d.size() > best.size()) best = d;
    }
    return best;
}

}  // namespace tolvane
