// Paths cross between Qt and the core here: Qt writes "/" everywhere, the
// core wants the platform's separator and the file system's own bytes.
#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <string>

namespace tolvane::ui {

inline std::string ToCorePath(const QString& path) {
#ifdef _WIN32
    return QDir::toNativeSeparators(path).toStdString();
#else
    return QFile::encodeName(path).toStdString();
#endif
}

}  // namespace tolvane::ui
