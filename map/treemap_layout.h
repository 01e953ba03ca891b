// The whole map: each directory's rectangle split among its subdirectories and
// files by the squarified method, from a chosen directory down, with the
// cushion surface of every tile. Walks with its own stack: a chain of 2,000
// directories is 2,000 loop turns.
#pragma once

#include <cstdint>
#include <vector>

#include "map/map_tree.h"
#include "map/squarify.h"

namespace tolvane::map {

enum class TileKind : std::uint8_t { kDirectory, kFile, kSmallFiles };

// A tile's cushion: the height of its surface is s[0]x + s[1]x^2 + s[2]y +
// s[3]y^2, summed over the ridges of the tile and all its ancestors.
struct Surface {
    double s[4] = {0, 0, 0, 0};
};

// One entry of a directory's rectangle.
struct Item {
    TileKind kind;
    std::uint64_t bytes;
    DirIndex dir;         // the directory itself, or the one holding the file(s)
    FileIndex file;       // kFile only
    std::uint32_t count;  // kSmallFiles: how many entries it stands for
};

class LayoutVisitor {
  public:
    virtual ~LayoutVisitor() = default;
    virtual void Directory(DirIndex /*dir*/, const Rect& /*r*/, unsigned /*depth*/) {}
    // A file or a directory's small-files tile: what is painted. Tiles of
    // one layout never overlap and together cover every non-empty directory.
    virtual void Leaf(const Item& item, const Rect& r, const Surface& surface, unsigned depth) = 0;
};

struct LayoutOptions {
    // Entries smaller than this (in pixels) join their directory's
    // small-files tile.
    double minArea = 1.0;
    double ridgeHeight = 0.5;   // of the top level's cushion
    double ridgeFactor = 0.75;  // each level's ridge against its parent's
};

// A directory's entries as its rectangle shows them, largest first: its
// subdirectories and files worth a tile, and one small-files item for the
// rest. `scale` is pixels per byte.
void DirectoryItems(const MapTree& tree, DirIndex dir, double scale, double minArea,
                    std::vector<Item>& out);

// Lays out `root` and everything below it in `bounds`.
void Layout(const MapTree& tree, DirIndex root, Rect bounds, const LayoutOptions& options,
            LayoutVisitor& visitor);

// What lies under a point of a laid-out map, found by laying out again only
// the directories on the way down.
struct Hit {
    bool found = false;
    Item item{};
    Rect rect{};
};
Hit HitTest(const MapTree& tree, DirIndex root, Rect bounds, const LayoutOptions& options, double x,
            double y);

// The rectangle of `dir` in a layout of `root` (empty when `dir` is not
// below `root` or too small to show).
Rect DirectoryRect(const MapTree& tree, DirIndex root, Rect bounds, const LayoutOptions& options,
                   DirIndex dir);

// The rectangle of the tile that shows `file` of `dir` in a layout of
// `root`: the file's own tile, or the small-files tile it went into (then
// `ownTile` is false). Empty when its directory does not show.
Rect FileTileRect(const MapTree& tree, DirIndex root, Rect bounds, const LayoutOptions& options,
                  DirIndex dir, FileIndex file, bool* ownTile = nullptr);

}  // namespace tolvane::map
