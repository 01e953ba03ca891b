#include "scan/ncdu_import.h"

#ifdef TOLVANE_HAVE_ZLIB
#include <zlib.h>
#endif

#include <algorithm>
#include <bitset>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/checked_total.h"
#include "base/path_rules.h"
#include "base/run_error.h"
#include "scan/ncdu_format.h"

namespace tolvane {

namespace {

using ncdu::kNameLimit;
// Values the import does not use (a metadata object, keys ncdu may add) are
// checked as JSON as they are skipped, in a fixed stack of one bit a level.
constexpr std::size_t kSkipDepthLimit = 1024;
// Directories below the root a scan may nest. A walk goes as deep as the
// disk does, each level a directory that is there; a scan is text from
// anywhere, where a few bytes of gzip open a level each and a small file can
// ask for gigabytes. Far deeper than any real tree (a path of 65,536 levels
// is 128 KiB even of one-letter names, 32 times Linux's PATH_MAX).
constexpr std::size_t kNestingLimit = 65536;

// A stop asked for while the file is read.
struct Stopped {};
// How long a read waits on a silent pipe between two looks at the stop.
constexpr double kStopLookSeconds = 0.05;

}  // namespace

// Bytes from the file, gzip or plain, with the place of each so an error can
// name it. A gzip file is read member after member as gzip reads it; bytes
// after the last member that are no gzip member are refused, never dropped.
class NcduImport::Reader {
  public:
    // Reads `input` from where it is; the input stays open after. `stop`,
    // when set, is asked before each piece and while a pipe is silent: true
    // ends the reading (Stopped).
    Reader(ScanInput& input, const std::function<bool()>& stop)
        : path_(input.Path()), input_(input), stop_(stop) {
#ifdef TOLVANE_HAVE_ZLIB
        // Plain text is read as it is; gzip by its magic bytes, which a pipe
        // may hand over one at a time.
        FillRaw();
        if (rawLength_ == 1) rawLength_ += ReadRaw(raw_ + 1, sizeof raw_ - 1);
        gzip_ = rawLength_ >= 2 && raw_[0] == 0x1f && raw_[1] == 0x8b;
        if (gzip_) {
            stream_.next_in = raw_;
            stream_.avail_in = static_cast<uInt>(rawLength_);
            // 16 + 15: a gzip member with the largest window.
            if (inflateInit2(&stream_, 16 + MAX_WBITS) != Z_OK) throw std::bad_alloc();
            inflating_ = true;
        }
#endif
    }
    ~Reader() {
#ifdef TOLVANE_HAVE_ZLIB
        if (inflating_) inflateEnd(&stream_);
#endif
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    [[noreturn]] void Fail(const std::string& what) const { FailAt(line_, column_, what); }
    [[noreturn]] void OutOfMemory() const {
        throw RunError(ENOMEM, "Out of memory reading " + path_ + " at line " +
                                   std::to_string(line_) + ", column " + std::to_string(column_));
    }
    // At the start of the value or item read last, where the fault lies.
    [[noreturn]] void FailMarked(const std::string& what) const {
        FailAt(markLine_, markColumn_, what);
    }
    void Mark() {
        PeekToken();
        markLine_ = line_;
        markColumn_ = column_;
    }
    std::pair<std::uint64_t, std::uint64_t> Marked() const { return {markLine_, markColumn_}; }
    void SetMark(std::pair<std::uint64_t, std::uint64_t> mark) {
        markLine_ = mark.first;
        markColumn_ = mark.second;
    }

    // The next byte, or -1 at the end of the file.
    int Peek() {
        if (pos_ == end_ && !Fill()) return -1;
        return static_cast<unsigned char>(buffer_[pos_]);
    }
    int Take() {
        if (pos_ == end_ && !Fill()) Fail("the file ends too early (cut short?)");
        const auto c = static_cast<unsigned char>(buffer_[pos_++]);
        if (c == '\n') {
            ++line_;
            column_ = 1;
        } else {
            ++column_;
        }
        return c;
    }
    // The next byte that is not white space.
    int PeekToken() {
        for (;;) {
            while (pos_ < end_) {
                const char c = buffer_[pos_];
                if (c == '\n') {
                    ++line_;
                    column_ = 1;
                } else if (c == ' ' || c == '\t' || c == '\r') {
                    ++column_;
                } else {
                    return static_cast<unsigned char>(c);
                }
                ++pos_;
            }
            if (!Fill()) return -1;
        }
    }
    void Expect(char wanted, const char* what) {
        const int c = PeekToken();
        if (c < 0) Fail("the file ends too early (cut short?)");
        if (c != static_cast<unsigned char>(wanted)) Fail(std::string("expected ") + what);
        Take();
    }

    // A string into `out`. One longer than kNameLimit bytes is refused at
    // its start, naming it as `what`; without `what` (a string skipped) it is
    // checked and dropped, so its length costs no memory.
    void ReadString(std::string& out, const char* what = nullptr) {
        Mark();
        if (Peek() != '"') Fail("expected a string");
        Take();
        out.clear();
        for (;;) {
            // The plain bytes up to a quote, an escape or a line end, at once.
            const char* from = buffer_ + pos_;
            const char* to = from;
            for (const char* last = buffer_ + end_;
                 to < last && *to != '"' && *to != '\\' && *to != '\n';) {
                ++to;
            }
            if (to != from) {
                const auto n = static_cast<std::size_t>(to - from);
                out.append(from, n);
                pos_ += n;
                column_ += n;
            }
            if (out.size() > kNameLimit) {
                if (what) FailMarked(std::string(what) + " longer than 4,096 bytes");
                out.clear();
            }
            if (to < buffer_ + end_ && *to == '"') {
                ++pos_;
                ++column_;
                return;
            }
            if (to != from) continue;
            int c = Take();
            if (c == '"') return;
            if (c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            c = Take();
            if (c == ncdu::kUnicodeEscape) {
                AppendCodePoint(out);
                continue;
            }
            const int byte = ncdu::EscapedByte(c);
            if (byte < 0) Fail("unknown escape in a string");
            out += static_cast<char>(byte);
        }
    }

    std::uint64_t ReadUnsigned() {
        Mark();
        int c = Peek();
        if (c < '0' || c > '9') Fail("expected a whole number of 0 or more");
        std::uint64_t value = 0;
        if (c == '0') {
            Take();
            c = Peek();
            if (c >= '0' && c <= '9') FailMarked("a number with a leading zero");
        }
        while (c >= '0' && c <= '9') {
            const auto digit = static_cast<std::uint64_t>(c - '0');
            if (value > (UINT64_MAX - digit) / 10) FailMarked("number too large");
            value = value * 10 + digit;
            // A digit is no line end: the column alone moves.
            ++pos_;
            ++column_;
            c = Peek();
        }
        if (c == '.' || c == 'e' || c == 'E') FailMarked("expected a whole number of 0 or more");
        return value;
    }

    bool ReadBool() {
        const int c = PeekToken();
        if (c == 't') {
            ReadWord("true");
            return true;
        }
        if (c == 'f') {
            ReadWord("false");
            return false;
        }
        Fail("expected true or false");
    }

    // Any JSON value, checked as JSON, nesting kept in a stack of bits
    // rather than recursed into; nothing of it is kept.
    void SkipValue() {
        std::bitset<kSkipDepthLimit> objects;  // of each open bracket: an object?
        std::size_t depth = 0;
        for (;;) {
            // A value.
            const int c = PeekToken();
            if (c == '{' || c == '[') {
                if (depth == kSkipDepthLimit) Fail("a value nested deeper than 1,024 levels");
                Take();
                objects[depth++] = c == '{';
                if (PeekToken() == (c == '{' ? '}' : ']')) {
                    Take();
                    --depth;
                } else {
                    if (c == '{') SkipKey();
                    continue;
                }
            } else {
                SkipScalar(c);
            }
            // What follows a value: closing brackets, then a separator.
            for (;;) {
                if (depth == 0) return;
                const bool object = objects[depth - 1];
                const int next = PeekToken();
                if (next == ',') {
                    Take();
                    if (object) SkipKey();
                    break;
                }
                if (next == (object ? '}' : ']')) {
                    Take();
                    --depth;
                    continue;
                }
                if (next < 0) Take();  // fails: cut short
                Fail(object ? "expected ',' or '}' in an object"
                            : "expected ',' or ']' in an array");
            }
        }
    }

    bool AtEnd() { return PeekToken() < 0; }

    // Whether the next byte is here or can be read without waiting.
    bool Ready() const {
        if (pos_ < end_) return true;
#ifdef TOLVANE_HAVE_ZLIB
        if (gzip_ && stream_.avail_in > 0) return true;
#endif
        return input_.Ready();
    }

  private:
    [[noreturn]] void FailAt(std::uint64_t line, std::uint64_t column,
                             const std::string& what) const {
        throw RunError::Ours(error_numbers::kScanFileInvalid,
                             path_ + ": line " + std::to_string(line) + ", column " +
                                 std::to_string(column) + ": " + what);
    }

    bool Fill() {
        if (stop_ && stop_()) throw Stopped{};
        pos_ = 0;
        end_ = 0;
#ifdef TOLVANE_HAVE_ZLIB
        if (gzip_) return Inflate();
        if (rawLength_ > 0) {
            // What telling gzip from plain text read first.
            std::memcpy(buffer_, raw_, rawLength_);
            end_ = rawLength_;
            rawLength_ = 0;
            return true;
        }
#endif
        end_ = ReadRaw(reinterpret_cast<unsigned char*>(buffer_), sizeof buffer_);
        return end_ > 0;
    }

    // What the input has, waiting for it no longer than a look at the stop
    // allows: a silent writer cannot keep a stop from being seen.
    std::size_t ReadRaw(unsigned char* to, std::size_t size) {
        while (!input_.WaitReadable(kStopLookSeconds)) {
            if (stop_ && stop_()) throw Stopped{};
        }
        return input_.Read(to, size);
    }

#ifdef TOLVANE_HAVE_ZLIB
    void FillRaw() {
        rawLength_ = ReadRaw(raw_, sizeof raw_);
        rawEnded_ = rawLength_ == 0;
    }

    bool Inflate() {
        stream_.next_out = reinterpret_cast<Bytef*>(buffer_);
        stream_.avail_out = sizeof buffer_;
        while (stream_.avail_out == sizeof buffer_) {
            if (stream_.avail_in == 0 && !rawEnded_) {
                FillRaw();
                stream_.next_in = raw_;
                stream_.avail_in = static_cast<uInt>(rawLength_);
            }
            if (memberEnded_) {
                if (stream_.avail_in == 0) break;  // the last member's end
                // More after a member: the next member, as gzip reads it.
                inflateReset(&stream_);
                memberEnded_ = false;
                memberStart_ = true;
            }
            const int result = inflate(&stream_, Z_NO_FLUSH);
            if (result == Z_STREAM_END) {
                memberEnded_ = true;
                memberStart_ = false;
                continue;
            }
            if (result == Z_DATA_ERROR && memberStart_ && stream_.avail_out == sizeof buffer_) {
                Fail("bytes after the end of the gzip data that are no gzip data");
            }
            if (result == Z_MEM_ERROR) throw std::bad_alloc();
            if (result != Z_OK && result != Z_BUF_ERROR) {
                Fail(std::string("the gzip data is damaged (") +
                     (stream_.msg ? stream_.msg : "inflate failed") + ")");
            }
            if (stream_.avail_out != sizeof buffer_) memberStart_ = false;
            if (rawEnded_ && stream_.avail_in == 0 && stream_.avail_out == sizeof buffer_) {
                Fail("the gzip data ends too early (cut short?)");
            }
        }
        end_ = sizeof buffer_ - stream_.avail_out;
        return end_ > 0;
    }
#endif

    void SkipKey() {
        ReadString(skipped_);
        Expect(':', "':' after a key");
    }

    void SkipScalar(int c) {
        if (c == '"') {
            ReadString(skipped_);
        } else if (c == 't') {
            ReadWord("true");
        } else if (c == 'f') {
            ReadWord("false");
        } else if (c == 'n') {
            ReadWord("null");
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            SkipNumber();
        } else if (c < 0) {
            Take();  // fails: cut short
        } else {
            Fail("expected a JSON value");
        }
    }

    // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
    void SkipNumber() {
        Mark();
        if (Peek() == '-') Take();
        const int first = Peek();
        if (first < '0' || first > '9') FailMarked("expected a number");
        if (SkipDigits() > 1 && first == '0') FailMarked("a number with a leading zero");
        if (Peek() == '.') {
            Take();
            if (SkipDigits() == 0) FailMarked("expected digits after the decimal point");
        }
        if (Peek() == 'e' || Peek() == 'E') {
            Take();
            if (Peek() == '+' || Peek() == '-') Take();
            if (SkipDigits() == 0) FailMarked("expected digits in the exponent");
        }
    }

    std::uint64_t SkipDigits() {
        std::uint64_t n = 0;
        for (int c = Peek(); c >= '0' && c <= '9'; c = Peek()) {
            Take();
            ++n;
        }
        return n;
    }

    void ReadWord(const char* word) {
        for (const char* p = word; *p; ++p) {
            if (Peek() != static_cast<unsigned char>(*p)) Fail(std::string("expected ") + word);
            Take();
        }
    }

    unsigned ReadHex4() {
        unsigned value = 0;
        for (int i = 0; i < 4; ++i) {
            const int c = Take();
            value <<= 4;
            if (c >= '0' && c <= '9')
                value |= static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f')
                value |= static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                value |= static_cast<unsigned>(c - 'A' + 10);
            else
                Fail("expected four hexadecimal digits after \\u");
        }
        return value;
    }

    // \uXXXX as UTF-8; a surrogate pair as one character.
    void AppendCodePoint(std::string& out) {
        unsigned cp = ReadHex4();
        if (cp >= 0xd800 && cp < 0xdc00 && Peek() == '\\') {
            Take();
            if (Take() != 'u') Fail("expected the second half of a surrogate pair");
            const unsigned low = ReadHex4();
            if (low < 0xdc00 || low > 0xdfff) Fail("expected the second half of a surrogate pair");
            cp = 0x10000 + ((cp - 0xd800) << 10) + (low - 0xdc00);
        }
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xc0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3f));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xe0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (cp & 0x3f));
        } else {
            out += static_cast<char>(0xf0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (cp & 0x3f));
        }
    }

    std::string path_;
    std::string skipped_;  // a string being skipped: never more than a name
    ScanInput& input_;
    const std::function<bool()>& stop_;
