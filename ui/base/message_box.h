// Every message box of the program goes through here: an OK button, a title
// (the program's when none is given), the text with line feeds. Tests and the
// unattended mode replace the box with their own handler.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace tolvane::ui {

using MessageHandler =
    std::function<void(QWidget* parent, const QString& text, const QString& title)>;

void ShowMessageBox(QWidget* parent, const QString& text, const QString& title = {});

// Replaces the box; an empty handler restores it. Returns the previous one.
MessageHandler SetMessageHandler(MessageHandler handler);

// The box itself, for handlers that still want to show one.
void ShowStandardMessageBox(QWidget* parent, const QString& text, const QString& title);

}  // namespace tolvane::ui
