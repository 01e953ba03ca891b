#include "ui/window/scan_menu.h"

#include <QActionGroup>
#include <QFileDialog>
#include <QMenu>
#include <memory>

#include "ui/base/core_path.h"
#include "ui/compare/compare_controller.h"
#include "ui/tree/tree_columns.h"
#include "ui/tree/tree_model.h"
#include "ui/window/frm_walk.h"

namespace tolvane::ui {

QString TitleFor(Measure measure) {
    // The length of files is what the window always showed: its title stays.
    return measure == Measure::kAllocated ? QStringLiteral("Tolvane - Ostrevel - Space on Disk")
                                          : QStringLiteral("Tolvane - Ostrevel");
}

void OpenScan(frmWalk& window, const QString& file) { window.ShowScan(ToCorePath(file)); }

void AddScanActions(frmWalk& window, QMenu& file, QMenu& view) {
    // First in the menu, above Exit.
    auto* open = new QAction(QStringLiteral("&Open Scan..."), &file);
    QAction* first = file.actions().value(0);
    file.insertAction(first, open);
    if (first) file.insertSeparator(first);
    open->setObjectName(QStringLiteral("actionOpenScan"));
    QObject::connect(open, &QAction::triggered, &window, [&window] {
        if (window.Running()) return;
        const QString name = QFileDialog::getOpenFileName(
            &window, QStringLiteral("Open Scan"), QString(),
            QStringLiteral("ncdu exports (*.json *.json.gz *.gz);;All files (*)"));
        if (!name.isEmpty()) OpenScan(window, name);
    });

    auto* group = new QActionGroup(&view);
    QAction* disk = view.addAction(QStringLiteral("Space on &Disk"));
    disk->setObjectName(QStringLiteral("actionSpaceOnDisk"));
    QAction* length = view.addAction(QStringLiteral("&Length of Files"));
    length->setObjectName(QStringLiteral("actionLengthOfFiles"));
    for (QAction* a : {disk, length}) {
        a->setCheckable(true);
        group->addAction(a);
    }
    length->setChecked(true);
    view.addSeparator();
    QAction* links = view.addAction(QStringLiteral("Count Hard Links &Once"));
    links->setObjectName(QStringLiteral("actionCountLinksOnce"));
    links->setCheckable(true);
    links->setToolTip(QStringLiteral("Applies to the next run"));

    auto show = [&window](Measure measure) {
        // The data file compared with holds the other total: the comparison
        // would mix the two.
        if (measure != window.TreeStore().ShownMeasure()) window.Comparison()->Stop();
        // The model tells the view of every text that changed.
        window.Model()->SetMeasure(measure);
        window.setWindowTitle(TitleFor(measure));
    };
    QObject::connect(disk, &QAction::triggered, &window, [show] { show(Measure::kAllocated); });
    QObject::connect(length, &QAction::triggered, &window, [show] { show(Measure::kLength); });
    // The next run counts what is shown, so its data file and report agree
    // with the tree.
    window.SetRunChoices([disk, links](RunSettings& settings) {
        settings.measure = disk->isChecked() ? Measure::kAllocated : Measure::kLength;
        settings.countLinksOnce = links->isChecked();
    });
}

}  // namespace tolvane::ui