#ifdef TOLVANE_HAVE_ZLIB
    bool gzip_ = false;
    bool inflating_ = false;
    z_stream stream_{};
    unsigned char raw_[64 * 1024];
    std::size_t rawLength_ = 0;
    bool rawEnded_ = false;
    bool memberEnded_ = false;
    bool memberStart_ = true;  // no byte of the member out yet
#endif
    char buffer_[64 * 1024];
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    std::uint64_t line_ = 1;
    std::uint64_t column_ = 1;
    std::uint64_t markLine_ = 1;
    std::uint64_t markColumn_ = 1;
};

// One item's info object; only what Tolvane uses is kept.
struct NcduImport::Info {
    std::pair<std::uint64_t, std::uint64_t> start;  // line and column
    std::string name;
    bool haveName = false;
    std::uint64_t asize = 0;
    std::uint64_t dsize = 0;
    std::uint64_t device = 0;
    bool haveDevice = false;
    std::uint64_t inode = 0;
    std::uint64_t links = 0;
    bool linked = false;
    FileTime modified = kUnknownTime;  // "mtime", which only some scans hold
    // Left out of the scan (ncdu's --exclude, our exclusions, another file
    // system): never read, so it counts nothing.
    bool excluded = false;
    // Marks the scan carries, so a scan read back shows what the walk saw:
    // a directory that could not be read, one where another file system is
    // mounted ("othfs", ncdu 2's "otherfs"), and anything not a regular
    // file or directory (a link, which ncdu marks with @ as this program
    // marks links).
    bool readError = false;
    bool otherFileSystem = false;
    bool notRegular = false;
};

