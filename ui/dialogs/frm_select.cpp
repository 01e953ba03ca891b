#include "ui/dialogs/frm_select.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeView>
#include <algorithm>

#include "base/path_rules.h"
#include "scan/drive_of.h"
#include "ui/base/core_path.h"
#include "ui/base/message_box.h"
#include "ui/base/twips.h"
#include "ui/dialogs/directory_list_model.h"
#include "ui/dialogs/window_hints.h"

namespace tolvane::ui {

frmSelect::frmSelect(QWidget* owner, std::vector<std::string> drives)
    : QDialog(owner), drives_(std::move(drives)) {
    setObjectName(QStringLiteral("frmSelect"));
    setWindowTitle(QStringLiteral("Tolvane Selection and Options"));
    // No system menu and no close button: only the two buttons, Enter and
    // Esc close the dialog. The flags say so on Windows; X11 window managers
    // read the hints written below.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    setFont(FormFont());
    const int dx = logicalDpiX(), dy = logicalDpiY();
    // The design size is the client area here: the frame is the window
    // manager's, and all controls, the lowest label included, must show.
    setFixedSize(TwipsToPixels(5460, dx), TwipsToPixels(5790, dy));

#ifdef _WIN32
    std::vector<std::string> roots = drives_;
#else
    std::vector<std::string> roots{"/"};
#endif
    // Hidden directories (~/.cache and the like) are often what fills a disk:
    // the list shows every directory, by its bytes.
    dirModel_ = new DirectoryListModel(std::move(roots), this);
    dirList = new QTreeView(this);
    dirList->setObjectName(QStringLiteral("Dir1"));
    dirList->setModel(dirModel_);
    dirList->setHeaderHidden(true);
    dirList->setUniformRowHeights(true);
    PlaceInTwips(dirList, 120, 120, 5175, 2115);
    // The list is read in the background: open it down to the chosen
    // directory as each level arrives, until the user takes over the list.
    connect(dirModel_, &DirectoryListModel::Listed, this, [this] {
        if (followCurrent_) RevealDirectory();
    });
    dirList->viewport()->installEventFilter(this);
    dirList->installEventFilter(this);
    connect(dirList->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                // While the list opens itself to the chosen directory, a
                // current row that the view picks (the first, on focus) is
                // not a choice.
                if (!current.isValid() || followCurrent_) return;
                directoryPath_ = dirModel_->PathOf(current);
                // The drive box names the drive of the directory chosen.
                SelectDriveOf(directoryPath_);
            });

    drvDrives = new QComboBox(this);
    drvDrives->setObjectName(QStringLiteral("Drive1"));
    for (const std::string& d : drives_) drvDrives->addItem(QString::fromStdString(d));
    PlaceInTwips(drvDrives, 120, 2400, 5175, 315);

    struct Box {
        QCheckBox** box;
        const char* name;
        const char* caption;
        int top, width;
        bool checked;
    };
    const Box boxes[] = {
        {&cbSorted, "cbSorted", "Sorted Directory Tree", 2880, 2055, true},
        {&cbExpanded, "cbExpanded", "Show All Levels Expanded *", 3120, 2295, false},
        {&cbSortFiles, "cbSortFiles", "Sort File List", 3360, 1215, true},
        {&cbSummary, "cbSummary", "Display Summary Info upon completion", 3600, 3135, true},
        {&cbInterupt, "cbInterupt", "Allow Interuption *", 3840, 1815, false},
        {&cbReport, "cbReport", "Print Report", 4080, 1215, false},
        {&cbCSV, "cbCSV", "Create Data File (.csv)", 4320, 2295, false},
    };
    for (const Box& b : boxes) {
        auto* box = new QCheckBox(QString::fromLatin1(b.caption), this);
        box->setObjectName(QString::fromLatin1(b.name));
        box->setChecked(b.checked);
        PlaceInTwips(box, 120, b.top, b.width, 255);
        // Nothing lies to the right of a box before the frame or the
        // buttons, so a caption a little wider than designed still shows.
        if (box->width() < box->sizeHint().width())
            box->resize(box->sizeHint().width(), box->height());
        *b.box = box;
    }

    // Beside the unit frame, above the buttons: the one free place that
    // leaves every other control where it was. Off until the window knows
    // whether a history is there.
    cbRemember = new QCheckBox(QStringLiteral("Remember this run"), this);
    cbRemember->setObjectName(QStringLiteral("cbRemember"));
    cbRemember->setToolTip(
        QStringLiteral("Keeps the completed run's totals in the history (File → History)"));
    PlaceInTwips(cbRemember, 2880, 3840, 2415, 255);

