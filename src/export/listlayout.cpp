/*
 * Works out where the columns of a list report go, as character positions in lines of text.
 * layoutListReport places the column names once through layoutListBand; layoutListRow then reuses
 * those placements for a row's values, which keeps them under their headings.
 */
#include "export/listlayout.h"

#include <algorithm>

#include "util/altproc.h"

namespace kvarta {

int listSlotWidth(const ListColumn &column)
{
    return 2 + std::max(int(column.name.size()), column.displayWidth);
}

void sizeListBand(ListBandLayout &band)
{
    while (band.lines.size() < 3) band.lines.append(QString());
    int last = 0;
    for (int i = 0; i < band.lines.size(); ++i)
        if (!band.lines.at(i).isEmpty()) last = i;
    band.lineHeights = QVector<int>(band.lines.size(), 0);
    for (int i = 0; i <= last; ++i) band.lineHeights[i] = kListLineHeight;
    band.height = (last + 1) * kListLineStep;
}

QString fitListText(const QString &text, int width)
{
    if (text.size() < width || width < 2) return text.left(qMax(width, 0));
    // Width 6 turns "ABCDEFG" into "ABCD~", leaving one blank for the padding.
    return text.left(width - 2) + u'~';
}

ListBandLayout layoutListBand(const QStringList &texts, const QVector<int> &slotWidths)
{
    ListBandLayout band;
    band.placements.reserve(slotWidths.size());
    for (int i = 0; i < slotWidths.size(); ++i) {
        const int asked = slotWidths[i];
        const int w = std::min(asked, kListLineLimit - 1);
        int line = 2;   // the third line and those below take what the first two cannot
        if (band.lines[0].size() + asked < kListLineLimit)
            line = 0;
        else if (band.lines[1].size() + asked < kListLineLimit)
            line = 1;
        else
            while (line < band.lines.size() && !band.lines[line].isEmpty() && band.lines[line].size() + w >= kListLineLimit)
                ++line;
        if (line >= band.lines.size()) band.lines.append(QString());
        const QString piece = PADR(fitListText(i < texts.size() ? texts[i] : QString(), w), u' ', w);
        band.placements.append({line, int(band.lines[line].size()), w});
        band.lines[line] += piece;
    }
    sizeListBand(band);
    return band;
}

ListReportLayout layoutListReport(const QVector<ListColumn> &columns)
{
    ListReportLayout r;
    QStringList names;
    for (const ListColumn &c : columns) {
        r.slotWidths.append(listSlotWidth(c));
        names.append(c.name);
    }
    r.header = layoutListBand(names, r.slotWidths);
    const int n = int(r.header.lines[0].size());
    r.orientation = n < 100 ? ListOrientation::Portrait : ListOrientation::Landscape;
    r.fontSize = n < 140 ? 10 : 8;
    return r;
}

ListBandLayout layoutListRow(const ListReportLayout &report, const QStringList &values)
{
    ListBandLayout row;
    // Sized from the header, which may have more than three lines, so that each p.line exists.
    row.lines = QStringList(report.header.lines.size());
    row.placements = report.header.placements;
    for (int i = 0; i < row.placements.size(); ++i) {
        const ListPlacement &p = row.placements.at(i);
        QString &line = row.lines[p.line];
        line = PADR(line, u' ', p.start);
        line += PADR(fitListText(values.value(i), p.width), u' ', p.width);
    }
    row.lineHeights = report.header.lineHeights;
    row.height = report.header.height;
    return row;
}

} // namespace kvarta
