// The Find tab (Edit → Find, Ctrl+F): files and directories whose name
// contains a text or matches a wildcard pattern. The search runs off the GUI
// thread in steps (background_work.h); each step's results show as they come, and a changed
// text stops the search under way and starts another.
#pragma once

#include <QWidget>
#include <atomic>
#include <memory>

#include "ui/base/background_work.h"
#include "ui/views/file_view_parts.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QTableView;

namespace tolvane {
struct FoundName;
}

namespace tolvane::ui {

class FindModel;

// The most results a search shows; beyond, it stops and says so.
inline constexpr std::size_t kFoundShown = 100000;

class FindTab final : public QWidget {
    Q_OBJECT
  public:
    explicit FindTab(QWidget* parent = nullptr);
    ~FindTab() override;

    // The files to search (a new run, another total, another selection).
    void Show(const ViewFiles& files);
    // Edit → Find: the text field takes the focus, its text selected.
    void Activate();

    bool Searching() const { return searching_; }
    // Search threads whose last delivery has not reached this tab yet,
    // superseded ones included; at 0 no stale batch can still arrive.
    int SearchThreads() const { return work_.Threads(); }
    FindModel* Model() const { return model_; }
    QTableView* Table() const { return table_; }
    QLineEdit* Text() const { return text_; }
    QCheckBox* MatchCase() const { return matchCase_; }
    QCheckBox* SubtreeToggle() const { return subtree_; }
    QLabel* Status() const { return status_; }

  signals:
    void Revealed(const tolvane::FoundName& found);
    // A search has ended, all found or stopped at the limit.
    void Finished();

  private:
    void Restart();
    void Stop();
    void Ended(std::uint64_t generation, bool limited);

    FindModel* model_;
    QTableView* table_;
    QLineEdit* text_;
    QCheckBox* matchCase_;
    QCheckBox* subtree_;
    QLabel* status_;
    ViewFiles files_;
    std::uint64_t generation_ = 0;
    bool searching_ = false;
    BackgroundWork work_;
    // What the running or last search was for, so an unchanged one is kept.
    struct Key {
        const FileStore* store = nullptr;
        Measure measure = Measure::kLength;
        DirIndex top = 0;
        QString text;
        bool matchCase = false;
        bool operator==(const Key&) const = default;
    };
    Key WantedKey() const;
    Key key_;
};

}  // namespace tolvane::ui
