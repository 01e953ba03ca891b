// The main window's menu bar, above the controls: File, Edit, View and Help. New
// commands of the window go into these menus (the controls below keep their
// design layout); each feature adds its actions where it is built.
#pragma once

class QMenu;
class QSize;
class QMenuBar;
class QWidget;

namespace tolvane::ui {

struct MainMenu {
    QMenuBar* bar = nullptr;
    QMenu* file = nullptr;
    QMenu* edit = nullptr;
    QMenu* view = nullptr;
    QMenu* help = nullptr;
};

// Builds the bar on `window` with the commands every build has: File → Exit
// (as closing the window) and Help → About Tolvane.
MainMenu BuildMainMenu(QWidget* window);

// Lays the bar along the window's top and the client area below it.
void PlaceBarAndClientArea(const MainMenu& menu, QWidget* clientArea, QSize windowSize);

// The text of Help → About Tolvane.
const char* AboutText();

}  // namespace tolvane::ui
