/*
 * Turns a MapTree into tiles: DirectoryItems picks a directory's entries, Split squarifies them
 * into its rectangle, and Layout walks the tree with an explicit stack, reporting directories and
 * leaves to a visitor while stacking one cushion ridge per level. HitTest, DirectoryRect and
 * FileTileRect redo only the splits along one path, with the same pixels-per-byte scale taken from
 * the root, so their rectangles match Layout's.
 */
#include "map/treemap_layout.h"

#include <algorithm>

namespace tolvane::map {

namespace {

// Adds the parabola 4·height·(x−lo)(hi−x)/w, zero at both edges and highest in the middle, to the
// linear and square coefficients; its constant term is dropped, as the shading only uses the
// slope. A zero-width side adds nothing, which also avoids dividing by zero.
void AddRidge(double lo, double hi, double height, double& linear, double& square) {
    const double w = hi - lo;
    if (w <= 0) return;
    linear += 4 * height * (hi + lo) / w;
    square -= 4 * height / w;
}

Surface WithRidge(Surface s, const Rect& r, double height) {
    AddRidge(r.x0, r.x1, height, s.s[0], s.s[1]);
    AddRidge(r.y0, r.y1, height, s.s[2], s.s[3]);
    return s;
}

// One scale for every level, taken from the root, so a byte covers the same area in every tile; it
// is zero for an empty root, which every caller takes as nothing to show.
double Scale(const MapTree& tree, DirIndex root, const Rect& bounds) {
    const std::uint64_t bytes = tree.Bytes(root);
    return bytes == 0 ? 0 : bounds.Width() * bounds.Height() / static_cast<double>(bytes);
}

// One directory's items and their rectangles; the buffers live as long as
// the walk over the tree, so a layout allocates only for its largest one.
struct Split {
    std::vector<Item> items;
    std::vector<double> areas;
    std::vector<Rect> rects;