NcduImport::NcduImport() = default;
NcduImport::~NcduImport() = default;

void NcduImport::ReadInfo(Info& info) {
    Reader& r = *reader_;
    // The name's room is kept from one item to the next.
    std::string name = std::move(info.name);
    info = Info{};
    info.name = std::move(name);
    info.name.clear();
    r.Mark();
    const auto start = r.Marked();
    info.start = start;
    r.Expect('{', "an item's object {...}");
    std::string key;
    std::string value;
    if (r.PeekToken() == '}') {
        r.Take();
    } else {
        for (;;) {
            r.ReadString(key, "a key");
            r.Expect(':', "':' after a key");
            if (key == ncdu::kName) {
                r.ReadString(info.name, "a name");
                info.haveName = true;
            } else if (key == ncdu::kLength) {
                info.asize = r.ReadUnsigned();
            } else if (key == ncdu::kAllocated) {
                info.dsize = r.ReadUnsigned();
            } else if (key == ncdu::kDevice) {
                info.device = r.ReadUnsigned();
                info.haveDevice = true;
            } else if (key == ncdu::kInode) {
                info.inode = r.ReadUnsigned();
            } else if (key == ncdu::kLinks) {
                info.links = r.ReadUnsigned();
            } else if (key == ncdu::kModified) {
                const std::uint64_t t = r.ReadUnsigned();
                info.modified =
                    KnownTime(static_cast<FileTime>(std::min<std::uint64_t>(t, INT64_MAX)));
            } else if (key == ncdu::kHardLinked) {
                info.linked = r.ReadBool();
            } else if (key == ncdu::kExcluded) {
                info.excluded = true;
                if (r.PeekToken() == '"') {
                    r.ReadString(value, "why it was excluded");
                    info.otherFileSystem = value == ncdu::kExcludedOtherFileSystem ||
                                           value == ncdu::kExcludedOtherFileSystem2;
                } else {
                    r.SkipValue();
                }
            } else if (key == ncdu::kReadError) {
                info.readError = r.ReadBool();
            } else if (key == ncdu::kNotRegular) {
                info.notRegular = r.ReadBool();
            } else {
                r.SkipValue();
            }
            const int c = r.PeekToken();
            if (c == '}') {
                r.Take();
                break;
            }
            r.Expect(',', "',' or '}' in an item's object");
        }
    }
    // Faults found in the item from here on are named at its start.
    r.SetMark(start);
    if (!info.haveName) r.FailMarked("an item without a name");
}

