// The data file's grammar, read in pieces so a file larger than memory
// allows can be refused on its first bad line and a good one is never held
// twice. A record is `"path",value` and a line end: the path quoted with
// quotes doubled (it may hold commas, CR and LF), the value a whole number
// or empty for zero, the line end CR LF or LF; a UTF-8 byte-order mark may
// lead the file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "compare/data_file.h"

namespace tolvane {

class DataFileParser {
  public:
    // `name` stands for the file in messages.
    DataFileParser(DataFile& out, std::string_view name);
    // Takes the next piece of the file; throws DataFileError at the first
    // fault. A record may span pieces.
    void Feed(std::string_view piece);
    // The file has ended: throws DataFileError when it ended inside a record,
    // held none, or named one path twice (both lines named).
    void Finish();

    // No line of a data file comes near this; anything longer is not one.
    static constexpr std::size_t kLineLimit = 1u << 20;

  private:
    enum class State { kStart, kLineStart, kPath, kQuote, kValue, kCarriageReturn, kBlankEnd };
    [[noreturn]] void Fail(const std::string& what) const;
    void EndRecord();

    DataFile& out_;
    std::string name_;
    State state_ = State::kStart;
    std::string path_;
    std::string value_;  // as written, up to a few characters past the limit
    std::uint64_t number_ = 0;
    bool overflow_ = false;
    std::uint64_t line_ = 1;        // the physical line being read
    std::uint64_t recordLine_ = 1;  // where the current record started
    std::size_t recordBytes_ = 0;
    std::size_t bomSeen_ = 0;
};

}  // namespace tolvane
