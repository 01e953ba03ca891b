#include "ui/window/frm_walk.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <algorithm>

#include "base/path_rules.h"
#include "format/visible_text.h"
#include "outputs/csv_data_file.h"
#include "scan/drive_of.h"
#include "scan/drives.h"
#include "ui/base/bytes_text.h"
#include "ui/base/core_path.h"
#include "ui/base/message_box.h"
#include "ui/base/twips.h"
#include "ui/compare/compare_controller.h"
#include "ui/compare/map_growth.h"
#include "ui/dialogs/frm_select.h"
#include "ui/history/window_history.h"
#include "ui/map/map_pane.h"
#include "ui/map/map_tree_link.h"
#include "ui/map/map_view.h"
#include "ui/run/walk_again.h"
#include "ui/run/window_run.h"
#include "ui/tree/share_bar_delegate.h"
#include "ui/tree/time_delegate.h"
#include "ui/tree/tree_actions.h"
#include "ui/tree/tree_column_fit.h"
#include "ui/tree/tree_column_menu.h"
#include "ui/tree/tree_columns.h"
#include "ui/tree/tree_model.h"
#include "ui/tree/tree_sort.h"
#include "ui/views/contents_pane.h"
#include "ui/views/duplicates_tab.h"
#include "ui/views/file_views.h"
#include "ui/views/files_tab.h"
#include "ui/views/listing_reader.h"
#include "ui/window/exclude_dialog.h"
#include "ui/window/main_menu.h"
#include "ui/window/print_device.h"
#include "ui/window/scan_menu.h"

namespace tolvane::ui {
namespace {

// lblPath shows the root as every view shows names: the text beside the
// label (and its own direction) cannot be moved by what the path holds.
QString PathLabel(std::string_view path) { return BytesText(IsolatedName(path)); }

QIcon ProgramIcon() {
    // A folder with three bars of different heights: sizes of directories.
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xe0, 0xa8, 0x30));
    p.drawRoundedRect(QRectF(4, 10, 24, 10), 3, 3);
    p.drawRoundedRect(QRectF(4, 14, 56, 44), 4, 4);
    p.setBrush(QColor(0x20, 0x50, 0x90));
    p.drawRect(QRectF(14, 38, 9, 14));
    p.drawRect(QRectF(28, 26, 9, 26));
    p.drawRect(QRectF(42, 32, 9, 20));
    return QIcon(pixmap);
}

constexpr int kEsc = 27;

}  // namespace

std::string IntroductionText() {
    const char* const pieces[] = {
        "        Tolvane Ver 1.0",
        "\r\n",
        "Ostrevel",
        "\r\n\r\n",
        "This tool will show you where your disk ",
        "space has been used.  Tolvane will show ",
        "how much disk space is being used by ",
        "each directory including (rolling up) ",
        "all of the directories below it. This ",
        "makes it easy to find out what directory ",
        "structure consumes most of your space. ",
        "\r\n\r\n",
        "Click the 'Setup and Start' button to ",
        "the left, identify the drive or directory ",
        "to evaluate, and click 'OK, Start!'",
        "\r\n\r\n",
        "Tolvane displays the directory information ",
        "in a simple tree structure (like Windows ",
        "Explorer). Clicking on a directory name ",
        "will show a list of all files in that ",
        "directory in largest to smallest order.",
        "\r\n\r\n",
        "Tolvane can produce a comma seperated ",
        "value file of the directories and space ",
        "used. You can load the CSV file in your ",
        "spreadsheet program where it can be ",
        "sorted, saved and compared against other runs.",
        "\r\n\r\n",
        "The latest version of Tolvane, with its source and notes on each release, ",
        "can be found on the project's home page.",
        "\r\n\r\n",
        "Please report problems and wishes at:",
        "\r\n",
        "  the project's issue tracker",
    };
    std::string text;
    for (const char* piece : pieces) text += piece;
    return text;
}

