// Space on disk and hard links in the size walk, and scans in ncdu's export
// format written as a walk goes and read back as the same walk.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "base/run_error.h"
#include "model/file_store.h"
#include "outputs/ncdu_export.h"
#include "run/walk_run.h"
#include "scan/ncdu_import.h"
#include "scan/size_walk.h"
#include "tests/fixture_tree.h"
#include "tests/quiet_host.h"
#include "tests/recording_sink.h"

namespace tolvane {
namespace {

using testing::FixtureTree;
using testing::RecordingSink;

std::uint64_t Blocks(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return static_cast<std::uint64_t>(st.st_blocks) * 512;
}

// Records the space totals too, and writes the export as the walk goes when
// given one.
class ExportingSink : public RecordingSink {
  public:
    void DirectoryFound(SlotNumber parent, SlotNumber slot, std::string_view name,
                        std::string_view path) override {
        RecordingSink::DirectoryFound(parent, slot, name, path);
        if (out) out->Found(name);
    }
    void DirectoryListed(SlotNumber, const Listing& entries) override {
        if (out) out->Listed(entries);
        for (std::size_t i = 0; i < entries.Size(); ++i) {
            const SearchEntry e = entries.At(i);
            if (!e.IsDirectory()) times.emplace_back(std::string(e.name), e.modified);
        }
    }
    void DirectoryAllocated(SlotNumber slot, std::uint64_t space) override {
        allocated.push_back({slot, space});
    }
    void DirectoryFinished(std::uint64_t level, std::string_view path, SlotNumber slot,
                           std::uint64_t size, std::uint64_t files) override {
        RecordingSink::DirectoryFinished(level, path, slot, size, files);
        if (out) out->Finished();
    }
    NcduExport* out = nullptr;
    std::vector<std::pair<SlotNumber, std::uint64_t>> allocated;
    std::vector<std::pair<std::string, FileTime>> times;  // each file's, in walk order
};

std::string Repeated(std::string_view text, std::size_t times) {
    std::string out;
    out.reserve(text.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += text;
    return out;
}

// a/shared and b/shared are one file; one-again is a second name beside one.
void MakeLinkedTree(FixtureTree& t) {
    t.SparseFile("sparse/hole", 40'000'000);
    t.File("sparse/dense", 20'000);
    const std::string one = t.File("links/one", 7'000);
    ASSERT_EQ(link(one.c_str(), t.Path("links/one-again").c_str()), 0);
    const std::string shared = t.File("links/a/shared", 9'000);
    t.Dir("links/b");
    ASSERT_EQ(link(shared.c_str(), t.Path("links/b/shared").c_str()), 0);
}

ExportingSink Walk(const std::string& root, bool linksOnce, NcduExport* out = nullptr) {
    auto source = MakeSystemListingSource();
    SizeWalk walk(*source);
    walk.Begin(root);
    walk.SetCountLinksOnce(linksOnce);
    ExportingSink sink;
    sink.out = out;
    if (out) out->Found(walk.RootPath());
    EXPECT_EQ(walk.Run(sink), WalkOutcome::kCompleted);
    return sink;
}

TEST(SizeWalk, GathersAllocatedSpaceAndCountsLinksOnceWhenAsked) {
    FixtureTree t;
    MakeLinkedTree(t);
    const std::uint64_t sparse = Blocks(t.Path("sparse/hole")) + Blocks(t.Path("sparse/dense"));
    const std::uint64_t one = Blocks(t.Path("links/one"));
    const std::uint64_t shared = Blocks(t.Path("links/a/shared"));
    ASSERT_LT(sparse, 1'000'000u) << "the file system keeps no holes";

    struct Case {
        bool once;
        std::uint64_t rootSize, rootAllocated, rootFiles, bSize, bAllocated;
    } cases[] = {
        {false, 40'020'000 + 14'000 + 18'000, sparse + 2 * one + 2 * shared, 6, 9'000, shared},
        // The first name met in byte order counts: links/a before links/b.
        {true, 40'020'000 + 7'000 + 9'000, sparse + one + shared, 4, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.once ? "links once" : "every name");
        ExportingSink sink = Walk(t.Root(), c.once);
        ASSERT_FALSE(sink.finished.empty());
        const auto& root = sink.finished.back();
        EXPECT_EQ(root.size, c.rootSize);
        EXPECT_EQ(root.files, c.rootFiles);
        EXPECT_EQ(sink.allocated.back().second, c.rootAllocated);
        for (std::size_t i = 0; i < sink.finished.size(); ++i) {
            EXPECT_EQ(sink.allocated[i].first, sink.finished[i].slot);
            if (sink.finished[i].path == t.Path("links/b")) {
                EXPECT_EQ(sink.finished[i].size, c.bSize);
                EXPECT_EQ(sink.allocated[i].second, c.bAllocated);
            }
            if (sink.finished[i].path == t.Path("sparse")) {
                EXPECT_EQ(sink.allocated[i].second, sparse);
            }
        }
    }
}

// Every byte but "/" and NUL in names, links and holes: what the import
// reports is what the walk reported, event for event.
TEST(NcduExchange, ImportReplaysTheWalkThatWasExported) {
    FixtureTree t;
    MakeLinkedTree(t);
    for (int b = 1; b < 256; ++b) {
        if (b == '/' || b == '.') continue;
        const std::string name(1, static_cast<char>(b));
        if (b % 2)
            t.File("names/" + name, static_cast<std::uint64_t>(b));
        else
            t.Dir("names/" + name + "d");
    }
    t.Symlink("names/link", "../links/one");
    // Times travel with the scan; one before 1970 cannot (ncdu reads times
    // as unsigned numbers) and comes back unknown.
    const struct {
        const char* name;
        FileTime time;
    } dated[] = {{"times/y2k", 946684800}, {"times/epoch", 0}, {"times/before", -86400}};
    for (const auto& d : dated) {
        const std::string path = t.File(d.name, 10);
        const timespec both[2] = {{d.time, 0}, {d.time, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), both, 0), 0) << path;
    }
    FixtureTree elsewhere;
    const std::string file = elsewhere.Path("scan.json");
    for (bool once : {false, true}) {
        SCOPED_TRACE(once ? "links once" : "every name");
        NcduExport out;
        out.Open(file, 1234);
        ExportingSink walked = Walk(t.Root(), once, &out);
        out.Close();

        NcduImport import;
        import.Check(file);
        import.Begin(file, once);
        EXPECT_EQ(import.RootPath(), t.Root());
        ExportingSink read;
        ASSERT_EQ(import.Run(read), WalkOutcome::kCompleted);
        EXPECT_EQ(read.found, walked.found);
        EXPECT_EQ(read.finished, walked.finished);
        EXPECT_EQ(read.allocated, walked.allocated);
        EXPECT_EQ(import.DirectoryCount(), walked.found.size());
        // (The listings come in another order when read back.)
        auto expected = walked.times;
        for (auto& [name, time] : expected) {
            if (time < 0) time = kUnknownTime;
        }
        auto got = read.times;
        std::sort(expected.begin(), expected.end());
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, expected);
        const auto before = std::find_if(walked.times.begin(), walked.times.end(),
                                         [](const auto& e) { return e.first == "before"; });
        ASSERT_NE(before, walked.times.end());
        EXPECT_EQ(before->second, -86400) << "the walk reads a time before 1970";

        // In steps of one entry, the same events.
        import.Begin(file, once);
        ExportingSink stepped;
        WalkStep step;
        while ((step = import.Step(stepped, 1)) == WalkStep::kMore) {
        }
        EXPECT_EQ(step, WalkStep::kCompleted);
        EXPECT_EQ(stepped.found, walked.found);
        EXPECT_EQ(stepped.finished, walked.finished);
        EXPECT_EQ(stepped.allocated, walked.allocated);
        EXPECT_EQ(import.Counts().files, import.RootFiles());
    }
}

TEST(NcduExchange, NamesAreWrittenAsNcduWritesThem) {
    const struct {
        std::string name, json;
    } cases[] = {
        {"plain", R"("plain")"},
        {"q\"b\\s", R"("q\"b\\s")"},
        {"tab\there\nnl\r\b\f", R"("tab\there\nnl\r\b\f")"},
        {std::string("\x01\x1f\x7f", 3), R"("\u0001\u001f\u007f")"},
        {"caf\xc3\xa9 \xff\xfe", "\"caf\xc3\xa9 \xff\xfe\""},  // bytes stay bytes
    };
    for (const auto& c : cases) {
        std::string out;
        AppendJsonString(out, c.name);
        EXPECT_EQ(out, c.json);
    }
}

// The marks a scan carries come back as the walk gave them: a directory
// that could not be read, one where another file system is mounted (ncdu 1
// and 2 spell it differently), and an entry that is no regular file, which
// ncdu marks as this program marks links.
TEST(NcduExchange, MarksTravelWithTheScan) {
    FixtureTree t;
    const std::string file = t.Path("marks.json");
    std::ofstream(file) << "[1,2,{},\n[{\"name\":\"/r\"},\n"
                           "[{\"name\":\"locked\",\"read_error\":true}],\n"
                           "[{\"name\":\"mnt1\",\"excluded\":\"othfs\"}],\n"
                           "[{\"name\":\"mnt2\",\"excluded\":\"otherfs\"}],\n"
                           "[{\"name\":\"fine\",\"read_error\":false},\n"
                           "{\"name\":\"link\",\"asize\":3,\"notreg\":true},\n"
                           "{\"name\":\"plain\",\"asize\":4,\"notreg\":false}]]]\n";
    struct MarkSink : RecordingSink {
        std::map<std::string, std::pair<int, bool>> dirs;  // read error, mount point
        std::map<std::string, bool> linked;
        std::string current;
        void DirectoryFound(SlotNumber parent, SlotNumber slot, std::string_view name,
                            std::string_view path) override {
            RecordingSink::DirectoryFound(parent, slot, name, path);
            names[slot] = std::string(name);
        }
        void DirectoryListed(SlotNumber slot, const Listing& entries) override {
            dirs[names[slot]] = {entries.readError, entries.mountPoint};
            for (std::size_t i = 0; i < entries.Size(); ++i) {
                const SearchEntry e = entries.At(i);
                if (!e.IsDirectory())
                    linked[std::string(e.name)] = (e.attributes & attributes::kReparsePoint) != 0;
            }
        }
        std::map<SlotNumber, std::string> names{{1, "/r"}};
    } sink;
    NcduImport import;
    import.Check(file);
    import.Begin(file, false);
    ASSERT_EQ(import.Run(sink), WalkOutcome::kCompleted);
    EXPECT_NE(sink.dirs["locked"].first, 0);
    EXPECT_EQ(sink.dirs["fine"].first, 0);
    EXPECT_EQ(sink.dirs["/r"].first, 0);
    EXPECT_TRUE(sink.dirs["mnt1"].second);
    EXPECT_TRUE(sink.dirs["mnt2"].second);
    EXPECT_FALSE(sink.dirs["locked"].second);
    EXPECT_TRUE(sink.linked["link"]);
    EXPECT_FALSE(sink.linked["plain"]);
}

TEST(NcduExchange, BadFilesAreRefusedNamingThePlace) {
    FixtureTree t;
    const std::string file = t.Path("bad.json");
    const std::string head = "[1,2,{\"x\":[1,{\"y\":null}],\"z\":-1.5e3},\n[{\"name\":\"/r\"},\n";
    const struct {
        std::string text, where;
    } cases[] = {
        {"", "line 1, column 1: the file ends too early"},
        {"{}", "line 1, column 1: expected '['"},
        {"[1,2,[],[{\"name\":\"/r\"}]]", "line 1, column 6: expected the metadata object"},
        {"[1,10001,{},[{\"name\":\"/r\"}]]", "line 1, column 4: minor version out of range"},
        {head + "{\"name\":\"f\",\"asize\":18446744073709551616}]]",
         "line 3, column 21: number too large"},
        {head + "{\"name\":\"f\",\"asize\":1.5}]]", "line 3, column 21: expected a whole number"},
        {head + "{\"name\":\"bad\\q\"}]]", "line 3, column 15: unknown escape"},
        {head + "{\"name\":\"\\ud800\\u0041\"}]]", "line 3, column 22: expected the second half"},
        {head + "[{\"name\":\"..\"}]]]", "line 3, column 2: a directory name"},
        {head + "{\"name\":\"\"}]]", "line 3, column 1: a file name"},
        {head + "{\"name\":\"f\"} {\"name\":\"g\"}]]", "line 3, column 14: expected ',' or ']'"},
        {head + "{\"name\":\"f\"}", "line 3, column 13: the file ends too early"},
        {head + "{\"name\":\"f\"}]", "line 3, column 14: the file ends too early"},
        {head + "{\"name\":\"f\"}]]]", "line 3, column 15: more after the end"},
        // Values skipped are JSON too, and nest in a bounded stack.
        {"[1,2,{\"a\" \"b\" : : ,,},[{\"name\":\"/r\"}]]", "line 1, column 11: expected ':'"},
        {"[1,2,{\"a\":[1,,2]},[{\"name\":\"/r\"}]]", "line 1, column 14: expected a JSON value"},
        {"[1,2,{\"a\":[1}},[{\"name\":\"/r\"}]]", "line 1, column 13: expected ',' or ']' in an"},
        {"[1,2,{\"a\":{\"b\":1]},[{\"name\":\"/r\"}]]",
         "line 1, column 17: expected ',' or '}' in"},
        {"[1,2,{\"a\":1.},[{\"name\":\"/r\"}]]", "line 1, column 11: expected digits after"},
        {"[1,2,{\"a\":-},[{\"name\":\"/r\"}]]", "line 1, column 11: expected a number"},
        {"[1,2,{\"a\":007},[{\"name\":\"/r\"}]]", "line 1, column 11: a number with a leading"},
        {"[1,2,{\"a\":" + std::string(1025, '[') + "]",
         "line 1, column 1034: a value nested deeper"},
        {head + "{\"name\":\"f\",\"asize\":007}]]", "line 3, column 21: a number with a leading"},
        {"[01,2,{},[{\"name\":\"/r\"}]]", "line 1, column 2: a number with a leading zero"},
        // Names are what a file system could hold, each once in a directory.
        {head + "{\"name\":\"" + std::string(4097, 'n') + "\"}]]",
         "line 3, column 9: a name longer than 4,096 bytes"},
        {head + "{\"" + std::string(4097, 'k') + "\":1}]]", "line 3, column 2: a key longer than"},
        {"[1,2,{},[{\"name\":\"/r\\u0000x\"}]]", "line 1, column 10: the root directory's name"},
        {head + "{\"name\":\"a\\u0000b\"}]]", "line 3, column 1: a file name"},
        {head + "{\"name\":\"..\"}]]", "line 3, column 1: a file name"},
        {head + "[{\"name\":\"d\"}],\n[{\"name\":\"d\"}]]]",
         "line 4, column 2: a second entry of the name at line 3, column 2 in one directory"},
        {head + "{\"name\":\"d\"},\n[{\"name\":\"d\"}]]]",
         "line 4, column 2: a second entry of the name at line 3, column 1 in one directory"},
        {head + "[{\"name\":\"d\"},{\"name\":\"f\"},\n{\"name\":\"f\"}]]]",
         "line 4, column 1: a second entry of the name at line 3, column 15 in one directory"},
        // Directories nest as deep as any real tree and no deeper: a level
        // is 14 bytes of text, and far more in memory.
        {head + Repeated("[{\"name\":\"d\"},", 65537),
         "line 3, column 917505: directories nested deeper than 65,536 levels"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.text;
        NcduImport import;
        try {
            import.Check(file);
            ADD_FAILURE() << "accepted";
        } catch (const RunError& e) {
            EXPECT_EQ(e.Number(), error_numbers::kScanFileInvalid);
            EXPECT_NE(e.Description().find(file + ": " + c.where), std::string::npos)
                << e.Description();
        }
    }
    // What ncdu itself may add is skipped: unknown keys, nested values, \u.
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        << head
        << "{\"name\":\"f\\u00e9\\ud83d\\ude00\",\"asize\":5,\"uid\":0,\"ext\":{\"a\":[true,false]}"
           "},"
           "[{\"name\":\"d\",\"excluded\":\"othfs\",\"read_error\":true}]]]";
    NcduImport import;
    import.Check(file);
    import.Begin(file, false);
    RecordingSink sink;
    ASSERT_EQ(import.Run(sink), WalkOutcome::kCompleted);
    EXPECT_EQ(import.RootSize(), 5u);
    ASSERT_EQ(sink.found.size(), 1u);
    EXPECT_EQ(sink.found[0].path, "/r/d");

    // The deepest nesting allowed.
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        << head << Repeated("[{\"name\":\"d\"},", 65536) << "{\"name\":\"f\"}"
        << std::string(65536 + 2, ']');
    EXPECT_TRUE(import.Check(file));

    // The longest name allowed, and one name in two directories.
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        << head << "{\"name\":\"" << std::string(4096, 'n')
        << "\"},[{\"name\":\"a\"},[{\"name\":\"x\"}]],[{\"name\":\"b\"},[{\"name\":\"x\"}]]]]";
    import.Check(file);
}

// The import adds as the walk does: a total that would pass 2^64 - 1 is an
// error naming the directory, in a file's length or space alike, never a
// wrapped small number.
TEST(NcduExchange, TotalsPastTwoToTheSixtyFourAreAnError) {
    FixtureTree t;
    const std::string file = t.Path("big.json");
    const std::string max = "18446744073709551615", half = "9223372036854775808";
    const struct {
        const char* what;
        std::string items;
        std::string failsIn;  // empty: completes
        bool space = false;   // the space on disk passes, not the length
    } cases[] = {
        {"to the last value", "{\"name\":\"a\",\"asize\":" + max + "}", ""},
        {"in one directory", "{\"name\":\"a\",\"asize\":" + max + "},{\"name\":\"b\",\"asize\":1}",
         "/r"},
        {"space in one directory",
         "[{\"name\":\"d\"},{\"name\":\"a\",\"dsize\":" + half +
             "},{\"name\":\"b\",\"dsize\":" + half + "}]",
         "/r/d", true},
        // The length fits: the message says it is the space that does not.
        {"space alone",
         "{\"name\":\"a\",\"asize\":1,\"dsize\":" + max +
             "},{\"name\":\"b\",\"asize\":1,\"dsize\":1}",
         "/r", true},
        {"in the roll-up",
         "[{\"name\":\"d\"},{\"name\":\"a\",\"asize\":" + half +
             "}],{\"name\":\"b\",\"asize\":" + half + "}",
         "/r"},
    };
    for (const auto& c : cases) {
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            << "[1,2,{},[{\"name\":\"/r\"}," << c.items << "]]";
        NcduImport import;
        if (c.failsIn.empty()) {
            import.Check(file);
            continue;
        }
        try {
            import.Check(file);
            ADD_FAILURE() << c.what << ": a wrapped total was taken for a result";
        } catch (const RunError& e) {
            EXPECT_EQ(e.Number(), error_numbers::kTotalTooLarge) << c.what;
            EXPECT_EQ(e.Description(), std::string(c.space ? "The total space on disk passes"
                                                           : "The total size passes") +
                                           " 18,446,744,073,709,551,615 bytes: " + c.failsIn)
                << c.what;
        }
    }
}

// A time is kept when a calendar holds it (to the end of the year 9999) and
// is not known past it: 2^63 - 1 seconds is no date to show.
TEST(NcduExchange, TimesPastAnyCalendarAreNotKnown) {
    FixtureTree t;
    const std::string file = t.Path("times.json");
    const struct {
        const char* mtime;
        FileTime kept;
    } cases[] = {
        {"0", 0},
        {"253402300799", 253402300799},
        {"253402300800", kUnknownTime},
        {"9223372036854775807", kUnknownTime},
        {"18446744073709551615", kUnknownTime},
    };
    for (const auto& c : cases) {
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            << "[1,2,{},[{\"name\":\"/r\"},{\"name\":\"f\",\"mtime\":" << c.mtime << "}]]";
        NcduImport import;
        ASSERT_TRUE(import.Check(file));
        ASSERT_TRUE(import.Begin(file, false));
        ExportingSink read;
        ASSERT_EQ(import.Run(read), WalkOutcome::kCompleted);
        ASSERT_EQ(read.times.size(), 1u);
        EXPECT_EQ(read.times[0].second, c.kept) << c.mtime;
    }
}

// However a scan is made (deep, wide, long names), reading it takes memory
// in proportion to what the finished stores of its tree take, never more
// than a small multiple: the stores are what a scan is read for.
TEST(NcduExchange, ReadingAScanTakesASmallMultipleOfItsStores) {
    FixtureTree t;
    const std::string file = t.Path("hostile.json");
    const std::string longName(255, 'n');
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << "[1,2,{},[{\"name\":\"/r\"}";
        // Wide: one directory of 20,000 files of long names.
        out << ",[{\"name\":\"wide\"}";
        for (int i = 0; i < 20000; ++i)
            out << ",{\"name\":\"" << longName << i << "\",\"asize\":1}";
        out << "]";
        // Deep: 20,000 levels of long names, a file at the bottom.
        for (int i = 0; i < 20000; ++i) out << ",[{\"name\":\"" << longName << "\"}";
        out << ",{\"name\":\"f\",\"asize\":1}" << std::string(20000, ']');
        // And 20,000 levels of one letter.
        out << ",[{\"name\":\"s\"}";
        for (int i = 0; i < 20000; ++i) out << ",[{\"name\":\"s\"}";
        out << std::string(20001, ']') << "]]";
    }
    NcduImport import;
    ASSERT_TRUE(import.Check(file));
    // The import's room is kept for reuse, never given back while it lives:
    // what it holds after reading is the most it held.
    const std::size_t reading = import.MemoryBytes();

    testing::QuietHost host;
    FileStore files;
    host.files = &files;
    host.settings.scanFile = file;
    WalkRun run(host);
    ASSERT_EQ(run.Run(), RunOutcome::kCompleted) << host.messages;
    const std::size_t stores = host.tree.MemoryBytes() + files.MemoryBytes();
    EXPECT_LT(reading, 3 * stores) << reading << " bytes to read, " << stores << " in the stores";
}

}  // namespace
}  // namespace tolvane
