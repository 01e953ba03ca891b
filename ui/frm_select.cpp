#include "ui/frm_select.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeView>

#include "ui/core_path.h"
#include "scan/drive_of.h"
#include "ui/message_box.h"
#include "ui/twips.h"

namespace tolvane::ui {

frmSelect::frmSelect(QWidget* owner, std::vector<std::string> drives)
    : QDialog(owner), drives_(std::move(drives)) {
    setObjectName(QStringLiteral("frmSelect"));
    setWindowTitle(QStringLiteral("Tolvane Selection and Options"));
    // No system menu and no close button: only the two buttons, Enter and
    // Esc close the dialog.
    // (On X11 a window that asks for no button at all gets the window
    // manager's defaults, close included; one harmless function hint, on a
    // window of fixed size, keeps the close button away.)
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowMaximizeButtonHint);
    setModal(true);
    setFont(FormFont());
    const int dx = logicalDpiX(), dy = logicalDpiY();
    // The design size is the client area here: the frame is the window
    // manager's, and all controls, the lowest label included, must show.
    setFixedSize(TwipsToPixels(5460, dx), TwipsToPixels(5790, dy));

    dirModel_ = new QFileSystemModel(this);
    // Hidden directories (~/.cache and the like) are often what fills a disk.
    dirModel_->setFilter(QDir::AllDirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::Drives);
    dirModel_->setReadOnly(true);
    dirModel_->setRootPath(QStringLiteral("/"));
    Dir1 = new QTreeView(this);
    Dir1->setObjectName(QStringLiteral("Dir1"));
    Dir1->setModel(dirModel_);
    for (int c = 1; c < dirModel_->columnCount(); ++c) Dir1->hideColumn(c);
    Dir1->setHeaderHidden(true);
    Dir1->setUniformRowHeights(true);
    PlaceInTwips(Dir1, 120, 120, 5175, 2115);
    // The list fills and sorts itself in the background, moving rows: keep
    // the chosen directory in view until the user takes over the list.
    auto follow = [this] {
        if (followCurrent_)
            Dir1->scrollTo(Dir1->currentIndex(), QAbstractItemView::PositionAtCenter);
    };
    connect(dirModel_, &QFileSystemModel::directoryLoaded, this, follow);
    connect(dirModel_, &QFileSystemModel::layoutChanged, this, follow, Qt::QueuedConnection);
    connect(dirModel_, &QFileSystemModel::rowsInserted, this, follow, Qt::QueuedConnection);
    Dir1->viewport()->installEventFilter(this);
    Dir1->installEventFilter(this);
    connect(Dir1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid()) dir1Path_ = dirModel_->filePath(current);
            });

    Drive1 = new QComboBox(this);
    Drive1->setObjectName(QStringLiteral("Drive1"));
    for (const std::string& d : drives_) Drive1->addItem(QString::fromStdString(d));
    PlaceInTwips(Drive1, 120, 2400, 5175, 315);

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

    lblCSVName = new QLabel(QStringLiteral("No Data File being created"), this);
    lblCSVName->setObjectName(QStringLiteral("lblCSVName"));
    PlaceInTwips(lblCSVName, 480, 4560, 3495, 255);
    Label1 = new QLabel(QStringLiteral("* Doubles run time"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    PlaceInTwips(Label1, 120, 4920, 2655, 255);

    Frame1 = new QGroupBox(QStringLiteral("Express Directory Totals as"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    PlaceInTwips(Frame1, 2880, 2880, 2415, 615);
    const struct {
        const char* caption;
        int left, width;
    } units[3] = {{"MB", 240, 615}, {"KB", 840, 615}, {"Bytes", 1560, 735}};
    for (int i = 0; i < 3; ++i) {
        obUOM[i] = new QRadioButton(QString::fromLatin1(units[i].caption), Frame1);
        obUOM[i]->setObjectName(QStringLiteral("obUOM%1").arg(i));
        PlaceInTwips(obUOM[i], units[i].left, 240, units[i].width, 255);
    }
    obUOM[2]->setChecked(true);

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

    cdSave = new QFileDialog(this, QStringLiteral("Save Data File As"), QDir::currentPath(),
                             QStringLiteral("*.csv"));
    cdSave->setObjectName(QStringLiteral("cdSave"));
    // Qt's own dialog looks the same on every desktop and can be driven by
    // the tests.
    cdSave->setOption(QFileDialog::DontUseNativeDialog);
    cdSave->setAcceptMode(QFileDialog::AcceptSave);
    cdSave->setFileMode(QFileDialog::AnyFile);
    cdSave->setDefaultSuffix(QStringLiteral("csv"));

    SetDir1Path(QDir::currentPath());

    connect(Drive1, &QComboBox::currentIndexChanged, this, &frmSelect::Drive1_Change);
    connect(cbCSV, &QCheckBox::toggled, this, &frmSelect::cbCSV_Click);
    connect(cmdOK, &QPushButton::clicked, this, &frmSelect::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmSelect::cmdCancel_Click);
}

bool frmSelect::ShowModal() {
    // Once the list is on screen, bring the chosen directory into view.
    QTimer::singleShot(0, Dir1, [this] {
        Dir1->scrollTo(Dir1->currentIndex(), QAbstractItemView::PositionAtCenter);
    });
    Dir1->setFocus();
    return exec() == QDialog::Accepted;
}

void frmSelect::SetDir1Path(const QString& path) {
    dir1Path_ = QDir::cleanPath(path);
    followCurrent_ = true;
    const QModelIndex index = dirModel_->index(dir1Path_);
    if (index.isValid()) {
        for (QModelIndex up = index.parent(); up.isValid(); up = up.parent()) Dir1->expand(up);
        Dir1->setCurrentIndex(index);
        Dir1->expand(index);
        Dir1->scrollTo(index, QAbstractItemView::PositionAtCenter);
    }
    SelectDriveOf(dir1Path_);
}

void frmSelect::SelectDriveOf(const QString& path) {
    const std::string drive = DriveOf(drives_, ToCorePath(path));
    const int i = Drive1->findText(QString::fromStdString(drive));
    if (i < 0) return;
    const bool blocked = Drive1->blockSignals(true);
    Drive1->setCurrentIndex(i);
    Drive1->blockSignals(blocked);
}

void frmSelect::Drive1_Change(int index) {
    if (index < 0) return;
    const QString drive = Drive1->itemText(index);
    const QDir dir(drive);
    if (!dir.exists() || !dir.isReadable()) {
        // The dialog stays as it was, on the drive it was on.
        ShowMessageBox(
            this, QStringLiteral("The drive %1 cannot be read.\nChoose another drive.").arg(drive));
        SelectDriveOf(dir1Path_);
        return;
    }
    SetDir1Path(drive);
}

void frmSelect::cbCSV_Click(bool checked) {
    if (!checked) return;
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
    s.rootDirectory = ToCorePath(dir1Path_);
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

}  // namespace tolvane::ui
