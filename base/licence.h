// What both programs print under their name and version for --version.
#pragma once

namespace tolvane {

inline constexpr const char* kLicenceNotice =
    "Copyright 2026 the Tolvane developers.\n"
    "MIT License: free to use, copy, change and pass on; no warranty.\n"
    "The full text is in LICENSE, installed as /usr/share/doc/tolvane-cli/copyright.\n";

}  // namespace tolvane