    lblCSVName = new QLabel(QStringLiteral("No Data File being created"), this);
    lblCSVName->setObjectName(QStringLiteral("lblCSVName"));
    PlaceInTwips(lblCSVName, 480, 4560, 3495, 255);
    lblSlowNote = new QLabel(QStringLiteral("* Doubles run time"), this);
    lblSlowNote->setObjectName(QStringLiteral("Label1"));
    PlaceInTwips(lblSlowNote, 120, 4920, 2655, 255);

    fraUnits = new QGroupBox(QStringLiteral("Express Directory Totals as"), this);
    fraUnits->setObjectName(QStringLiteral("Frame1"));
    PlaceInTwips(fraUnits, 2880, 2880, 2415, 615);
    const struct {
        const char* caption;
        int left, width;
    } units[3] = {{"MB", 240, 615}, {"KB", 840, 615}, {"Bytes", 1560, 735}};
    for (int i = 0; i < 3; ++i) {
        obUOM[i] = new QRadioButton(QString::fromLatin1(units[i].caption), fraUnits);
        obUOM[i]->setObjectName(QStringLiteral("obUOM%1").arg(i));
        PlaceInTwips(obUOM[i], units[i].left, 240, units[i].width, 255);
    }
    obUOM[2]->setChecked(true);
    PlaceUnitButtons();

