#include "compare/tree_comparison.h"

#include <algorithm>

#include "base/path_rules.h"
#include "compare/change_report.h"
#include "format/numeric_pattern.h"
#include "format/text_columns.h"
#include "format/visible_text.h"

namespace tolvane {
namespace {

// The path one level up and the last name; an empty parent at the top.
std::pair<std::string_view, std::string_view> SplitLast(std::string_view path) {
    const std::size_t cut = path.rfind(kSeparator);
    if (cut == std::string_view::npos || cut + 1 == path.size()) return {{}, path};
    // "/usr" is below "/", the one path that ends in its separator.
    const std::string_view parent = cut == 0 ? path.substr(0, 1) : path.substr(0, cut);
    return {parent, path.substr(cut + 1)};
}

}  // namespace

TreeComparison::TreeComparison(const DirectoryTree& tree, const DataFile& then)
    : now_(DataFile::FromTree(tree)),
      then_(now_.Size(), kUnknown),
      newBelow_(now_.Size(), 0),
      goneBelow_(now_.Size(), 0),
      unit_(tree.Unit()) {
    // Counted in every directory above, so one whose total stayed the same
    // can still say that something below it came or went (a rename).
    auto countAbove = [&tree](std::vector<std::uint32_t>& counts, NodeId from) {
        for (NodeId n = from; n != kNoNode; n = tree.Parent(n)) ++counts[n];
    };
    for (std::size_t node = 0; node < now_.Size(); ++node) {
        if (tree.IsDetached(static_cast<NodeId>(node))) continue;
        if (const auto before = then.Find(now_.Path(node))) {
            then_[node] = then.Value(*before);
            if (then_[node] != now_.Value(node)) ++changed_;
        } else {
            ++new_;
            countAbove(newBelow_, tree.Parent(static_cast<NodeId>(node)));
        }
    }
    for (std::size_t i = 0; i < then.Size(); ++i) {
        const std::string_view path = then.Path(i);
        if (now_.Find(path)) continue;
        ++gone_;
        for (std::string_view up = SplitLast(path).first; !up.empty(); up = SplitLast(up).first) {
            if (const auto kept = now_.Find(up)) {
                countAbove(goneBelow_, static_cast<NodeId>(*kept));
                break;
            }
        }
        // Listed under the nearest directory that is still there only when
        // that is its parent: what lay inside a gone directory went with it.
        const auto [parentPath, name] = SplitLast(path);
        if (parentPath.empty()) continue;
        if (const auto parent = now_.Find(parentPath)) {
            goneByParent_.push_back(
                {static_cast<NodeId>(*parent), Gone{std::string(name), then.Value(i)}});
        }
    }
    std::sort(goneByParent_.begin(), goneByParent_.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first < b.first;
        if (a.second.then != b.second.then) return a.second.then > b.second.then;
        return a.second.name < b.second.name;
    });
}

std::string TreeComparison::ChangeText(NodeId node, const NumberSeparators& seps) const {
    return Known(node) ? SignedChange(Now(node), Then(node), seps) : std::string("new");
}

float TreeComparison::Growth(NodeId node) const {
    const std::uint64_t now = Now(node);
    const std::uint64_t then = Then(node);
    const std::uint64_t larger = std::max(now, then);
    if (larger == 0 || now == then) return 0.0f;
    const double change =
        now > then ? static_cast<double>(now - then) : -static_cast<double>(then - now);
    return static_cast<float>(change / static_cast<double>(larger));
}

bool TreeComparison::GrewMore(NodeId a, NodeId b) const {
    auto key = [this](NodeId n) {
        const std::uint64_t now = Now(n);
        const std::uint64_t then = Then(n);
        return now >= then ? static_cast<double>(now - then) : -static_cast<double>(then - now);
    };
    const double ka = key(a);
    const double kb = key(b);
    if (ka != kb) return ka > kb;
    return a < b;
}

std::vector<TreeComparison::Gone> TreeComparison::GoneBelow(NodeId node) const {
    std::vector<Gone> found;
    auto first = std::lower_bound(goneByParent_.begin(), goneByParent_.end(), node,
                                  [](const auto& entry, NodeId n) { return entry.first < n; });
    for (auto it = first; it != goneByParent_.end() && it->first == node; ++it)
        found.push_back(it->second);
    return found;
}

std::string TreeComparison::GoneSection(NodeId node, const NumberSeparators& seps) const {
    const std::vector<Gone> gone = GoneBelow(node);
    if (gone.empty()) return {};
    std::string out = "Gone since the data file, in ";
    out += UnitName(unit_);
    out += ':';
    for (const Gone& g : gone) {
        out += '\n';
        // The listing's own columns: the value right-aligned in 13, a space,
        // the name.
        AppendRightAligned(out, FormatNumber(g.then, patterns::kListing, seps), 13);
        out += ' ';
        out += VisibleControlCharacters(g.name);
    }
    return out;
}

}  // namespace tolvane
