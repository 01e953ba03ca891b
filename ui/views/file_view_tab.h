// What the Largest Files, Types and Age tabs have in common: the files they
// look at, the toggle between the whole run and the selected directory's
// subtree, a status line, and their answer made off the GUI thread (a
// million files take tens of milliseconds; background_work.h), one at a
// time, and shown only while it is still the answer wanted.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <initializer_list>

#include "ui/base/background_work.h"
#include "ui/views/file_view_parts.h"

class QCheckBox;
class QLabel;

namespace tolvane::ui {

class FileViewTab : public QWidget {
    Q_OBJECT
  public:
    // The files to look at (a new run, another total, another selection).
    void Show(const ViewFiles& files);
    // The tab shows the answer for the files, scope and choices of now.
    bool Current() const { return files_.store != nullptr && shownKey_ == WantedKey(); }
    QCheckBox* SubtreeToggle() const { return subtree_; }
    QLabel* Status() const { return status_; }
    const ViewFiles& Files() const { return files_; }

  signals:
    void Filled();

  protected:
    struct Key {
        const FileStore* store = nullptr;
        Measure measure = Measure::kLength;
        DirIndex top = 0;
        std::uint64_t choice = 0;  // the tab's own choices (a filter)
        std::uint64_t change = 0;  // the comparison's ViewFiles::changeId, 0 for none
        bool operator==(const Key&) const = default;
    };
    // Shows the answer on the window's thread; returns the status line.
    using Shower = std::function<QString()>;

    FileViewTab(QWidget* parent, QString busyText);
    // What `key` asks, as work for another thread: it may use only what it
    // captures (the store is shared, read-only).
    virtual std::function<Shower()> Query(const Key& key) = 0;
    // Empties the tab when there are no files.
    virtual void Clear() = 0;
    virtual std::uint64_t Choice() const { return 0; }
    Key WantedKey() const;
    // Asks again when the wanted answer is not the one shown.
    void Compute();
    // The tab's layout: the toggle with `beside` on its right, the status
    // line, then `body` taking the rest.
    void LayOut(QWidget* body, std::initializer_list<QWidget*> beside = {});

    QCheckBox* subtree_;
    QLabel* status_;

  private:
    ViewFiles files_;
    QString busyText_;
    Key shownKey_;
    bool computing_ = false;
    QString shownStatus_;
    BackgroundWork work_;
};

}  // namespace tolvane::ui
