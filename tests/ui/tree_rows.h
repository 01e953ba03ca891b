// What the window tests read off the directory tree's model: the rows below
// a directory, their names (the text before the value), one by name; and
// the small tree most of them walk.
#pragma once

#include <QAbstractItemModel>
#include <QString>
#include <QStringList>
#include <string>

#include "tests/fixture_tree.h"

namespace tolvane::testing {

inline QString Q(const std::string& s) { return QString::fromStdString(s); }

// root: r.bin 2048; a/x/f 3000; B2/g 1536; b10 empty. Total 6,584 bytes.
inline void MakeSmallTree(FixtureTree& t) {
    t.File("r.bin", 2048);
    t.File("a/x/f", 3000);
    t.File("B2/g", 1536);
    t.Dir("b10");
}

// A text without the marks that isolate a name from the text beside it
// (U+2068 and U+2069), which the tests of names check on their own.
inline QString Unisolated(QString text) { return text.remove(QChar(0x2068)).remove(QChar(0x2069)); }
inline QString Plain(const QModelIndex& index) { return Unisolated(index.data().toString()); }

// The cells of `column` of the rows below `parent`, in the order shown.
inline QStringList Column(const QAbstractItemModel& m, const QModelIndex& parent, int column) {
    QStringList out;
    for (int r = 0; r < m.rowCount(parent); ++r) out << Plain(m.index(r, column, parent));
    return out;
}

// A row's name: its text up to the four spaces before the value.
inline QString NameOf(const QModelIndex& index) {
    return Plain(index).section(QStringLiteral("    "), 0, 0);
}

inline QStringList Names(const QAbstractItemModel& m, const QModelIndex& parent) {
    QStringList out;
    for (int r = 0; r < m.rowCount(parent); ++r) out << NameOf(m.index(r, 0, parent));
    return out;
}

// Each row below `parent` as "name=cell of `column`", in the order shown.
inline QStringList NamesWith(const QAbstractItemModel& m, const QModelIndex& parent, int column) {
    QStringList out;
    for (int r = 0; r < m.rowCount(parent); ++r) {
        out << NameOf(m.index(r, 0, parent)) + QLatin1Char('=') +
                   m.index(r, column, parent).data().toString();
    }
    return out;
}

inline QModelIndex ChildNamed(const QAbstractItemModel& m, const QModelIndex& parent,
                              const QString& name) {
    for (int r = 0; r < m.rowCount(parent); ++r) {
        const QModelIndex i = m.index(r, 0, parent);
        if (NameOf(i) == name) return i;
    }
    return {};
}

}  // namespace tolvane::testing
