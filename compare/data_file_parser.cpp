/*
 * Parses data-file text into a DataFile with a byte-driven state machine that can be fed in pieces
 * of any size, keeping the partial path, the value's digits, the line counters and the state
 * between calls. Feed copies runs of path bytes at once with memchr and steps every other byte
 * through a switch; each completed record goes to DataFile::Add through EndRecord. Finish accepts
 * or rejects the state the file ended in, then calls DataFile::Index to reject a path named twice.
 * Every fault throws DataFileError with the file's visible name, and most carry a line number.
 */
#include "compare/data_file_parser.h"

#include <algorithm>
#include <cstring>

#include "format/visible_text.h"

namespace tolvane {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// CR and LF are named; any other byte is quoted with control characters made visible.
std::string Shown(char c) {
    if (c == '\r') return "CR";
    if (c == '\n') return "LF";
    return std::string("\"") + VisibleControlCharacters(std::string_view(&c, 1)) + "\"";
}

// A line feed inside a path is rare: memchr skips to it instead of looking
// at every byte.
std::uint64_t LineFeeds(const char* from, const char* to) {
    // Counts line feeds in the half-open range from, to.
    std::uint64_t n = 0;
    while (const void* lf = std::memchr(from, '\n', static_cast<std::size_t>(to - from))) {
        ++n;
        from = static_cast<const char*>(lf) + 1;
    }
    return n;
}

}  // namespace

DataFileParser::DataFileParser(DataFile& out, std::string_view name)
    : out_(out), name_(VisibleName(name)) {}

// Reports line_, which callers first set to recordLine_ when the fault concerns the whole record.
void DataFileParser::Fail(const std::string& what) const {
    throw DataFileError(name_ + ": line " + std::to_string(line_) + ": " + what);
}

void DataFileParser::EndRecord() {
    // Overflow is reported only once the value has ended, so the message can show its digits.
    if (overflow_) Fail(std::string("the value ") + value_ + " does not fit in 64 bits");
    // A value with no digits adds 0, as the grammar allows.
    out_.Add(path_, number_);
    path_.clear();
    value_.clear();
    number_ = 0;
}

