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
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTreeView;

namespace tolvane::ui {

class DirectoryListModel;

class frmSelect final : public QDialog {
    Q_OBJECT
  public:
    explicit frmSelect(QWidget* owner, std::vector<std::string> drives);

    // Shows the dialog modally; true when "OK, Start!" closed it.
    bool ShowModal();

    // The directory chosen, as the file system's bytes.
    const std::string& DirectoryPath() const { return directoryPath_; }
    void SetDirectoryPath(const std::string& path);
    // The save dialog's file name: what it last accepted, kept when it is
    // cancelled.
    QString DataFileName() const { return dataFileName_; }

    RunSettings Settings() const;
    bool ShowSummary() const;
    bool SortFileList() const;
    bool RememberRun() const;
    void SetRememberRun(bool remember);

    // The controls, named as the program names them.
    QTreeView* dirList = nullptr;
    QComboBox* drvDrives = nullptr;
    QCheckBox* cbSorted = nullptr;
    QCheckBox* cbExpanded = nullptr;
    QCheckBox* cbSortFiles = nullptr;
    QCheckBox* cbSummary = nullptr;
    QCheckBox* cbInterupt = nullptr;
    QCheckBox* cbReport = nullptr;
    QCheckBox* cbCSV = nullptr;
    // "Remember this run": the completed walk goes into the history of runs.
    QCheckBox* cbRemember = nullptr;
    QLabel* lblCSVName = nullptr;
    QLabel* lblSlowNote = nullptr;  // "Label1": "* Doubles run time"
    QGroupBox* fraUnits = nullptr;  // "Frame1": the unit buttons
    QRadioButton* obUOM[3] = {};
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
    QLabel* lblInfo[2] = {};
    // The save box, made when first asked for: a file dialog reads the
    // working directory and loads its icons, which a run that never asks for
    // a data file should not wait for.
    QFileDialog* SaveDialog();

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QFileDialog* cdSave = nullptr;
    void drvDrives_Change(int index);
    void cbCSV_Click(bool checked);
    void cmdOK_Click();
    void cmdCancel_Click();
    void SelectDriveOf(const std::string& path);
    void RevealDirectory();
    void PlaceUnitButtons();

    DirectoryListModel* dirModel_ = nullptr;
    std::vector<std::string> drives_;
    std::string directoryPath_;
    QString dataFileName_;
    bool followCurrent_ = true;
};

}  // namespace tolvane::ui
