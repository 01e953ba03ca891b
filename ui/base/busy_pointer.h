// The application's pointer while one reason to wait holds. Each holder
// pushes one override cursor and takes back only its own, so reasons that
// overlap (a run, a listing being read, a data file being read) nest.
#pragma once

#include <QApplication>
#include <QCursor>

namespace tolvane::ui {

class BusyPointer {
  public:
    explicit BusyPointer(Qt::CursorShape shape = Qt::WaitCursor) : shape_(shape) {}
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
    ~BusyPointer() { Set(false); }

    void Set(bool busy) {
        if (busy == busy_) return;
        busy_ = busy;
        if (busy) {
            QApplication::setOverrideCursor(shape_);
        } else {
            QApplication::restoreOverrideCursor();
        }
    }
    bool Busy() const { return busy_; }

  private:
    Qt::CursorShape shape_;
    bool busy_ = false;
};

}  // namespace tolvane::ui
