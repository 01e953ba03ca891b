/*
 * Builds the Exclude dialog and adds View → Exclude… to the window. One shared rules object fills
 * each new dialog, takes the dialog's rules when it is accepted, and is copied into every later
 * run's settings through the window's run-choices hook.
 */
#include "ui/window/exclude_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <memory>

#include "ui/window/frm_walk.h"

namespace tolvane::ui {

ExcludeDialog::ExcludeDialog(const ExclusionRules& rules, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("excludeDialog"));
    setWindowTitle(QStringLiteral("Exclude"));
    auto* layout = new QVBoxLayout(this);
    auto* help = new QLabel(QStringLiteral(
        "The next runs leave out the files and directories whose name matches one of "
        "these patterns, one a line (* any text, ? one character, [a-z] one of a set), "
        "or whose path below the directory walked does when the pattern holds a /. "
        "What is left out is not read and counts nothing."));
    help->setWordWrap(true);
    layout->addWidget(help);
    patterns = new QPlainTextEdit(this);
    patterns->setObjectName(QStringLiteral("excludePatterns"));
    QString text;
    // Each pattern is followed by a newline, so an empty list gives an empty editor.
    for (const std::string& p : rules.patterns) text += QString::fromUtf8(p) + QLatin1Char('\n');
    patterns->setPlainText(text);
    layout->addWidget(patterns);
    caches = new QCheckBox(
        QStringLiteral("Leave out &cache directories (those holding a valid CACHEDIR.TAG)"), this);
    caches->setObjectName(QStringLiteral("excludeCaches"));
    caches->setChecked(rules.cacheDirectories);
    layout->addWidget(caches);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

ExclusionRules ExcludeDialog::Rules() const {
    // The UTF-8 bytes are kept in a local so the string_view handed to PatternsFromText points at
    // live data for the whole call.
    const QByteArray text = patterns->toPlainText().toUtf8();
    return {
        PatternsFromText(std::string_view(text.constData(), static_cast<std::size_t>(text.size()))),
        caches->isChecked()};
}

void AddExcludeAction(frmWalk& window, QMenu& view) {
    // Shared by the menu action and the run-choices hook, and kept alive by them; until a dialog
    // is accepted, runs get a default-constructed ExclusionRules.
    auto rules = std::make_shared<ExclusionRules>();
    view.addSeparator();
    QAction* exclude = view.addAction(QStringLiteral("&Exclude…"));
    exclude->setObjectName(QStringLiteral("actionExclude"));
    exclude->setToolTip(QStringLiteral("Applies to the next runs"));
    QObject::connect(exclude, &QAction::triggered, &window, [&window, rules] {
        auto* dialog = new ExcludeDialog(*rules, &window);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(dialog, &QDialog::accepted, &window,
                         [dialog, rules] { *rules = dialog->Rules(); });
        // open() shows the dialog window-modal and returns at once; the rules change only when the
        // dialog is accepted.
        dialog->open();
    });
    // Each run copies the rules as they stand when it reads its settings, so rules accepted later
    // apply only to the runs after.
    window.AddRunChoices([rules](RunSettings& settings) { settings.exclusions = *rules; });
}

}  // namespace tolvane::ui