bool NcduImport::Begin(const std::string& path, bool countLinksOnce) {
    try {
        ReadHead(path, countLinksOnce);
        return true;
    } catch (const Stopped&) {
        reader_.reset();
        return false;
    }
}

void NcduImport::ReadHead(const std::string& path, bool countLinksOnce) {
    reader_.reset();
    input_.Open(path);
    reader_ = std::make_unique<Reader>(input_, stop_);
    Reader& r = *reader_;
    countLinksOnce_ = countLinksOnce;
    walking_ = false;
    levels_.clear();
    seenLinks_.clear();
    directoryCount_ = rootFiles_ = rootSize_ = rootAllocated_ = 0;
    r.Expect('[', "'[': not an ncdu export");
    if (r.ReadUnsigned() != ncdu::kMajorVersion)
        r.FailMarked("not an ncdu export of major version 1");
    r.Expect(',', "','");
    if (r.ReadUnsigned() > ncdu::kMinorLimit) r.FailMarked("minor version out of range");
    r.Expect(',', "','");
    if (r.PeekToken() != '{') r.Fail("expected the metadata object {...}");
    r.SkipValue();
    r.Expect(',', "','");
    r.Expect('[', "the root directory's array [...]");
    Info info;
    ReadInfo(info);
    if (info.name.empty()) r.FailMarked("the root directory has an empty name");
    if (info.name.find('\0') != std::string::npos)
        r.FailMarked("the root directory's name holds NUL");
    rootPath_ = StripTrailingSeparator(info.name);
    rootDevice_ = info.device;
}

