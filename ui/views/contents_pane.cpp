/*
 * Fills the window's text pane. Fixed texts go straight in. A directory's listing is read by a
 * ListingReader and written when its Listed signal arrives, followed by whatever goneSection adds
 * for the listed directory. Keyboard moves restart a single-shot 200 ms timer, so only the
 * directory that is current once the keys pause gets listed. RunStarting stops that timer and
 * abandons a read still under way before a new run's texts arrive.
 */
#include "ui/views/contents_pane.h"

#include <QPlainTextEdit>

namespace tolvane::ui {
namespace {

QString PaneText(std::string_view crlf) {
    QString text = QString::fromUtf8(crlf.data(), static_cast<qsizetype>(crlf.size()));
    // Each CR LF becomes a single line feed, so every line break in the pane is one character.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

}  // namespace

ContentsPane::ContentsPane(Parts parts, QObject* parent)
    : QObject(parent), parts_(std::move(parts)), reader_(new ListingReader(this)) {
    connect(reader_, &ListingReader::Listed, this, [this](const QString& crlf) {
        parts_.text->setPlainText(
            QString(crlf).replace(QStringLiteral("\r\n"), QStringLiteral("\n")) +
            parts_.goneSection(listed_));
    });
    // The busy pointer follows the reader, from the start of a read to its end.
    connect(reader_, &ListingReader::BusyChanged, this, [this](bool busy) { pointer_.Set(busy); });
    delay_.setSingleShot(true);
    delay_.setInterval(200);
    connect(&delay_, &QTimer::timeout, this, [this] {
        // `current_` is asked at the timeout rather than at the key press. After several quick
        // moves, only the last directory is listed.
        const NodeId node = current_ ? current_() : kNoNode;
        if (node != kNoNode) List(node);
    });
}

void ContentsPane::SetText(std::string_view crlfText) {
    parts_.text->setPlainText(PaneText(crlfText));
}

void ContentsPane::List(NodeId node) {
    // A direct listing cancels any pause still counting, so the timer does not list a second time.
    delay_.stop();
    listed_ = node;
    const DirectoryTree& tree = *parts_.tree;
    // A scan read from a file holds no files to list, and the directory on
    // this disk may not be the one scanned.
    if (!shownScan_.empty()) {
        SetText("Contents of\r\n" + tree.Tag(node) + "\r\n\r\nRead from the scan " + shownScan_ +
                ": its files are not listed.");
        if (const QString gone = parts_.goneSection(node); !gone.isEmpty())
            parts_.text->setPlainText(parts_.text->toPlainText() + gone);
        return;
    }
    // The tag from the store keeps the path's exact bytes.
    reader_->Read(tree.Tag(node), parts_.sortFileList(), parts_.separators());
}

void ContentsPane::ListAfterPause(std::function<NodeId()> current) {
    current_ = std::move(current);
    delay_.start();
}

void ContentsPane::RunStarting(const std::string& scanFile) {
    delay_.stop();
    reader_->Abandon();
    shownScan_ = scanFile;
    // No directory is listed for the new run until List is called again.
    listed_ = kNoNode;
}

}  // namespace tolvane::ui
