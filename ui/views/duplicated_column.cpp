/*
 * Supplies the tree's Duplicated column from a finished duplicate search. The constructor indexes
 * which directory group each identical directory belongs to. Cell and Before map a node to a
 * directory through the map link and read the answer's per-directory duplicatedBytes. A node the
 * link gives no directory for, or one whose directory lies past that vector, shows an empty cell
 * and sorts as zero.
 */
#include "ui/views/duplicated_column.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QStringList>

#include "ui/map/map_tree_link.h"
#include "ui/views/file_view_parts.h"

namespace tolvane::ui {
namespace {

// Two overlapping sheets: this directory is a copy of another.
QIcon IdenticalIcon() {
    // The lambda runs once, on the first call; every later call returns the same drawn icon.
    static const QIcon icon = [] {
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setPen(QColor(0x20, 0x50, 0x90));
        p.setBrush(QColor(0xc8, 0xdc, 0xf4));
        p.drawRect(1, 1, 9, 10);
        p.drawRect(5, 4, 9, 10);
        return QIcon(pixmap);
    }();
    return icon;
}

// How many twin directories a tooltip names before it sums up the rest.
constexpr int kTwinsNamed = 3;

}  // namespace

DuplicatedColumn::DuplicatedColumn(std::shared_ptr<const DuplicateAnswer> answer,
                                   const MapTreeLink& link)
    : answer_(std::move(answer)), link_(link) {
    const auto& groups = answer_->result.directoryGroups;
    // A directory listed in more than one group keeps its first, since emplace does not overwrite
    // an existing key.
    for (std::size_t g = 0; g < groups.size(); ++g)
        for (DirIndex d : groups[g].dirs) groupOf_.emplace(d, g);
}

QString DuplicatedColumn::Title() const { return QStringLiteral("Duplicated"); }

std::optional<DirIndex> DuplicatedColumn::DirOf(NodeId node) const {
    const std::optional<DirIndex> dir = link_.DirOf(node);
    // The bounds check keeps an index the answer has no figure for from being read; such nodes
    // show nothing.
    if (!dir || *dir >= answer_->result.duplicatedBytes.size()) return std::nullopt;
    return dir;
}

std::optional<std::uint64_t> DuplicatedColumn::DuplicatedBytes(NodeId node) const {
    const std::optional<DirIndex> dir = DirOf(node);
    if (!dir) return std::nullopt;
    return answer_->result.duplicatedBytes[*dir];
}

QVariant DuplicatedColumn::Cell(NodeId node, int role) const {
    const std::optional<DirIndex> dir = DirOf(node);
    // Alignment is answered before the directory check, so even empty cells are right-aligned.
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    if (!dir) return {};
    const std::uint64_t bytes = answer_->result.duplicatedBytes[*dir];
    const auto twin = groupOf_.find(*dir);
    switch (role) {
        case Qt::DisplayRole:
            // A directory with no duplicated bytes shows an empty cell rather than a zero size.
            return bytes == 0 ? QString() : SizeText(bytes);
        case Qt::DecorationRole:
            if (twin == groupOf_.end()) return {};
            return IdenticalIcon();
        case Qt::ToolTipRole: {
            const FileStore& store = *answer_->store;
            QStringList lines;
            lines << DirectoryPathText(store, *dir);
            if (twin != groupOf_.end()) {
                int named = 0;
                const auto& dirs = answer_->result.directoryGroups[twin->second].dirs;
                for (DirIndex other : dirs) {
                    if (other == *dir) continue;
                    // In a group of six directories, the first three others are named. At the
                    // fourth, `named` has reached 3, so "and 2 more" (6 - 1 - 3) is added and the
                    // loop stops.
                    if (named++ == kTwinsNamed) {
                        lines << QStringLiteral("and ") + CountText(dirs.size() - 1 - kTwinsNamed) +
                                     QStringLiteral(" more");
                        break;
                    }
                    lines << QStringLiteral("identical to ") + DirectoryPathText(store, other);
                }
            }
            const std::uint64_t below =
                *dir < answer_->lengthBelow.size() ? answer_->lengthBelow[*dir] : 0;
            if (bytes == 0) {
                lines << QStringLiteral("Nothing below it has a copy elsewhere.");
            } else {
                lines << CountText(bytes) + QStringLiteral(" bytes (") + SizeText(bytes) +
                             QStringLiteral(") below it have copies elsewhere");
                if (below > 0) {
                    // Whole percents, halves up: "73 % has copies elsewhere".
                    const auto percent = static_cast<std::uint64_t>(
                        static_cast<long double>(bytes) * 100 / below + 0.5L);
                    lines << CountText(percent) + QStringLiteral(" % has copies elsewhere");
                }
            }
            return lines.join(QLatin1Char('\n'));
        }
        default:
            return {};
    }
}

bool DuplicatedColumn::Before(NodeId a, NodeId b) const {
    // Greater-than puts the most duplicated bytes first. Nodes without figures sort as zero,
    // alongside directories with nothing duplicated.
    return DuplicatedBytes(a).value_or(0) > DuplicatedBytes(b).value_or(0);
}

}  // namespace tolvane::ui
