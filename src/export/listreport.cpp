#include "export/listreport.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include "db/query.h"
#include "util/errors.h"
#include "util/safefile.h"

namespace kvarta {

namespace {

// Design units are 1/96 inch, the unit the band and label sizes are given in.
constexpr double kDesignDpi = 96.0;
constexpr int kPageHeaderHeight = 64;     // title, "Készült", "Lapszám" and the logo place
constexpr int kLogoWidth = 120;           // left part of the page header kept for a logo
constexpr double kMarginMm = 8.0;

class Units {
public:
    explicit Units(const QPagedPaintDevice &d) : m_scale(d.logicalDpiY() / kDesignDpi) {}
    double operator()(double designUnits) const { return designUnits * m_scale; }
    double toDesign(double px) const { return px / m_scale; }
private:
    double m_scale;
};

QFont fixedFont(double pointSize)
{
    QFont f(QStringLiteral("Courier New"));
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    f.setPointSizeF(pointSize);
    return f;
}

// The layout's font size, made smaller when the band's widest line would not fit the page's
// width at it: every column stays on the page.
double fittingFontSize(const QPagedPaintDevice &device, const ListBandLayout &header, int fontSize)
{
    int widest = 0;
    for (const QString &line : header.lines) widest = qMax(widest, int(line.size()));
    if (widest == 0) return fontSize;
    const double advance = QFontMetricsF(fixedFont(fontSize), &device).horizontalAdvance(QString(widest, u'M'));
    if (advance <= device.width()) return fontSize;
    return fontSize * device.width() / advance * 0.99;
}

QFont headerFont(int pointSize, bool bold)
{
    QFont f(QStringLiteral("Arial"));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSize(pointSize);
    f.setBold(bold);
    return f;
}

// Paints one band at top (design units from the printable area's top) and returns its height.
void paintBand(QPainter &p, const Units &u, double top, double width, const ListBandLayout &band,
               double fontSize, bool lineBelow)
{
    p.setFont(fixedFont(fontSize));
    for (int i = 0; i < band.lines.size() && i < band.lineHeights.size(); ++i) {
        if (band.lineHeights[i] <= 0 || band.lines[i].isEmpty()) continue;
        const QRectF r(0, u(top + i * kListLineStep), u(width), u(band.lineHeights[i]));
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, band.lines[i]);
    }
    if (lineBelow) {
        const double y = u(top + band.height) - 1;
        p.drawLine(QPointF(0, y), QPointF(u(width), y));
    }
}

} // namespace

QVector<ListColumn> listColumns(const Query &q, const ListFieldRules &rules)
{
    QVector<ListColumn> cols;
    for (const FieldDef &f : q.fields())
        if (!rules.isHidden(f.name)) cols.append({f.name, f.displayWidth});
    return cols;
}

QStringList listRowValues(const Query &q, const ListFieldRules &rules)
{
    QStringList values;
    for (int i = 0; i < q.fieldCount(); ++i) {
        const QString &name = q.fields().at(i).name;
        if (rules.isHidden(name)) continue;
        QString v = q.isNull(i) ? QString() : q.asString(i);
        const auto mask = rules.masked.constFind(name.toUpper());
        if (mask != rules.masked.constEnd()) v = QString(v.size(), *mask);
        v.replace(QLatin1String("\r\n"), QLatin1String(" "));
        v.replace(u'\n', u' ');
        v.replace(u'\r', u' ');
        values.append(v);
    }
    return values;
}

ListReport::ListReport(Query &q, const QString &title, const ListFieldRules &rules)
    : m_q(q), m_title(title), m_rules(rules)
{
    m_layout = layoutListReport(listColumns(q, m_rules));
}

void ListReport::setUpPage(QPagedPaintDevice &device) const
{
    const QPageLayout::Orientation o = m_layout.orientation == ListOrientation::Landscape
                                           ? QPageLayout::Landscape : QPageLayout::Portrait;
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), o,
                                     QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm),
                                     QPageLayout::Millimeter));
}

int ListReport::render(QPagedPaintDevice &device)
{
    QPainter p;
    if (!p.begin(&device)) throw InOutError(QStringLiteral("A lista nem nyomtatható."));
    const Units u(device);
    const double pageWidth = u.toDesign(device.width());
    const double pageHeight = u.toDesign(device.height());
    p.setPen(Qt::black);
    const double fontSize = fittingFontSize(device, m_layout.header, m_layout.fontSize);

    int page = 0;
    double y = 0;
    auto startPage = [&] {
        if (page > 0) device.newPage();
        ++page;
        // Page header: logo place (empty) at the left, title centred, date and page number right.
        p.setFont(headerFont(14, true));
        p.drawText(QRectF(u(kLogoWidth), 0, u(pageWidth - 2 * kLogoWidth), u(kPageHeaderHeight)),
                   Qt::AlignCenter | Qt::TextDontClip, m_title);
        p.setFont(headerFont(8, false));
        p.drawText(QRectF(0, 0, u(pageWidth), u(16)), Qt::AlignRight | Qt::AlignTop,
                   QStringLiteral("Készült: ") + m_date.toString(QStringLiteral("yyyy.MM.dd")));
        p.drawText(QRectF(0, u(16), u(pageWidth), u(16)), Qt::AlignRight | Qt::AlignTop,
                   QStringLiteral("Lapszám: ") + QString::number(page));
        const double line = u(kPageHeaderHeight) - 1;
        p.drawLine(QPointF(0, line), QPointF(u(pageWidth), line));
        y = kPageHeaderHeight + 4;
        paintBand(p, u, y, pageWidth, m_layout.header, fontSize, true);
        y += m_layout.header.height + 2;
    };

    startPage();
    if (m_q.active()) {
        for (m_q.first(); !m_q.eof(); m_q.next()) {
            const ListBandLayout row = layoutListRow(m_layout, listRowValues(m_q, m_rules));
            // A row that does not fit goes onto a new page, unless the page has no row yet.
            if (y + row.height > pageHeight && y > kPageHeaderHeight + 4 + m_layout.header.height + 2)
                startPage();
            paintBand(p, u, y, pageWidth, row, fontSize, false);
            y += row.height;
        }
    }
    p.end();
    return page;
}

int ListReport::writePdf(const QString &fileName)
{
    // The old file is replaced only by a complete document (a full disk must not leave a cut PDF).
    SafeFileWriter file(fileName);
    if (!file.open())
        throw InOutError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, file.errorString()));
    int pages = 0;
    {
        QPdfWriter writer(file.device());
        writer.setResolution(300);
        writer.setTitle(m_title);
        writer.setCreator(QStringLiteral("Kvarta"));
        setUpPage(writer);
        pages = render(writer);
    }
    if (!file.commit())
        throw InOutError(QStringLiteral("Cannot write file \"%1\". %2").arg(fileName, file.errorString()));
    return pages;
}

} // namespace kvarta
