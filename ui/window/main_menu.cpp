/*
 * Builds the window's menu bar with File, Edit, View and Help menus, fills in only Exit and About,
 * and places the bar above the client area. BuildMainMenu returns the menu pointers by value; the
 * bar is parented to the window, so it owns them, and PlaceBarAndClientArea needs that bar to size
 * the area below it.
 */
#include "ui/window/main_menu.h"

#include <QMenu>
#include <QMenuBar>
#include <QWidget>
#include <algorithm>

#include "ui/base/message_box.h"

namespace tolvane::ui {

const char* AboutText() {
    return "Tolvane Ver 1.0\nOstrevel\n\n"
           "Shows where disk space has been used: every directory with the total of all "
           "the files below it.\n\nTolvane only reads your files.";
}

MainMenu BuildMainMenu(QWidget* window) {
    MainMenu menu;
    menu.bar = new QMenuBar(window);
    menu.bar->setObjectName(QStringLiteral("menuBar"));
    // The bar belongs to the window, on every desktop; a global menu would
    // leave the controls' design layout with a gap above them.
    menu.bar->setNativeMenuBar(false);
    menu.file = menu.bar->addMenu(QStringLiteral("&File"));
    menu.file->setObjectName(QStringLiteral("menuFile"));
    menu.edit = menu.bar->addMenu(QStringLiteral("&Edit"));
    menu.edit->setObjectName(QStringLiteral("menuEdit"));
    menu.view = menu.bar->addMenu(QStringLiteral("&View"));
    menu.view->setObjectName(QStringLiteral("menuView"));
    menu.help = menu.bar->addMenu(QStringLiteral("&Help"));
    menu.help->setObjectName(QStringLiteral("menuHelp"));

    QAction* exit = menu.file->addAction(QStringLiteral("E&xit"));
    exit->setObjectName(QStringLiteral("actionExit"));
    // close() goes through the window's close event rather than ending the application directly.
    QObject::connect(exit, &QAction::triggered, window, [window] { window->close(); });

    QAction* about = menu.help->addAction(QStringLiteral("&About Tolvane"));
    about->setObjectName(QStringLiteral("actionAbout"));
    QObject::connect(about, &QAction::triggered, window, [window] {
        ShowMessageBox(window, QString::fromLatin1(AboutText()), QStringLiteral("About Tolvane"));
    });
    return menu;
}

// The bar keeps its preferred height, and the client area takes everything below it.
void PlaceBarAndClientArea(const MainMenu& menu, QWidget* clientArea, QSize windowSize) {
    const int barHeight = menu.bar->sizeHint().height();
    menu.bar->setGeometry(0, 0, windowSize.width(), barHeight);
    // The height is clamped so that a window shorter than the bar gives zero. For example, a
    // 20-pixel window under a 25-pixel bar gets 0 rather than -5.
    clientArea->setGeometry(0, barHeight, windowSize.width(),
                            std::max(0, windowSize.height() - barHeight));
}

}  // namespace tolvane::ui