frmWalk::frmWalk(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmWalk"));
    setWindowTitle(QStringLiteral("Tolvane - Ostrevel"));
    setWindowIcon(ProgramIcon());
    setFont(FormFont());

    menu_ = BuildMainMenu(this);
    AddScanActions(*this, *menu_.file, *menu_.view);
    AddExcludeAction(*this, *menu_.view);
    clientArea = new QWidget(this);
    clientArea->setObjectName(QStringLiteral("clientArea"));

    cmdSelect = new QPushButton(QStringLiteral("Setup and Start"), clientArea);
    cmdSelect->setObjectName(QStringLiteral("cmdSelect"));
    cmdSelect->setDefault(true);
    PlaceInTwips(cmdSelect, 120, 60, 1455, 375);

    lblPath = new QLabel(clientArea);
    lblPath->setObjectName(QStringLiteral("lblPath"));
    lblPath->setTextFormat(Qt::PlainText);
    PlaceInTwips(lblPath, 1680, 120, 5175, 255);

    model_ = new DirectoryTreeModel(tree_, this);
    tvwDirectories = new DirectoryTreeView(clientArea);
    tvwDirectories->setObjectName(QStringLiteral("TreeView1"));
    tvwDirectories->setUniformRowHeights(true);
    tvwDirectories->setRootIsDecorated(true);
    tvwDirectories->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvwDirectories->setModel(model_);
    SetUpTreeColumns();
    PlaceInTwips(tvwDirectories, 120, 500, 3315, 6515);

    tbFiles = new QPlainTextEdit(clientArea);
    tbFiles->setObjectName(QStringLiteral("tbFiles"));
    tbFiles->setReadOnly(true);
    tbFiles->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    tbFiles->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont paneFont(QStringLiteral("Courier New"));
    paneFont.setStyleHint(QFont::TypeWriter);
    paneFont.setFixedPitch(true);
    paneFont.setPointSizeF(8.25);
    tbFiles->setFont(paneFont);
    rightPane_ = MakeRightPane(clientArea, tbFiles);
    PlaceInTwips(rightPane_, 3600, 500, 3255, 6540);
    AddMapActions(*menu_.view, *rightPane_);

    cmdCancel = new QPushButton(QStringLiteral("Click Here to Cancel Execution"), clientArea);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setAutoDefault(false);
    cmdCancel->setFocusPolicy(Qt::NoFocus);
    PlaceInTwips(cmdCancel, 2160, 2160, 3000, 1500);
    cmdCancel->hide();

    WindowRun::Parts parts;
    parts.window = this;
    parts.cancel = cmdCancel;
    parts.tree = &tree_;
    parts.model = model_;
    parts.settings = [this] { return ReadSettings(); };
    parts.showSummary = [this] { return Select().ShowSummary(); };
    parts.printer = [this]() -> std::unique_ptr<PrintDevice> {
        return printerFactory_ ? printerFactory_() : std::make_unique<QtPrintDevice>();
    };
    parts.files = [this] {
        // A new store for each run: the map may still be painting the last one.
        auto fresh = std::make_shared<FileStore>();
        // A scan's files are shown once it was read whole (RunFinished).
        (scanFile_.empty() ? files_ : scanFiles_) = fresh;
        return fresh.get();
    };
    parts.separators = [this] { return Separators(); };
    runSide_ = new WindowRun(std::move(parts), this);
    run_ = std::make_unique<WalkRun>(*runSide_);
    connect(runSide_, &WindowRun::Ended, this, [this](RunOutcome outcome, bool endProgram) {
        if (again_) {
            WalkAgainFinished(outcome);
        } else {
            RunFinished(outcome);
        }
        emit RunEnded();
        if (endProgram) EndProgram();
    });

    connect(cmdSelect, &QPushButton::clicked, this, &frmWalk::cmdSelect_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmWalk::cmdCancel_Click);
    connect(tvwDirectories, &QTreeView::clicked, this, &frmWalk::tvwDirectories_NodeClick);
    connect(model_, &DirectoryTreeModel::ExpandRequested, this, &frmWalk::ExpandNodes);
    mapLink_ = new MapTreeLink(*model_, this);
    ConnectMapToTree(MapOf(*rightPane_), *tvwDirectories, *model_, *mapLink_,
                     [this](const QModelIndex& index) { tvwDirectories_NodeClick(index); });

    // The tabs over the run's files, after the pane's own.
    FileViews::Parts viewParts;
    viewParts.pane = rightPane_;
    viewParts.tree = tvwDirectories;
    viewParts.model = model_;
    viewParts.link = mapLink_;
    viewParts.map = &MapOf(*rightPane_);
    viewParts.list = [this](const QModelIndex& index) { tvwDirectories_NodeClick(index); };
    viewParts.comparison = [this] { return compare_ ? compare_->Comparison() : nullptr; };
    viewParts.comparedTime = [this] {
        return compare_ ? compare_->ComparedTime() : std::optional<FileTime>();
    };
    views_ = new FileViews(std::move(viewParts), this);
    views_->AddFindAction(*menu_.edit);
    SetUpDuplicatesTab();

    // The pane's listings are read off this thread; the keyboard lists the
    // current directory after a pause.
    ContentsPane::Parts paneParts;
    paneParts.text = tbFiles;
    paneParts.tree = &tree_;
    paneParts.sortFileList = [this] { return select_ == nullptr || select_->SortFileList(); };
    paneParts.separators = [this] { return Separators(); };
    paneParts.goneSection = [this](NodeId node) { return compare_->GoneSection(node); };
    pane_ = new ContentsPane(std::move(paneParts), this);
    connect(tvwDirectories->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        if (!tvwDirectories->KeyDriven()) return;
        pane_->ListAfterPause([this] { return model_->NodeOf(tvwDirectories->currentIndex()); });
    });
    actions_ = new TreeActions(tvwDirectories, model_, [this](NodeId node) { WalkAgain(node); });

    actions_->AddTo(*menu_.file);
    AddOrderActions(*menu_.view, tvwDirectories, model_);
    AddTreeColumnChoices(*tvwDirectories, *menu_.view);
    compare_ = new CompareController(this, tvwDirectories, model_, Separators());
    compare_->AddTo(*menu_.file);
    compare_->SetSuggestedFile([this] { return select_ ? select_->DataFileName() : QString(); });
    AddMapGrowthAction(*menu_.view, MapOf(*rightPane_), *compare_, *mapLink_);
    SetUpFilesTab();
    connect(compare_, &CompareController::ComparisonChanged, views_, &FileViews::SetComparing);
    WindowHistory::Parts historyParts;
    historyParts.window = this;
    historyParts.file = menu_.file;
    historyParts.pane = rightPane_;
    historyParts.tree = tvwDirectories;
    historyParts.model = model_;
    historyParts.compare = compare_;
    historyParts.root = [this] { return rootPath_; };
    history_ = new WindowHistory(std::move(historyParts), this);

    // Restored, the window has its design size below the menu bar, centred on
    // the screen.
    resize(TwipsToPixels(7410, logicalDpiX()),
           TwipsToPixels(6345, logicalDpiY()) + menu_.bar->sizeHint().height());
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect r = rect();
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }

    // The window sees every key before the control that has the focus.
    qApp->installEventFilter(this);
    Form_Load();
}

