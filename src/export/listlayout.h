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

// A line is closed to further columns once its length plus the next slot would reach this.
constexpr int kListLineLimit = 160;
// Tops of the three lines inside a band, the height of a used line and of a one-line band.
constexpr std::array<int, 3> kListLineTops = {0, 20, 40};
constexpr int kListLineHeight = 16;
constexpr int kListLineStep = 20;

// Where one column's text went inside a band.
struct ListPlacement {
    int line = 0;    // 0, 1 or 2
    int start = 0;   // character position in that line
    int width = 0;   // characters taken: the slot, or the text when it is longer
};

// One band (the column header or one row): its three lines of text and their sizes.
struct ListBandLayout {
    std::array<QString, 3> lines;
    QVector<ListPlacement> placements;   // one per column, in column order
    std::array<int, 3> lineHeights = {kListLineHeight, kListLineHeight, 0};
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

// Places texts[i] (padded on the right with blanks to slotWidths[i], never cut) onto the first of
// lines 1 and 2 whose length plus the slot stays below kListLineLimit, else onto line 3, and sizes
// the band by its lines (see sizeListBand).
ListBandLayout layoutListBand(const QStringList &texts, const QVector<int> &slotWidths);

// Heights by the lines used: line 3 not empty: 60 high, line 3 is 16; else line 2 not empty:
// 40 high, line 2 is 16, line 3 is 0; else 20 high, lines 2 and 3 are 0.
void sizeListBand(ListBandLayout &band);

// The header band from the column names and the page from the length n of header line 1:
// n < 100 portrait 10 pt, 100 <= n < 140 landscape 10 pt, n >= 140 landscape 8 pt.
ListReportLayout layoutListReport(const QVector<ListColumn> &columns);

// One row laid out with the header's slotWidths; values are the columns' texts (a null is empty).
// A value longer than its slot lengthens its line, so later columns may land on other lines
// than their headers.
ListBandLayout layoutListRow(const ListReportLayout &report, const QStringList &values);

} // namespace kvarta
