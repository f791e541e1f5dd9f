#pragma once
// "Did you mean ...?" for a mistyped command or option: the nearest known word by edit distance.
#include <QString>
#include <QStringList>

namespace kvarta {

// The number of single-character insertions, deletions, substitutions and swaps of two
// neighbouring characters that turn a into b (case-sensitive).
int editDistance(QStringView a, QStringView b);

// The candidate a user most likely meant by word: the only candidate that word begins (at least
// two characters typed), else the nearest one within a distance that grows with the word's length
// (1 up to 3 characters, 2 up to 6, then 3); the first of equally near ones. Empty when none is
// near enough.
QString nearestWord(const QString &word, const QStringList &candidates);

// The long options a usage text documents ("--query", "--out", ...), without their dashes, each
// once, in the order they first appear.
QStringList optionNamesInUsage(const QString &usage);

} // namespace kvarta
