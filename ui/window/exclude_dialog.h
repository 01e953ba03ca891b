// View → Exclude…: what the window's next runs leave out, as tolvane-scan's
// --exclude and --exclude-caches do: entries whose name (or path below the
// directory walked, for a pattern with a `/`) matches a pattern, and
// directories tagged as caches. What is left out is not read and counts
// nothing; the summary says how many entries were left out. The patterns
// last until the program ends, as the options dialog's choices do.
#pragma once

#include <QDialog>

#include "scan/exclusions.h"

class QCheckBox;
class QMenu;
class QPlainTextEdit;

namespace tolvane::ui {

class frmWalk;

class ExcludeDialog : public QDialog {
    Q_OBJECT

  public:
    ExcludeDialog(const ExclusionRules& rules, QWidget* parent);
    // The rules as the dialog shows them: one pattern a line, blank lines
    // and lines starting with # skipped.
    ExclusionRules Rules() const;

    QPlainTextEdit* patterns = nullptr;
    QCheckBox* caches = nullptr;
};

// Adds View → Exclude… to the window; the rules accepted in its dialog go
// into every later run's settings. The dialog is window-modal and does not
// block the caller.
void AddExcludeAction(frmWalk& window, QMenu& view);

}  // namespace tolvane::ui