namespace {

// One entry's name as a file system could hold it.
bool IsPlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

}  // namespace

NcduImport::Entries& NcduImport::EntriesAt(std::size_t depth) {
    if (entries_.size() <= depth) entries_.resize(depth + 1);
    Entries& e = entries_[depth];
    e.listing.Clear();
    e.places.clear();
    e.nameBytes = 0;
    e.files = 0;
    e.countedBefore.clear();
    return e;
}

std::size_t NcduImport::Note(Entries& e, const Info& info, std::uint32_t attrs) {
    // A listing's names are counted in 32 bits.
    e.nameBytes += info.name.size();
    if (e.nameBytes > UINT32_MAX) {
        reader_->SetMark(info.start);
        reader_->FailMarked("a directory whose names take more than 4 GiB");
    }
    e.listing.Add(info.name, attrs, 0);
    e.places.push_back(info.start);
    return e.listing.Size() - 1;
}

// A directory holds each name once: two entries of one name would be two
// directories the comparison and the map could not tell apart.
void NcduImport::CheckNamesOnce(const Entries& e) {
    const Listing& l = e.listing;
    order_.resize(l.Size());
    for (std::size_t i = 0; i < order_.size(); ++i) order_[i] = i;
    std::sort(order_.begin(), order_.end(), [&l](std::size_t a, std::size_t b) {
        const std::string_view x = l.At(a).name, y = l.At(b).name;
        return x != y ? x < y : a < b;
    });
    for (std::size_t i = 1; i < order_.size(); ++i) {
        if (l.At(order_[i - 1]).name != l.At(order_[i]).name) continue;
        const auto first = e.places[order_[i - 1]];
        reader_->SetMark(e.places[order_[i]]);
        reader_->FailMarked("a second entry of the name at line " + std::to_string(first.first) +
                            ", column " + std::to_string(first.second) + " in one directory");
    }
}

