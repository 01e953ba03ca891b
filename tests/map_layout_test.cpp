// The treemap's layout on small made-up trees: the properties every layout
// must have, case by case, and the shapes that break naive code (a deep
// chain, a very wide directory, nothing but empty entries).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "map/cushion_render.h"
#include "map/file_types.h"
#include "map/map_tree.h"
#include "map/squarify.h"
#include "map/tile_colours.h"
#include "map/treemap_layout.h"
#include "model/file_store.h"

namespace tolvane::map {
namespace {

// A directory of a made-up tree: its parent's index (directories come after
// their parents) and its files' sizes.
struct DirSpec {
    DirIndex parent;
    std::vector<std::uint64_t> files;
};

// Resets the store to root "/r", then registers spec d under store number d+1 and its parent under
// parent+1, so spec 0 is the root passed as 1. Specs must list parents first, so each parent is
// registered before a child names it. Files are named f<i>, with .bin when i is a multiple of
// three and .txt otherwise: four files become f0.bin, f1.txt, f2.txt and f3.bin.
void Fill(FileStore& store, const std::vector<DirSpec>& dirs) {
    store.Reset("/r");
    for (DirIndex d = 0; d < dirs.size(); ++d) {
        if (d > 0) store.DirectoryFound(dirs[d].parent + 1, d + 1, "d" + std::to_string(d));
        for (std::size_t i = 0; i < dirs[d].files.size(); ++i) {
            store.AddFile(d + 1, "f" + std::to_string(i) + (i % 3 == 0 ? ".bin" : ".txt"),
                          dirs[d].files[i]);
        }
    }
}

// Gathers what Layout visits: each directory's rectangle keyed by its index, with a later visit
// overwriting an earlier one, and every leaf tile in visiting order.
struct Collected final : LayoutVisitor {
    std::map<DirIndex, Rect> dirs;
    std::vector<std::pair<Item, Rect>> leaves;
    unsigned maxDepth = 0;
    void Directory(DirIndex dir, const Rect& r, unsigned depth) override {
        dirs[dir] = r;
        maxDepth = std::max(maxDepth, depth);
    }
    void Leaf(const Item& item, const Rect& r, const Surface&, unsigned) override {
        leaves.push_back({item, r});
    }
};

// True when `in` lies within `out`, with 1e-6 slack on each edge for floating rounding, and `in`
// is not inverted. A zero-width rectangle passes.
bool Inside(const Rect& in, const Rect& out) {
    const double e = 1e-6;
    return in.x0 >= out.x0 - e && in.y0 >= out.y0 - e && in.x1 <= out.x1 + e &&
           in.y1 <= out.y1 + e && in.x0 <= in.x1 && in.y0 <= in.y1;
}

// The squarified method as first described, written plainly and recursively,
// to compare the worst aspect ratio of each directory against.
double ReferenceWorst(std::vector<double> areas, double w, double h) {
    // Starts at 1 because no rectangle's aspect ratio is below 1.
    double worstOverall = 1;
    // Lays rows from index `from` along the shorter side of the remaining rectangle. std::function
    // lets the lambda call itself, and the recursion goes one level deeper per row.
    std::function<void(std::size_t, double, double)> lay = [&](std::size_t from, double width,
                                                               double height) {
        if (from >= areas.size()) return;
        const double side = std::min(width, height);
        // Worst aspect ratio of a row holding areas [a, b) laid along `side`. For example, with
        // side 2 and areas 2 and 2: sum 4, hi and lo 2, giving max(4·2/16, 16/(4·2)) = 2, which is
        // two 1×2 strips.
        auto worst = [&](std::size_t a, std::size_t b) {
            double sum = 0, lo = std::numeric_limits<double>::max(), hi = 0;
            for (std::size_t k = a; k < b; ++k) {
                sum += areas[k];
                lo = std::min(lo, areas[k]);
                hi = std::max(hi, areas[k]);
            }
            return std::max(side * side * hi / (sum * sum), sum * sum / (side * side * lo));
        };
        // Grows the row while adding the next area leaves its worst ratio no higher, so a tie
        // extends the row.
        std::size_t end = from + 1;
        while (end < areas.size() && worst(from, end + 1) <= worst(from, end)) ++end;
        worstOverall = std::max(worstOverall, worst(from, end));
        double sum = 0;
        for (std::size_t k = from; k < end; ++k) sum += areas[k];
        // In a wide rectangle the row is a column of width sum/height along the height. In a tall
        // one it is a strip across the width, and the rest is laid out recursively.
        if (width >= height) {
            lay(end, width - sum / height, height);
        } else {
            lay(end, width, height - sum / width);
        }
    };
    double total = 0;
    for (double a : areas) total += a;
    // Rescales the areas to sum to w·h, so they are in the rectangle's own units. A zero total
    // would divide by zero, and the caller skips empty item lists.
    for (double& a : areas) a *= w * h / total;
    lay(0, w, h);
    return worstOverall;
}

// A named made-up tree and the window size in pixels it is laid out in.
struct Case {
    const char* name;
    std::vector<DirSpec> dirs;
    int width, height;
};

std::vector<Case> Cases() {
    std::vector<Case> cases;
    cases.push_back({"one file", {{0, {4096}}}, 200, 100});
    cases.push_back({"mixed sizes and a subdirectory",
                     {{0, {500, 300, 120, 60, 20, 0}}, {0, {200, 100}}, {1, {50, 7}}},
                     320,
                     200});
    cases.push_back({"zero-size files and empty directories",
                     {{0, {0, 0, 10}}, {0, {}}, {0, {0, 0}}, {2, {}}, {0, {30}}},
                     64,
                     48});
    cases.push_back({"nothing but empty entries", {{0, {0, 0}}, {0, {}}}, 64, 48});
    std::vector<std::uint64_t> tiny(1000, 1);
    tiny.push_back(1000000);
    cases.push_back({"one large file among many tiny ones", {{0, tiny}}, 100, 100});
    cases.push_back({"a long thin window", {{0, {9, 8, 7, 6, 5, 4, 3, 2, 1}}}, 1000, 3});
    Case nested{"five levels", {{0, {64}}}, 400, 300};
    // Spec d hangs under (d-1)/4: specs 1–4 sit under the root, and each of specs 1–4 gets four
    // children (5–8 under 1, up to 17–20 under 4). Each child holds files of d·100, d·7 and 3
    // bytes.
    for (DirIndex d = 1; d <= 20; ++d) nested.dirs.push_back({(d - 1) / 4, {d * 100u, d * 7u, 3}});
    cases.push_back(nested);
    Case chain{"a chain of 2,000 directories", {{0, {1000}}}, 1000, 1000};
    // Each directory is the only child of the one before, 2,000 deep, each holding one 1000-byte
    // file.
    for (DirIndex d = 1; d < 2000; ++d) chain.dirs.push_back({d - 1, {1000}});
    cases.push_back(chain);
    Case wide{"a directory of 200,000 files", {{0, {}}}, 1600, 1000};
    // Sizes (i·7919) mod 5000 spread over 0 to 4999. Since 7919 and 5000 share no factor, every
    // multiple of 5000 gives a zero-size file. A subdirectory with one much larger file then
    // dwarfs them all.
    for (std::uint64_t i = 0; i < 200000; ++i) wide.dirs[0].files.push_back((i * 7919) % 5000);
    wide.dirs.push_back({0, {123456789}});
    cases.push_back(wide);
    return cases;
}

TEST(MapLayout, PropertiesHoldOnEveryTree) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        FileStore store;
        Fill(store, c.dirs);
        const MapTree tree(store);
        const Rect bounds{0, 0, double(c.width), double(c.height)};
        const LayoutOptions options;
        Collected got;
        Layout(tree, 0, bounds, options, got);
        // Root total in bytes. An empty tree must yield no tiles at all.
        const std::uint64_t total = tree.Bytes(0);
        if (total == 0) {
            EXPECT_TRUE(got.leaves.empty());
            continue;
        }
        // Pixel area per byte. For example, "one file" gives 200·100/4096 ≈ 4.88.
        const double scale = c.width * c.height / double(total);

