/*
 * Tests a directory tree built in walk order. AddRoot and AddChild take slot numbers, with the
 * root as slot 1, while the accessors take node ids; in these tests node ids count from 0 in the
 * order nodes are added, so each is one less than its slot. FinishNode gives a node its byte
 * count, the unit for its text, whether its children are sorted and whether it is expanded, and
 * until then a node shows only its name. The tests also fix the natural order of names, the keys
 * and 16-byte prefixes that must order the same way, the listener notices and Reset.
 */
#include "model/directory_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace tolvane {
namespace {

const SizeUnit kKB = ChooseSizeUnit(UnitChoice::kKB);
const SizeUnit kBytes = ChooseSizeUnit(UnitChoice::kBytes);

// Lists a node's children by row, and checks for each one that Row and Parent lead back to that
// row and that node.
std::vector<std::string> ChildNames(const DirectoryTree& tree, NodeId node) {
    std::vector<std::string> out;
    for (std::size_t r = 0; r < tree.ChildCount(node); ++r) {
        NodeId c = tree.Child(node, r);
        EXPECT_EQ(tree.Row(c), r);
        EXPECT_EQ(tree.Parent(c), node);
        out.emplace_back(tree.Name(c));
    }
    return out;
}

// root with children found in the given order, each finished with its size.
DirectoryTree Flat(const std::vector<std::pair<std::string, std::uint64_t>>& kids, bool sorted) {
    DirectoryTree tree;
    tree.AddRoot("/r");
    // The root is slot 1, so ++slot gives the children slots 2, 3 and so on. The root is finished
    // last, after every child, with 0 bytes.
    std::uint64_t slot = 1;
    for (const auto& [name, bytes] : kids) {
        tree.AddChild(1, ++slot, name);
        tree.FinishNode(slot, bytes, kBytes, sorted, false);
    }
    tree.FinishNode(1, 0, kBytes, sorted, false);
    return tree;
}

// NodeKey is "X", one space and the slot in decimal, with no padding or digit grouping.
TEST(NodeKey, IsXSpaceSlot) {
    EXPECT_EQ(NodeKey(1), "X 1");
    EXPECT_EQ(NodeKey(20000), "X 20000");
    EXPECT_EQ(NodeKey(30001), "X 30001");
}

TEST(DirectoryTree, TextsTagsAndKeysFollowTheWalk) {
    DirectoryTree tree;
    tree.AddRoot("/data");
    tree.AddChild(1, 2, "Windows");
    tree.AddChild(2, 3, "System");
    EXPECT_EQ(tree.Text(2), "System");  // a node shows its name until it finishes
    tree.FinishNode(3, 0, kKB, true, false);
    tree.FinishNode(2, 126419968, kKB, true, false);
    EXPECT_EQ(tree.Text(0), "/data");
    tree.FinishNode(1, 126419968 + 2048, kKB, true, false);

    // 126419968 bytes is exactly 123,457 × 1024, and the root adds 2048 bytes to reach 123,459. A
    // finished node's text is its name, four spaces, the grouped value and " KB".
    EXPECT_EQ(tree.Text(1), "Windows    123,457 KB");
    EXPECT_EQ(tree.Text(2), "System    0 KB");
    EXPECT_EQ(tree.Text(0), "/data    123,459 KB");
    EXPECT_EQ(tree.Tag(2), "/data/Windows/System");
    EXPECT_EQ(tree.Tag(0), "/data");
    ASSERT_TRUE(tree.Find("X 3").has_value());
    EXPECT_EQ(*tree.Find("X 3"), 2u);
    // Find accepts only "X", one space and a slot that exists. Slot 0, the unused slot 4 and any
    // other spelling find nothing.
    for (const char* bad : {"X 0", "X 4", "X3", "Y 1", "X 1x", ""}) {
        EXPECT_FALSE(tree.Find(bad).has_value()) << bad;
    }
}

// With "/" as the root's name, a child's tag starts "/usr", not "//usr".
TEST(DirectoryTree, TheLinuxRootsChildrenHaveSingleSeparators) {
    DirectoryTree tree;
    tree.AddRoot("/");
    tree.AddChild(1, 2, "usr");
    tree.AddChild(2, 3, "lib");
    EXPECT_EQ(tree.Tag(1), "/usr");
    EXPECT_EQ(tree.Tag(2), "/usr/lib");
}

TEST(DirectoryTree, SortedChildrenFollowANaturalCaseInsensitiveOrder) {
    // Case is compared loosely, with a letter's upper case placed before its lower case. "dir2"
    // precedes "dir10" because digit runs compare by value.
    auto tree = Flat({{"b", 1}, {"dir10", 1}, {"A", 1}, {"dir2", 1}, {"a", 1}, {"B", 1}}, true);
    EXPECT_EQ(ChildNames(tree, 0), (std::vector<std::string>{"A", "a", "B", "b", "dir2", "dir10"}));
    EXPECT_TRUE(tree.IsSorted(0));
    // With the same name, the value decides, as it is part of the text.
    auto same = Flat({{"x", 900}, {"x", 80}}, true);
    EXPECT_EQ(same.Text(same.Child(0, 0)), "x    80 ");  // Bytes: no suffix, a trailing space
    // When finished with sorted false, the children stay in the order they were added, and
    // IsSorted reports false.
    auto unsorted = Flat({{"b", 1}, {"a", 1}, {"c", 1}}, false);
    EXPECT_EQ(ChildNames(unsorted, 0), (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_FALSE(unsorted.IsSorted(0));
}

TEST(NaturalLess, OrdersDigitRunsByValue) {
    // The empty name comes first, and 9 comes before 10. "File2" and "file02" hold the same
    // number, and the expected order puts "File2" first.
    std::vector<std::string> v = {"file10", "File2", "file1", "file02", "a", "B", "10", "9", ""};
    std::sort(v.begin(), v.end(), NaturalLess);
    EXPECT_EQ(v, (std::vector<std::string>{"", "9", "10", "a", "B", "file1", "File2", "file02",
                                           "file10"}));
}

// Uses 410 names: ten fixed ones and 400 drawn from a fixed seed, so every run sees the same set,
// with lengths 0 to 8 taken from the top four bits. Every ordered pair, 168,100 in all, is
// checked. Comparing keys as bytes, and names as plain strings when the keys are equal, must agree
// with NaturalLess, and ASSERT stops at the first disagreement.
TEST(NaturalLess, KeysOrderAsTheComparisonDoes) {
    // Names of letters in both cases, punctuation and digit runs with
    // leading zeros, short and past nine digits; every pair compared.
    std::vector<std::string> names = {
        "",    "0",   "00", "000123", "123", "1234567890123", "0001234567890123", "12345678901234",
        "a1b", "A01b"};
    const char alphabet[] = {'a', 'B', 'b', '0', '1', '9', '.', '_', '~'};
    std::uint64_t state = 7;
    for (int n = 0; n < 400; ++n) {
        std::string name;
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        const int length = static_cast<int>(state >> 60) % 9;
        for (int k = 0; k < length; ++k) {
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            name += alphabet[(state >> 33) % sizeof alphabet];
        }
        names.push_back(name);
    }
    std::vector<std::string> keys;
    for (const std::string& name : names) {
        keys.emplace_back();
        AppendNaturalKey(keys.back(), name);
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        for (std::size_t j = 0; j < names.size(); ++j) {
            const bool byKey = keys[i] != keys[j] ? keys[i] < keys[j] : names[i] < names[j];
            ASSERT_EQ(byKey, NaturalLess(names[i], names[j])) << names[i] << " / " << names[j];
        }
    }
}

// A key's first sixteen bytes as two numbers, ties left to NaturalLess,
// order every pair as NaturalLess does, names whose key is longer included.
TEST(NaturalLess, KeyPrefixesOrderAsTheComparisonDoes) {
    std::vector<std::string> names = {"",
                                      "0",
                                      "a1b",
                                      "A01b",
                                      "IMG_20231114_221320.jpg",
                                      "img_20231114_221320.JPG",
                                      "IMG_20231114_22132.jpg",
                                      "IMG_20231114_2213200.jpg",
                                      "abcdefghijklmnopq",
                                      "abcdefghijklmnopr",
                                      "ABCDEFGHIJKLMNOP",
                                      "x1234567890123456789a",
                                      "x1234567890123456789b",
                                      "x00000000000000000001",
                                      "x0000000000000000000",
                                      "y12345678901234"};
    for (const std::string& name : names) {
        std::string key;
        AppendNaturalKey(key, name);
        // resize pads a short key with NUL bytes to 16 and cuts a longer one, so the prefix is
        // checked against exactly the key's first 16 bytes.
        key.resize(16, '\0');
        const NaturalPrefix p = NaturalKeyPrefix(name);
        std::string bytes;
        for (const std::uint64_t n : {p.high, p.low}) {
            // Shifting from 56 down to 0 writes each number most significant byte first, high
            // before low, so the 16 bytes must equal the key byte for byte.
            for (int shift = 56; shift >= 0; shift -= 8) bytes += static_cast<char>(n >> shift);
        }
        EXPECT_EQ(bytes, key) << name;
    }
    for (const std::string& a : names) {
        for (const std::string& b : names) {
            const NaturalPrefix pa = NaturalKeyPrefix(a), pb = NaturalKeyPrefix(b);
            // Names whose prefixes tie, such as those that share a long start, fall back to
            // NaturalLess, and the result must match it for every pair.
            const bool byPrefix = pa.high != pb.high ? pa.high < pb.high
                                  : pa.low != pb.low ? pa.low < pb.low
                                                     : NaturalLess(a, b);
            EXPECT_EQ(byPrefix, NaturalLess(a, b)) << a << " / " << b;
        }
    }
}

// Only the node finished with a true last argument is expanded. The root, finished with false,
// stays closed until ExpandRoot.
TEST(DirectoryTree, ExpandFlagsFollowTheOptionAndTheRootLast) {
    DirectoryTree tree;
    tree.AddRoot("/r");
    tree.AddChild(1, 2, "a");
    tree.FinishNode(2, 0, kBytes, true, true);
    tree.FinishNode(1, 0, kBytes, true, false);
    EXPECT_TRUE(tree.IsExpanded(1));
    EXPECT_FALSE(tree.IsExpanded(0));
    tree.ExpandRoot();
    EXPECT_TRUE(tree.IsExpanded(0));
}

// While the root is open, its children show in the order found, "b" then "a". Finishing the root
// sorts them, even though "b" finished before "a" was added.
TEST(DirectoryTree, OpenNodesShowTheChildrenFoundSoFar) {
    DirectoryTree tree;
    tree.AddRoot("/r");
    tree.AddChild(1, 2, "b");
    tree.AddChild(2, 3, "deep");
    tree.FinishNode(3, 5, kBytes, true, false);
    tree.FinishNode(2, 5, kBytes, true, false);
    tree.AddChild(1, 4, "a");
    EXPECT_EQ(ChildNames(tree, 0), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(ChildNames(tree, 1), (std::vector<std::string>{"deep"}));
    tree.FinishNode(4, 0, kBytes, true, false);
    tree.FinishNode(1, 5, kBytes, true, false);
    EXPECT_EQ(ChildNames(tree, 0), (std::vector<std::string>{"a", "b"}));
}

// Counts each callback so a test can check how many of each kind the tree sent.
class CountingListener : public TreeListener {
  public:
    void TreeReset() override { ++resets; }
    void NodeAdded(NodeId) override { ++added; }
    void NodeFinished(NodeId) override { ++finished; }
    void NodeExpanded(NodeId) override { ++expanded; }
    int resets = 0, added = 0, finished = 0, expanded = 0;
};

TEST(DirectoryTree, ResetEmptiesAndTellsTheListener) {
    DirectoryTree tree;
    CountingListener l;
    tree.SetListener(&l);
    tree.AddRoot("/r");
    tree.AddChild(1, 2, "a");
    tree.FinishNode(2, 0, kBytes, false, true);
    tree.Reset();
    EXPECT_TRUE(tree.Empty());
    EXPECT_FALSE(tree.Find("X 1").has_value());
    // Two nodes were added, and only slot 2 was finished before Reset, with expand set, so each
    // count is fixed. resets is only required to be at least one.
    EXPECT_EQ(l.added, 2);
    EXPECT_EQ(l.finished, 1);
    EXPECT_EQ(l.expanded, 1);
    EXPECT_GE(l.resets, 1);
}

}  // namespace
}  // namespace tolvane
