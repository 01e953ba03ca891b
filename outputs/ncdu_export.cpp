#include "outputs/ncdu_export.h"

#include <cerrno>

#include "base/run_error.h"
#include "outputs/output_file.h"

namespace tolvane {
namespace {

// Back from the kernel's 32-bit device number to the one stat() gives, which
// is what ncdu writes.
std::uint64_t StatDevice(std::uint32_t device) {
    const std::uint64_t major = device >> 20, minor = device & 0xfffff;
    return ((major & 0xfffff000ull) << 32) | ((major & 0xfffull) << 8) |
           ((minor & 0xffffff00ull) << 12) | (minor & 0xffull);
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (byte < 0x20 || byte == 0x7f) {
                    out += "\\u00";
                    out += kHex[byte >> 4];
                    out += kHex[byte & 0xf];
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

void NcduExport::Open(const std::string& path, std::int64_t timestamp) {
    Abandon();
    out_.Open(path);
    file_ = out_.Stream();
    path_ = path;
    depth_ = 0;
    Write("[1,2,{\"progname\":\"tolvane\",\"progver\":\"" TOLVANE_VERSION "\",\"timestamp\":" +
          std::to_string(timestamp) + "}");
}

void NcduExport::Write(std::string_view text) {
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) {
        const int err = errno ? errno : EIO;
        Abandon();
        throw RunError::FromErrno(err, path_);
    }
}

void NcduExport::WriteEntry(const SearchEntry& e) {
    buffer_ += ",\n{\"name\":";
    AppendJsonString(buffer_, e.name);
    buffer_ += ",\"asize\":";
    buffer_ += std::to_string(e.size);
    buffer_ += ",\"dsize\":";
    buffer_ += std::to_string(e.allocated);
    if (e.link.Linked()) {
        buffer_ += ",\"dev\":";
        buffer_ += std::to_string(StatDevice(e.link.device));
        buffer_ += ",\"ino\":";
        buffer_ += std::to_string(e.link.inode);
        buffer_ += ",\"hlnkc\":true,\"nlink\":";
        buffer_ += std::to_string(e.link.links);
    }
    if (e.attributes & attributes::kReparsePoint) buffer_ += ",\"notreg\":true";
    // ncdu reads the time as an unsigned number: a time before 1970 would
    // make the whole scan unreadable to it, so such a time is left out, as
    // an unknown one is.
    if (e.modified != kUnknownTime && e.modified >= 0) {
        buffer_ += ",\"mtime\":";
        buffer_ += std::to_string(e.modified);
    }
    buffer_ += '}';
}

void NcduExport::Listed(const Listing& entries) {
    if (!file_) return;
    buffer_.assign(",\n[{\"name\":");
    AppendJsonString(buffer_, pendingName_);
    if (entries.readError != 0) buffer_ += ",\"read_error\":true";
    if (entries.mountPoint) buffer_ += ",\"excluded\":\"othfs\"";
    buffer_ += '}';
    for (std::size_t i = 0; i < entries.Size(); ++i) {
        const SearchEntry e = entries.At(i);
        if (!e.IsDirectory()) WriteEntry(e);
        // Batches of a few hundred entries keep a huge directory's text small.
        if (buffer_.size() > 64 * 1024) {
            Write(buffer_);
            buffer_.clear();
        }
    }
    // As ncdu writes what its --exclude left out: the name, never read.
    for (std::size_t i = 0; i < entries.ExcludedCount(); ++i) {
        buffer_ += ",\n{\"name\":";
        AppendJsonString(buffer_, entries.ExcludedName(i));
        buffer_ += ",\"excluded\":\"pattern\"}";
        if (buffer_.size() > 64 * 1024) {
            Write(buffer_);
            buffer_.clear();
        }
    }
    Write(buffer_);
    ++depth_;
}

void NcduExport::Finished() {
    if (!file_ || depth_ == 0) return;
    --depth_;
    Write("]");
}

void NcduExport::Close() {
    if (!file_) return;
    std::string tail(depth_ + 1, ']');
    tail += '\n';
    depth_ = 0;
    Write(tail);
    file_ = nullptr;
    out_.Commit();
}

void NcduExport::Abandon() noexcept {
    file_ = nullptr;
    out_.Discard();
}

}  // namespace tolvane