WalkOutcome NcduImport::Run(WalkSink& sink) {
    waitForInput_ = true;
    return Step(sink, static_cast<std::size_t>(-1)) == WalkStep::kCompleted
               ? WalkOutcome::kCompleted
               : WalkOutcome::kStopped;
}

WalkStep NcduImport::Step(WalkSink& sink, std::size_t budget) {
    try {
        return Walk(sink, budget);
    } catch (const Stopped&) {
        return WalkStep::kStopped;
    } catch (const std::bad_alloc&) {
        // The place read to, for the user to judge whether the file is as
        // large as it seems.
        reader_->OutOfMemory();
    }
}

std::size_t NcduImport::MemoryBytes() const {
    std::size_t bytes = levels_.capacity() * sizeof(Level) + entries_.capacity() * sizeof(Entries) +
                        path_.capacity() + order_.capacity() * sizeof(std::size_t) +
                        seenLinks_.size() * (sizeof(std::pair<std::uint64_t, std::uint64_t>) + 16) +
                        seenLinks_.bucket_count() * sizeof(void*);
    for (const Entries& e : entries_) {
        bytes += e.listing.ByteSize() + e.places.capacity() * sizeof(e.places[0]) +
                 e.countedBefore.capacity() * sizeof(std::uint64_t);
    }
    return bytes;
}

WalkCounts NcduImport::Counts() const {
    WalkCounts counts;
    counts.directories = directoryCount_;
    for (const Level& level : levels_) {
        counts.files += level.files;
        counts.bytes += level.size;
    }
    return counts;
}

