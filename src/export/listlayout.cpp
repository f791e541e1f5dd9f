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
    band.lineHeights[0] = kListLineHeight;
    if (!band.lines[2].isEmpty()) {
        band.lineHeights[1] = kListLineHeight;
        band.lineHeights[2] = kListLineHeight;
        band.height = 3 * kListLineStep;
    } else if (!band.lines[1].isEmpty()) {
        band.lineHeights[1] = kListLineHeight;
        band.lineHeights[2] = 0;
        band.height = 2 * kListLineStep;
    } else {
        band.lineHeights[1] = 0;
        band.lineHeights[2] = 0;
        band.height = kListLineStep;
    }
}

ListBandLayout layoutListBand(const QStringList &texts, const QVector<int> &slotWidths)
{
    ListBandLayout band;
    band.placements.reserve(slotWidths.size());
    for (int i = 0; i < slotWidths.size(); ++i) {
        const int w = slotWidths[i];
        int line = 2;   // the third line takes whatever the first two cannot
        if (band.lines[0].size() + w < kListLineLimit)
            line = 0;
        else if (band.lines[1].size() + w < kListLineLimit)
            line = 1;
        const QString piece = PADR(i < texts.size() ? texts[i] : QString(), u' ', w);
        band.placements.append({line, int(band.lines[line].size()), int(piece.size())});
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
    return layoutListBand(values, report.slotWidths);
}

} // namespace kvarta
