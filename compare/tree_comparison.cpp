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
    // Counts are kept where they arise and rolled up in one pass at the end
    // (parents come before their children), so one whose total stayed the
    // same can still say that something below it came or went (a rename).
    const std::size_t nodes = now_.Size();
    std::vector<std::uint8_t> isNew(nodes, 0);
    for (std::size_t node = 0; node < nodes; ++node) {
        if (tree.IsDetached(static_cast<NodeId>(node))) continue;
        if (const auto before = then.Find(now_.Path(node))) {
            then_[node] = then.Value(*before);
            if (then_[node] != now_.Value(node)) ++changed_;
        } else {
            ++new_;
            isNew[node] = 1;
        }
    }
    // A gone directory whose parent went too belongs to its parent's gone
    // subtree: each subtree is counted once, at its topmost gone directory,
    // so a deleted chain costs one look-up a directory, not one a level
    // above each.
    constexpr std::size_t kNone = SIZE_MAX;
    std::vector<std::uint8_t> isGone(then.Size(), 0);
    for (std::size_t i = 0; i < then.Size(); ++i) isGone[i] = !now_.Find(then.Path(i));
    // Of a gone directory: the gone one above it, or (kNone) none, when it is
    // the topmost of its subtree; and for a topmost one the directory still
    // there that counts it (kNoNode: none).
    std::vector<std::size_t> goneParent(then.Size(), kNone);
    std::vector<NodeId> keptAbove(then.Size(), kNoNode);
    for (std::size_t i = 0; i < then.Size(); ++i) {
        if (!isGone[i]) continue;
        ++gone_;
        const auto [parentPath, name] = SplitLast(then.Path(i));
        if (parentPath.empty()) continue;
        if (const auto parent = now_.Find(parentPath)) {
            keptAbove[i] = static_cast<NodeId>(*parent);
            // Listed under the nearest directory that is still there only
            // when that is its parent: what lay inside a gone directory went
            // with it.
            goneByParent_.push_back(
                {static_cast<NodeId>(*parent), Gone{std::string(name), then.Value(i)}});
        } else if (const auto up = then.Find(parentPath); up && isGone[*up]) {
            goneParent[i] = *up;
        } else {
            // The data file skips a level: the nearest directory still there.
            for (std::string_view p = SplitLast(parentPath).first; !p.empty();
                 p = SplitLast(p).first) {
                if (const auto kept = now_.Find(p)) {
                    keptAbove[i] = static_cast<NodeId>(*kept);
                    break;
                }
            }
        }
    }
    // Each gone directory counts where the topmost of its subtree counts;
    // the way up is followed once per directory.
    std::vector<std::uint32_t> goneHere(nodes, 0);
    std::vector<std::size_t> topOf(then.Size(), kNone);
    std::vector<std::size_t> way;
    for (std::size_t i = 0; i < then.Size(); ++i) {
        if (!isGone[i]) continue;
        std::size_t top = i;
        way.clear();
        while (goneParent[top] != kNone && topOf[top] == kNone) {
            way.push_back(top);
            top = goneParent[top];
        }
        if (topOf[top] != kNone) top = topOf[top];
        for (std::size_t w : way) topOf[w] = top;
        if (keptAbove[top] != kNoNode) ++goneHere[keptAbove[top]];
    }
    for (std::size_t node = nodes; node-- > 0;) {
        goneBelow_[node] += goneHere[node];
        const NodeId parent = tree.Parent(static_cast<NodeId>(node));
        if (parent == kNoNode || tree.IsDetached(static_cast<NodeId>(node))) continue;
        newBelow_[parent] += newBelow_[node] + isNew[node];
        goneBelow_[parent] += goneBelow_[node];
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
        out += IsolatedName(g.name);
    }
    return out;
}

}  // namespace tolvane
