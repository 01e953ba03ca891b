// The data file: one line per finished directory, `"path",value`, CR LF, no
// header, in the order directories finish. Meant to be loaded into a
// spreadsheet and compared between runs.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "format/numeric_pattern.h"
#include "outputs/output_file.h"

namespace tolvane {

class CsvDataFile {
  public:
    CsvDataFile() = default;
    CsvDataFile(const CsvDataFile&) = delete;
    CsvDataFile& operator=(const CsvDataFile&) = delete;
    ~CsvDataFile();

    // Opens the file that will replace `path` when the run ends (see
    // OutputFile); until then an earlier file of that name stays as it was.
    // Throws RunError.
    void Open(const std::string& path);
    // `value` is the directory's bytes over the run's unit divisor. Throws
    // RunError when the line cannot be written.
    void WriteRecord(std::string_view path, Ratio value);
    // Flushes, closes and puts the file in place; throws RunError when the
    // data did not reach the file (a full disk shows here). Closing a closed
    // file does nothing.
    void Close();
    // Closes without reporting and without replacing anything: the run
    // failed, so the earlier file stays.
    void Abandon() noexcept;
    // Closes and puts in place what was written, without reporting: the
    // program is ending.
    void Keep() noexcept;
    bool IsOpen() const { return file_.IsOpen(); }

  private:
    // Takes the file out of the open-file registry.
    void Unregister() noexcept;

    OutputFile file_;
    std::string line_;
};

// Closes every data file still open and puts each in place with the records
// written so far, each one whole. The Esc key ends the program through here.
void CloseAllDataFiles() noexcept;

// One record's text, as written (without the line end).
std::string CsvRecord(std::string_view path, Ratio value);

}  // namespace tolvane
