#pragma once
// The paged list report: page header (title, "Készült: " + date, "Lapszám: " + page number, an
// empty logo place), column header band and one row band per row of a query, painted in a
// fixed-pitch font onto any paged device (printer, print preview, PDF writer). Painting needs a
// QGuiApplication (fonts).
#include <QDate>
#include <QHash>
#include <QStringList>
#include <QString>
#include <QVector>

#include "export/listlayout.h"

class QPagedPaintDevice;
class QPainter;

namespace kvarta {

class Query;

// How a list shows the columns of a maintained table, as its edit form does: hidden columns are
// left out; a masked (password) column shows its mask character once for every character.
// Column names are compared without regard to letter case.
struct ListFieldRules {
    QStringList hidden;
    QHash<QString, QChar> masked;   // upper-case column name -> mask character

    bool isHidden(const QString &pcolumn) const { return hidden.contains(pcolumn, Qt::CaseInsensitive); }
    void mask(const QString &pcolumn, QChar pchar) { masked.insert(pcolumn.toUpper(), pchar); }
    bool isEmpty() const { return hidden.isEmpty() && masked.isEmpty(); }
};

// The columns of an open query as the list lays them out (names and display widths).
QVector<ListColumn> listColumns(const Query &q, const ListFieldRules &rules = {});

// The values of the query's current row as the list shows them: a null is empty, line breaks
// inside a value become blanks.
QStringList listRowValues(const Query &q, const ListFieldRules &rules = {});

class ListReport {
public:
    // q must be open; it is walked from its first row to its end once per render.
    ListReport(Query &q, const QString &title, const ListFieldRules &rules = {});

    const ListReportLayout &layout() const { return m_layout; }
    // The printed date ("Készült: " + yyyy.MM.dd); today unless set.
    void setDate(const QDate &d) { m_date = d; }

    // Sets the device's page (A4, orientation of the layout) and margins.
    void setUpPage(QPagedPaintDevice &device) const;
    // Paints every page onto device (whose page must already be set up) and returns the
    // number of pages. Only the current row of the query is held while painting.
    int render(QPagedPaintDevice &device);

    // Renders to a PDF file; returns the number of pages. Throws InOutError when the file
    // cannot be written.
    int writePdf(const QString &fileName);

private:
    Query &m_q;
    QString m_title;
    QDate m_date = QDate::currentDate();
    ListFieldRules m_rules;
    ListReportLayout m_layout;
};

} // namespace kvarta
