/*
 * Builds the message of a RunError. The text is the errno's strerror text or a fixed sentence for
 * one of Tolvane's own numbers, followed by ": " and the subject when one is given.
 */
#include "base/run_error.h"

#include <cstring>

namespace tolvane {

RunError RunError::FromErrno(int err, const std::string& what) {
    std::string text = std::strerror(err);
    if (!what.empty()) text += ": " + what;
    return RunError(err, text);
}

RunError RunError::Ours(int number, const std::string& what) {
    std::string text;
    // A number outside the four own codes still makes a RunError: its text is "Unknown error" and
    // the number is kept as given.
    switch (number) {
        case error_numbers::kPrinterFailed:
            text = "The printer could not print";
            break;
        case error_numbers::kWriteFailed:
            text = "The data could not be written";
            break;
        case error_numbers::kScanFileInvalid:
            text = "The scan file could not be read";
            break;
        case error_numbers::kTotalTooLarge:
            text = "The total size passes 18,446,744,073,709,551,615 bytes";
            break;
        default:
            text = "Unknown error";
            break;
    }
    if (!what.empty()) text += ": " + what;
    return RunError(number, text);
}

}  // namespace tolvane
