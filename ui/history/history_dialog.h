// File → History: the remembered runs of the window's root, newest first
// (time, total, change since the run before), Compare with Remembered Run,
// and where the history is kept and how long. Not modal: the window goes on
// beside it. The runs are read by the controller off the GUI thread; the
// list fills when they come.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTreeWidget;

namespace tolvane::ui {

class HistoryController;

class HistoryDialog final : public QDialog {
    Q_OBJECT
  public:
    HistoryDialog(HistoryController& history, QWidget* parent);

    // Lists the runs of `root` (bytes) anew.
    void ShowRoot(const std::string& root);
    // Whether a comparison can start now (a completed run, none going).
    void SetCanCompare(bool can);

    enum Column { kTimeColumn, kTotalColumn, kChangeColumn };
    QTreeWidget* runList = nullptr;
    QLabel* status = nullptr;
    QPushButton* compareButton = nullptr;
    QLabel* databaseLabel = nullptr;
    QPushButton* databaseButton = nullptr;
    QSpinBox* keepBox = nullptr;
    QComboBox* periodBox = nullptr;

  signals:
    // The user asked to compare with the run listed in `row`.
    void CompareRequested(int row);

  private:
    void Fill();
    void UpdateEnabled();
    void ShowSettings();
    void ChooseDatabase();
    void RetentionEdited();

    HistoryController& history_;
    QLabel* rootLabel_ = nullptr;
    std::string root_;
    bool canCompare_ = false;
};

}  // namespace tolvane::ui
