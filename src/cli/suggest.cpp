/*
 * Finds the known word closest to a mistyped one and extracts option names from usage texts.
 * nearestWord first tries the word as an unfinished beginning and falls back on editDistance. The
 * functions share no state.
 */
#include "cli/suggest.h"

#include <QRegularExpression>
#include <algorithm>
#include <vector>

namespace kvarta {

int editDistance(QStringView a, QStringView b)
{
    const int n = int(a.size()), m = int(b.size());
    // Three rows of the table: two back for the swap, one back, and the one being filled.
    std::vector<int> twoBack(m + 1), oneBack(m + 1), row(m + 1);
    // Row 0: building j characters from nothing takes j insertions.
    for (int j = 0; j <= m; ++j) oneBack[j] = j;
    for (int i = 1; i <= n; ++i) {
        row[0] = i;
        for (int j = 1; j <= m; ++j) {
            const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
            row[j] = std::min({oneBack[j] + 1, row[j - 1] + 1, oneBack[j - 1] + cost});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                row[j] = std::min(row[j], twoBack[j - 2] + 1);
        }
        // After both swaps oneBack holds the row just filled, and row the oldest one, free to be
        // overwritten.
        std::swap(twoBack, oneBack);
        std::swap(oneBack, row);
    }
    return oneBack[m];
}

QString nearestWord(const QString &word, const QStringList &candidates)
{
    if (word.isEmpty()) return {};
    if (word.size() >= 2) {
        QStringList begun;
        for (const QString &c : candidates)
            if (c.startsWith(word) && c != word) begun << c;
        if (begun.size() == 1) return begun.constFirst();
    }
    // For example, a five-letter word may differ by 2.
    const int allowed = word.size() <= 3 ? 1 : word.size() <= 6 ? 2 : 3;
    QString best;
    // Starting one above the limit lets the single "<" enforce the limit and keep the first of
    // equals.
    int bestDistance = allowed + 1;
    for (const QString &c : candidates) {
        const int d = editDistance(word, c);
        if (d < bestDistance) {
            best = c;
            bestDistance = d;
        }
    }
    return best;
}

QStringList optionNamesInUsage(const QString &usage)
{
    // The lookbehind skips dashes inside a word, as in "a--b".
    static const QRegularExpression option(QStringLiteral("(?<![\\w-])--([a-z][a-z0-9-]*)"));
    QStringList names;
    for (auto it = option.globalMatch(usage); it.hasNext();) {
        const QString name = it.next().captured(1);
        if (!names.contains(name)) names << name;
    }
    return names;
}

} // namespace kvarta
