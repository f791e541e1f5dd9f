#pragma once
// Layout of the paged list report, without any painting: which column goes onto which of the
// three lines of a band, the band's heights, and the page's orientation and font size.
// Positions and heights are in the report's design units (1/96 inch); line positions in characters
// of the fixed-pitch font.
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>

namespace kvarta {

// One column of the listed query: its name (the header text) and display width in characters.
struct ListColumn {
    QString name;
    int displayWidth = 0;
};

// A line is closed to further columns once its length plus the next slot would reach this. A
// slot is never wider than the limit less one (a longer value is cut inside it).
constexpr int kListLineLimit = 160;
// Tops of the first three lines inside a band (each further line 20 lower), the height of a used
// line and the step between lines.
constexpr std::array<int, 3> kListLineTops = {0, 20, 40};
constexpr int kListLineHeight = 16;
constexpr int kListLineStep = 20;

// Where one column's text went inside a band.
struct ListPlacement {
    int line = 0;    // 0, 1, 2, ...
    int start = 0;   // character position in that line
    int width = 0;   // characters taken: the slot
};

// One band (the column header or one row): its lines of text (at least three) and their sizes.
struct ListBandLayout {
    QStringList lines = QStringList(3);
    QVector<ListPlacement> placements;   // one per column, in column order
    QVector<int> lineHeights = {kListLineHeight, kListLineHeight, 0};
    int height = kListLineStep;
};

enum class ListOrientation { Portrait, Landscape };

// The page set-up chosen from the header.
struct ListReportLayout {
    QVector<int> slotWidths;        // slot width of each column
    ListBandLayout header;
    ListOrientation orientation = ListOrientation::Portrait;
    int fontSize = 10;         // points, for the header and every row
};

// 2 + the larger of the name's length and the display width.
int listSlotWidth(const ListColumn &column);

// Places texts[i] (padded on the right with blanks to its slot) onto the first of lines 1 and 2
// whose length plus slotWidths[i] stays below kListLineLimit, else onto line 3. Line 3 takes
// columns while they keep it below the limit too (or it is empty); the rest go onto lines 4, 5...
// under the same rule, so no line runs off the page. A slot is at most kListLineLimit - 1 wide;
// a text longer than its slot is cut (see fitListText). The band is sized by its lines.
ListBandLayout layoutListBand(const QStringList &texts, const QVector<int> &slotWidths);

// A text in a slot of width characters: as it is when it leaves a blank before the next slot,
// else cut to width - 1 characters, the last of them "~" to show the cut.
QString fitListText(const QString &text, int width);

// Heights by the lines used: the last line with text and every line above it are 16 high, the
// rest 0; the band is 20 for each line down to the last one used (20, 40, 60, ...).
void sizeListBand(ListBandLayout &band);

// The header band from the column names and the page from the length n of header line 1:
// n < 100 portrait 10 pt, 100 <= n < 140 landscape 10 pt, n >= 140 landscape 8 pt.
ListReportLayout layoutListReport(const QVector<ListColumn> &columns);

// One row laid out in the header's places: each value on its header's line at its header's
// position (a null is empty), cut inside its slot when longer, so every value stays under its
// heading. The row has the header's lines and heights.
ListBandLayout layoutListRow(const ListReportLayout &report, const QStringList &values);

} // namespace kvarta
