#include "outputs/csv_data_file.h"

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <vector>

#include "base/run_error.h"
#include "outputs/output_file.h"

namespace tolvane {
namespace {

std::mutex& RegistryMutex() {
    static std::mutex m;
    return m;
}
std::vector<CsvDataFile*>& Registry() {
    static std::vector<CsvDataFile*> files;
    return files;
}

#ifdef _WIN32
// Windows spreadsheets read a file without it in the ANSI code page, which
// garbles every path outside it.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
#else
constexpr std::string_view kByteOrderMark;
#endif

}  // namespace

std::string CsvRecord(std::string_view path, Ratio value) {
    std::string line;
    line.reserve(path.size() + 24);
    line += '"';
    // A quote inside a path is doubled (RFC 4180), so the field still ends
    // where a spreadsheet expects.
    for (std::size_t from = 0; from < path.size();) {
        std::size_t quote = path.find('"', from);
        std::size_t to = quote == std::string_view::npos ? path.size() : quote + 1;
        line.append(path.substr(from, to - from));
        if (quote != std::string_view::npos) line += '"';
        from = to;
    }
    line += "\",";
    line += FormatNumber(value, patterns::kDataFile);
    return line;
}

CsvDataFile::~CsvDataFile() { Abandon(); }

void CsvDataFile::Open(const std::string& path) {
    Abandon();
    file_.Open(path);
    // Lands in the buffer; a failure to store it shows when the file closes.
    if constexpr (!kByteOrderMark.empty()) {
        std::fwrite(kByteOrderMark.data(), 1, kByteOrderMark.size(), file_.Stream());
    }
    std::lock_guard<std::mutex> lock(RegistryMutex());
    Registry().push_back(this);
}

void CsvDataFile::WriteRecord(std::string_view path, Ratio value) {
    line_ = CsvRecord(path, value);
    line_ += "\r\n";
    if (std::fwrite(line_.data(), 1, line_.size(), file_.Stream()) != line_.size()) {
        int err = errno;
        std::string name = file_.Path();
        Abandon();
        throw RunError::FromErrno(err ? err : EIO, name);
    }
}

void CsvDataFile::Unregister() noexcept {
    std::lock_guard<std::mutex> lock(RegistryMutex());
    auto& r = Registry();
    r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

void CsvDataFile::Close() {
    if (!file_.IsOpen()) return;
    Unregister();
    file_.Commit();
}

void CsvDataFile::Abandon() noexcept {
    if (!file_.IsOpen()) return;
    Unregister();
    file_.Discard();
}

void CsvDataFile::Keep() noexcept {
    if (!file_.IsOpen()) return;
    Unregister();
    file_.CommitQuietly();
}

void CloseAllDataFiles() noexcept {
    std::vector<CsvDataFile*> open;
    {
        std::lock_guard<std::mutex> lock(RegistryMutex());
        open = Registry();
    }
    for (CsvDataFile* f : open) f->Keep();
}

}  // namespace tolvane
