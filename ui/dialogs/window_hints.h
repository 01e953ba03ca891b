// What a window asks of the window manager, beyond what Qt's window flags can
// say.
#pragma once

class QWidget;

namespace tolvane::ui {

// A window with a caption and a border that can only be moved: no window
// menu, no minimize, maximize or close. Qt's flags cannot ask for that on X11
// (a window that asks for none of the buttons gets all of them), so the
// Motif hints that window managers read are written directly. Elsewhere the
// window flags already say it. Call before the window is first shown.
void AskForCaptionOnly(QWidget* window);

}  // namespace tolvane::ui