        // Every tile inside its directory's rectangle, every directory inside
        // its parent's.
        for (const auto& [dir, r] : got.dirs) {
            // The root has no parent to check. at() throws if a parent was never visited, which
            // fails the case.
            if (dir != 0) {
                EXPECT_TRUE(Inside(r, got.dirs.at(store.Parent(dir)))) << dir;
            }
        }
        double covered = 0;
        for (const auto& [item, r] : got.leaves) {
            // An ASSERT here returns from the whole test, so a failure ends the remaining cases
            // too.
            ASSERT_TRUE(Inside(r, got.dirs.at(item.dir))) << item.dir;
            // Areas follow sizes; zero-size entries never get a tile.
            ASSERT_GT(item.bytes, 0u);
            EXPECT_NEAR(r.Width() * r.Height(), item.bytes * scale, 1e-6 * c.width * c.height);
            covered += r.Width() * r.Height();
        }
        // The tiles' areas add up to the whole window, so the layout leaves no gaps.
        EXPECT_NEAR(covered, c.width * c.height, 1e-6 * c.width * c.height);

        // No two tiles share a pixel, every pixel has one, and a tile's
        // pixels are its area within one pixel's rounding along its edges.
        std::vector<int> owner(std::size_t(c.width) * c.height, -1);
        for (std::size_t i = 0; i < got.leaves.size(); ++i) {
            const Rect& r = got.leaves[i].second;
            // Edges are rounded to the nearest pixel. Tiles sharing an edge round it alike, so
            // neighbours neither overlap nor leave a gap.
            const int x0 = int(std::lround(r.x0)), x1 = int(std::lround(r.x1));
            const int y0 = int(std::lround(r.y0)), y1 = int(std::lround(r.y1));
            for (int y = y0; y < y1; ++y) {
                for (int x = x0; x < x1; ++x) {
                    int& o = owner[std::size_t(y) * c.width + x];
                    ASSERT_EQ(o, -1) << "pixel " << x << "," << y << " painted twice";
                    o = int(i);
                }
            }
            const double pixels = double(x1 - x0) * (y1 - y0);
            // The difference between painted pixels and exact area may be up to the tile's width
            // plus height plus one. For example, a tile from x 0.4 to 10.6 and y 0 to 5 paints
            // 11·5 = 55 pixels for area 51, which is within 16.2.
            EXPECT_LE(std::abs(pixels - r.Width() * r.Height()), r.Width() + r.Height() + 1);
        }
        EXPECT_EQ(std::count(owner.begin(), owner.end(), -1), 0);

