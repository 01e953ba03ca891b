// Runs compared with earlier data files: what grew, shrank, came and went,
// on small trees walked for real, and a run against its own data file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "compare/change_report.h"
#include "compare/data_file.h"
#include "compare/tree_comparison.h"
#include "run/walk_run.h"
#include "tests/fixture_tree.h"
#include "tests/quiet_host.h"

namespace tolvane {
namespace {

using testing::QuietHost;

// Walks `root` into `host`, writing `csv` when given.
void Walk(QuietHost& host, const std::string& root, const std::string& csv = {},
          UnitChoice unit = UnitChoice::kBytes, Measure measure = Measure::kLength) {
    host.settings.rootDirectory = root;
    host.settings.threads = 1;
    host.settings.unit = unit;
    host.settings.measure = measure;
    host.settings.writeDataFile = !csv.empty();
    host.settings.dataFilePath = csv;
    WalkRun run(host);
    ASSERT_EQ(run.Run(), RunOutcome::kCompleted) << host.messages;
}

struct Row {
    std::string path;
    std::uint64_t now;
    std::uint64_t then;
    bool operator==(const Row&) const = default;
};
std::vector<Row> Rows(const std::vector<ChangedDirectory>& dirs, const std::string& root) {
    std::vector<Row> out;
    for (const auto& d : dirs) out.push_back({d.path.substr(root.size()), d.now, d.then});
    return out;
}

// grown, shrunk, new, gone, unchanged and renamed, in one walk.
struct Fixture {
    testing::FixtureTree t;
    std::string csv;
    QuietHost before;
    QuietHost after;

