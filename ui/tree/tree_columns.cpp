/*
 * Turns a DirectoryTree node and a column into what the view shows. TreeHeaderData gives titles,
 * tooltips and right alignment for the header, and TreeCellData switches first on the role, then
 * on the column, reading totals, counts and times from the tree. Every figure but the name waits
 * for the node to be finished, and the share also waits for its parent, so a half-read directory
 * shows no partial number. The tooltip and the name column's icon come from the node's mark bits
 * through MarkReasons and MarkIcon, and numbers are formatted with the separators passed in.
 */
#include "ui/tree/tree_columns.h"

#include <QDateTime>
#include <QLocale>
#include <QStyle>

#include "format/binary_size.h"
#include "format/visible_text.h"
#include "ui/base/bytes_text.h"
#include "ui/base/style_icon.h"
#include "ui/tree/time_delegate.h"

namespace tolvane::ui {
namespace {

QString Count(std::uint64_t n, const NumberSeparators& seps) { return GroupedCount(n, seps); }

// The share divides by the parent's total, so both totals must be final; the root, having no
// parent, needs only its own.
bool HasShare(const DirectoryTree& tree, NodeId node) {
    const NodeId parent = tree.Parent(node);
    return tree.IsFinished(node) && (parent == kNoNode || tree.IsFinished(parent));
}

// The share's denominator: the parent's shown total, or for the root its own total, so the root is
// measured against itself.
std::uint64_t Whole(const DirectoryTree& tree, NodeId node) {
    const NodeId parent = tree.Parent(node);
    return parent == kNoNode ? tree.Shown(node) : tree.Shown(parent);
}

}  // namespace

QString GroupedCount(std::uint64_t n, const NumberSeparators& seps) {
    return BytesText(FormatNumber(n, patterns::kListing, seps));
}

// Unknown time gives an empty string and a blank cell; other values are read as seconds since the
// Unix epoch and shown in the default locale.
QString ShortDateTime(FileTime time) {
    if (time == kUnknownTime) return {};
    return QLocale().toString(QDateTime::fromSecsSinceEpoch(time), QLocale::ShortFormat);
}

QVariant TreeHeaderData(int section, int role) {
    if (role == Qt::DisplayRole) {
        switch (section) {
            case kNameColumn:
                return QStringLiteral("Directory");
            case kSizeColumn:
                return QStringLiteral("Size");
            case kShareColumn:
                return QStringLiteral("Share");
            case kFilesColumn:
                return QStringLiteral("Files");
            case kSubdirsColumn:
                return QStringLiteral("Subdirs");
            case kModifiedColumn:
                return QStringLiteral("Last Modified");
            case kDuplicatedColumn:
                return QStringLiteral("Duplicated");
            default:
                return {};
        }
    }
    if (role == Qt::ToolTipRole) {
        switch (section) {
            case kFilesColumn:
                return QStringLiteral("Files below the directory, all levels");
            case kSubdirsColumn:
                return QStringLiteral("Directories below the directory, all levels");
            case kModifiedColumn:
                return QStringLiteral("The newest modification of a file below the directory");
            case kDuplicatedColumn:
                return QStringLiteral(
                    "Bytes below the directory that are copies of files elsewhere (Edit → Find "
                    "Duplicates)");
            default:
                return {};
        }
    }
    // Every section but the name, unknown section numbers included, is right-aligned so numbers
    // line up by their last digit.
    if (role == Qt::TextAlignmentRole && section != kNameColumn) {
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    }
    return {};
}

QVariant TreeCellData(const DirectoryTree& tree, NodeId node, int column, int role,
                      const NumberSeparators& seps) {
    switch (role) {
        case Qt::DisplayRole:
            switch (column) {
                case kNameColumn: {
                    // The name isolated from the total after it, so no name
                    // can reorder the digits.
                    const std::string text = tree.Text(node);
                    // Text is taken to begin with the name: the part after Name's length is kept
                    // as the total, e.g. for a 4-byte name the text from byte 4 on.
                    return BytesText(IsolatedName(tree.Name(node)) +
                                     text.substr(tree.Name(node).size()));
                }
                // Size, Files, Subdirs and Last Modified stay blank while the node is still being
                // walked.
                case kSizeColumn:
                    if (!tree.IsFinished(node)) return QString();
                    return BytesText(FormatBinarySize(tree.Shown(node), seps.decimal));
                case kShareColumn:
                    if (!HasShare(tree, node)) return QString();
                    return BytesText(
                        FormatShare(tree.Shown(node), Whole(tree, node), seps.decimal));
                case kFilesColumn:
                    if (!tree.IsFinished(node)) return QString();
                    return Count(tree.Files(node), seps);
                case kSubdirsColumn:
                    if (!tree.IsFinished(node)) return QString();
                    return Count(tree.Subdirectories(node), seps);
                case kModifiedColumn:
                    if (!tree.IsFinished(node)) return QString();
                    return ShortDateTime(tree.Newest(node));
                default:
                    return {};
            }
        // The raw time as a qint64 of seconds; other columns and unknown times give an invalid
        // QVariant.
        case kTimeRole:
            if (column != kModifiedColumn || tree.Newest(node) == kUnknownTime) return {};
            return QVariant::fromValue(static_cast<qint64>(tree.Newest(node)));
        case kSharePermilleRole:
            // -1 means no bar: no share yet or a zero whole, so SharePermille is never called with
            // a zero denominator.
            if (column != kShareColumn || !HasShare(tree, node) || Whole(tree, node) == 0)
                return -1;
            return SharePermille(tree.Shown(node), Whole(tree, node));
        case Qt::TextAlignmentRole:
            if (column == kNameColumn) return {};
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        // The tooltip is the same for every column of the row.
        case Qt::ToolTipRole:
            return NodeToolTip(tree, node, seps);
        case Qt::DecorationRole:
            if (column != kNameColumn) return {};
            // Still being read: no total yet, and the mark says so.
            if (!tree.IsFinished(node)) return StyleIcon(QStyle::SP_BrowserReload);
            // No marks, no icon; otherwise MarkIcon picks a single icon among the marks.
            if (tree.Marks(node) == 0) return {};
            return MarkIcon(tree.Marks(node));
        default:
            return {};
    }
}

// The leading spaces part it from the name it follows; the noun follows the count, e.g. 1 gives
// "directory", 0 or 2 give "directories".
QString RunningText(std::uint64_t directories, std::uint64_t bytes, const NumberSeparators& seps) {
    return QStringLiteral("    ") + Count(directories, seps) +
           (directories == 1 ? QStringLiteral(" directory, ") : QStringLiteral(" directories, ")) +
           BytesText(FormatBinarySize(bytes, seps.decimal)) + QStringLiteral(" so far");
}

// Each set bit adds its own line in a fixed order; marks of 0 give an empty string, which
// NodeToolTip replaces with "Read in full.".
QString MarkReasons(std::uint8_t marks) {
    QStringList lines;
    if (marks & node_marks::kUnreadable) {
        lines << QStringLiteral("Could not be read: nothing in it is counted.");
    }
    if (marks & node_marks::kMountPoint) {
        lines << QStringLiteral(
            "Another file system is mounted here: not entered, nothing in it is counted.");
    }
    if (marks & node_marks::kHoldsLinks) {
        lines << QStringLiteral(
            "Holds links: each counts as a file of its own size and is not followed.");
    }
    return lines.join(QLatin1Char('\n'));
}

QString NodeToolTip(const DirectoryTree& tree, NodeId node, const NumberSeparators& seps) {
    QStringList lines;
    lines << BytesText(IsolatedName(tree.Tag(node)));
    // An unfinished node stops after its tag, since none of its totals is final yet.
    if (!tree.IsFinished(node)) {
        lines << QStringLiteral("Being walked: no total yet.");
        return lines.join(QLatin1Char('\n'));
    }
    // The exact byte count with grouped digits, then the same total in binary units in brackets.
    lines << Count(tree.Shown(node), seps) + QStringLiteral(" bytes (") +
                 BytesText(FormatBinarySize(tree.Shown(node), seps.decimal)) + QStringLiteral(")");
    const std::uint64_t files = tree.Files(node);
    const std::uint64_t dirs = tree.Descendants(node);
    lines << Count(files, seps) +
                 (files == 1 ? QStringLiteral(" file, ") : QStringLiteral(" files, ")) +
                 Count(dirs, seps) +
                 (dirs == 1 ? QStringLiteral(" subdirectory") : QStringLiteral(" subdirectories")) +
                 QStringLiteral(" (all levels)");
    const QString reasons = MarkReasons(tree.Marks(node));
    lines << (reasons.isEmpty() ? QStringLiteral("Read in full.") : reasons);
    return lines.join(QLatin1Char('\n'));
}

// Checked in order unreadable, mount point, links: a node both unreadable and a mount point shows
// the warning, and any other nonzero value falls to the link icon; TreeCellData calls it only for
// nonzero marks.
QIcon MarkIcon(std::uint8_t marks) {
    if (marks & node_marks::kUnreadable) return StyleIcon(QStyle::SP_MessageBoxWarning);
    if (marks & node_marks::kMountPoint) return StyleIcon(QStyle::SP_DriveHDIcon);
    return StyleIcon(QStyle::SP_FileLinkIcon);
}

}  // namespace tolvane::ui
