/*
 * Base for file views that compute their table off the window's thread. Show takes the files and
 * Compute compares the wanted Key with the one shown, starting at most one query at a time. The
 * answer's Shower fills the view and returns the status, which is kept for repeats of the same
 * key. Choice, Query and Clear supply the view's own part.
 */
#include "ui/views/file_view_tab.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <utility>

namespace tolvane::ui {

FileViewTab::FileViewTab(QWidget* parent, QString busyText)
    : QWidget(parent), busyText_(std::move(busyText)) {
    subtree_ = MakeSubtreeToggle(this);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("viewStatus"));
    status_->setWordWrap(true);
    status_->setTextFormat(Qt::PlainText);
    // Toggling the box changes the key's top directory, so the view recomputes.
    connect(subtree_, &QCheckBox::toggled, this, &FileViewTab::Compute);
}

void FileViewTab::LayOut(QWidget* body, std::initializer_list<QWidget*> beside) {
    auto* bar = new QHBoxLayout;
    bar->addWidget(subtree_);
    bar->addStretch(1);
    for (QWidget* w : beside) bar->addWidget(w);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(bar);
    layout->addWidget(status_);
    layout->addWidget(body, 1);
}

FileViewTab::Key FileViewTab::WantedKey() const {
    // changeId counts only while a comparison is on, so ending the comparison changes the key
    // once.
    return {files_.store.get(), files_.measure, ScopeTop(files_, subtree_->isChecked()), Choice(),
            files_.change ? files_.changeId : 0};
}

void FileViewTab::Show(const ViewFiles& files) {
    files_ = files;
    Compute();
}

void FileViewTab::Compute() {
    const Key wanted = WantedKey();
    // Without files the view is emptied and any work stopped; the reason becomes the status.
    if (!files_.store) {
        shownKey_ = {};
        work_.Cancel();
        computing_ = false;
        Clear();
        status_->setText(files_.reason);
        return;
    }
    // Same key as shown: the stored status is put back and nothing is computed.
    if (wanted == shownKey_) {
        status_->setText(shownStatus_);
        return;
    }
    status_->setText(busyText_);
    // One answer at a time: a held arrow key's selections wait for the one
    // under way, and only the last of them is asked next.
    if (computing_) return;
    computing_ = true;
    work_.Start(
        this,
        [wanted, work = Query(wanted)](const WorkStop&) { return std::make_pair(wanted, work()); },
        [this](std::pair<Key, Shower> answer) {
            computing_ = false;
            // Asked again since: that answer is made now.
            if (!(answer.first == WantedKey())) {
                Compute();
                return;
            }
            shownKey_ = answer.first;
            // The Shower runs on the window's thread, fills the view and returns the status to
            // keep.
            shownStatus_ = answer.second();
            status_->setText(shownStatus_);
            emit Filled();
        });
}

}  // namespace tolvane::ui