    void Make(const MapTree& tree, DirIndex dir, const Rect& r, double scale, double minArea) {
        DirectoryItems(tree, dir, scale, minArea, items);
        areas.resize(items.size());
        rects.resize(items.size());
        for (std::size_t i = 0; i < items.size(); ++i)
            areas[i] = static_cast<double>(items[i].bytes);
        Squarify(areas.data(), areas.size(), r, rects.data());
    }
};

}  // namespace

void DirectoryItems(const MapTree& tree, DirIndex dir, double scale, double minArea,
                    std::vector<Item>& out) {
    out.clear();
    const FileStore& store = tree.Store();
    const auto children = tree.Children(dir);
    const std::uint32_t files = store.FilesIn(dir);
    // Both lists are largest first, so the entries worth a tile are a prefix
    // of each: the rest is never looked at, however many there are.
    auto worthATile = [&](std::uint64_t bytes) {
        // bytes > 0 keeps empty entries out even when minArea is zero or less.
        return bytes > 0 && static_cast<double>(bytes) * scale >= minArea;
    };
    std::size_t c = 0;
    std::uint32_t f = 0;
    std::uint64_t shown = 0;
    while (true) {
        const bool haveDir = c < children.size() && worthATile(tree.Bytes(children[c]));
        FileIndex file = 0;
        std::uint64_t fileBytes = 0;
        bool haveFile = false;
        if (f < files) {
            file = tree.LargestFile(dir, f);
            fileBytes = tree.FileBytes(file);
            haveFile = worthATile(fileBytes);
        }
        if (!haveDir && !haveFile) break;
        // A merge of the two sorted lists; on equal sizes the subdirectory goes first.
        if (haveDir && (!haveFile || tree.Bytes(children[c]) >= fileBytes)) {
            const DirIndex d = children[c++];
            out.push_back({TileKind::kDirectory, tree.Bytes(d), d, 0, 0});
            shown += tree.Bytes(d);
        } else {
            out.push_back({TileKind::kFile, fileBytes, dir, file, 1});
            shown += fileBytes;
            ++f;
        }
    }
    const std::uint64_t rest = tree.Bytes(dir) - shown;
    if (rest > 0) {
        // Counts every entry skipped, empty ones included.
        const auto count = static_cast<std::uint32_t>((files - f) + (children.size() - c));
        const Item small{TileKind::kSmallFiles, rest, dir, 0, count};
        // upper_bound with > keeps the list largest first and puts the small-files item after
        // entries of equal size: 500, 300, 300, 100 with rest 300 gives it the fourth place.
        auto at = std::upper_bound(out.begin(), out.end(), rest,
                                   [](std::uint64_t b, const Item& i) { return b > i.bytes; });
        out.insert(at, small);
    }
}

void Layout(const MapTree& tree, DirIndex root, Rect bounds, const LayoutOptions& options,
            LayoutVisitor& visitor) {
    const double scale = Scale(tree, root, bounds);
    if (scale <= 0) return;
    struct Frame {
        DirIndex dir;
        unsigned depth;
        double height;
        Rect rect;
        Surface surface;
    };
    std::vector<Frame> stack;
    stack.push_back({root, 0, options.ridgeHeight, bounds, Surface{}});
    Split split;
    while (!stack.empty()) {
        // Copied, not referenced: pushing children may move the stack's storage.
        const Frame frame = stack.back();
        stack.pop_back();
        visitor.Directory(frame.dir, frame.rect, frame.depth);
        // The directory's ridge joins its ancestors' before its items are split; with the defaults
        // the heights go 0.5, 0.375, 0.28125 down the levels, and leaves get one ridge more.
        const Surface surface = WithRidge(frame.surface, frame.rect, frame.height);
        const double childHeight = frame.height * options.ridgeFactor;
        split.Make(tree, frame.dir, frame.rect, scale, options.minArea);
        for (std::size_t i = 0; i < split.items.size(); ++i) {
            const Item& item = split.items[i];
            const Rect& r = split.rects[i];
            if (item.kind == TileKind::kDirectory) {
                // Subdirectories wait on the stack while leaves are painted at once; the last
                // pushed, the smallest, is walked first, and split is refilled only after this
                // loop ends.
                stack.push_back({item.dir, frame.depth + 1, childHeight, r, surface});
            } else {
                visitor.Leaf(item, r, WithRidge(surface, r, childHeight), frame.depth + 1);
            }
        }
    }
}

Hit HitTest(const MapTree& tree, DirIndex root, Rect bounds, const LayoutOptions& options, double x,
            double y) {
    Hit hit;
    const double scale = Scale(tree, root, bounds);
    if (scale <= 0 || !bounds.Contains(x, y)) return hit;
    Split split;
    DirIndex dir = root;
    Rect rect = bounds;
    while (true) {
        split.Make(tree, dir, rect, scale, options.minArea);
        std::size_t i = 0;
        while (i < split.items.size() && !split.rects[i].Contains(x, y)) ++i;
        if (i == split.items.size()) return hit;
        if (split.items[i].kind != TileKind::kDirectory) {
            hit.found = true;
            hit.item = split.items[i];
            hit.rect = split.rects[i];
            return hit;
        }
        dir = split.items[i].dir;
        rect = split.rects[i];
    }
}

Rect DirectoryRect(const MapTree& tree, DirIndex root, Rect bounds, const LayoutOptions& options,
                   DirIndex dir) {
    const double scale = Scale(tree, root, bounds);
    if (scale <= 0 || dir >= tree.DirectoryCount()) return {};
    std::vector<DirIndex> chain;  // dir up to, not including, root
    for (DirIndex d = dir; d != root; d = tree.Store().Parent(d)) {
        // Reaching directory 0 without meeting root means dir is not below root.
        if (d == 0) return {};  // reached the top without passing root
        chain.push_back(d);
    }
    Split split;
    Rect rect = bounds;
    DirIndex at = root;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        split.Make(tree, at, rect, scale, options.minArea);
        std::size_t i = 0;
        while (i < split.items.size() &&
               !(split.items[i].kind == TileKind::kDirectory && split.items[i].dir == *it)) {
            ++i;
        }
        // Not found at some level: dir went into a small-files tile there and has no rectangle of
        // its own.
        if (i == split.items.size()) return {};
        at = *it;
        rect = split.rects[i];
    }
    return rect;
}

Rect FileTileRect(const MapTree& tree, DirIndex root, Rect bounds, const LayoutOptions& options,
                  DirIndex dir, FileIndex file, bool* ownTile) {
    if (ownTile != nullptr) *ownTile = false;
    const Rect rect = dir == root ? bounds : DirectoryRect(tree, root, bounds, options, dir);
    const double scale = Scale(tree, root, bounds);
    if (scale <= 0 || rect.Width() <= 0 || rect.Height() <= 0) return {};
    Split split;
    split.Make(tree, dir, rect, scale, options.minArea);
    // Past the end means no small-files tile seen yet.
    std::size_t small = split.items.size();
    for (std::size_t i = 0; i < split.items.size(); ++i) {
        const Item& item = split.items[i];
        if (item.kind == TileKind::kFile && item.file == file) {
            if (ownTile != nullptr) *ownTile = true;
            return split.rects[i];
        }
        if (item.kind == TileKind::kSmallFiles) small = i;
    }
    // A file without its own tile lies in its directory's small-files tile; with none, the result
    // is empty.
    return small < split.items.size() ? split.rects[small] : Rect{};
}

}  // namespace tolvane::map
