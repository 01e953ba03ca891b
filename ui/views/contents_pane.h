// The text pane's side of the window (tbFiles): the texts the window puts
// there, and the listing of the directory clicked, or moved to by keyboard
// after a pause, read in the background (ListingReader). A scan read back
// from a file has no files to list; the pane says so.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "model/directory_tree.h"
#include "ui/base/busy_pointer.h"
#include "ui/views/listing_reader.h"

class QPlainTextEdit;

namespace tolvane::ui {

class ContentsPane final : public QObject {
    Q_OBJECT
  public:
    struct Parts {
        QPlainTextEdit* text = nullptr;
        const DirectoryTree* tree = nullptr;
        std::function<bool()> sortFileList;
        std::function<NumberSeparators()> separators;
        // What a comparison adds below a directory's listing.
        std::function<QString(NodeId)> goneSection;
    };

    explicit ContentsPane(Parts parts, QObject* parent = nullptr);

    // Replaces the text; the core's CR LF become line breaks.
    void SetText(std::string_view crlfText);
    // Lists `node`; a later listing replaces this one, whichever ends first.
    void List(NodeId node);
    // The current directory changed by keyboard: listed after the pause,
    // through `current`, which says which directory is current by then.
    void ListAfterPause(std::function<NodeId()> current);
    // A run starts: a listing still being read would land on its texts. The
    // tree it shows comes from the scan `scanFile` (empty: the disk).
    void RunStarting(const std::string& scanFile);
    // The listed directory's node number no longer holds (Walk Again).
    void ForgetListed() { listed_ = kNoNode; }
    const std::string& ShownScan() const { return shownScan_; }

    ListingReader* Reader() const { return reader_; }
    void SetDelay(std::chrono::milliseconds delay) {
        delay_.setInterval(static_cast<int>(delay.count()));
    }

  private:
    Parts parts_;
    ListingReader* reader_ = nullptr;
    NodeId listed_ = kNoNode;  // the directory the pane lists
    std::string shownScan_;    // the scan the tree shows
    QTimer delay_;
    std::function<NodeId()> current_;
    BusyPointer pointer_;  // from the click on, not once the disk answers
};

}  // namespace tolvane::ui
