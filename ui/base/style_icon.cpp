/*
 * Keeps each standard icon of the application's current style in a static cache, built on first
 * request and reused after.
 */
#include "ui/base/style_icon.h"

#include <QApplication>
#include <QHash>
#include <QPointer>

namespace tolvane::ui {

const QIcon& StyleIcon(QStyle::StandardPixmap which) {
    static QPointer<QStyle> style;
    static QHash<int, QIcon> icons;
    QStyle* current = QApplication::style();
    // A new or destroyed style empties the cache.
    if (style != current) {
        icons.clear();
        style = current;
    }
    auto it = icons.find(static_cast<int>(which));
    if (it == icons.end()) it = icons.insert(static_cast<int>(which), current->standardIcon(which));
    return *it;
}

}  // namespace tolvane::ui
