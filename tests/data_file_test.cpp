// Data files read back: what a run writes is read exactly, and anything else
// is refused with a message that names the file, the line and what was
// expected.
#include "compare/data_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "compare/data_file_parser.h"
#include "outputs/csv_data_file.h"
#include "tests/fixture_tree.h"

namespace tolvane {
namespace {

using Records = std::vector<std::pair<std::string, std::uint64_t>>;

// Copies every record in index order into (path, value) pairs, so one EXPECT_EQ checks both the
// contents and the order the parser kept them in.
Records All(const DataFile& data) {
    Records out;
    for (std::size_t i = 0; i < data.Size(); ++i)
        out.emplace_back(std::string(data.Path(i)), data.Value(i));
    return out;
}

// Each case is parsed whole under the name "old.csv". Together they cover both line ends, an empty
// value read as 0, a last line with no line end, a leading byte-order mark, a doubled quote read
// as one quote, and commas, CR and LF kept inside a quoted path. They also cover bytes passed
// through unchecked, UINT64_MAX, and blank lines after the last record.
TEST(DataFileRead, GoodInputs) {
    const struct {
        const char* what;
        std::string text;
        Records expected;
    } cases[] = {
        {"CR LF", "\"/a/b\",12\r\n\"/a\",30\r\n", {{"/a/b", 12}, {"/a", 30}}},
        {"LF", "\"/a/b\",12\n\"/a\",30\n", {{"/a/b", 12}, {"/a", 30}}},
        {"empty value is zero", "\"/a\",\r\n", {{"/a", 0}}},
        {"no line end at the end", "\"/a\",7", {{"/a", 7}}},
        {"byte-order mark", "\xEF\xBB\xBF\"/a\",1\r\n", {{"/a", 1}}},
        {"doubled quotes", "\"/say \"\"hi\"\"\",1\r\n", {{"/say \"hi\"", 1}}},
        {"comma, CR and LF in a path",
         "\"/a,b\",1\r\n\"/line\nfeed\",2\r\n\"/cr\rx\",3\r\n",
         {{"/a,b", 1}, {"/line\nfeed", 2}, {"/cr\rx", 3}}},
        {"bytes that are not UTF-8", "\"/bad\xff\",5\r\n", {{"/bad\xff", 5}}},
        {"largest value", "\"/a\",18446744073709551615\r\n", {{"/a", UINT64_MAX}}},
        {"blank lines at the end", "\"/a\",1\r\n\r\n\n", {{"/a", 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const DataFile data = DataFile::Parse(c.text, "old.csv");
        EXPECT_EQ(All(data), c.expected);
        // Besides the order, Find must reach every expected path and land on the record that holds
        // its value.
        for (const auto& [path, value] : c.expected) {
            auto found = data.Find(path);
            ASSERT_TRUE(found.has_value()) << path;
            EXPECT_EQ(data.Value(*found), value);
        }
    }
}

TEST(DataFileRead, BadInputsNameLineAndExpectation) {
    // The binary and NUL cases pass their lengths, 14 and 18, so the NUL bytes stay in the string.
    // The "\x7f" literal is closed before "ELF" so that E and F are not read as further hex
    // digits.
    const struct {
        const char* what;
        std::string text;
        std::string message;
    } cases[] = {
        {"empty file", "", "old.csv: the file is empty: not a data file"},
        {"only a mark", "\xEF\xBB\xBF", "old.csv: the file is empty: not a data file"},
        {"a header line", "path,size\r\n\"/a\",1\r\n",
         "old.csv: line 1: not a data file written by Tolvane: expected a quoted path, found "
         "\"p\""},
        {"unquoted path later", "\"/a\",1\r\n/b,2\r\n",
         "old.csv: line 2: expected a quoted path at the start of the line, found \"/\""},
        {"not a number", "\"/a\",1\r\n\"/b\",12.5\r\n",
         "old.csv: line 2: expected a whole number after the comma, found \".\""},
        {"negative", "\"/a\",-3\r\n",
         "old.csv: line 1: expected a whole number after the comma, found \"-\""},
        {"past 64 bits", "\"/a\",18446744073709551616\r\n",
         "old.csv: line 1: the value 18446744073709551616 does not fit in 64 bits"},
        {"no comma", "\"/a\" 1\r\n",
         "old.csv: line 1: expected a comma after the quoted path, found \" \""},
        {"unterminated quote", "\"/a\",1\r\n\"/b\n,2\r\n",
         "old.csv: line 2: the quoted path is not closed before the end of the file"},
        {"ends after a path", "\"/a\"",
         "old.csv: line 1: the file ends after a path: expected a comma and a value"},
        {"binary",
         std::string("\"/a\",1\r\n\x7f"
                     "ELF\0\0",
                     14),
         "old.csv: line 2: expected a quoted path at the start of the line, found "
         "\"\xE2\x90\xA1\""},
        {"NUL inside a path", std::string("\"/a\",1\r\n\"/b\0c\",2\r\n", 18),
         "old.csv: line 2: a NUL byte: this is a binary file, not a data file"},
        {"a blank line between records", "\"/a\",1\r\n\r\n\"/b\",2\r\n",
         "old.csv: line 3: expected a quoted path at the start of the line, found a blank line "
         "before it"},
        {"lone CR", "\"/a\",1\rx", "old.csv: line 1: expected LF after CR at the end of the line"},
        {"a path twice", "\"/a\",1\r\n\"/a/b\",2\r\n\"/a\",3\r\n",
         "old.csv: line 3: the path of line 1 again: a data file names each directory once"},
        {"a path twice past a line feed", "\"/x\ny\",1\r\n\"/a\",2\r\n\"/b\",3\r\n\"/a\",4",
         "old.csv: line 5: the path of line 3 again: a data file names each directory once"},
        {"a part of a mark", "\xEF\xBB\"/a\",1\r\n",
         "old.csv: line 1: not a data file written by Tolvane"},
    };
    // A case that Parse accepts is reported through ADD_FAILURE. An exception of any type other
    // than DataFileError leaves the loop and fails the test.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            DataFile::Parse(c.text, "old.csv");
            ADD_FAILURE() << "accepted";
        } catch (const DataFileError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

// The refused second line holds kLineLimit x's plus seven more bytes: quote, slash, quote, comma,
// value, CR and LF.
TEST(DataFileRead, LineLongerThanOneMebibyteIsRefused) {
    std::string text =
        "\"/a\",1\r\n\"/" + std::string(DataFileParser::kLineLimit, 'x') + "\",1\r\n";
    try {
        DataFile::Parse(text, "old.csv");
        ADD_FAILURE() << "accepted";
    } catch (const DataFileError& e) {
        EXPECT_EQ(std::string(e.what()), "old.csv: line 2: longer than 1 MiB: not a data file");
    }
    // Just under the limit is a path like any other.
    std::string path = "/" + std::string(DataFileParser::kLineLimit - 8, 'y');
    // The accepted line is a quote, a path of kLineLimit - 7 bytes and five more bytes, kLineLimit
    // - 1 in all, which is one byte under the limit.
    EXPECT_EQ(DataFile::Parse("\"" + path + "\",1\r\n", "old.csv").Path(0), path);
}

// Pieces may end anywhere: inside a mark, a quote pair, a value or a CR LF.
TEST(DataFileRead, RecordsSpanPieces) {
    // Cuts from 1 to one less than the size split the text at every byte. Cuts 1 and 2 fall inside
    // the three-byte mark, and others fall inside a doubled quote, inside "1234" and between CR
    // and LF. Finish comes after the last Feed, and every split must give the same three records.
    const std::string text = "\xEF\xBB\xBF\"/say \"\"hi\"\"\",1234\r\n\"/a\",\r\n\"/b\",9\r\n";
    for (std::size_t cut = 1; cut < text.size(); ++cut) {
        DataFile data;
        DataFileParser parser(data, "old.csv");
        parser.Feed(text.substr(0, cut));
        parser.Feed(text.substr(cut));
        parser.Finish();
        EXPECT_EQ(All(data), (Records{{"/say \"hi\"", 1234}, {"/a", 0}, {"/b", 9}})) << cut;
    }
}

TEST(DataFileRead, WhatTheWriterWritesReadsBack) {
    testing::FixtureTree t;
    const std::string file = t.Path("out.csv");
    const Records written{{"/x/a,b", 2},
                          {"/x/say \"hi\"", 0},
                          {"/x/line\nfeed", 7},
                          {"/x/bad\xff", 18446744073709551615ull},
                          {"/x", 100}};
    {
        // The block ends the writer before DataFile::Read opens the file. Values are written as
        // Ratio{value, 1}, and each path that needs quoting or is not UTF-8 must come back byte
        // for byte.
        CsvDataFile csv;
        csv.Open(file);
        for (const auto& [path, value] : written) csv.WriteRecord(path, Ratio{value, 1});
        csv.Close();
    }
    const DataFile data = DataFile::Read(file);
    EXPECT_EQ(All(data), written);
    // Largest must pick the record with the greatest value, UINT64_MAX here, over "/x" with 100.
    EXPECT_EQ(data.Path(data.Largest()), "/x/bad\xff");
}

TEST(DataFileRead, FileThatCannotBeReadIsNamed) {
    testing::FixtureTree t;
    for (const std::string& path : {t.Path("missing.csv"), t.Dir("a directory")}) {
        try {
            DataFile::Read(path);
            ADD_FAILURE() << "read " << path;
        } catch (const DataFileError& e) {
            // rfind with a start of 0 can only match at position 0, so this checks that the
            // message begins with the path and ": ". It is checked both for a file that does not
            // exist and for a directory.
            EXPECT_EQ(std::string(e.what()).rfind(path + ": ", 0), 0u) << e.what();
        }
    }
}

}  // namespace
}  // namespace tolvane