    Fixture() {
        t.File("grown/f", 100);
        t.File("shrunk/f", 500);
        t.File("same/f", 50);
        t.File("gone/deep/f", 30);
        t.File("oldname/f", 70);
        csv = t.Root() + "-before.csv";  // outside the tree walked
        Walk(before, t.Root(), csv);
        t.File("grown/g", 400);
        std::remove(t.Path("shrunk/f").c_str());
        t.File("shrunk/f", 200);
        testing::RemoveTree(t.Path("gone"));
        testing::RemoveTree(t.Path("oldname"));
        t.File("newname/f", 70);
        t.File("new/f", 10);
        Walk(after, t.Root());
    }
    ~Fixture() { std::remove(csv.c_str()); }
};

TEST(ChangeReport, GrownShrunkNewGoneRenamedAndUnchanged) {
    Fixture f;
    const ChangeReport report =
        CompareDataFiles(DataFile::FromTree(f.after.tree), DataFile::Read(f.csv), 20);
    // By amount, either way; "same" never appears.
    EXPECT_EQ(Rows(report.changed, f.t.Root()),
              (std::vector<Row>{{"/grown", 500, 100}, {"/shrunk", 200, 500}, {"", 830, 750}}));
    EXPECT_EQ(Rows(report.added, f.t.Root()),
              (std::vector<Row>{{"/newname", 70, 0}, {"/new", 10, 0}}));
    EXPECT_EQ(Rows(report.gone, f.t.Root()),
              (std::vector<Row>{{"/oldname", 0, 70}, {"/gone", 0, 30}, {"/gone/deep", 0, 30}}));
    EXPECT_EQ(report.total.now, 830u);
    EXPECT_EQ(report.total.then, 750u);
    EXPECT_EQ(report.changedCount, 3u);
}

TEST(ChangeReport, TopKeepsTheLargestAndCountsTheRest) {
    Fixture f;
    const ChangeReport report =
        CompareDataFiles(DataFile::FromTree(f.after.tree), DataFile::Read(f.csv), 1);
    EXPECT_EQ(Rows(report.changed, f.t.Root()), (std::vector<Row>{{"/grown", 500, 100}}));
    EXPECT_EQ(Rows(report.added, f.t.Root()), (std::vector<Row>{{"/newname", 70, 0}}));
    EXPECT_EQ(Rows(report.gone, f.t.Root()), (std::vector<Row>{{"/oldname", 0, 70}}));
    EXPECT_EQ(report.changedCount, 3u);
    EXPECT_EQ(report.addedCount, 2u);
    EXPECT_EQ(report.goneCount, 3u);
}

TEST(ChangeReport, TextOfASmallReport) {
    DataFile then = DataFile::Parse("\"/r/a\",100\r\n\"/r/old\",5\r\n\"/r\",1105\r\n", "old.csv");
    DataFile now = DataFile::Parse("\"/r/a\",1100\r\n\"/r/n\\x\",7\r\n\"/r\",2107\r\n", "new.csv");
    const std::string text =
        ChangeReportText(CompareDataFiles(now, then, 20), "old.csv", SizeUnit{1024, "KB"});
    EXPECT_EQ(text,
              "Changed since old.csv (2, in KB):\n"
              "   change    now   then  path\n"
              "   +1,002  2,107  1,105  /r\n"
              "   +1,000  1,100    100  /r/a\n"
              "\n"
              "New directories (1, in KB):\n"
              "   now  path\n"
              "     7  /r/n\\x\n"
              "\n"
              "Gone directories (1, in KB):\n"
              "   then  path\n"
              "      5  /r/old\n"
              "\n"
              "Total in KB: now 2,107, then 1,105, change +1,002\n");
    EXPECT_EQ(ChangeReportText(CompareDataFiles(then, then, 20), "old.csv", SizeUnit{1, ""}),
              "No directory's total changed since old.csv.\n\n"
              "Total in bytes: now 1,105, then 1,105, change 0\n");
}

// A data file records no unit; a root a thousandfold off says which it was
// written in.
TEST(ChangeReport, LikelyFileUnitOfAThousandfoldRoot) {
    using U = UnitChoice;
    const struct {
        std::uint64_t now, then;
        U run;
        std::optional<U> expected;
    } cases[] = {
        {10'000, 10'500, U::kBytes, std::nullopt},       // a change
        {10'000, 10'240'000, U::kKB, U::kBytes},         // bytes read as KB
        {10'000'000, 9'800, U::kBytes, U::kKB},          // KB read as bytes
        {10'000'000, 10, U::kBytes, U::kMB},             // MB read as bytes
        {40, 40'000, U::kKB, U::kBytes},                 // small, yet clear
        {40, 50, U::kKB, std::nullopt},                  // too small to tell
        {20'000'000'000, 19'073, U::kBytes, U::kMB},     // MB read as bytes
        {500'000, 5'000'000'000, U::kKB, std::nullopt},  // 10,000 times: no unit
        {9'000, 9'000'000, U::kMB, U::kKB},              // KB read as MB
        {9'000, 9'000'000'000, U::kMB, U::kBytes},       // bytes read as MB
        {9'000, 9'000'000, U::kKB, U::kBytes},           // bytes read as KB
        {0, 9'000'000, U::kKB, std::nullopt},            // nothing now
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LikelyFileUnit(c.now, c.then, c.run), c.expected) << c.now << " " << c.then;
    }
    EXPECT_EQ(UnitMismatchText("old.csv", U::kBytes, U::kKB),
              "old.csv looks written in bytes, and this run counts in KB: a data file records "
              "no unit, so its totals are read as KB. Compare with a run in bytes.");
}

// A run's own data file holds what the run holds: compared with the same
// tree nothing changed, whatever the unit and the measure.
TEST(ChangeReport, RoundTripGivesNoChange) {
    testing::FixtureTree t;
    t.File("a,b/f", 1536);
    t.File("say \"hi\"/f", 3000);
    t.File("line\nfeed/g", 1);
    t.File("bad\xff/x/y", 2047);
    t.SparseFile("sparse/s", 1 << 20);
    const std::string csv = t.Root() + "-round.csv";
    for (UnitChoice unit : {UnitChoice::kBytes, UnitChoice::kKB, UnitChoice::kMB}) {
        for (Measure measure : {Measure::kLength, Measure::kAllocated}) {
            QuietHost host;
            Walk(host, t.Root(), csv, unit, measure);
            const ChangeReport report =
                CompareDataFiles(DataFile::FromTree(host.tree), DataFile::Read(csv), 20);
            EXPECT_EQ(report.changedCount + report.addedCount + report.goneCount, 0u)
                << static_cast<int>(unit) << " " << static_cast<int>(measure)
                << (report.changed.empty() ? "" : " " + report.changed[0].path)
                << (report.added.empty() ? "" : " new " + report.added[0].path);
            EXPECT_EQ(DataFile::FromTree(host.tree).Size(), DataFile::Read(csv).Size());
        }
    }
    std::remove(csv.c_str());
}

TEST(TreeComparison, ChangePerNodeOrderAndGoneSection) {
    Fixture f;
    const DirectoryTree& tree = f.after.tree;
    const TreeComparison cmp(tree, DataFile::Read(f.csv));
    std::map<std::string, NodeId> byName;
    for (NodeId n = 0; n < tree.Size(); ++n) byName[std::string(tree.Name(n))] = n;
    const NodeId root = tree.Root();
    EXPECT_EQ(cmp.ChangeText(byName["grown"]), "+400");
    EXPECT_EQ(cmp.ChangeText(byName["shrunk"]), "-300");
    EXPECT_EQ(cmp.ChangeText(byName["same"]), "0");
    EXPECT_EQ(cmp.ChangeText(byName["new"]), "new");
    EXPECT_EQ(cmp.ChangeText(root), "+80");
    EXPECT_FLOAT_EQ(cmp.Growth(byName["grown"]), 0.8f);
    EXPECT_FLOAT_EQ(cmp.Growth(byName["shrunk"]), -0.6f);
    EXPECT_FLOAT_EQ(cmp.Growth(byName["same"]), 0.0f);
    EXPECT_FLOAT_EQ(cmp.Growth(byName["new"]), 1.0f);
    EXPECT_EQ(cmp.ChangedCount(), 3u);
    EXPECT_EQ(cmp.NewCount(), 2u);
    EXPECT_EQ(cmp.GoneCount(), 3u);

    std::vector<NodeId> kids;
    for (std::size_t r = 0; r < tree.ChildCount(root); ++r) kids.push_back(tree.Child(root, r));
    std::sort(kids.begin(), kids.end(), [&](NodeId a, NodeId b) { return cmp.GrewMore(a, b); });
    std::vector<std::string> order;
    for (NodeId k : kids) order.emplace_back(tree.Name(k));
    EXPECT_EQ(order, (std::vector<std::string>{"grown", "newname", "new", "same", "shrunk"}));

    // Counted in every directory above: newname, new; oldname, gone, gone/deep.
    EXPECT_EQ(cmp.NewBelow(root), 2u);
    EXPECT_EQ(cmp.GoneBelowCount(root), 3u);
    EXPECT_EQ(cmp.NewBelow(byName["grown"]), 0u);
    EXPECT_EQ(cmp.GoneBelowCount(byName["grown"]), 0u);

    // Only what lay directly below: "gone/deep" went with "gone".
    EXPECT_EQ(cmp.GoneSection(root),
              "Gone since the data file, in bytes:\n"
              "           70 \u2068oldname\u2069\n"
              "           30 \u2068gone\u2069");
    EXPECT_EQ(cmp.GoneSection(byName["grown"]), "");
}

// A gone subtree counts once, in every directory above where it was cut off,
// however deep it went; a gone directory whose parent the data file lacks
// counts at the nearest directory still there.
TEST(TreeComparison, GoneSubtreesCountAboveWhereTheyWereCut) {
    DirectoryTree tree;
    tree.AddRoot("/r");
    tree.AddChild(1, 2, "k");
    tree.AddChild(2, 3, "k2");
    const SizeUnit bytes = ChooseSizeUnit(UnitChoice::kBytes);
    for (std::uint64_t slot = 3; slot >= 1; --slot) tree.FinishNode(slot, 0, bytes, true, false);
    std::string text = "\"/r/k/k2/h\",1\r\n\"/r/k/k2\",0\r\n";
    std::string chain = "/r/k/g";
    for (int level = 0; level < 50; ++level) chain += "/c";
    for (int level = 50; level >= 0; --level) {
        text += "\"" + chain + "\",2\r\n";
        if (level > 0) chain.resize(chain.size() - 2);
    }
    text += "\"/r/x/y\",3\r\n\"/r/k\",0\r\n\"/r\",0\r\n";
    const TreeComparison cmp(tree, DataFile::Parse(text, "then"));
    EXPECT_EQ(cmp.GoneCount(), 53u);
    EXPECT_EQ(cmp.GoneBelowCount(2), 1u);   // k2: h
    EXPECT_EQ(cmp.GoneBelowCount(1), 52u);  // k: g and its 50 levels, and h
    EXPECT_EQ(cmp.GoneBelowCount(0), 53u);  // the root: also x/y
    EXPECT_EQ(cmp.GoneSection(1),
              "Gone since the data file, in bytes:\n            2 \u2068g\u2069");
    EXPECT_EQ(cmp.GoneSection(0), "");
}

// A gone name is shown as the listing beside it shows names: it cannot turn
// the value before it around, nor start a line of its own.
TEST(TreeComparison, GoneNamesCannotReorderOrBreakTheirLine) {
    DirectoryTree tree;
    tree.AddRoot("/r");
    tree.FinishNode(1, 0, ChooseSizeUnit(UnitChoice::kBytes), true, false);
    const TreeComparison cmp(
        tree, DataFile::Parse("\"/r/a\xE2\x80\xAEtxt.exe\nb\",5\r\n\"/r\",5\r\n", "then"));
    EXPECT_EQ(cmp.GoneSection(0),
              "Gone since the data file, in bytes:\n"
              "            5 \u2068a<U+202E>txt.exe\u240Ab\u2069");
}

}  // namespace
}  // namespace tolvane
