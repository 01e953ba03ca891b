// What the window tests of one feature share: a fresh main window per test
// function, its message boxes caught as text, one drive, runs in slices of one
// entry, and Qt's own checker watching the tree's model throughout.
#pragma once

#include <QAbstractItemModelTester>
#include <QAction>
#include <QtTest>
#include <memory>

#include "ui/base/message_box.h"
#include "ui/window/frm_walk.h"

class WindowTest : public QObject {
  protected:
    // From the test's init() and cleanup().
    void OpenWindow() {
        messages_.clear();
        tolvane::ui::SetMessageHandler(
            [this](QWidget*, const QString& text, const QString&) { messages_ << text; });
        w_ = std::make_unique<tolvane::ui::frmWalk>();
        w_->SetDriveLister([] { return std::vector<std::string>{"/"}; });
        w_->SetEventTurnInterval(std::chrono::milliseconds(0));
        tester_ = std::make_unique<QAbstractItemModelTester>(
            w_->Model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        w_->show();
        QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
    }
    void CloseWindow() {
        tester_.reset();
        w_.reset();
        tolvane::ui::SetMessageHandler({});
    }

    // A command of the window's menus by its object name.
    QAction* Action(const char* name) {
        auto* a = w_->findChild<QAction*>(QLatin1String(name));
        [&] { QVERIFY2(a != nullptr, name); }();
        return a;
    }

    std::unique_ptr<tolvane::ui::frmWalk> w_;
    std::unique_ptr<QAbstractItemModelTester> tester_;
    QStringList messages_;  // the texts of the message boxes shown
};
