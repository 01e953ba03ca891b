// libFuzzer target: any bytes given to the data file reader are either a
// data file or refused with DataFileError, never a crash; and a file read in
// two pieces cut anywhere reads as it does whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "compare/data_file.h"
#include "compare/data_file_parser.h"

namespace {

using tolvane::DataFile;
using tolvane::DataFileError;
using tolvane::DataFileParser;

// The records as one text, or the message of the refusal.
std::string Outcome(std::string_view text, std::size_t cut) {
    try {
        DataFile data;
        DataFileParser parser(data, "fuzz");
        parser.Feed(text.substr(0, cut));
        parser.Feed(text.substr(cut));
        parser.Finish();
        std::string all;
        for (std::size_t i = 0; i < data.Size(); ++i) {
            if (data.Find(data.Path(i)) != i) std::abort();  // each path once, found
            all.append(data.Path(i));
            all += '\0';
            all += std::to_string(data.Value(i));
            all += '\n';
        }
        return all;
    } catch (const DataFileError& e) {
        return std::string("refused: ") + e.what();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(bytes), size);
    const std::string whole = Outcome(text, size);
    if (size > 0 && Outcome(text, bytes[0] % (size + 1)) != whole) std::abort();
    return 0;
}