        // Every directory's split is as square as the squarified method's.
        for (const auto& [dir, r] : got.dirs) {
            // Rebuilds the directory's items as the layout sees them, with scale and minArea.
            // Directories over 2,000 items are skipped because ReferenceWorst recurses once per
            // row.
            std::vector<Item> items;
            DirectoryItems(tree, dir, scale, options.minArea, items);
            if (items.empty() || items.size() > 2000) continue;
            std::vector<double> areas;
            for (const Item& i : items) areas.push_back(double(i.bytes));
            std::vector<Rect> rects(items.size());
            Squarify(areas.data(), areas.size(), r, rects.data());
            double worst = 1;
            for (const Rect& x : rects) worst = std::max(worst, AspectRatio(x));
            // A relative slack of 1e-9 absorbs rounding in the comparison.
            EXPECT_LE(worst, ReferenceWorst(areas, r.Width(), r.Height()) * (1 + 1e-9)) << dir;
        }

        // What a point shows is the tile painted there (each look lays out
        // the directories on the way down again, so fewer looks in big ones).
        const std::size_t looks = got.leaves.size() > 10000 ? 20 : 200;
        // For example, 200,001 leaves is over 10,000, so there are 20 looks and the step is
        // 10,000.
        const std::size_t step = std::max<std::size_t>(1, got.leaves.size() / looks);
        for (std::size_t i = 0; i < got.leaves.size(); i += step) {
            const auto& [item, r] = got.leaves[i];
            // Each hit test is made at the tile's centre, away from edges shared with neighbours.
            const Hit hit = HitTest(tree, 0, bounds, options, (r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2);
            ASSERT_TRUE(hit.found);
            EXPECT_EQ(hit.item.kind, item.kind);
            EXPECT_EQ(hit.item.dir, item.dir);
            EXPECT_EQ(hit.item.file, item.file);
        }
    }
}

TEST(MapLayout, SmallFilesShareOneTilePerDirectory) {
    FileStore store;
    // 5,000 files of 2 bytes plus a 1 MiB file in a 100×100 window. At about 0.0094 px² per byte,
    // each small file covers far less than a pixel.
    std::vector<std::uint64_t> files(5000, 2);
    files.push_back(1 << 20);
    Fill(store, {{0, files}, {0, {3, 0}}});
    const MapTree tree(store);
    Collected got;
    Layout(tree, 0, Rect{0, 0, 100, 100}, LayoutOptions{}, got);
    int small = 0, fileTiles = 0;
    for (const auto& [item, r] : got.leaves) {
        if (item.kind == TileKind::kSmallFiles) {
            ++small;
            EXPECT_EQ(item.dir, 0u);
            // The count 5001 is the 5,000 small files plus the subdirectory. The subdirectory's
            // zero-size file adds no bytes.
            EXPECT_EQ(item.bytes, 5000u * 2 + 3);  // the tiny subdirectory joins too
            EXPECT_EQ(item.count, 5001u);
        } else {
            ++fileTiles;
        }
    }
    EXPECT_EQ(small, 1);
    EXPECT_EQ(fileTiles, 1);
}

TEST(MapLayout, ZoomAndOutlineFollowTheDirectory) {
    FileStore store;
    // Tree directories 0 to 3 hold 100, then 300 and 200, then 400, then 50 bytes, for 1050 in
    // all. Directory 2 sits under 1 and the others under the root.
    Fill(store, {{0, {100}}, {0, {300, 200}}, {1, {400}}, {0, {50}}});
    const MapTree tree(store);
    const Rect bounds{0, 0, 300, 200};
    const LayoutOptions options;
    const Rect r = DirectoryRect(tree, 0, bounds, options, 2);
    EXPECT_NEAR(r.Width() * r.Height(), 400.0 / 1050 * 300 * 200, 1e-6);
    // Zoomed into d1, d2 takes its share of the whole window; d3 is not there.
    const Rect zoomed = DirectoryRect(tree, 1, bounds, options, 2);
    EXPECT_NEAR(zoomed.Width() * zoomed.Height(), 400.0 / 900 * 300 * 200, 1e-6);
    // Directory 3 is not under directory 1, so it gets an empty rectangle. Directory 0 seen from
    // itself fills the window.
    EXPECT_EQ(DirectoryRect(tree, 1, bounds, options, 3).Width(), 0);
    EXPECT_EQ(DirectoryRect(tree, 0, bounds, options, 0).Width(), 300);

    // The deepest of 2,000 directories, found without recursion.
    FileStore chainStore;
    std::vector<DirSpec> chain{{0, {1}}};
    for (DirIndex d = 1; d < 2000; ++d) chain.push_back({d - 1, {1}});
    Fill(chainStore, chain);
    const MapTree chainTree(chainStore);
    const Rect deep = DirectoryRect(chainTree, 0, Rect{0, 0, 2000, 1000}, options, 1999);
    // 2,000 bytes in a 2000×1000 window, so the deepest directory's one byte is 1000 px².
    EXPECT_NEAR(deep.Width() * deep.Height(), 1000.0, 1e-3);
}

TEST(MapLayout, AFileIsFoundInItsOwnTileOrItsDirectorysSmallFiles) {
    FileStore store;
    // Files are numbered in the order they were added: 0 is the root's 100, 1 and 2 are directory
    // 1's 300 and 200, 3 is the 400, and 4 is directory 3's 50.
    Fill(store, {{0, {100}}, {0, {300, 200}}, {1, {400}}, {0, {50}}});
    const MapTree tree(store);
    const Rect bounds{0, 0, 300, 200};
    const LayoutOptions options;
    bool own = false;
    const Rect r = FileTileRect(tree, 0, bounds, options, 1, 1, &own);
    EXPECT_TRUE(own);
    EXPECT_NEAR(r.Width() * r.Height(), 300.0 / 1050 * 300 * 200, 1e-6);
    const Rect dir = DirectoryRect(tree, 0, bounds, options, 1);
    EXPECT_TRUE(r.x0 >= dir.x0 && r.x1 <= dir.x1 && r.y0 >= dir.y0 && r.y1 <= dir.y1);
    // The root's own file, and a file out of sight when zoomed elsewhere.
    EXPECT_NEAR(FileTileRect(tree, 0, bounds, options, 0, 0).Width() *
                    FileTileRect(tree, 0, bounds, options, 0, 0).Height(),
                100.0 / 1050 * 300 * 200, 1e-6);
    // File 4 lies in directory 3, which is outside directory 1, so it has no tile.
    EXPECT_EQ(FileTileRect(tree, 1, bounds, options, 3, 4).Width(), 0);

    FileStore many;
    std::vector<std::uint64_t> files(5000, 2);
    files.push_back(1 << 20);
    Fill(many, {{0, files}});
    const MapTree manyTree(many);
    // File 7 is one of the 2-byte files, so its rectangle is the directory's shared small-files
    // tile. File 5000 is the 1 MiB one with its own tile.
    const Rect small = FileTileRect(manyTree, 0, Rect{0, 0, 100, 100}, options, 0, 7, &own);
    EXPECT_FALSE(own);
    EXPECT_GT(small.Width() * small.Height(), 0);
    const Rect large = FileTileRect(manyTree, 0, Rect{0, 0, 100, 100}, options, 0, 5000, &own);
    EXPECT_TRUE(own);
    EXPECT_GT(large.Width() * large.Height(), small.Width() * small.Height());
}

// Measured on disk, a sparse file that is the largest by length takes
// almost nothing: its directory, its tile and its type drop behind the
// others. Another name of a file counted before adds nothing either way.
TEST(MapTree, MeasuresLengthOrSpaceOnDisk) {
    // Store numbers 1, 2 and 3 are the root, "sparse" and "full". In the tree these are
    // directories 0, 1 and 2, and the files are numbered 0 to 3 in the order added.
    FileStore store;
    store.Reset("/r");
    store.DirectoryFound(1, 2, "sparse");
    store.AddFile(2, "hole.img", 1'000'000, 4096);
    store.DirectoryFound(1, 3, "full");
    store.AddFile(3, "a.bin", 30'000, 32'768);
    store.AddFile(3, "b.txt", 31'000, 4096);
    store.AddFile(3, "again.bin", 30'000, 32'768);
    store.MarkCountedBefore(3, 2);
    // By length, "full" holds 30,000 + 31,000 = 61,000 and b.txt is its largest file. Allocated,
    // it holds 32,768 + 4,096 = 36,864 and a.bin leads. Either way again.bin adds nothing.
    const struct {
        Measure measure;
        std::uint64_t total, sparse, full;
        const char* leadingType;
        FileIndex largestFull;
    } rows[] = {
        {Measure::kLength, 1'061'000, 1'000'000, 61'000, ".img", 2},
        {Measure::kAllocated, 40'960, 4096, 36'864, ".bin", 1},
    };
    for (const auto& row : rows) {
        const MapTree tree(store, row.measure);
        EXPECT_EQ(tree.Bytes(0), row.total);
        EXPECT_EQ(tree.Bytes(1), row.sparse);
        EXPECT_EQ(tree.Bytes(2), row.full);
        // The larger directory is listed first among the root's children.
        EXPECT_EQ(tree.Children(0).front(), row.sparse > row.full ? 1u : 2u);
        EXPECT_EQ(tree.LargestFile(2, 0), row.largestFull);
        EXPECT_EQ(tree.FileBytes(3), 0u);
        const FileTypes types(store, row.measure);
        EXPECT_EQ(types.Label(types.Ranked().front().type), row.leadingType);
        std::vector<Item> items;
        // With scale 1e-3 and minArea 1, even 4,096 bytes give area 4.1, so both directories stay
        // separate items and the larger comes first.
        DirectoryItems(tree, 0, 1e-3, 1.0, items);
        ASSERT_FALSE(items.empty());
        EXPECT_EQ(items.front().bytes, std::max(row.sparse, row.full));
    }
}

TEST(CushionRender, PaintsEveryPixelAsALitCushion) {
    FileStore store;
    Fill(store, {{0, {1000}}});
    const MapTree tree(store);
    const FileTypes types(store);
    constexpr int w = 120, h = 80;
    // Zero is a colour no painted pixel may keep, so a remaining zero marks an unpainted pixel.
    std::vector<std::uint32_t> pixels(w * h, 0);
    PaintMap(tree, types, 0, LayoutOptions{}, PixelBuffer{pixels.data(), w, h, w});
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0u), 0);
    // Sum of the red, green and blue bytes of a packed 0xRRGGBB pixel, from 0 to 765.
    auto brightness = [&](int x, int y) {
        const std::uint32_t p = pixels[std::size_t(y) * w + x];
        return ((p >> 16) & 0xff) + ((p >> 8) & 0xff) + (p & 0xff);
    };
    // Lit from the top left: the middle is brighter than the far corner, and
    // the top left corner brighter than the bottom right one.
    EXPECT_GT(brightness(w / 2, h / 2), brightness(w - 1, h - 1) + 60);
    EXPECT_GT(brightness(2, 2), brightness(w - 1, h - 1));
}

TEST(GrowthColours, FromGreyToRedOrGreen) {
    // Splits a packed colour into red, green and blue, in that order.
    auto channels = [](Rgb c) {
        return std::array<int, 3>{int(c >> 16) & 0xff, int(c >> 8) & 0xff, int(c) & 0xff};
    };
    const struct {
        float growth;
        Rgb expected;
    } exact[] = {{0.0f, GrowthColours::kUnchanged},
                 {1.0f, GrowthColours::kGrown},
                 {5.0f, GrowthColours::kGrown},
                 {-1.0f, GrowthColours::kShrunk},
                 {std::nanf(""), GrowthColours::kUnchanged}};
    // Growth of 1 and above gives the full grown colour, so 5 clamps to it. A NaN growth counts as
    // unchanged.
    for (const auto& c : exact)
        EXPECT_EQ(GrowthColours::ColourOf(c.growth), c.expected) << c.growth;
    // The least change is a fifth of the way: far enough from grey to see.
    const auto tiny = channels(GrowthColours::ColourOf(0.001f));
    const auto grey = channels(GrowthColours::kUnchanged);
    // Growth of +0.001 already puts red more than 20 above green. Shrinking by the same amount
    // puts green more than 20 above red.
    EXPECT_GT(tiny[0] - tiny[1], 20);
    EXPECT_GT(tiny[0], grey[0]);
    const auto shrunk = channels(GrowthColours::ColourOf(-0.001f));
    EXPECT_GT(shrunk[1] - shrunk[0], 20);
    // More growth, deeper colour.
    EXPECT_GT(
        channels(GrowthColours::ColourOf(0.8f))[0] - channels(GrowthColours::ColourOf(0.8f))[1],
        channels(GrowthColours::ColourOf(0.3f))[0] - channels(GrowthColours::ColourOf(0.3f))[1]);
}

// Every tile takes its directory's growth, files and small-files tiles alike.
TEST(CushionRender, GrowthColoursPaintEachDirectorysTiles) {
    FileStore store;
    // Directory 0 is empty, directory 1 holds 600 and 1 bytes, and directory 2 holds 400.
    Fill(store, {{0, {}}, {0, {600, 1}}, {0, {400}}});
    const MapTree tree(store);
    constexpr int w = 100, h = 60;
    std::vector<std::uint32_t> pixels(w * h, 0);
    // One growth per tree directory: the root is unchanged, directory 1 has grown and directory 2
    // has shrunk.
    const GrowthColours growth({0.0f, 1.0f, -1.0f});
    PaintMap(tree, growth, 0, LayoutOptions{}, PixelBuffer{pixels.data(), w, h, w});
    int reddish = 0, greenish = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::uint32_t p = pixels[std::size_t(y) * w + x];
            const int r = (p >> 16) & 0xff, g = (p >> 8) & 0xff;
            // Looks up what is shown at each pixel's centre.
            const Hit hit = HitTest(tree, 0, Rect{0, 0, w, h}, LayoutOptions{}, x + 0.5, y + 0.5);
            if (!hit.found) continue;
            if (hit.item.dir == 1) {
                EXPECT_GT(r, g) << x << "," << y;
                ++reddish;
            } else if (hit.item.dir == 2) {
                EXPECT_GT(g, r) << x << "," << y;
                ++greenish;
            }
        }
    }
    EXPECT_GT(reddish, greenish);  // d1 holds more
    EXPECT_GT(greenish, 0);
}

