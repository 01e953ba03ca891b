// Dir1's model: the directories below the roots ("/", or the drives on
// Windows), each with its name as the file system's bytes, so a directory
// whose name is not valid UTF-8 is listed (shown with U+FFFD where its bytes
// are not text) and can be chosen with its exact path. A directory is read
// when the view first needs its children, on a worker thread: the window
// never waits on the disk.
#pragma once

#include <QAbstractItemModel>
#include <string>
#include <vector>

namespace tolvane::ui {

class DirectoryListModel final : public QAbstractItemModel {
    Q_OBJECT
  public:
    DirectoryListModel(std::vector<std::string> roots, QObject* parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // The directory's full path, as bytes.
    std::string PathOf(const QModelIndex& index) const;

    // The row of `path` as far as it is listed yet: the deepest directory on
    // the way that is known, and whether it is `path` itself. The
    // directories on the way that are not read yet are asked for; `Listed`
    // tells when one arrives.
    QModelIndex Reveal(const std::string& path, bool* whole);

  signals:
    void Listed(const QModelIndex& directory);

  private:
    struct Node {
        std::string path;
        std::string name;
        int parent = -1;
        int row = 0;
        std::vector<int> children;
        enum { kUnread, kReading, kRead } state = kUnread;
    };
    QModelIndex IndexOfNode(int node) const;
    int NodeOf(const QModelIndex& index) const;
    void Take(int node, std::vector<std::string> names);

    std::vector<Node> nodes_;
    std::vector<int> roots_;
};

}  // namespace tolvane::ui
