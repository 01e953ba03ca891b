// The data file: one line per finished directory, `"path",value`, CR LF, no
// header, in the order directories finish. Meant to be loaded into a
// spreadsheet and compared between runs.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "format/numeric_pattern.h"

namespace tolvane {

class CsvDataFile {
  public:
    CsvDataFile() = default;
    CsvDataFile(const CsvDataFile&) = delete;
    CsvDataFile& operator=(const CsvDataFile&) = delete;
    ~CsvDataFile();

    // Creates the file or replaces its contents. Throws RunError.
    void Open(const std::string& path);
    // `value` is the directory's bytes over the run's unit divisor. Throws
    // RunError when the line cannot be written.
    void WriteRecord(std::string_view path, Ratio value);
    // Flushes and closes; throws RunError when the data did not reach the
    // file (a full disk shows here). Closing a closed file does nothing.
    void Close();
    // Closes without reporting; used when a run already failed.
    void Abandon() noexcept;
    bool IsOpen() const { return file_ != nullptr; }

  private:
    // Takes the file out of the open-file registry and hands it over.
    std::FILE* Detach() noexcept;

    std::FILE* file_ = nullptr;
    std::string path_;
    std::string line_;
};

// Closes every data file still open, keeping what was written. The Esc key and
// Ctrl-C end the program through here.
void CloseAllDataFiles() noexcept;

// One record's text, as written (without the line end).
std::string CsvRecord(std::string_view path, Ratio value);

}  // namespace tolvane
