// The map as a picture: cushion tiles on the left, the legend of the largest
// file types on the right. Qt Gui only (no widgets), so tolvane-scan paints
// the same picture as the window without a display.
#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <memory>
#include <optional>
#include <string>

#include "map/file_types.h"
#include "map/map_tree.h"
#include "map/tile_colours.h"
#include "map/treemap_layout.h"

namespace tolvane::ui {

// A finished run, ready to be laid out at any size: made once per run and
// total shown (length or space on disk), then shared read-only with the
// threads that paint it.
struct MapData {
    explicit MapData(std::shared_ptr<const FileStore> files, Measure shown = Measure::kLength)
        : store(std::move(files)), tree(*store, shown), types(*store, shown) {}
    std::shared_ptr<const FileStore> store;
    map::MapTree tree;
    map::FileTypes types;
};

// Where the tiles go in a picture of `size`; the legend takes the rest.
QRect MapArea(QSize size);
map::Rect ToMapRect(const QRect& r);

// A picture of `size` with the map of `root` and the legend. With `growth`
// the tiles show each directory's change since a data file instead of the
// file types, and the legend says so. Without it, `highlight` picks one
// type's tiles out and fades the rest.
QImage PaintMapPicture(const MapData& data, DirIndex root, QSize size,
                       const map::GrowthColours* growth = nullptr,
                       std::optional<TypeKey> highlight = std::nullopt);

// Writes the picture of the whole run as PNG. On failure returns false and
// says why in `error`.
bool WriteMapPng(const MapData& data, QSize size, const std::string& path, std::string& error);

}  // namespace tolvane::ui
