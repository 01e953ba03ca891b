// The window's commands for what a run counts and for scans made elsewhere:
// View → Space on Disk / Length of Files (switches the shown totals at once,
// without walking again), View → Count Hard Links Once (for the next run) and
// File → Open Scan… (a scan in ncdu's export format, shown as a completed run).
#pragma once

#include <QString>

class QMenu;

namespace tolvane {
enum class Measure;
}

namespace tolvane::ui {

class frmWalk;

// Adds the commands to the window's File and View menus and keeps the window's
// title saying which total it shows.
void AddScanActions(frmWalk& window, QMenu& file, QMenu& view);

// The window's title for the total it shows.
QString TitleFor(Measure measure);

// Reads a scan file (or a FIFO) as a run, once, stepped from the event loop
// with the run's progress and cancel; the tree and files it read are shown
// only once it was read whole. A file that is not a scan, or is cut short,
// stops with the run's error naming the place, and the tree shown stays.
void OpenScan(frmWalk& window, const QString& file);

}  // namespace tolvane::ui
