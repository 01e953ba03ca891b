// The current style's standard icons, each read once. A style builds a new
// icon from its image files every time one is asked for, and a view asks
// for a row's icon on every paint: the tree's busy mark alone was read
// thousands of times in one run.
#pragma once

#include <QIcon>
#include <QStyle>

namespace tolvane::ui {

// Must be called on the GUI thread. A change of the application's style
// starts the cache again.
const QIcon& StyleIcon(QStyle::StandardPixmap which);

}  // namespace tolvane::ui