void DataFileParser::Feed(std::string_view piece) {
    const char* p = piece.data();
    const char* const end = p + piece.size();
    while (p < end) {
        if (state_ == State::kPath) {
            // Most of a file is paths: take a path's run of bytes at once.
            const char* quote =
                static_cast<const char*>(std::memchr(p, '"', static_cast<std::size_t>(end - p)));
            const char* stop = quote ? quote : end;
            const auto length = static_cast<std::size_t>(stop - p);
            // line_ is advanced by the line feeds before the NUL so the message names the NUL's
            // own line.
            if (std::memchr(p, '\0', length)) {
                line_ += LineFeeds(p, static_cast<const char*>(std::memchr(p, '\0', length)));
                Fail("a NUL byte: this is a binary file, not a data file");
            }
            // recordBytes_ counts every byte of the record, quotes included; past kLineLimit, the
            // error names the line where the record began.
            recordBytes_ += length;
            if (recordBytes_ > kLineLimit) {
                line_ = recordLine_;
                Fail("longer than 1 MiB: not a data file");
            }
            line_ += LineFeeds(p, stop);
            path_.append(p, length);
            p = stop;
            // The quote is consumed here; kQuote decides whether it closes the path or is the
            // first of a doubled pair.
            if (quote) {
                state_ = State::kQuote;
                ++p;
                ++recordBytes_;
            }
            continue;
        }
        const char c = *p++;
        if (++recordBytes_ > kLineLimit) {
            line_ = recordLine_;
            Fail("longer than 1 MiB: not a data file");
        }
        if (c == '\0') Fail("a NUL byte: this is a binary file, not a data file");
        switch (state_) {
            case State::kStart:
                // bomSeen_ is the index of the next expected mark byte. A complete mark resets
                // recordBytes_ so it does not count toward the limit, while a partial one followed
                // by another byte fails: EF then a quote leaves bomSeen_ at 1.
                if (bomSeen_ < kByteOrderMark.size() && c == kByteOrderMark[bomSeen_]) {
                    if (++bomSeen_ == kByteOrderMark.size()) recordBytes_ = 0;
                    break;
                }
                if (bomSeen_ != 0 && bomSeen_ < kByteOrderMark.size())
                    Fail("not a data file written by Tolvane");
                // The first byte after any mark is handled as the start of a line.
                state_ = State::kLineStart;
                [[fallthrough]];
            case State::kLineStart:
                // An editor may leave blank lines at the end; nothing may
                // follow them.
                if ((c == '\n' || c == '\r') && out_.Size() > 0) {
                    state_ = State::kBlankEnd;
                    if (c == '\n') ++line_;
                    break;
                }
                if (c != '"') {
                    Fail(std::string(out_.Size() == 0 && line_ == 1
                                         ? "not a data file written by Tolvane: expected a "
                                           "quoted path, found "
                                         : "expected a quoted path at the start of the line, "
                                           "found ") +
                         Shown(c));
                }
                state_ = State::kPath;
                // The record's start line is kept for the length and unclosed-path errors, and the
                // count starts at 1 for the opening quote.
                recordLine_ = line_;
                recordBytes_ = 1;
                break;
            case State::kPath:
                break;  // taken above
            case State::kQuote:
                if (c == '"') {
                    path_ += '"';
                    state_ = State::kPath;
                } else if (c == ',') {
                    state_ = State::kValue;
                } else {
                    Fail(std::string("expected a comma after the quoted path, found ") + Shown(c));
                }
                break;
            case State::kValue:
                if (c >= '0' && c <= '9') {
                    const auto digit = static_cast<std::uint64_t>(c - '0');
                    // number times 10 plus digit exceeds UINT64_MAX exactly when number exceeds
                    // (UINT64_MAX minus digit) / 10. The flag is set but reading goes on, so
                    // value_ can show the digits.
                    if (number_ > (UINT64_MAX - digit) / 10) overflow_ = true;
                    number_ = number_ * 10 + digit;
                    if (value_.size() < 40) value_ += c;
                } else if (c == '\r') {
                    state_ = State::kCarriageReturn;
                } else if (c == '\n') {
                    EndRecord();
                    ++line_;
                    state_ = State::kLineStart;
                } else {
                    Fail(std::string("expected a whole number after the comma, found ") + Shown(c));
                }
                break;
            case State::kBlankEnd:
                // Once blank lines begin, only more CR and LF may follow.
                if (c == '\n') {
                    ++line_;
                } else if (c != '\r') {
                    Fail(
                        "expected a quoted path at the start of the line, found a blank line "
                        "before it");
                }
                break;
            case State::kCarriageReturn:
                if (c != '\n') Fail("expected LF after CR at the end of the line");
                EndRecord();
                ++line_;
                state_ = State::kLineStart;
                break;
        }
    }
}

void DataFileParser::Finish() {
    switch (state_) {
        case State::kStart:
            // Reached with no bytes at all, or with only a byte-order mark or part of one.
            throw DataFileError(name_ + ": the file is empty: not a data file");
        case State::kLineStart:
            if (out_.Size() == 0) throw DataFileError(name_ + ": holds no directories");
            break;
        case State::kBlankEnd:
            break;
        case State::kPath:
            // The unclosed path is reported at the line where it began.
            line_ = recordLine_;
            Fail("the quoted path is not closed before the end of the file");
        case State::kQuote:
            Fail("the file ends after a path: expected a comma and a value");
        case State::kValue:
        case State::kCarriageReturn:
            EndRecord();  // the last line may go without its line end
            break;
    }
    // A directory is one record: a second one would say two things of it.
    if (const auto twice = out_.Index()) {
        throw DataFileError(name_ + ": line " + std::to_string(out_.LineOf(twice->second)) +
                            ": the path of line " + std::to_string(out_.LineOf(twice->first)) +
                            " again: a data file names each directory once");
    }
}

}  // namespace tolvane
