// View → Colour Map by Growth: while a comparison is shown, the map's tiles
// can show each directory's change since the data file (red grown, green
// shrunk, grey unchanged) instead of the file types.
#pragma once

class QAction;
class QMenu;

namespace tolvane::ui {

class CompareController;
class MapTreeLink;
class MapView;

// Adds the checkable command to `view`; it is enabled only while comparing,
// and ending the comparison gives the map its file types back.
QAction* AddMapGrowthAction(QMenu& view, MapView& map, CompareController& compare,
                            const MapTreeLink& link);

}  // namespace tolvane::ui