frmWalk::~frmWalk() {
    qApp->removeEventFilter(this);
    // The history's tab and dialog ask the tree and its model while they go.
    delete history_;
    history_ = nullptr;
    // The view and its model go before the tree they show: closing the
    // window lays the view out once more, and the tree is a member that
    // QWidget's destructor would outlive. The Files tab asks all three.
    delete filesTab_;
    filesTab_ = nullptr;
    delete compare_;
    compare_ = nullptr;
    delete tvwDirectories;
    tvwDirectories = nullptr;
    actions_ = nullptr;
    delete model_;
    model_ = nullptr;
    tree_.SetListener(nullptr);
}

frmSelect& frmWalk::Select() {
    if (select_ == nullptr) {
        select_ = new frmSelect(this, driveLister_ ? driveLister_() : tolvane::ListDrives());
        select_->SetRememberRun(history_->RememberByDefault());
    }
    return *select_;
}

void frmWalk::Form_Load() {
    rootPath_ = ToCorePath(QDir::currentPath());
    lblPath->setText(PathLabel(rootPath_));
    SetPaneText(IntroductionText());
}

void frmWalk::Form_Resize() {
    if (isMinimized()) return;
    const int dx = logicalDpiX(), dy = logicalDpiY();
    // The controls live below the menu bar: the rules apply to the window
    // without it.
    const QRect outer = frameGeometry();
    const double width = PixelsToTwips(outer.width(), dx);
    const double height = PixelsToTwips(outer.height() - clientArea->y(), dy);
    const double treeHeight = height - 1000;
    const double treeWidth = width / 2 - 180;
    // A window too low or too narrow for the panes keeps the last layout; the
    // test is on the width the tree would get, so the panes follow the
    // window again once it is wide enough.
    if (!(height > 1100 && treeWidth > 300)) return;
    auto px = [](double twips, int dpi) {
        return std::max(0, static_cast<int>(std::lround(twips * dpi / kTwipsPerInch)));
    };
    tvwDirectories->setGeometry(px(120, dx), px(500, dy), px(treeWidth, dx), px(treeHeight, dy));
    rightPane_->setGeometry(px(width / 2 + 60, dx), px(500, dy), px(treeWidth, dx),
                            px(treeHeight, dy));
    cmdCancel->move(static_cast<int>(std::lround((width - 3000) / 2 * dx / kTwipsPerInch)),
                    static_cast<int>(std::lround((height - 1500) / 2 * dy / kTwipsPerInch)));
}

