/*
 * Shows the map in the window and keeps its picture in step with the data, size, zoom, highlight
 * and growth colouring. Files arrive through SetFiles or SetMeasure; dataWork_ builds MapData off
 * the GUI thread, and DataMade takes it only if it still matches the pending store and measure.
 * Each change that alters the picture goes through Schedule, which restarts a short settle timer;
 * StartPainting then paints one picture at a time on paintWork_. PaintingDone keeps a picture only
 * if its generation is current and paints again when the wanted key has moved on. Outlines and
 * marks are drawn over the picture on each paint, and mouse and key events hit-test the same
 * layout.
 */
#include "ui/map/map_view.h"

#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include "format/binary_size.h"
#include "format/visible_text.h"

namespace tolvane::ui {

namespace {

QString Text(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// Below 1024 bytes only the formatted size is shown; from 1024 up the exact count follows with
// English grouping, so 2048 gives the formatted size then "(2,048 bytes)".
QString SizeText(std::uint64_t bytes) {
    QString text = Text(FormatBinarySize(bytes));
    if (bytes >= 1024) {
        text += QStringLiteral(" (") + QLocale(QLocale::English).toString(qulonglong(bytes)) +
                QStringLiteral(" bytes)");
    }
    return text;
}

}  // namespace

MapView::MapView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("mapView"));
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // paintEvent covers every pixel, either with the stretched picture or with fillRect, so Qt
    // need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Resizing sends many sizes; the picture is made for the one it stops at.
    settle_.setSingleShot(true);
    // Each Schedule restarts this timer, so painting starts 40 ms after the last change in a
    // burst.
    settle_.setInterval(40);
    connect(&settle_, &QTimer::timeout, this, &MapView::StartPainting);
}

MapView::~MapView() = default;

void MapView::SetFiles(std::shared_ptr<const FileStore> files, Measure measure) {
    // The generation is bumped here, so a picture still being painted from the old data is
    // discarded when it arrives.
    data_.reset();
    ++generation_;
    picture_ = QImage();
    reason_.clear();
    root_ = 0;
    haveSelection_ = false;
    haveFile_ = false;
    highlight_.reset();
    marked_.clear();
    hoverText_.clear();
    pendingFiles_ = std::move(files);
    measure_ = measure;
    MakeData();
    update();
}

void MapView::SetMeasure(Measure measure) {
    if (measure == measure_) return;
    measure_ = measure;
    // With no request pending, the store of the current data is built again in the new measure.
    if (!pendingFiles_ && data_) pendingFiles_ = data_->store;
    // Cleared so that showEvent starts the build if the widget is hidden now.
    dataStarted_ = false;
    // A hidden map makes its data when it is next shown: switching the
    // total costs it nothing meanwhile.
    if (pendingFiles_ && isVisible()) MakeData();
}

void MapView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (pendingFiles_ && !dataStarted_) MakeData();
}

void MapView::MakeData() {
    dataStarted_ = true;
    // Only the data asked for last is shown: a newer request supersedes the
    // one under way, whose data is dropped.
    dataWork_.Start(
        this,
        [files = pendingFiles_, measure = measure_](const WorkStop&) {
            // The store pointer and measure are captured by value, so later changes to the members
            // do not reach the worker.
            return std::shared_ptr<const MapData>(std::make_shared<MapData>(files, measure));
        },
        [this](std::shared_ptr<const MapData> made) { DataMade(std::move(made)); });
}

void MapView::DataMade(std::shared_ptr<const MapData> made) {
    // Drops data whose request was superseded: a later SetFiles, SetMeasure or ShowReason has
    // changed pendingFiles_ or measure_ since the build started.
    if (!pendingFiles_ || made->store != pendingFiles_ || made->tree.Shown() != measure_) return;
    pendingFiles_.reset();
    data_ = std::move(made);
    // A directory zoomed into may hold nothing in the other total.
    if (root_ >= data_->tree.DirectoryCount() || data_->tree.Bytes(root_) == 0) root_ = 0;
    // The old picture stays on screen, but one still being painted from the replaced data no
    // longer matches the generation.
    ++generation_;
    Schedule();
}

void MapView::SetGrowth(std::shared_ptr<const map::GrowthColours> growth, GrowthText describe) {
    growthText_ = growth ? std::move(describe) : GrowthText();
    // Growth was off and stays off: the shown picture is still right.
    if (!growth && !growth_) return;
    growth_ = std::move(growth);
    // Another picture of the same data: the key must differ from the one shown.
    ++generation_;
    Schedule();
    update();
}

void MapView::ShowReason(const QString& reason) {
    data_.reset();
    pendingFiles_.reset();
    // If a build under way still completes, DataMade turns it down, since pendingFiles_ is now
    // empty.
    dataWork_.Cancel();
    ++generation_;
    picture_ = QImage();
    reason_ = reason;
    root_ = 0;
    haveSelection_ = false;
    haveFile_ = false;
    highlight_.reset();
    marked_.clear();
    hoverText_.clear();
    update();
}

