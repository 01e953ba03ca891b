/*
 * Writes a directory walk as an ncdu JSON export while the walk runs. Open writes the outer
 * array's header. For each directory, Found stores its name, Listed writes the directory's array
 * opener, its non-directory entries and its excluded names, and Finished closes that array. depth_
 * counts arrays opened but not yet finished, so Close can append the missing brackets before
 * committing the file through OutputFile; Abandon discards it.
 */
#include "outputs/ncdu_export.h"

#include <cerrno>

#include "base/run_error.h"
#include "outputs/output_file.h"
#include "scan/ncdu_format.h"

namespace tolvane {
namespace {

// `"key":`, after the `{` or `,` the caller wrote.
void AppendKey(std::string& out, std::string_view key) {
    out += '"';
    out += key;
    out += "\":";
}

// `,"key":number`.
void AppendNumber(std::string& out, std::string_view key, std::uint64_t value) {
    out += ',';
    AppendKey(out, key);
    out += std::to_string(value);
}

// `,"key":true`.
void AppendTrue(std::string& out, std::string_view key) {
    out += ',';
    AppendKey(out, key);
    out += "true";
}

// Back from the kernel's 32-bit device number to the one stat() gives, which
// is what ncdu writes.
std::uint64_t StatDevice(std::uint32_t device) {
    // The kernel form keeps the major number above bit 20 and the minor below it. Major 8, minor 1
    // is device 0x800001, and the result is (8 << 8) | 1 = 0x801.
    const std::uint64_t major = device >> 20, minor = device & 0xfffff;
    return ((major & 0xfffff000ull) << 32) | ((major & 0xfffull) << 8) |
           ((minor & 0xffffff00ull) << 12) | (minor & 0xffull);
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (char c : text) {
        // Taken as unsigned so that a byte of 0x80 or above is neither negative when tested nor
        // when shifted into kHex.
        const auto byte = static_cast<unsigned char>(c);
        if (const char letter = ncdu::EscapeLetter(c)) {
            out += '\\';
            out += letter;
        } else if (ncdu::NeedsUnicodeEscape(byte)) {
            out += '\\';
            out += ncdu::kUnicodeEscape;
            out += "00";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xf];
        } else {
            out += c;
        }
    }
    out += '"';
}

void NcduExport::Open(const std::string& path, std::int64_t timestamp) {
    // Abandon first, so reopening drops any unfinished export and its temporary file.
    Abandon();
    out_.Open(path);
    file_ = out_.Stream();
    path_ = path;
    depth_ = 0;
    // The outer array stays open until Close; its first elements are the two version numbers and
    // the metadata object.
    std::string header = "[" + std::to_string(ncdu::kMajorVersion) + "," +
                         std::to_string(ncdu::kMinorVersion) + ",{";
    AppendKey(header, ncdu::kProgramName);
    AppendJsonString(header, "tolvane");
    header += ',';
    AppendKey(header, ncdu::kProgramVersion);
    AppendJsonString(header, TOLVANE_VERSION);
    header += ',';
    AppendKey(header, ncdu::kTimestamp);
    header += std::to_string(timestamp);
    header += '}';
    Write(header);
}

void NcduExport::Write(std::string_view text) {
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) {
        // A short write with errno unset is reported as EIO. Abandon runs before the throw, so the
        // earlier file at the path is kept.
        const int err = errno ? errno : EIO;
        Abandon();
        throw RunError::FromErrno(err, path_);
    }
}

void NcduExport::WriteEntry(const SearchEntry& e) {
    buffer_ += ",\n{";
    AppendKey(buffer_, ncdu::kName);
    AppendJsonString(buffer_, e.name);
    AppendNumber(buffer_, ncdu::kLength, e.size);
    AppendNumber(buffer_, ncdu::kAllocated, e.allocated);
    // Only linked entries carry device, inode and link count.
    if (e.link.Linked()) {
        AppendNumber(buffer_, ncdu::kDevice, StatDevice(e.link.device));
        AppendNumber(buffer_, ncdu::kInode, e.link.inode);
        AppendTrue(buffer_, ncdu::kHardLinked);
        AppendNumber(buffer_, ncdu::kLinks, e.link.links);
    }
    if (e.attributes & attributes::kReparsePoint) AppendTrue(buffer_, ncdu::kNotRegular);
    // ncdu reads the time as an unsigned number: a time before 1970 would
    // make the whole scan unreadable to it, so such a time is left out, as
    // an unknown one is.
    if (e.modified != kUnknownTime && e.modified >= 0) {
        AppendNumber(buffer_, ncdu::kModified, static_cast<std::uint64_t>(e.modified));
    }
    buffer_ += '}';
}

void NcduExport::Listed(const Listing& entries) {
    // Without an open export every call is a no-op and the walk runs unchanged.
    if (!file_) return;
    // assign, not append, drops what the previous listing left. The leading comma separates this
    // array from the header or from the sibling written before it.
    buffer_.assign(",\n[{");
    AppendKey(buffer_, ncdu::kName);
    AppendJsonString(buffer_, pendingName_);
    if (entries.readError != 0) AppendTrue(buffer_, ncdu::kReadError);
    if (entries.mountPoint) {
        buffer_ += ',';
        AppendKey(buffer_, ncdu::kExcluded);
        AppendJsonString(buffer_, ncdu::kExcludedOtherFileSystem);
    }
    buffer_ += '}';
    for (std::size_t i = 0; i < entries.Size(); ++i) {
        const SearchEntry e = entries.At(i);
        // Directories are skipped: each one gets its own array from its own Found and Listed.
        if (!e.IsDirectory()) WriteEntry(e);
        // Batches of a few hundred entries keep a huge directory's text small.
        if (buffer_.size() > 64 * 1024) {
            Write(buffer_);
            buffer_.clear();
        }
    }
    // As ncdu writes what its --exclude left out: the name, never read.
    for (std::size_t i = 0; i < entries.ExcludedCount(); ++i) {
        buffer_ += ",\n{";
        AppendKey(buffer_, ncdu::kName);
        AppendJsonString(buffer_, entries.ExcludedName(i));
        buffer_ += ',';
        AppendKey(buffer_, ncdu::kExcluded);
        AppendJsonString(buffer_, ncdu::kExcludedPattern);
        buffer_ += '}';
        if (buffer_.size() > 64 * 1024) {
            Write(buffer_);
            buffer_.clear();
        }
    }
    // Writes the remainder, which may be empty; the array stays open and depth_ counts it until
    // Finished.
    Write(buffer_);
    ++depth_;
}

void NcduExport::Finished() {
    // A Finished with no open array writes nothing, so brackets stay balanced.
    if (!file_ || depth_ == 0) return;
    --depth_;
    Write("]");
}

void NcduExport::Close() {
    if (!file_) return;
    // One bracket per unfinished directory plus one for the outer array. A walk stopped with
    // depth_ 2 ends with ]]] and a line feed.
    std::string tail(depth_ + 1, ']');
    tail += '\n';
    depth_ = 0;
    Write(tail);
    // Cleared before Commit, so a throwing Commit still leaves the export closed.
    file_ = nullptr;
    out_.Commit();
}

void NcduExport::Abandon() noexcept {
    file_ = nullptr;
    out_.Discard();
}

}  // namespace tolvane