void frmWalk::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    PlaceBarAndClientArea(menu_, clientArea, size());
    Form_Resize();
}

void frmWalk::Form_KeyPress(int keyAscii) {
    if (keyAscii == kEsc) EndProgram();
}

void frmWalk::EndProgram() {
    if (Running()) {
        // The run stops at its next slice and closes its outputs as a cancel
        // does; the program ends once it has (RunEnded).
        runSide_->RequestEnd();
        return;
    }
    CloseAllDataFiles();
    if (endProgram_) {
        endProgram_();
        return;
    }
    QCoreApplication::exit(0);
}

bool frmWalk::Running() const { return runSide_->Running(); }

bool frmWalk::CancelFlag() const { return runSide_->CancelFlag(); }

void frmWalk::SetEventTurnInterval(std::chrono::milliseconds interval) {
    runSide_->SetTurnInterval(interval);
}

bool frmWalk::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget != nullptr && widget->window() == this) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Escape) {
                // A search field that holds text takes Esc to empty it, as
                // such fields do; there the window's Esc (the end of the
                // program) takes a second press, so a search given up never
                // costs the walk.
                auto* edit = qobject_cast<QLineEdit*>(widget);
                if (edit != nullptr && edit->property("clearsOnEsc").toBool() &&
                    !edit->text().isEmpty()) {
                    edit->clear();
                    return true;
                }
                Form_KeyPress(kEsc);
                return true;
            }
            // Enter on the map zooms in, on a control that keeps it (Find's
            // field, the age chart) it does that control's work; everywhere
            // else it presses the default button.
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                key->modifiers() == Qt::NoModifier && qobject_cast<MapView*>(widget) == nullptr &&
                !widget->property("keepsEnter").toBool()) {
                // The window's default button, wherever the focus is.
                if (cmdSelect->isEnabled() && cmdSelect->isVisible()) cmdSelect->click();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmWalk::closeEvent(QCloseEvent* event) {
    // A duplicate search is never waited for: it stops after the file it reads.
    duplicates_->Cancel();
    if (Running()) {
        EndProgram();
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void frmWalk::cmdSelect_Click() {
    if (Running()) return;
    frmSelect& dialog = Select();
    if (!dialog.ShowModal()) return;
    StartRun(dialog);
}

void frmWalk::WalkDirectory(const std::string& directory) {
    if (Running()) return;
    frmSelect& dialog = Select();
    dialog.SetDirectoryPath(directory);
    StartRun(dialog);
}

void frmWalk::StartRun(frmSelect& dialog) {
    SetPaneText(kWaitingText);
    // The root goes to the run as the dialog's bytes; the label only shows it.
    rootPath_ = StripTrailingSeparator(dialog.DirectoryPath());
    lblPath->setText(PathLabel(rootPath_));
    RunAndShow();
}

void frmWalk::ShowScan(const std::string& scanFile) {
    if (Running()) return;
    SetPaneText(kWaitingText);
    scanFile_ = scanFile;
    RunAndShow();
    // The run read it when it started.
    scanFile_.clear();
}

void frmWalk::RunAndShow() {
    scanShownBefore_ = pane_->ShownScan();
    pane_->RunStarting(scanFile_);
    filesTab_->RunStarting();
    // A new run ends the comparison: its tree is another.
    compare_->Stop();
    compare_->SetRunCompleted(false);
    compare_->SetRunning(true);
    cmdSelect->setEnabled(false);
    actions_->SetRunning(true);
    MapRunStarting(MapOf(*rightPane_));
    views_->RunStarting();
    history_->RunStarting();
    duplicates_->RunStarting();
    run_->SetSourceMaker(WalkSourceMaker());
    runSide_->Start(*run_);
    // The root's finished children show as they come.
    if (Running()) tvwDirectories->expand(model_->index(0, 0));
}

void frmWalk::RunFinished(RunOutcome outcome) {
    lastOutcome_ = outcome;
    // A scan not read whole changed neither the tree nor the files: what
    // shows them gets them back as the run that made them left them.
    const bool scan = scanFiles_ != nullptr;
    if (scan && outcome == RunOutcome::kCompleted) files_ = scanFiles_;
    scanFiles_.reset();
    if (scan && outcome != RunOutcome::kCompleted) {
        pane_->RunStarting(scanShownBefore_);
    } else {
        shownOutcome_ = outcome;
    }
    // A scan's path is the one the scan was made of.
    if (!pane_->ShownScan().empty() && !tree_.Empty()) {
        rootPath_ = tree_.Tag(tree_.Root());
        lblPath->setText(PathLabel(rootPath_));
    }
    if (shownOutcome_ == RunOutcome::kCompleted) mapLink_->Reset(tree_.Size());
    MapRunEnded(MapOf(*rightPane_), shownOutcome_, files_, tree_.ShownMeasure());
    views_->RunEnded(shownOutcome_, files_);
    // A scan read back names files it holds no content of.
    duplicates_->RunEnded(shownOutcome_, pane_->ShownScan().empty() ? files_ : nullptr);
    model_->Publish(true);
    filesTab_->RunEnded();
    FitNameColumn();
    cmdSelect->setEnabled(true);
    actions_->SetRunning(false);
    compare_->SetRunning(false);
    compare_->SetRunCompleted(shownOutcome_ == RunOutcome::kCompleted);
    // A scan read back is another run's, already remembered or not.
    if (lastOutcome_ == RunOutcome::kCompleted && !scan) {
        history_->RunCompleted(pane_->ShownScan().empty() && Select().RememberRun(), ReadSettings(),
                               *run_);
    }
    // Whatever the outcome, the program is idle again: the waiting text
    // would say otherwise.
    SetPaneText(kHintText);
}

void frmWalk::cmdCancel_Click() { runSide_->RequestCancel(); }

void frmWalk::tvwDirectories_NodeClick(const QModelIndex& index) {
    const NodeId node = model_->NodeOf(index);
    if (node == kNoNode) return;
    pane_->List(node);
}

void frmWalk::SetListingFactory(SourceFactory factory) {
    pane_->Reader()->SetSourceFactory(std::move(factory));
}

void frmWalk::SetListingDelay(std::chrono::milliseconds delay) { pane_->SetDelay(delay); }

ListingReader* frmWalk::Listings() const { return pane_->Reader(); }

const std::string& frmWalk::ShownScan() const { return pane_->ShownScan(); }

struct frmWalk::Again {
    NodeId node = kNoNode;
    DirectoryTree fresh;
    std::unique_ptr<SubtreeRunHost> host;
    std::unique_ptr<WalkRun> run;
};

bool frmWalk::WalkAgain(NodeId node) {
    if (Running() || node >= tree_.Size() || !tree_.IsFinished(node)) return false;
    again_ = std::make_unique<Again>();
    again_->node = node;
    again_->host = std::make_unique<SubtreeRunHost>(*runSide_, tree_.Tag(node), again_->fresh,
                                                    tree_.Unit(), tree_.IsSorted(node));
    again_->run = std::make_unique<WalkRun>(*again_->host);
    again_->run->SetSourceMaker(WalkSourceMaker());
    cmdSelect->setEnabled(false);
    actions_->SetRunning(true);
    // The comparison is made anew against the same data file once the
    // directory's new totals are in.
    compare_->SetRunning(true);
    compare_->Suspend();
    runSide_->Start(*again_->run);
    return true;
}

void frmWalk::WalkAgainFinished(RunOutcome outcome) {
    const std::unique_ptr<Again> again = std::move(again_);
    lastOutcome_ = outcome;
    cmdSelect->setEnabled(true);
    actions_->SetRunning(false);
    // A cancelled or failed walk leaves the tree as it was, and so does
    // finding the run's own root gone: there would be no tree left.
    const bool gone = outcome == RunOutcome::kCompleted && again->host->DirectoryGone();
    const std::string path = tree_.Tag(again->node);
    const bool root = tree_.Parent(again->node) == kNoNode;
    if (outcome == RunOutcome::kCompleted && !(gone && root)) {
        filesTab_->FilesReplaced(again->node);
        if (gone) {
            model_->RemoveSubtree(again->node);
        } else {
            model_->ReplaceSubtree(again->node, again->fresh);
        }
        FitNameColumn();
        // Node numbers changed: the pane's directory is found again by click.
        pane_->ForgetListed();
        views_->TreeChanged();
    }
    compare_->SetRunning(false);
    compare_->Resume();
    if (gone) runSide_->ShowMessage(GoneDirectoryText(path, root), MessageKind::kNotice);
}

void frmWalk::SetUpTreeColumns() {
    QHeaderView* header = tvwDirectories->header();
    tvwDirectories->setHeaderHidden(false);
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    // Wide names and deep chains scroll sideways instead of being cut; a
    // column made narrow by hand keeps the total at the end of the text.
    tvwDirectories->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    tvwDirectories->setTextElideMode(Qt::ElideMiddle);
    tvwDirectories->setItemDelegateForColumn(kShareColumn, new ShareBarDelegate(tvwDirectories));
    tvwDirectories->setItemDelegateForColumn(kModifiedColumn, new TimeDelegate(tvwDirectories));
    const QFontMetrics metrics(tvwDirectories->font());
    header->resizeSection(kSizeColumn, metrics.horizontalAdvance(QStringLiteral("1023 KiB")) + 16);
    header->resizeSection(kShareColumn, metrics.horizontalAdvance(QStringLiteral("100.0%")) + 80);
    // Counts and times: room for their usual widths and their headers.
    const auto fit = [&](int column, const QString& sample) {
        const QString title = model_->headerData(column, Qt::Horizontal).toString();
        header->resizeSection(column, std::max(metrics.horizontalAdvance(sample),
                                               metrics.horizontalAdvance(title) + 12) +
                                          16);
    };
    fit(kFilesColumn, QStringLiteral("100,000"));
    fit(kSubdirsColumn, QStringLiteral("10,000"));
    fit(kModifiedColumn, ShortDateTime(FileTime{1798761599}));  // the last minute of 2026
    // Size and Share first, then the tree: they stay in sight however long
    // the names or deep the tree (the tree keeps its logical column 0).
    header->moveSection(header->visualIndex(kNameColumn), kTreeColumnCount - 1);
    ConnectHeaderSorting(tvwDirectories, model_);
    // Expanding many nodes at once fits the column once, not per node.
    fitColumn_.setSingleShot(true);
    fitColumn_.setInterval(0);
    connect(&fitColumn_, &QTimer::timeout, this, &frmWalk::FitNameColumn);
    connect(tvwDirectories, &QTreeView::expanded, this, [this] { fitColumn_.start(); });
    connect(tvwDirectories, &QTreeView::collapsed, this, [this] { fitColumn_.start(); });
    new TreeColumnFit(*tvwDirectories);
}

void frmWalk::SetUpFilesTab() {
    FilesTab::Parts parts;
    parts.treeModel = model_;
    parts.treeView = tvwDirectories;
    parts.files = [this] { return std::shared_ptr<const FileStore>(files_); };
    parts.comparison = [this] { return compare_->Comparison(); };
    filesTab_ = new FilesTab(std::move(parts), rightPane_);
    rightPane_->insertTab(kFilesTab, filesTab_, QStringLiteral("Files"));
    connect(compare_, &CompareController::ComparisonChanged, filesTab_,
            &FilesTab::ComparisonChanged);
    // A subdirectory double-clicked in the table is selected and listed as
    // a click in the tree would.
    connect(filesTab_, &FilesTab::DirectoryActivated, this, [this](NodeId node) {
        const QModelIndex index = model_->IndexOf(node);
        if (!index.isValid()) return;
        tvwDirectories->setCurrentIndex(index);
        tvwDirectories->scrollTo(index);
        tvwDirectories_NodeClick(index);
    });
}

void frmWalk::SetUpDuplicatesTab() {
    DuplicatesTab::Parts parts;
    parts.tree = tvwDirectories;
    parts.model = model_;
    parts.link = mapLink_;
    parts.map = &MapOf(*rightPane_);
    parts.list = [this](const QModelIndex& index) { tvwDirectories_NodeClick(index); };
    duplicates_ = new DuplicatesTab(std::move(parts), rightPane_);
    rightPane_->addTab(duplicates_, QStringLiteral("Duplicates"));
    QAction* find = duplicates_->FindAction();
    menu_.edit->addAction(find);
    // The command shows the tab, where its progress and answer are.
    connect(find, &QAction::triggered, this, [this] { rightPane_->setCurrentWidget(duplicates_); });
    tvwDirectories->header()->resizeSection(
        kDuplicatedColumn,
        QFontMetrics(tvwDirectories->font()).horizontalAdvance(QStringLiteral("Duplicated")) + 40);
}

void frmWalk::FitNameColumn() {
    // Qt measures a bounded number of rows, so this stays quick on any tree.
    tvwDirectories->resizeColumnToContents(kNameColumn);
}

RunSettings frmWalk::ReadSettings() {
    RunSettings settings = Select().Settings();
    if (runChoices_) runChoices_(settings);
    for (const auto& choices : moreRunChoices_) choices(settings);
    settings.scanFile = scanFile_;
    settings.threads = 0;
    settings.rootDirectory = rootPath_;
    return settings;
}

WalkRun::SourceMaker frmWalk::WalkSourceMaker() {
    return [this](unsigned threads) {
        return walkSource_ ? walkSource_() : tolvane::MakeListingSource(threads);
    };
}

NumberSeparators frmWalk::Separators() {
    const QLocale locale;
    return {locale.groupSeparator().toStdString(), locale.decimalPoint().toStdString()};
}

void frmWalk::SetPaneText(std::string_view crlfText) { pane_->SetText(crlfText); }

void frmWalk::ExpandNodes(const std::vector<NodeId>& nodes) {
    // As one layout: expanding node by node into a laid-out view costs the
    // whole visible tree each time.
    tvwDirectories->scheduleDelayedItemsLayout();
    for (NodeId node : nodes) {
        const QModelIndex index = model_->IndexOf(node);
        if (index.isValid()) tvwDirectories->expand(index);
    }
}

}  // namespace tolvane::ui
