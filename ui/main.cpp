// tolvane: the desktop window. It takes no command-line arguments.
#include <QApplication>

#include "ui/autorun.h"
#include "ui/frm_walk.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tolvane"));
    tolvane::ui::frmWalk window;
    window.showMaximized();
    tolvane::ui::StartUnattendedIfAsked(window);
    return QApplication::exec();
}
