// frmSelect, the options dialog: the directory to walk, the unit, the outputs
// and how the run behaves. It is made on first use and only hidden after, so
// every choice carries over from one run to the next.
#pragma once

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "run/walk_run.h"

class QCheckBox;
class QComboBox;
class QFileDialog;
class QFileSystemModel;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTreeView;

namespace tolvane::ui {

class frmSelect final : public QDialog {
    Q_OBJECT
  public:
    explicit frmSelect(QWidget* owner, std::vector<std::string> drives);

    // Shows the dialog modally; true when "OK, Start!" closed it.
    bool ShowModal();

    QString Dir1Path() const { return dir1Path_; }
    void SetDir1Path(const QString& path);
    // The save dialog's file name: what it last accepted, kept when it is
    // cancelled.
    QString DataFileName() const { return dataFileName_; }

    RunSettings Settings() const;
    bool ShowSummary() const;
    bool SortFileList() const;

    // The controls, named as the program names them.
    QTreeView* Dir1 = nullptr;
    QComboBox* Drive1 = nullptr;
    QCheckBox* cbSorted = nullptr;
    QCheckBox* cbExpanded = nullptr;
    QCheckBox* cbSortFiles = nullptr;
    QCheckBox* cbSummary = nullptr;
    QCheckBox* cbInterupt = nullptr;
    QCheckBox* cbReport = nullptr;
    QCheckBox* cbCSV = nullptr;
    QLabel* lblCSVName = nullptr;
    QLabel* Label1 = nullptr;
    QGroupBox* Frame1 = nullptr;
    QRadioButton* obUOM[3] = {};
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
    QLabel* lblInfo[2] = {};
    QFileDialog* cdSave = nullptr;

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Drive1_Change(int index);
    void cbCSV_Click(bool checked);
    void cmdOK_Click();
    void cmdCancel_Click();
    void SelectDriveOf(const QString& path);

    QFileSystemModel* dirModel_ = nullptr;
    std::vector<std::string> drives_;
    QString dir1Path_;
    QString dataFileName_;
    bool followCurrent_ = true;
};

}  // namespace tolvane::ui