void MapView::SetSelected(DirIndex dir) {
    selected_ = dir;
    haveSelection_ = true;
    // A new directory selection drops the outlined file.
    haveFile_ = false;
    update();
}

void MapView::SetOutlinedFile(DirIndex dir, FileIndex file) {
    haveFile_ = true;
    fileDir_ = dir;
    file_ = file;
    update();
}

void MapView::SetMarkedTiles(std::vector<MarkedTile> tiles) {
    marked_ = std::move(tiles);
    update();
}

void MapView::SetHighlight(std::optional<TypeKey> type) {
    if (type == highlight_) return;
    highlight_ = type;
    // Another picture of the same data: the key must differ from the one shown.
    ++generation_;
    Schedule();
    update();
}

void MapView::ZoomInto(DirIndex dir) {
    // A directory with zero bytes has no tile to zoom into.
    if (!data_ || dir >= data_->tree.DirectoryCount() || data_->tree.Bytes(dir) == 0) return;
    if (dir == root_) return;
    root_ = dir;
    Schedule();
}

void MapView::ZoomOut() {
    if (!data_ || root_ == 0) return;
    // Goes up one level per call until the root is 0, the whole run.
    root_ = data_->store->Parent(root_);
    Schedule();
}

void MapView::Schedule() {
    if (!data_) return;
    update();
    settle_.start();
}

void MapView::StartPainting() {
    // A widget of empty size has nothing to paint; the next resizeEvent schedules again.
    if (!data_ || size().isEmpty()) return;
    // Only one paint runs at a time; again_ asks PaintingDone to start another once it ends.
    if (painting_) {
        again_ = true;
        return;
    }
    painting_ = true;
    paintingKey_ = WantedKey();
    // Copies of the state, so the worker sees a fixed request while the GUI thread changes the
    // members; the shared pointers keep data and colours alive until it ends.
    std::shared_ptr<const MapData> shared = data_;
    std::shared_ptr<const map::GrowthColours> growth = growth_;
    const DirIndex root = root_;
    const QSize pictureSize = size();
    const std::optional<TypeKey> highlight = highlight_;
    paintWork_.Start(
        this,
        [shared, growth, root, pictureSize, highlight](const WorkStop&) {
            return PaintMapPicture(*shared, root, pictureSize, growth.get(), highlight);
        },
        [this](QImage picture) { PaintingDone(std::move(picture)); });
}

void MapView::PaintingDone(QImage picture) {
    painting_ = false;
    // Only the generation must match for a picture to be shown: one of an older size or root is
    // kept until the next one replaces it.
    if (paintingKey_.generation == generation_) {
        picture_ = std::move(picture);
        pictureKey_ = paintingKey_;
        update();
    }
    // A change during painting, such as a resize or a zoom, started no paint of its own, so it is
    // caught up here.
    if (again_ || !(paintingKey_ == WantedKey())) {
        again_ = false;
        StartPainting();
    }
    if (PictureCurrent()) emit PictureReady();
}

map::Hit MapView::HitAt(QPoint pos) const {
    if (!data_) return {};
    // Hit-testing uses the pixel's centre, the same layout and the same map area as the picture.
    return map::HitTest(data_->tree, root_, ToMapRect(MapArea(size())), map::LayoutOptions{},
                        pos.x() + 0.5, pos.y() + 0.5);
}

QString MapView::Describe(const map::Hit& hit) const {
    if (!hit.found) return {};
    QString text = DescribeTile(hit);
    // Growth text is added only while growth colouring is on.
    if (growth_ && growthText_) text += QLatin1Char('\n') + growthText_(hit.item.dir);
    return text;
}

QString MapView::DescribeTile(const map::Hit& hit) const {
    const FileStore& store = *data_->store;
    // Shown as the tree shows names: control characters visible, the path
    // isolated from the size beside it.
    std::string path = store.Path(hit.item.dir);
    if (hit.item.kind == map::TileKind::kFile) {
        // Adds a separator only when the directory path lacks a trailing slash, so a root of "/"
        // is not doubled.
        if (path.empty() || path.back() != '/') path += '/';
        path += store.FileName(hit.item.file);
        return Text(IsolatedName(path)) + QStringLiteral("    ") + SizeText(hit.item.bytes);
    }
    // Any tile that is not a file stands for a group of small entries, so their count is shown
    // with their total.
    return Text(IsolatedName(path)) + QStringLiteral("    ") + QString::number(hit.item.count) +
           QStringLiteral(" small entries, ") + SizeText(hit.item.bytes);
}