WalkStep NcduImport::Walk(WalkSink& sink, std::size_t budget) {
    Reader& r = *reader_;
    if (!walking_) {
        walking_ = true;
        levels_.clear();
        path_ = rootPath_;
        levels_.push_back(Level{});  // level 0: above the root
        levels_.push_back(Level{path_.size(), 0, 0, 0, rootDevice_, 1, kUnknownTime});
        EntriesAt(1);
        slots_ = 1;
    }
    SlotNumber& slots = slots_;
    Info info;
    while (levels_.size() > 1) {
        if (budget-- == 0) return WalkStep::kMore;
        // A pipe's writer is silent: the caller waits, not this step.
        if (!waitForInput_ && !r.Ready()) return WalkStep::kMore;
        Level& cur = levels_.back();
        const int c = r.PeekToken();
        if (c == ',') {
            r.Take();
            const int kind = r.PeekToken();
            if (kind == '[') {
                if (levels_.size() > kNestingLimit + 1) {
                    r.Mark();
                    r.FailMarked("directories nested deeper than 65,536 levels");
                }
                r.Take();
                ReadInfo(info);
                if (!IsPlainName(info.name)) {
                    r.FailMarked(
                        "a directory name that is empty, \".\", \"..\" or holds \"/\" or NUL");
                }
                Note(entries_[levels_.size() - 1], info, attributes::kDirectory);
                const SlotNumber parentSlot = cur.slot;
                const std::uint64_t device = info.haveDevice ? info.device : cur.device;
                path_.resize(cur.pathLength);
                AppendChild(path_, info.name);
                ++directoryCount_;
                levels_.push_back(Level{path_.size(), 0, 0, 0, device, ++slots, kUnknownTime});
                Listing& listing = EntriesAt(levels_.size() - 1).listing;
                // The error itself is not in the scan; any will do for the mark.
                if (info.readError) listing.readError = EIO;
                listing.mountPoint = info.otherFileSystem;
                const std::string_view name(path_.data() + path_.size() - info.name.size(),
                                            info.name.size());
                sink.DirectoryFound(parentSlot, slots, name, path_);
            } else if (kind == '{') {
                ReadInfo(info);
                if (!IsPlainName(info.name)) {
                    r.FailMarked("a file name that is empty, \".\", \"..\" or holds \"/\" or NUL");
                }
                if (info.excluded) continue;
                Entries& entries = entries_[levels_.size() - 1];
                const std::uint32_t attrs =
                    attributes::kArchive | (info.notRegular ? attributes::kReparsePoint : 0);
                const std::size_t entry = Note(entries, info, attrs);
                entries.listing.Set(entry, attrs, info.asize, info.dsize, LinkIdentity{});
                entries.listing.SetModified(entry, info.modified);
                const std::uint64_t device = info.haveDevice ? info.device : cur.device;
                cur.newest = std::max(cur.newest, info.modified);
                const bool linked = info.linked || info.links > 1;
                const std::uint64_t file = entries.files++;
                if (countLinksOnce_ && linked && !seenLinks_.emplace(device, info.inode).second) {
                    entries.countedBefore.push_back(file);
                    continue;
                }
                const std::string_view dir = std::string_view(path_).substr(0, cur.pathLength);
                AddToTotal(cur.size, info.asize, dir);
                AddToTotal(cur.allocated, info.dsize, dir, TotalKind::kSpace);
                cur.files += 1;
            } else {
                r.Fail("expected a directory [...] or a file {...}");
            }
        } else if (c == ']') {
            const Entries& entries = entries_[levels_.size() - 1];
            CheckNamesOnce(entries);
            r.Take();
            sink.DirectoryListed(cur.slot, entries.listing);
            for (std::uint64_t file : entries.countedBefore) sink.FileCountedBefore(cur.slot, file);
            if (!sink.LevelExhausted(directoryCount_)) return WalkStep::kStopped;
            const Level done = cur;
            levels_.pop_back();
            sink.DirectoryModified(done.slot, done.newest);
            sink.DirectoryAllocated(done.slot, done.allocated);
            sink.DirectoryFinished(levels_.size(),
                                   std::string_view(path_).substr(0, done.pathLength), done.slot,
                                   done.size, done.files);
            Level& parent = levels_.back();
            if (levels_.size() > 1) {
                const std::string_view dir = std::string_view(path_).substr(0, parent.pathLength);
                AddToTotal(parent.size, done.size, dir);
                AddToTotal(parent.allocated, done.allocated, dir, TotalKind::kSpace);
            } else {
                parent.size = done.size;  // level 0 only receives the root's
                parent.allocated = done.allocated;
            }
            parent.files += done.files;
        } else if (c < 0) {
            r.Fail("the file ends too early (cut short?)");
        } else {
            r.Fail("expected ',' or ']' in a directory's array");
        }
    }
    r.Expect(']', "']' closing the export");
    if (!r.AtEnd()) r.Fail("more after the end of the export");
    rootFiles_ = levels_[0].files;
    rootSize_ = levels_[0].size;
    rootAllocated_ = levels_[0].allocated;
    return WalkStep::kCompleted;
}

namespace {
class NullSink final : public WalkSink {
    void DirectoryFound(SlotNumber, SlotNumber, std::string_view, std::string_view) override {}
    bool LevelExhausted(std::uint64_t) override { return true; }
    void DirectoryFinished(std::uint64_t, std::string_view, SlotNumber, std::uint64_t,
                           std::uint64_t) override {}
};
}  // namespace

bool NcduImport::Check(const std::string& path) {
    if (!Begin(path, false)) return false;
    NullSink sink;
    const bool read = Run(sink) == WalkOutcome::kCompleted;
    reader_.reset();
    input_.Close();
    return read;
}

bool NcduImport::InputReady() const { return !reader_ || reader_->Ready(); }

void NcduImport::WaitForInput(double seconds) const {
    if (reader_ && !reader_->Ready()) input_.WaitReadable(seconds);
}

}  // namespace tolvane
