// The unattended mode, for the benchmark and the screenshot script, asked
// through the environment so the command line stays the user's.
//
//   TOLVANE_AUTORUN=DIR          walk DIR through the dialog, then quit
//   TOLVANE_AUTORUN_OPTIONS=...  comma list: interruptible, expand, unsorted,
//                                report, summary, csv=FILE, unit=MB|KB|Bytes,
//                                duplicates (after the run, Find Duplicates,
//                                its time and stall on standard error)
//   TOLVANE_SCREENSHOTS=DIR      save screen shots of each step into DIR
//   TOLVANE_AUTORUN_COMPARE=FILE with screen shots: after the map, compare
//                                the run with the data file FILE and shoot
//                                the Change column and the map by growth
//
// The run's own time goes to standard error as "run seconds: N", and the
// longest the event loop was held up while the run went as "longest stall
// ms: N" (how late a timer due every 10 ms came at worst).
#pragma once

namespace tolvane::ui {

class frmWalk;

void StartUnattendedIfAsked(frmWalk& window);

}  // namespace tolvane::ui
