/*
 * Checks the path from print items to text: LayoutPrintLine turns items into padded or wrapped
 * lines, ReportPrinter lays a header, detail lines and page breaks onto a RecordingPrintDevice,
 * and TextPrintDevice writes lines to a file. The expected strings pin exact columns, so any
 * spacing change shows here.
 */
#include "outputs/report_printer.h"

#include <gtest/gtest.h>

#include "base/run_error.h"
#include "fixture_tree.h"
#include "recording_print_device.h"

namespace tolvane {
namespace {

using I = PrintItem;
using testing::RecordingPrintDevice;

TEST(LayoutPrintLine, TabsPadToTheirColumnOrWrapToTheNextLine) {
    struct Case {
        std::vector<PrintItem> items;
        std::vector<std::string> lines;
    };
    // Tab columns count from 1, so Tab(5) leaves four spaces and Tab(1) none. Text already past
    // the column wraps: after "abcdef", Tab(6) starts a new line padded to column 6, while after
    // "abcde" it pads nothing. A number gets a sign slot before it and a space after it.
    const Case cases[] = {
        {{}, {""}},
        {{I::Tab(5), I::Text("x")}, {"    x"}},
        {{I::Number(3)}, {" 3 "}},
        {{I::Number(-3)}, {"-3 "}},
        {{I::Tab(5), I::Number(3), I::Tab(13), I::Text("p")}, {"     3      p"}},
        {{I::Text("abcdef"), I::Tab(6), I::Text("x")}, {"abcdef", "     x"}},
        {{I::Text("abcde"), I::Tab(6), I::Text("x")}, {"abcdex"}},
        {{I::Tab(1), I::Text("a")}, {"a"}},
    };
    for (const auto& c : cases) EXPECT_EQ(LayoutPrintLine(c.items), c.lines);
}

TEST(ReportPrinter, HeaderAndDetailLinesLineUp) {
    RecordingPrintDevice dev(1);
    ReportPrinter report(dev);
    report.Start();
    report.PrintHeader("KB");
    // 126419968 / 10 is 12,641,996; divided by 10,240 that is about 1,234.6, and the line expects
    // 1,235.
    report.PrintLine(3, "/data/Windows/System", {126419968 / 10 * 1, 10240}, "KB");
    report.EndReport();
    // Three blank lines, the title with its page number, a blank line, the heading and its
    // underline come before the first detail line.
    const std::vector<std::string> expected = {
        "",
        "",
        "",
        "    TreeView Directory Report                    Page 1 ",
        "",
        "    Level   Directory Path And Size(KB)",
        "    =====   ===========================",
        "     3      /data/Windows/System   1,235 KB",
    };
    EXPECT_EQ(dev.lines, expected);
    EXPECT_TRUE(dev.ended);
}

TEST(ReportPrinter, PagesHoldOneLineMoreThanTheLimit) {
    struct Case {
        int orientation;
        int detailPerPage;
    };
    for (const Case c : {Case{1, 51}, Case{2, 36}}) {
        RecordingPrintDevice dev(c.orientation);
        ReportPrinter report(dev);
        report.Start();
        report.PrintHeader("");
        const int total = 2 * c.detailPerPage + 1;
        for (int i = 0; i < total; ++i) report.PrintLine(1, "/p", {0, 1}, "");
        EXPECT_EQ(report.PageNumber(), 3);
        std::vector<std::size_t> breaks;
        for (std::size_t i = 0; i < dev.lines.size(); ++i) {
            if (dev.lines[i] == "<page>") breaks.push_back(i);
        }
        ASSERT_EQ(breaks.size(), 2u);
        // Seven header lines come before the detail lines, so in portrait the first break is at
        // index 58.
        EXPECT_EQ(breaks[0], static_cast<std::size_t>(7 + c.detailPerPage));
        EXPECT_EQ(dev.lines[breaks[0] + 4],
                  "    TreeView Directory Report                    Page 2 ");
        // Bytes: the head's parentheses close at once; values end with their space.
        EXPECT_EQ(dev.lines[5], "    Level   Directory Path And Size()");
        EXPECT_EQ(dev.lines[7], "     1      /p   0 ");
    }
}

TEST(TextPrintDevice, WritesLinesAndFormFeedsAndReportsFailure) {
    testing::FixtureTree t;
    const std::string path = t.Path("report.txt");
    {
        TextPrintDevice dev(path);
        dev.PrintLine({I::Text("one")});
        dev.NewPage();
        dev.PrintLine({I::Tab(3), I::Text("two")});
        dev.EndDocument();
    }
    // NewPage writes a form feed, and Tab(3) pads two spaces.
    EXPECT_EQ(testing::ReadFile(path), "one\n\f  two\n");
    TextPrintDevice bad(t.Path("no/such/dir/report.txt"));
    EXPECT_THROW(bad.PrintLine({I::Text("x")}), RunError);
}

}  // namespace
}  // namespace tolvane