    cmdOK = new QPushButton(QStringLiteral("OK, Start!"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    PlaceInTwips(cmdOK, 4200, 4200, 1095, 375);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    PlaceInTwips(cmdCancel, 4200, 4680, 1095, 375);

    const char* info[2] = {"Tolvane Ver 1.0", "Your files are only read"};
    const int infoGeometry[2][4] = {{2640, 5280, 2655, 255}, {3120, 5520, 2175, 255}};
    for (int i = 0; i < 2; ++i) {
        lblInfo[i] = new QLabel(QString::fromLatin1(info[i]), this);
        lblInfo[i]->setObjectName(QStringLiteral("lblInfo%1").arg(i + 1));
        lblInfo[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        const int* g = infoGeometry[i];
        PlaceInTwips(lblInfo[i], g[0], g[1], g[2], g[3]);
    }

    SetDirectoryPath(ToCorePath(QDir::currentPath()));
    AskForCaptionOnly(this);

    connect(drvDrives, &QComboBox::currentIndexChanged, this, &frmSelect::drvDrives_Change);
    connect(cbCSV, &QCheckBox::toggled, this, &frmSelect::cbCSV_Click);
    connect(cmdOK, &QPushButton::clicked, this, &frmSelect::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmSelect::cmdCancel_Click);
}

void frmSelect::PlaceUnitButtons() {
    // A button's whole width takes clicks: each ends where the next begins.
    // And each sits below the frame's title and border, which the frame's
    // contents rectangle leaves out at this style and font; the frame grows
    // down (into the free space above the summary box) if they do not fit.
    const QRect inside = fraUnits->contentsRect();
    int bottom = 0;
    for (int i = 0; i < 3; ++i) {
        QRect g = obUOM[i]->geometry();
        const int end = i < 2 ? obUOM[i + 1]->x() : inside.right() + 1;
        g.setWidth(std::min(g.width(), end - g.x()));
        g.moveTop(std::max(g.top(), inside.top()));
        obUOM[i]->setGeometry(g);
        bottom = std::max(bottom, g.bottom());
    }
    if (bottom > inside.bottom()) {
        fraUnits->resize(fraUnits->width(), fraUnits->height() + bottom - inside.bottom());
    }
}

bool frmSelect::ShowModal() {
    // Once the list is on screen, bring the chosen directory into view.
    QTimer::singleShot(0, dirList, [this] {
        dirList->scrollTo(dirList->currentIndex(), QAbstractItemView::PositionAtCenter);
    });
    dirList->setFocus();
    return exec() == QDialog::Accepted;
}

void frmSelect::SetDirectoryPath(const std::string& path) {
    directoryPath_ = StripTrailingSeparator(path);
#ifdef _WIN32
    if (directoryPath_.size() == 2 && directoryPath_[1] == ':') directoryPath_ += kSeparator;
#endif
    followCurrent_ = true;
    RevealDirectory();
    SelectDriveOf(directoryPath_);
}

void frmSelect::RevealDirectory() {
    bool whole = false;
    const QModelIndex index = dirModel_->Reveal(directoryPath_, &whole);
    if (!index.isValid()) return;
    for (QModelIndex up = index.parent(); up.isValid(); up = up.parent()) dirList->expand(up);
    if (whole) {
        dirList->setCurrentIndex(index);
        dirList->expand(index);
        followCurrent_ = false;  // there: the list is the user's again
    }
    dirList->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

void frmSelect::SelectDriveOf(const std::string& path) {
    const std::string drive = DriveOf(drives_, path);
    const auto at = std::find(drives_.begin(), drives_.end(), drive);
    if (at == drives_.end()) return;
    const int i = static_cast<int>(at - drives_.begin());
    const bool blocked = drvDrives->blockSignals(true);
    drvDrives->setCurrentIndex(i);
    drvDrives->blockSignals(blocked);
}

void frmSelect::drvDrives_Change(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= drives_.size()) return;
    const QString drive = drvDrives->itemText(index);
    const QDir dir(drive);
    if (!dir.exists() || !dir.isReadable()) {
        // The dialog stays as it was, on the drive it was on.
        ShowMessageBox(
            this, QStringLiteral("The drive %1 cannot be read.\nChoose another drive.").arg(drive));
        SelectDriveOf(directoryPath_);
        return;
    }
    SetDirectoryPath(drives_[static_cast<std::size_t>(index)]);
}

QFileDialog* frmSelect::SaveDialog() {
    if (cdSave != nullptr) return cdSave;
    cdSave = new QFileDialog(this, QStringLiteral("Save Data File As"), QDir::currentPath(),
                             QStringLiteral("*.csv"));
    cdSave->setObjectName(QStringLiteral("cdSave"));
    // Qt's own dialog looks the same on every desktop and can be driven by
    // the tests.
    cdSave->setOption(QFileDialog::DontUseNativeDialog);
    cdSave->setAcceptMode(QFileDialog::AcceptSave);
    cdSave->setFileMode(QFileDialog::AnyFile);
    cdSave->setDefaultSuffix(QStringLiteral("csv"));
    return cdSave;
}

void frmSelect::cbCSV_Click(bool checked) {
    if (!checked) return;
    SaveDialog();
    if (cdSave->exec() == QDialog::Accepted && !cdSave->selectedFiles().isEmpty()) {
        dataFileName_ = cdSave->selectedFiles().constFirst();
    }
    if (!dataFileName_.isEmpty()) {
        lblCSVName->setText(dataFileName_);
    } else {
        lblCSVName->setText(QString());
        cbCSV->setChecked(false);
    }
}

bool frmSelect::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::Wheel:
        case QEvent::KeyPress:
            followCurrent_ = false;
            break;
        default:
            break;
    }
    return QDialog::eventFilter(watched, event);
}

void frmSelect::closeEvent(QCloseEvent* event) {
    // Only the two buttons (and Enter and Esc) close the dialog.
    event->ignore();
}

void frmSelect::cmdOK_Click() { accept(); }
void frmSelect::cmdCancel_Click() { reject(); }

RunSettings frmSelect::Settings() const {
    RunSettings s;
    s.rootDirectory = directoryPath_;
    s.sortedTree = cbSorted->isChecked();
    s.expandAll = cbExpanded->isChecked();
    s.printReport = cbReport->isChecked();
    s.writeDataFile = cbCSV->isChecked();
    if (s.writeDataFile) s.dataFilePath = ToCorePath(dataFileName_);
    s.interruptible = cbInterupt->isChecked();
    s.unit = obUOM[0]->isChecked()   ? UnitChoice::kMB
             : obUOM[1]->isChecked() ? UnitChoice::kKB
                                     : UnitChoice::kBytes;
    s.showSummary = cbSummary->isChecked();
    s.sortFileList = cbSortFiles->isChecked();
    return s;
}

bool frmSelect::ShowSummary() const { return cbSummary->isChecked(); }
bool frmSelect::SortFileList() const { return cbSortFiles->isChecked(); }
bool frmSelect::RememberRun() const { return cbRemember->isChecked(); }
void frmSelect::SetRememberRun(bool remember) { cbRemember->setChecked(remember); }

}  // namespace tolvane::ui
