#pragma once
// Number format codes of spreadsheet cells ("#,##0.00", "0%", "yyyy.mm.dd hh:mm", "@",
// "0.00;(0.00);\"zero\"") applied to cell values the way LibreOffice shows them in its default
// en-US locale: decimal point, thousands comma, English month and day names.
//
// Dates are serial day numbers: day 0 is 1899-12-30 (1904-01-01 in the 1904 date system), the
// fraction is the time of day.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QVariant>
#include <QVector>
#include <memory>

namespace kvarta::sheet {

class NumberFormat {
public:
    // What a format makes of a number.
    enum class Kind {
        General,    // no format: the number as it is
        Number,     // digits, percent, scientific
        Text,       // "@": a number is shown as General
        Date,       // a calendar date without time of day
        DateTime,   // a date and a time of day
        Time,       // a time of day only
        Duration,   // elapsed time ([h], [m], [s]): a length of time, not a time of day
    };

    // An empty code and "General" are the General format.
    explicit NumberFormat(const QString &code = {});

    // The code LibreOffice shows for a built-in format number of the Office Open XML styles
    // (14 is its short date "M/D/YYYY", 22 "M/D/YYYY H:MM" ...); empty for General and for numbers
    // that are not built in.
    static QString builtinCode(int id);

    Kind kind() const { return m_kind; }
    QString code() const { return m_code; }

    // The displayed text of a number, and of a text cell (a text section's "@" or the text as it is).
    QString format(double value, bool date1904 = false) const;
    QString formatText(const QString &text) const;

    // The value of a number under this format: QDate, QDateTime or QTime for date and time kinds
    // (a null variant for a serial outside the calendar), the number itself otherwise.
    QVariant typedValue(double value, bool date1904) const;

    // The number shown by the General format: at most 15 significant digits, scientific notation
    // for very large and very small magnitudes.
    static QString generalText(double value);

    // The date and time of a serial day number; invalid outside the calendar.
    static QDateTime serialToDateTime(double serial, bool date1904);

    struct Token;
    struct Section;

private:
    QString formatNumber(const Section &s, double value, bool negativeSign) const;
    QString formatDateSection(const Section &s, double value, bool date1904) const;

    QString m_code;
    Kind m_kind = Kind::General;
    std::shared_ptr<QVector<Section>> m_sec;   // shared by copies: a format does not change
    int m_textSection = -1;
};

} // namespace kvarta::sheet
