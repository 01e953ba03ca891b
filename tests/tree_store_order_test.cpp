// The tree store's orders by total and its subtree replacement (walking one
// directory again).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "fixture_tree.h"
#include "model/directory_tree.h"
#include "run/listing_marks.h"
#include "run/walk_run.h"
#include "scan/directory_search.h"
#include "scan/listing.h"
#include "tests/quiet_host.h"

namespace tolvane {
namespace {

// Every FinishNode below formats totals in plain bytes, which is why the expected texts read like
// "a    102 " and "/r    1,850 ".
const SizeUnit kBytes = ChooseSizeUnit(UnitChoice::kBytes);

// A walk described as text: each entry is a depth, a name and the bytes of
// the files directly inside; the store is filled as the walk would fill it.
struct Dir {
    // 1 for the root's children; an entry may be at most one deeper than the entry before it.
    int depth;
    std::string name;
    std::uint64_t ownBytes;
    // Left unknown, a directory without files has no time of its own, so its newest comes only
    // from below.
    FileTime ownNewest = kUnknownTime;  // of the files directly inside
};

// Replays a depth-first walk with a stack of open directories. Before an entry at depth d is
// added, every open directory deeper than d - 1 is finished, so the new entry becomes a child of
// the one left on top. Slots are 1 for the root, then 2, 3, ... in entry order. Finishing adds a
// directory's bytes and file count to its parent's. For kBefore this gives a = 10 + 40 + 2 = 52
// and /r = 52 + 50 + 0 = 102.
DirectoryTree Walk(const std::string& root, const std::vector<Dir>& dirs, bool sorted,
                   ChildOrder order = ChildOrder::kRun) {
    DirectoryTree tree;
    tree.SetChildOrder(order);
    tree.AddRoot(root);
    struct Open {
        std::uint64_t slot, bytes, files;
    };
    // The root holds no bytes of its own here; its total is only what its children roll up.
    std::vector<Open> open{{1, 0, 0}};
    std::uint64_t slot = 1;
    auto finish = [&] {
        Open done = open.back();
        open.pop_back();
        tree.FinishNode(done.slot, done.bytes, kBytes, sorted, false, done.files);
        if (!open.empty()) {
            open.back().bytes += done.bytes;
            open.back().files += done.files;
        }
    };
    for (const Dir& d : dirs) {
        while (static_cast<int>(open.size()) > d.depth) finish();
        tree.AddChild(open.back().slot, ++slot, d.name);
        tree.SetOwnNewest(slot, d.ownNewest);
        // A directory with any own bytes counts as holding exactly one file; one with 0 bytes
        // counts as holding none.
        open.push_back({slot, d.ownBytes, d.ownBytes > 0 ? 1u : 0u});
    }
    while (!open.empty()) finish();
    return tree;
}

// Besides listing names, checks that each child's Row and Parent agree with where Child found it,
// so every ordering change is also checked for consistent back-links.
std::vector<std::string> Children(const DirectoryTree& tree, NodeId node) {
    std::vector<std::string> out;
    for (std::size_t r = 0; r < tree.ChildCount(node); ++r) {
        const NodeId c = tree.Child(node, r);
        EXPECT_EQ(tree.Row(c), r);
        EXPECT_EQ(tree.Parent(c), node);
        out.emplace_back(tree.Name(c));
    }
    return out;
}

// On a miss it records a failure and returns 0, which is the root, so later steps act on the root
// instead of crashing.
NodeId Named(const DirectoryTree& tree, NodeId parent, const std::string& name) {
    for (std::size_t r = 0; r < tree.ChildCount(parent); ++r) {
        if (tree.Name(tree.Child(parent, r)) == name) return tree.Child(parent, r);
    }
    ADD_FAILURE() << "no child " << name;
    return 0;
}

using Names = std::vector<std::string>;

// Totals are B 5, a 30 + 7 = 37, b 20, c 1 and d 20. Largest first gives a, b, d, B, c; smallest
// first gives c, B, b, d, a. Ties keep the run's order in both directions, so b stays before d.
TEST(ChildOrder, BySizeBothWaysAndBackToTheRunsOrder) {
    // Found in byte order; "b" and "d" tie on 20 bytes.
    const std::vector<Dir> dirs = {{1, "B", 5},  {1, "a", 30}, {2, "deep", 7},
                                   {1, "b", 20}, {1, "c", 1},  {1, "d", 20}};
    for (bool sorted : {false, true}) {
        SCOPED_TRACE(sorted ? "sorted run" : "unsorted run");
        DirectoryTree tree = Walk("/r", dirs, sorted);
        const Names run = sorted ? Names{"a", "B", "b", "c", "d"} : Names{"B", "a", "b", "c", "d"};
        EXPECT_EQ(Children(tree, 0), run);
        tree.SetChildOrder(ChildOrder::kLargestFirst);
        EXPECT_EQ(Children(tree, 0),
                  (Names{"a", "b", "d", "B", "c"}));  // ties keep the run's order
        tree.SetChildOrder(ChildOrder::kSmallestFirst);
        EXPECT_EQ(Children(tree, 0), (Names{"c", "B", "b", "d", "a"}));
        tree.SetChildOrder(ChildOrder::kRun);
        EXPECT_EQ(Children(tree, 0), run);
        // After returning to the run's order, every node's row must equal its run row, the root
        // included.
        for (NodeId n = 0; n < tree.Size(); ++n) EXPECT_EQ(tree.RunRow(n), tree.Row(n));
    }
}

// Files: a 2, b 2, c 1, d 0. Subdirectories: a 1, b 2, c 0, d 0. Newest: a 300, b 50, c 200, and d
// unknown. The unknown time sorts last in largest first and first in smallest first.
TEST(ChildOrder, ByFilesSubdirectoriesAndNewestBelow) {
    // a: 2 files, 1 subdirectory, newest 300; b: 2 files, 2 subdirectories,
    // newest 50; c: 1 file, newest 200; d: nothing, no time known.
    const std::vector<Dir> dirs = {{1, "a", 10, 100}, {2, "x", 5, 300}, {1, "b", 0},
                                   {2, "y", 1, 50},   {2, "z", 1, 20},  {1, "c", 1, 200},
                                   {1, "d", 0}};
    DirectoryTree tree = Walk("/r", dirs, false);
    struct Case {
        ChildOrder order;
        OrderKey key;
        Names expected;
    };
    const Case cases[] = {
        {ChildOrder::kLargestFirst, OrderKey::kFiles, {"a", "b", "c", "d"}},  // a, b tie
        {ChildOrder::kSmallestFirst, OrderKey::kFiles, {"d", "c", "a", "b"}},
        {ChildOrder::kLargestFirst, OrderKey::kSubdirectories, {"b", "a", "c", "d"}},
        {ChildOrder::kSmallestFirst, OrderKey::kSubdirectories, {"c", "d", "a", "b"}},
        {ChildOrder::kLargestFirst, OrderKey::kNewest, {"a", "c", "b", "d"}},
        {ChildOrder::kSmallestFirst, OrderKey::kNewest, {"d", "b", "c", "a"}},
        {ChildOrder::kLargestFirst, OrderKey::kTotal, {"a", "b", "c", "d"}},
    };
    for (const Case& c : cases) {
        // Combines key and order into one number so a failing case can be told apart in the trace.
        SCOPED_TRACE(static_cast<int>(c.key) * 10 + static_cast<int>(c.order));
        tree.SetChildOrder(c.order, c.key);
        EXPECT_EQ(tree.OrderedBy(), c.key);
        EXPECT_EQ(Children(tree, 0), c.expected);
    }
    // Another total shown leaves an order by files where it was.
    tree.SetChildOrder(ChildOrder::kSmallestFirst, OrderKey::kFiles);
    // Changing the measure shown does not re-sort a tree ordered by files; only an order by total
    // would follow it.
    tree.SetMeasure(Measure::kAllocated);
    EXPECT_EQ(Children(tree, 0), (Names{"d", "c", "a", "b"}));
    // Past a radix sort's threshold the keys order the same way.
    std::vector<Dir> many;
    for (int i = 0; i < 3000; ++i) {
        // Values span -500 to 499 over 3000 entries, so each time repeats about three times.
        // Negative times and ties are both exercised; ties must fall back to the run's row.
        many.push_back({1, "d" + std::to_string(i), 0, (i * 7919) % 1000 - 500});
    }
    DirectoryTree wide = Walk("/r", many, false);
    wide.SetChildOrder(ChildOrder::kLargestFirst, OrderKey::kNewest);
    for (std::size_t r = 1; r < wide.ChildCount(0); ++r) {
        const NodeId a = wide.Child(0, r - 1), b = wide.Child(0, r);
        ASSERT_TRUE(wide.Newest(a) > wide.Newest(b) ||
                    (wide.Newest(a) == wide.Newest(b) && wide.RunRow(a) < wide.RunRow(b)));
    }
}

TEST(ChildOrder, DirectoriesFinishedLaterFollowTheChosenOrder) {
    // The order is chosen before the walk, so each directory is placed as it finishes: b (3 + 10 =
    // 13) before a (1), and y (9) before x (1) inside b.
    DirectoryTree tree = Walk("/r", {{1, "a", 1}, {1, "b", 3}, {2, "x", 1}, {2, "y", 9}}, true,
                              ChildOrder::kLargestFirst);
    EXPECT_EQ(Children(tree, 0), (Names{"b", "a"}));
    EXPECT_EQ(Children(tree, Named(tree, 0, "b")), (Names{"y", "x"}));
    tree.Reset();
    // Reset clears the nodes but keeps the chosen order.
    EXPECT_EQ(tree.Order(), ChildOrder::kLargestFirst);  // the user's choice outlives a run
}

TEST(ChildOrder, FinishedSiblingsArePlacedWhereTheirParentWillEnd) {
    // A view places each finished directory while its parent is still walked;
    // the parent's own order, once it finishes, must be the same. Names that
    // tie without their totals, sort apart by digit runs or case, equal and
    // different totals.
    const std::vector<std::pair<std::string, std::uint64_t>> kids{
        {"a b", 5}, {"a", 10},   {"a01", 7}, {"a1", 7},  {"A2", 300},
        {"a10", 7}, {"b", 2048}, {"B", 0},   {"c 1", 5}, {"c", 5}};
    for (bool sorted : {false, true}) {
        for (ChildOrder order :
             {ChildOrder::kRun, ChildOrder::kLargestFirst, ChildOrder::kSmallestFirst}) {
            SCOPED_TRACE(::testing::Message()
                         << "sorted " << sorted << " order " << static_cast<int>(order));
            DirectoryTree tree;
            tree.SetChildOrder(order);
            // Tells the store whether the run lists names sorted, which the sibling placement has
            // to match.
            tree.SetSortedRun(sorted);
            tree.AddRoot("/r");
            std::vector<NodeId> placed;
            std::uint64_t slot = 1;
            for (const auto& [name, bytes] : kids) {
                tree.AddChild(1, ++slot, name);
                tree.FinishNode(slot, bytes, kBytes, sorted, false);
                // FromSlot turns a slot into a node id; the run-order check in the next test shows
                // child slot s becomes node s - 1.
                placed.push_back(DirectoryTree::FromSlot(slot));
            }
            // Expected to rearrange placed into the order the parent will show once it finishes;
            // the comparison below then requires both orders to be identical.
            tree.OrderSiblings(placed);
            tree.FinishNode(1, 0, kBytes, sorted, false);
            std::vector<NodeId> ended;
            for (std::size_t r = 0; r < tree.ChildCount(0); ++r) ended.push_back(tree.Child(0, r));
            EXPECT_EQ(placed, ended);
            for (std::size_t i = 0; i < ended.size(); ++i) {
                for (std::size_t j = 0; j < ended.size(); ++j) {
                    // ComesBefore must be a strict order matching the final rows: false for a node
                    // against itself, and never true both ways.
                    EXPECT_EQ(tree.ComesBefore(ended[i], ended[j]), i < j) << i << " " << j;
                }
            }
        }
    }
}

TEST(ChildOrder, TwoHundredThousandSiblingsAndTheirRowsStayConsistent) {
    std::vector<Dir> dirs;
    for (int i = 0; i < 200000; ++i) {
        // Totals fall in 0 to 999, so each value repeats about 200 times. That stresses
        // tie-breaking and the row index on a large sibling list.
        dirs.push_back({1, "d" + std::to_string(i), static_cast<std::uint64_t>((i * 7919) % 1000)});
    }
    DirectoryTree tree = Walk("/r", dirs, false);
    tree.SetChildOrder(ChildOrder::kLargestFirst);
    for (std::size_t r = 1; r < tree.ChildCount(0); ++r) {
        const NodeId a = tree.Child(0, r - 1), b = tree.Child(0, r);
        ASSERT_TRUE(tree.Bytes(a) > tree.Bytes(b) ||
                    (tree.Bytes(a) == tree.Bytes(b) && tree.RunRow(a) < tree.RunRow(b)));
        // Row must be rebuilt for every child after the sort, not just for the ones that moved.
        ASSERT_EQ(tree.Row(b), r);
    }
    tree.SetChildOrder(ChildOrder::kRun);
    // In the run's order child r is node r + 1, because node ids follow walk order, with the root
    // at 0.
    for (std::size_t r = 0; r < tree.ChildCount(0); ++r) ASSERT_EQ(tree.Child(0, r), r + 1);
}

// /r: a (10, a/x 40, a/x/deep 2), b (50), c (0).
const std::vector<Dir> kBefore = {
    {1, "a", 10}, {2, "x", 40}, {3, "deep", 2}, {1, "b", 50}, {1, "c", 0}};

TEST(SubtreeReplacement, AFileAddedBelowCorrectsEveryTotalAbove) {
    for (ChildOrder order : {ChildOrder::kRun, ChildOrder::kLargestFirst}) {
        SCOPED_TRACE(static_cast<int>(order));
        // Before the change, a = 52, b = 50 and c = 0, for 102 in all.
        DirectoryTree tree = Walk("/r", kBefore, true, order);
        const NodeId a = Named(tree, 0, "a");
        const NodeId b = Named(tree, 0, "b");
        ASSERT_EQ(tree.Bytes(0), 102u);
        const std::string bText = tree.Text(b);
        // Walked again: x gained 60 bytes in a new directory y, and a file.
        DirectoryTree fresh = Walk("/r/a", {{1, "x", 40}, {2, "deep", 2}, {2, "y", 60}}, true);
        // A mark on the fresh root must carry over to a's node in the main tree.
        fresh.MarkNode(1, node_marks::kHoldsLinks);
        // Node ids can change under replacement, so a is looked up again by name afterwards
        // instead of being reused.
        tree.ReplaceSubtree(a, fresh);

        const NodeId a2 = Named(tree, 0, "a");
        EXPECT_EQ(tree.Bytes(a2), 102u);
        EXPECT_EQ(tree.Bytes(0), 152u);
        EXPECT_EQ(tree.Files(0), 4u);  // a's own file is gone: x, deep, y, b
        EXPECT_EQ(tree.Text(a2), "a    102 ");
        EXPECT_EQ(tree.Text(0), "/r    152 ");
        EXPECT_EQ(tree.Marks(a2), node_marks::kHoldsLinks);
        EXPECT_EQ(tree.Text(Named(tree, 0, "b")), bText);  // the rest as the run left it
        const NodeId x = Named(tree, a2, "x");
        EXPECT_EQ(Children(tree, x),
                  order == ChildOrder::kRun ? (Names{"deep", "y"}) : (Names{"y", "deep"}));
        EXPECT_EQ(tree.Tag(Named(tree, x, "y")), "/r/a/x/y");
        // a, x, deep, y, b and c: six nodes below the root.
        EXPECT_EQ(tree.Descendants(0), 6u);
        EXPECT_EQ(Children(tree, 0), (Names{"a", "b", "c"}));
        // No node may be left detached, and each parent's row index must point back at the same
        // node.
        for (NodeId n = 0; n < tree.Size(); ++n) {
            EXPECT_FALSE(tree.IsDetached(n));
            if (n != 0) {
                EXPECT_EQ(tree.Child(tree.Parent(n), tree.Row(n)), n);
            }
        }
    }
}

TEST(SubtreeReplacement, ADirectoryRemovedBelowShrinksTheTotalsAndMovesTheNode) {
    DirectoryTree tree = Walk("/r", kBefore, true, ChildOrder::kLargestFirst);
    // Largest first: a 52 and b 50, so a leads until its subtree shrinks.
    EXPECT_EQ(Children(tree, 0), (Names{"a", "b", "c"}));  // a: 52, b: 50
    const std::uint64_t nodesBefore = tree.Size();
    // x was removed: a holds only its own 10 bytes now.
    DirectoryTree onlyA;
    onlyA.AddRoot("/r/a");
    // The last argument gives a one file, matching its own 10 bytes.
    onlyA.FinishNode(1, 10, kBytes, true, false, 1);
    tree.ReplaceSubtree(Named(tree, 0, "a"), onlyA);
    // x and deep are dropped outright, so the node count falls by two rather than leaving empty
    // slots.
    EXPECT_EQ(tree.Size(), nodesBefore - 2);
    EXPECT_EQ(tree.Bytes(0), 60u);
    EXPECT_EQ(Children(tree, 0), (Names{"b", "a", "c"}));  // a is no longer the largest
    EXPECT_EQ(tree.ChildCount(Named(tree, 0, "a")), 0u);
    EXPECT_EQ(tree.Text(Named(tree, 0, "a")), "a    10 ");
    // The removed x and deep leave no gap: c, found by its key after the removal, carries a lower
    // slot than it had before.
    EXPECT_EQ(*tree.Find("X 4"), Named(tree, 0, "c"));  // keys stay unique and dense
    tree.SetChildOrder(ChildOrder::kRun);
    EXPECT_EQ(Children(tree, 0), (Names{"a", "b", "c"}));
}

// Walks `root` as the window does.
DirectoryTree WalkDisk(const std::string& root, bool sorted) {
    testing::QuietHost host;
    host.settings.rootDirectory = root;
    host.settings.sortedTree = sorted;
    host.settings.showSummary = false;
    WalkRun run(host);
    EXPECT_EQ(run.Run(), RunOutcome::kCompleted) << host.messages;
    return std::move(host.tree);
}

// Every directory of `got` as `want` has it, found by path: totals, counts,
// newest, text, and children in the order shown.
void ExpectSameTree(const DirectoryTree& got, const DirectoryTree& want) {
    ASSERT_EQ(got.Size(), want.Size());
    std::map<std::string, NodeId> byTag;
    for (NodeId n = 0; n < want.Size(); ++n) byTag[want.Tag(n)] = n;
    for (NodeId n = 0; n < got.Size(); ++n) {
        SCOPED_TRACE(got.Tag(n));
        ASSERT_EQ(byTag.count(got.Tag(n)), 1u);
        const NodeId w = byTag[got.Tag(n)];
        EXPECT_FALSE(got.IsDetached(n));
        EXPECT_EQ(got.Bytes(n), want.Bytes(w));
        EXPECT_EQ(got.Allocated(n), want.Allocated(w));
        EXPECT_EQ(got.Files(n), want.Files(w));
        EXPECT_EQ(got.Subdirectories(n), want.Subdirectories(w));
        EXPECT_EQ(got.Descendants(n), want.Descendants(w));
        EXPECT_EQ(got.Newest(n), want.Newest(w));
        EXPECT_EQ(got.Text(n), want.Text(w));
        EXPECT_EQ(got.RunRow(n), want.RunRow(w));
        EXPECT_EQ(Children(got, n), Children(want, w));
        // Each node's slot key must find that same node again, so removal renumbers slots with no
        // gaps.
        EXPECT_EQ(got.Find(NodeKey(DirectoryTree::SlotOf(n))), n);  // keys stay dense
    }
}

// A directory walked again that no longer exists leaves the tree, and the
// tree is then the one a walk of the disk as it is now makes.
TEST(SubtreeRemoval, ADirectoryGoneLeavesTheTreeAWalkOfTheDiskWouldMake) {
    const struct {
        const char* removed;  // below the root; "" for the root of the run
        bool removes;
    } cases[] = {
        {"a/x/deep", true},  // a leaf holding the newest file of the run
        {"a/x", true},       // a directory with subdirectories
        {"b", true},         // the largest at the top: the root's order changes
        {"", false},         // the root stays, as the run left it
    };
    for (const auto& c : cases) {
        for (ChildOrder order : {ChildOrder::kRun, ChildOrder::kLargestFirst}) {
            for (bool sorted : {false, true}) {
                SCOPED_TRACE(std::string(c.removed) + " order " +
                             std::to_string(static_cast<int>(order)) + (sorted ? " sorted" : ""));
                testing::FixtureTree t;
                const struct {
                    const char* path;
                    std::uint64_t size;
                    std::int64_t modified;
                } files[] = {
                    {"top", 100, 1000000},     {"a/f", 10, 2000000},
                    {"a/x/f", 9000, 3000000},  {"a/x/deep/new", 7, 9000000},
                    {"a/x/deep/old", 1, 500},  {"a/x/y/f", 5000, 4000000},
                    {"b/big", 20000, 5000000}, {"b/c/f", 3, 6000000},
                    {"d/sparse", 0, 7000000},
                };
                for (const auto& f : files) {
                    const std::string path = t.File(f.path, f.size);
                    const timespec times[2] = {{f.modified, 0}, {f.modified, 0}};
                    // Both the access and modification times are set, so the newest time each
                    // directory reports is fixed by the test.
                    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
                }
                t.Dir("a/x/empty");
                DirectoryTree tree = WalkDisk(t.Root(), sorted);
                tree.SetChildOrder(order);
                NodeId node = tree.Root();
                // Follows the removed path one component at a time; an empty path leaves node at
                // the root.
                for (std::string_view rest = c.removed; !rest.empty();) {
                    const std::size_t slash = rest.find('/');
                    node = Named(tree, node, std::string(rest.substr(0, slash)));
                    rest = slash == std::string_view::npos ? "" : rest.substr(slash + 1);
                }
                const std::uint64_t nodesBefore = tree.Size();
                // The disk is changed before RemoveSubtree, so the tree is checked against what is
                // really on disk afterwards.
                if (c.removes) testing::RemoveTree(t.Path(c.removed));
                // Removing the root returns false and leaves every node and total in place.
                EXPECT_EQ(tree.RemoveSubtree(node), c.removes);
                if (!c.removes) {
                    EXPECT_EQ(tree.Size(), nodesBefore);
                    EXPECT_EQ(tree.Bytes(0), 34121u);
                    continue;
                }
                DirectoryTree now = WalkDisk(t.Root(), sorted);
                now.SetChildOrder(order);
                // The patched tree must equal a fresh walk node for node, including text, order,
                // newest time and keys.
                ExpectSameTree(tree, now);
            }
        }
    }
}

// Both children are named x, so in a sorted run the text, which holds the total, settles the
// order: 80 before 900.
TEST(SubtreeReplacement, TheRunsTextOrderFollowsTheNewTotal) {
    // Same names: the total inside the text breaks the tie.
    DirectoryTree tree;
    tree.AddRoot("/r");
    tree.AddChild(1, 2, "x");
    tree.FinishNode(2, 900, kBytes, true, false);
    tree.AddChild(1, 3, "x");
    tree.FinishNode(3, 80, kBytes, true, false);
    tree.FinishNode(1, 980, kBytes, true, false);
    EXPECT_EQ(tree.Text(tree.Child(0, 0)), "x    80 ");
    DirectoryTree fresh;
    fresh.AddRoot("/r/x");
    fresh.FinishNode(1, 950, kBytes, true, false);
    // Replacing the 80 node with a 950 total moves it after the 900 one. The root becomes 900 +
    // 950 = 1850, shown as "1,850".
    tree.ReplaceSubtree(tree.Child(0, 0), fresh);
    EXPECT_EQ(tree.Text(tree.Child(0, 0)), "x    900 ");
    EXPECT_EQ(tree.Text(tree.Child(0, 1)), "x    950 ");
    EXPECT_EQ(tree.Text(0), "/r    1,850 ");
}

TEST(NodeMarks, FromTheListingAndKeptByTheStore) {
    Listing plain;
    plain.Add("f", attributes::kArchive, 3);
    plain.Add("d", attributes::kDirectory, 0);
    // Plain files and directories produce no marks at all.
    EXPECT_EQ(ListingMarks(plain), 0);
    Listing links = plain;
    links.Add("l", attributes::kReparsePoint, 9);
    EXPECT_EQ(ListingMarks(links), node_marks::kHoldsLinks);
    Listing unreadable;
    unreadable.readError = EACCES;
    EXPECT_EQ(ListingMarks(unreadable), node_marks::kUnreadable);
    Listing mount;
    mount.mountPoint = true;
    EXPECT_EQ(ListingMarks(mount), node_marks::kMountPoint);

    DirectoryTree tree;
    tree.AddRoot("/r");
    // Bit 1 is not a mark, so the store keeps only the known mark bits.
    tree.MarkNode(1, node_marks::kMountPoint | 1 /* not a mark */);
    tree.FinishNode(1, 0, kBytes, true, false);
    EXPECT_EQ(tree.Marks(0), node_marks::kMountPoint);
    // Marking before finishing does not stop the node from being finished normally.
    EXPECT_TRUE(tree.IsFinished(0));
    EXPECT_EQ(tree.Text(0), "/r    0 ");
}

}  // namespace
}  // namespace tolvane

namespace tolvane {
namespace {

// A missing path and a plain file both give a listing with readError set and no entries. Only the
// real directory lists its one file, from both the single-reader and two-reader sources.
TEST(ListingFlags, ADirectoryThatCannotBeReadSaysSoFromEverySource) {
    testing::FixtureTree t;
    t.File("d/f", 1);
    t.File("plain", 1);
    for (unsigned threads : {1u, 2u}) {
        for (const std::string& path : {t.Path("missing"), t.Path("plain"), t.Path("d")}) {
            auto source = MakeListingSource(threads);
            const ListingLease lease = source->Read(path);
            // The reference points into the lease, which must stay alive while l is used.
            const Listing& l = lease.Entries();
            const bool readable = path == t.Path("d");
            EXPECT_EQ(l.readError != 0, !readable) << path << " threads " << threads;
            EXPECT_FALSE(l.mountPoint) << path;
            EXPECT_EQ(l.Size(), readable ? 1u : 0u) << path;
        }
    }
}

}  // namespace
}  // namespace tolvane
