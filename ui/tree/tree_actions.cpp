/*
 * Makes the tree's three directory actions: Open in File Manager, Copy Path and Walk Again. Each
 * acts on the view's current row at the moment it is triggered. The actions are owned by the view
 * and carry window-wide shortcuts. AddTo puts the same action objects into the context menu and
 * into any other menu, so they share one enabled state. UpdateEnabled recomputes that state after
 * model resets, inserted rows, layout changes, a change of the current row, and SetRunning. Paths
 * are kept as raw bytes and decoded with QFile::decodeName for both the URL and the clipboard.
 */
#include "ui/tree/tree_actions.h"

#include <QAction>
#include <QClipboard>
#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QMenu>
#include <QStandardPaths>
#include <QTreeView>

#include "format/visible_text.h"
#include "ui/base/bytes_text.h"
#include "ui/base/message_box.h"
#include "ui/tree/tree_model.h"

namespace tolvane::ui {

// The byte path is decoded as the platform's file names are, then made a file URL.
QUrl FileManagerUrl(const std::string& path) {
    const QByteArray bytes(path.data(), static_cast<qsizetype>(path.size()));
    return QUrl::fromLocalFile(QFile::decodeName(bytes));
}

// Decoded the same way as the file-manager URL, so both show the same text.
QString ClipboardPath(const std::string& path) {
    return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

namespace {

// What the desktop tried, for the message that it found nothing.
QString WhatWasTried() {
#if defined(Q_OS_WIN)
    return QStringLiteral("Windows found no program to open folders with.");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("macOS found no program to open folders with.");
#else
    // findExecutable searches the PATH; an empty result means xdg-open was not found there.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        return QStringLiteral(
            "Tried: xdg-open, which opens folders in the desktop's file manager; it is not on "
            "the PATH. Installing xdg-utils and a file manager makes this command work.");
    }
    // xdg-open was found, yet openUrl still reported failure.
    return QStringLiteral("Tried: ") + opener + QStringLiteral(", which could not be started.");
#endif
}

}  // namespace

void OpenInFileManager(QWidget* parent, const std::string& folder) {
    // A message box appears only when openUrl returns false.
    if (QDesktopServices::openUrl(FileManagerUrl(folder))) return;
    ShowMessageBox(parent,
                   QStringLiteral("No file manager could be opened for\n") +
                       BytesText(IsolatedName(folder)) + QStringLiteral("\n\n") + WhatWasTried(),
                   QStringLiteral("Open in File Manager"));
}

TreeActions::TreeActions(QTreeView* view, DirectoryTreeModel* model, WalkAgainHandler onWalkAgain)
    : QObject(view), view_(view), model_(model), walkAgainHandler_(std::move(onWalkAgain)) {
    // A window shortcut context lets the keys work anywhere in the view's window. Adding each
    // action to the view keeps its shortcut active even when no menu holds it.
    auto make = [this](const char* text, const char* name, QKeySequence keys) {
        auto* action = new QAction(QString::fromLatin1(text), view_);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        view_->addAction(action);
        return action;
    };
    openInFileManager = make("&Open in File Manager", "actionOpenInFileManager",
                             QKeySequence(Qt::CTRL | Qt::Key_O));
    copyPath = make("&Copy Path", "actionCopyPath", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    walkAgain = make("&Walk Again", "actionWalkAgain", QKeySequence(Qt::Key_F5));

    // With no current row (kNoNode) the action does nothing.
    connect(openInFileManager, &QAction::triggered, this, [this] {
        const NodeId node = Current();
        if (node != kNoNode) OpenInFileManager(view_->window(), model_->Tree().Tag(node));
    });
    connect(copyPath, &QAction::triggered, this, [this] {
        const NodeId node = Current();
        if (node != kNoNode) {
            QGuiApplication::clipboard()->setText(ClipboardPath(model_->Tree().Tag(node)));
        }
    });
    connect(walkAgain, &QAction::triggered, this, [this] {
        const NodeId node = Current();
        // Walk Again with no handler does nothing.
        if (node != kNoNode && walkAgainHandler_) walkAgainHandler_(node);
    });

    // The context menu holds the same action objects, so it shows their current enabled state.
    contextMenu_ = new QMenu(view_);
    contextMenu_->setObjectName(QStringLiteral("menuTreeContext"));
    AddTo(*contextMenu_);
    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // The menu key asks for the current directory's menu.
        const QModelIndex at = view_->indexAt(pos);
        // A right-click on a row makes that row current first, so the actions act on it. On empty
        // space the current row stays, and with none there is no menu.
        if (at.isValid()) view_->setCurrentIndex(at);
        if (!view_->currentIndex().isValid()) return;
        contextMenu_->popup(view_->viewport()->mapToGlobal(pos));
    });
    // Any of these changes can alter whether a current directory exists or has finished.
    connect(model_, &QAbstractItemModel::modelReset, this, &TreeActions::UpdateEnabled);
    connect(model_, &QAbstractItemModel::rowsInserted, this, &TreeActions::UpdateEnabled);
    connect(model_, &QAbstractItemModel::layoutChanged, this, &TreeActions::UpdateEnabled);
    connect(view_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TreeActions::UpdateEnabled);
    UpdateEnabled();
}

void TreeActions::AddTo(QMenu& menu) {
    // Ahead of what the menu holds already (File's Exit stays last).
    QAction* before = menu.actions().isEmpty() ? nullptr : menu.actions().first();
    menu.insertAction(before, openInFileManager);
    menu.insertAction(before, copyPath);
    menu.insertAction(before, walkAgain);
    if (before) menu.insertSeparator(before);
}

void TreeActions::SetRunning(bool running) {
    // Walk Again stays disabled for as long as a run is under way.
    running_ = running;
    UpdateEnabled();
}

// The view's current index mapped to the model's node. The handlers take kNoNode as no directory.
NodeId TreeActions::Current() const { return model_->NodeOf(view_->currentIndex()); }

void TreeActions::UpdateEnabled() {
    const NodeId node = Current();
    const bool have = node != kNoNode;
    openInFileManager->setEnabled(have);
    copyPath->setEnabled(have);
    // Only a directory the run finished has a total to correct.
    walkAgain->setEnabled(have && !running_ && model_->Tree().IsFinished(node));
}

}  // namespace tolvane::ui