void MapView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!picture_.isNull()) {
        // While the picture for a new size is made, the last one stretches.
        p.drawImage(rect(), picture_);
    } else {
        p.fillRect(rect(), palette().window());
        p.setPen(palette().color(QPalette::WindowText));
        const QString text = !reason_.isEmpty() ? reason_
                             : (data_ || pendingFiles_)
                                 ? QStringLiteral("Making the map...")
                                 : QStringLiteral("The map appears when a run completes.");
        p.drawText(rect().adjusted(20, 20, -20, -20), Qt::AlignCenter | Qt::TextWordWrap, text);
        return;
    }
    // The outline is worked out only against a current picture and is cached until the picture key
    // or the selected directory changes.
    if (haveSelection_ && data_ && PictureCurrent()) {
        if (!(outlineKey_ == pictureKey_) || outlineDir_ != selected_) {
            outline_ = map::DirectoryRect(data_->tree, root_, ToMapRect(MapArea(size())),
                                          map::LayoutOptions{}, selected_);
            outlineKey_ = pictureKey_;
            outlineDir_ = selected_;
        }
        const map::Rect& r = outline_;
        if (r.Width() > 0 && r.Height() > 0) {
            // Inset by one pixel, with at least 1 pixel a side, so a thin tile still gets a
            // visible box.
            const QRectF box(r.x0 + 1, r.y0 + 1, std::max(1.0, r.Width() - 2),
                             std::max(1.0, r.Height() - 2));
            p.setBrush(Qt::NoBrush);
            // A wide black line under a narrow white one keeps the outline visible on any tile
            // colour.
            p.setPen(QPen(QColor(0, 0, 0), 4));
            p.drawRect(box);
            p.setPen(QPen(QColor(255, 255, 255), 2));
            p.drawRect(box);
        }
    }
    if (!marked_.empty() && data_ && PictureCurrent()) PaintMarkedTiles(p);
    if (haveFile_ && data_ && PictureCurrent()) {
        // Found again at each paint: one directory's split below the
        // outlined directory's chain, cheap beside the picture.
        const map::Rect r = map::FileTileRect(data_->tree, root_, ToMapRect(MapArea(size())),
                                              map::LayoutOptions{}, fileDir_, file_);
        if (r.Width() > 0 && r.Height() > 0) {
            const QRectF box(r.x0, r.y0, std::max(2.0, r.Width()), std::max(2.0, r.Height()));
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(QColor(0, 0, 0), 3));
            p.drawRect(box.adjusted(-1, -1, 1, 1));
            p.setPen(QPen(QColor(255, 214, 0), 2));
            p.drawRect(box);
        }
    }
}

void MapView::PaintMarkedTiles(QPainter& p) const {
    // Each found again at each paint, as the outlined file is; a group of
    // thousands of copies marks its first ones, which the eye can follow.
    constexpr std::size_t kMarkedPainted = 512;
    const map::Rect area = ToMapRect(MapArea(size()));
    p.setBrush(Qt::NoBrush);
    for (std::size_t i = 0; i < marked_.size() && i < kMarkedPainted; ++i) {
        const MarkedTile& tile = marked_[i];
        // Marks that name a directory the current data does not have are skipped.
        if (tile.dir >= data_->tree.DirectoryCount()) continue;
        const map::Rect r =
            tile.file
                ? map::FileTileRect(data_->tree, root_, area, map::LayoutOptions{}, tile.dir,
                                    *tile.file)
                : map::DirectoryRect(data_->tree, root_, area, map::LayoutOptions{}, tile.dir);
        if (r.Width() <= 0 || r.Height() <= 0) continue;
        // At least 2 pixels a side, so a tile too small to see still shows its mark.
        const QRectF box(r.x0, r.y0, std::max(2.0, r.Width()), std::max(2.0, r.Height()));
        p.setPen(QPen(QColor(0, 0, 0), 3));
        p.drawRect(box.adjusted(-1, -1, 1, 1));
        p.setPen(QPen(QColor(255, 0, 200), 2));
        p.drawRect(box);
    }
}

void MapView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Schedule();
}

void MapView::mouseMoveEvent(QMouseEvent* event) {
    const QString text = Describe(HitAt(event->position().toPoint()));
    // HoverChanged is emitted only when the text changes, not on every move within one tile.
    if (text != hoverText_) {
        hoverText_ = text;
        emit HoverChanged(text);
    }
    if (text.isEmpty()) {
        QToolTip::hideText();
    } else {
        QToolTip::showText(event->globalPosition().toPoint(), text, this);
    }
}

void MapView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    if (!hoverText_.isEmpty()) {
        hoverText_.clear();
        emit HoverChanged(hoverText_);
    }
}

void MapView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const map::Hit hit = HitAt(event->position().toPoint());
    if (!hit.found) return;
    // Selecting here before the signal outlines the tile even when the tree finds no node for it.
    SetSelected(hit.item.dir);
    emit DirectoryClicked(hit.item.dir);
}

void MapView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const map::Hit hit = HitAt(event->position().toPoint());
    if (hit.found) ZoomInto(hit.item.dir);
}

void MapView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter zooms into the outlined directory; with nothing selected it does nothing.
            if (haveSelection_) ZoomInto(selected_);
            return;
        case Qt::Key_Backspace:
            ZoomOut();
            return;
        default:
            // Other keys go to QWidget, so they can reach the parent widgets.
            QWidget::keyPressEvent(event);
    }
}

}  // namespace tolvane::ui
