/*
 * Sends every message box through one replaceable handler kept in a function-local static.
 * ShowMessageBox fills in the program's title when none is given, then calls the handler if one is
 * set, or else the standard box with one OK button.
 */
#include "ui/base/message_box.h"

#include <QMessageBox>

namespace tolvane::ui {
namespace {
MessageHandler& Handler() {
    static MessageHandler handler;
    return handler;
}
}  // namespace

void ShowStandardMessageBox(QWidget* parent, const QString& text, const QString& title) {
    QMessageBox box(QMessageBox::NoIcon, title.isEmpty() ? QStringLiteral("Tolvane") : title, text,
                    QMessageBox::Ok, parent);
    // Plain text, so any markup in a file name or message shows as typed.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void ShowMessageBox(QWidget* parent, const QString& text, const QString& title) {
    const QString shown = title.isEmpty() ? QStringLiteral("Tolvane") : title;
    if (Handler()) {
        Handler()(parent, text, shown);
        return;
    }
    ShowStandardMessageBox(parent, text, shown);
}

// Returns the old handler so the caller can put it back later.
MessageHandler SetMessageHandler(MessageHandler handler) {
    MessageHandler old = std::move(Handler());
    Handler() = std::move(handler);
    return old;
}

}  // namespace tolvane::ui
