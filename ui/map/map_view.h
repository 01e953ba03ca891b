// The Map tab: the picture of the last completed run, painted off the GUI
// thread (background_work.h) at the widget's size (the window keeps answering while a million
// files are laid out), with hover, click, zoom and the tree's selection
// outlined. Without a map it says why.
#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "ui/base/background_work.h"
#include "ui/map/map_image.h"

class QPainter;

namespace tolvane::ui {

class MapView final : public QWidget {
    Q_OBJECT
  public:
    explicit MapView(QWidget* parent = nullptr);
    ~MapView() override;

    // A completed run's files measured in `measure`; the map is made from
    // them on a worker thread.
    void SetFiles(std::shared_ptr<const FileStore> files, Measure measure);
    // The same files in the other total: made again on a worker thread, the
    // last picture shown meanwhile; zoom, selection and highlight stay.
    void SetMeasure(Measure measure);
    // No map, and the reason shown in its place.
    void ShowReason(const QString& reason);

    // Colours tiles by each directory's change since a data file; nullptr:
    // by file type again. `describe` gives the hover text's line on a
    // directory's change.
    using GrowthText = std::function<QString(DirIndex)>;
    void SetGrowth(std::shared_ptr<const map::GrowthColours> growth, GrowthText describe = {});
    bool ShowsGrowth() const { return growth_ != nullptr; }
    void SetSelected(DirIndex dir);
    // Outlines one file's tile (or the small-files tile it is in) besides
    // the selected directory, until the selection changes.
    void SetOutlinedFile(DirIndex dir, FileIndex file);
    bool HasOutlinedFile() const { return haveFile_; }
    FileIndex OutlinedFile() const { return file_; }
    // Picks one file type's tiles out and fades the rest; nothing: every
    // type in its colour again.
    void SetHighlight(std::optional<TypeKey> type);
    std::optional<TypeKey> Highlight() const { return highlight_; }
    // Tiles marked together (the copies of one duplicate group): a file's
    // tile, or a directory's rectangle when `file` is empty. Kept until
    // another set or new files; empty: none.
    struct MarkedTile {
        DirIndex dir = 0;
        std::optional<FileIndex> file;
    };
    void SetMarkedTiles(std::vector<MarkedTile> tiles);
    const std::vector<MarkedTile>& MarkedTiles() const { return marked_; }
    void ZoomInto(DirIndex dir);
    void ZoomOut();

    DirIndex Root() const { return root_; }
    DirIndex Selected() const { return selected_; }
    const QString& Reason() const { return reason_; }
    const QString& HoverText() const { return hoverText_; }
    // The picture shown now matches the data, zoom and size (for tests).
    bool PictureCurrent() const { return !picture_.isNull() && pictureKey_ == WantedKey(); }
    const QImage& Picture() const { return picture_; }
    const MapData* Data() const { return data_.get(); }
    // The directory and tile under a point of the widget.
    map::Hit HitAt(QPoint pos) const;

  signals:
    void DirectoryClicked(DirIndex dir);
    void HoverChanged(const QString& text);
    void PictureReady();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    struct Key {
        std::uint64_t generation = 0;
        DirIndex root = 0;
        QSize size;
        bool operator==(const Key&) const = default;
    };
    Key WantedKey() const { return {generation_, root_, size()}; }
    void Schedule();
    void StartPainting();
    void PaintingDone(QImage picture);
    void DataMade(std::shared_ptr<const MapData> made);
    QString Describe(const map::Hit& hit) const;
    QString DescribeTile(const map::Hit& hit) const;
    void PaintMarkedTiles(QPainter& p) const;

    void MakeData();

    std::shared_ptr<const FileStore> pendingFiles_;
    Measure measure_ = Measure::kLength;
    std::shared_ptr<const MapData> data_;
    std::shared_ptr<const map::GrowthColours> growth_;
    GrowthText growthText_;
    std::uint64_t generation_ = 0;  // which data a picture was made from
    DirIndex root_ = 0;
    DirIndex selected_ = 0;
    bool haveSelection_ = false;
    QString reason_;
    QString hoverText_;
    QImage picture_;
    Key pictureKey_;
    // One painting at a time; a change meanwhile asks for one more after it.
    BackgroundWork paintWork_;
    bool painting_ = false;
    BackgroundWork dataWork_;
    bool dataStarted_ = false;  // for pendingFiles_ and measure_
    Key paintingKey_;
    bool again_ = false;
    QTimer settle_;
    // The outlined directory's rectangle, kept until the picture or the
    // selection changes: paint events come often, and finding it lays out
    // every directory on its way down.
    Key outlineKey_;
    DirIndex outlineDir_ = 0;
    map::Rect outline_;
    std::vector<MarkedTile> marked_;
    bool haveFile_ = false;
    DirIndex fileDir_ = 0;
    FileIndex file_ = 0;
    std::optional<TypeKey> highlight_;
};

}  // namespace tolvane::ui
