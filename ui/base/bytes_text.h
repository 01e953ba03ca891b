// The core's texts are UTF-8 bytes (names already made visible and isolated
// where they are shown); every cell, label and caption takes them here.
#pragma once

#include <QString>
#include <string_view>

namespace tolvane::ui {

inline QString BytesText(std::string_view bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

}  // namespace tolvane::ui