TEST(FileTypes, RankedBySpaceWithTheirCounts) {
    FileStore store;
    // The root's files become f0.bin 10, f1.txt 20, f2.txt 30 and f3.bin 40.
    Fill(store, {{0, {10, 20, 30, 40}}});  // .bin: 10 and 40; .txt: 20 and 30
    store.DirectoryFound(1, 2, "sub");
    store.AddFile(2, "README", 100);
    store.AddFile(2, "b.BIN", 5);
    const FileTypes types(store);
    ASSERT_EQ(types.Ranked().size(), 3u);
    EXPECT_EQ(types.Label(types.Ranked()[0].type), "(no extension)");
    // README's 100 bytes without an extension lead. b.BIN joins .bin regardless of case, giving 10
    // + 40 + 5 = 55 bytes over 3 files, ahead of .txt's 50.
    EXPECT_EQ(types.Label(types.Ranked()[1].type), ".bin");
    EXPECT_EQ(types.Ranked()[1].bytes, 55u);
    EXPECT_EQ(types.Ranked()[1].files, 3u);
    EXPECT_EQ(types.Label(types.Ranked()[2].type), ".txt");
    EXPECT_NE(types.Colour(types.Ranked()[0].type), types.Colour(types.Ranked()[1].type));
}

}  // namespace
}  // namespace tolvane::map
