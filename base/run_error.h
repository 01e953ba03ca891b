// A failure inside a run: a number and its standard description, as the
// error stop shows them.
#pragma once

#include <stdexcept>
#include <string>

namespace tolvane {

// Our own numbers, for failures the operating system has no code for. They
// lie above every errno value so the two never meet.
namespace error_numbers {
inline constexpr int kPrinterFailed = 1001;
inline constexpr int kWriteFailed = 1002;
inline constexpr int kScanFileInvalid = 1003;
inline constexpr int kTotalTooLarge = 1004;
}  // namespace error_numbers

class RunError : public std::runtime_error {
  public:
    RunError(int number, std::string description)
        : std::runtime_error(description), number_(number), description_(std::move(description)) {}
    int Number() const { return number_; }
    const std::string& Description() const { return description_; }

    // The operating system's error code with its standard text, and what it
    // happened to, so the message says which file.
    static RunError FromErrno(int err, const std::string& what);
    static RunError Ours(int number, const std::string& what);

  private:
    int number_;
    std::string description_;
};

}  // namespace tolvane
