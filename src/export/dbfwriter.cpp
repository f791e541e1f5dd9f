/*
 * Writes a query as a dBase table of fixed-width text records. dbfColumns first turns the fields
 * into column descriptions, and their lengths then fix the record length, the descriptors and the
 * padding of each cell, so all three must agree. Column i, field i and query value i belong
 * together throughout. The header goes out before the number of rows is known; after the last row
 * the writer seeks back to fill in the count, and only then commits.
 */
#include "export/dbfwriter.h"

#include <QDate>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QStringEncoder>
#include <QtEndian>

#include <cmath>

#include "util/altproc.h"
#include "util/floattext.h"
#include "util/errors.h"
#include "util/safefile.h"

namespace kvarta {

namespace {

// A descriptor has a single byte for the column length, so a text column has to stay below 256.
constexpr int maxTextLength = 254;
constexpr char windows1250Driver = char(0xC8);   // the header's "language driver" for code page 1250

[[noreturn]] void writeFailed(const QString &fileName, const QString &why)
{
    throw InOutError(QStringLiteral("Cannot write file \"%1\": %2")
                         .arg(QFileInfo(fileName).absoluteFilePath(), why));
}

// Gives a column name of at most 10 ASCII characters, not yet unique: "Árvíz tűrő" becomes
// ARVIZ_TURO. A letter that does not decompose to ASCII, a space or a punctuation mark becomes
// "_".
QByteArray baseName(const QString &fieldName)
{
    QByteArray out;
    // Accented letters lose their accents (decomposed, the marks dropped).
    for (QChar c : fieldName.normalized(QString::NormalizationForm_D).toUpper()) {
        if (out.size() == 10) break;
        // Decomposition leaves each accent as a separate mark after its letter; without this skip
        // it would become an extra "_".
        if (c.category() == QChar::Mark_NonSpacing) continue;
        const char a = c.unicode() < 128 ? char(c.unicode()) : '_';
        out += (std::isalnum(static_cast<unsigned char>(a)) ? a : '_');
    }
    // A name must start with something other than a digit and must not be empty: "2024" becomes
    // F2024 and an empty name F. The cut afterwards keeps a full 10-character name within the
    // limit.
    if (out.isEmpty() || std::isdigit(static_cast<unsigned char>(out.at(0)))) out = ("F" + out).left(10);
    return out;
}

// Chooses type and width from the declared field type alone, before any row is read. Integer
// widths include the sign: -32768 takes 6 characters, -2147483648 takes 11 and
// -9223372036854775808 takes 20.
DbfColumn columnFor(const FieldDef &f)
{
    DbfColumn c;
    switch (f.dataType) {
    case FieldType::ftString: case FieldType::ftFixedChar: case FieldType::ftWideString:
        c.length = qBound(1, f.size, maxTextLength);
        break;
    case FieldType::ftSmallint: case FieldType::ftShortint: case FieldType::ftByte: case FieldType::ftWord:
        c.type = 'N'; c.length = 6;
        break;
    case FieldType::ftInteger: case FieldType::ftAutoInc: case FieldType::ftLongWord:
        c.type = 'N'; c.length = 11;
        break;
    case FieldType::ftLargeint:
        c.type = 'N'; c.length = 20;
        break;
    case FieldType::ftBCD: case FieldType::ftFMTBcd:
        c.type = 'N';
        c.decimals = qBound(0, f.scale, 15);
        // Two places are added for the sign and the decimal point: precision 9 with scale 2 gives
        // 11, enough for -1234567.89. The lower bound leaves room for the decimals with a digit
        // and the point. The cap of 20 means that a value of higher precision may not fit;
        // numberText finds that out row by row.
        c.length = qBound(c.decimals + 2, qMax(f.precision, 1) + 2, 20);
        break;
    case FieldType::ftFloat: case FieldType::ftSingle: case FieldType::ftExtended: case FieldType::ftCurrency:
        c.type = 'N'; c.length = 20; c.decimals = 6;
        break;
    case FieldType::ftBoolean:
        c.type = 'L'; c.length = 1;
        break;
    case FieldType::ftDate:
        c.type = 'D'; c.length = 8;
        break;
    case FieldType::ftTime:
        c.length = 8;
        break;
    case FieldType::ftDateTime: case FieldType::ftTimeStamp:
        c.length = 19;
        break;
    default:   // memo, blob, GUID, unknown
        c.length = maxTextLength;
        break;
    }
    return c;
}

// The value of an N field, right-aligned; empty when the value is no number or does not fit the
// field (tooLong then tells which).
QByteArray numberText(const QVariant &v, const DbfColumn &c, bool &tooLong)
{
    tooLong = false;
    const int type = v.metaType().id();
    QString s;
    // Whole numbers are formatted as integers, since going through a double would change digits
    // beyond 2^53. Unsigned values have their own branch because the upper half of their range
    // does not fit a signed 64-bit integer.
    if (c.decimals == 0 && type != QMetaType::Double && type != QMetaType::Float && type != QMetaType::QString) {
        s = type == QMetaType::ULongLong ? QString::number(v.toULongLong()) : QString::number(v.toLongLong());
    } else {
        // An exact decimal goes from its own digits: a double would round away the last ones.
        if (type == QMetaType::QString) s = decimalTextAtScale(v.toString(), c.decimals);
        if (s.isEmpty()) {
            // A floating value (a server may send it as text, with an exponent) at the field's decimals.
            bool ok = false;
            const double d = type == QMetaType::QString ? QLocale::c().toDouble(v.toString().trimmed(), &ok) : v.toDouble(&ok);
            // Infinity and NaN have no digits to store; the empty result with tooLong still false
            // makes the caller report "is no number".
            if (!ok || !std::isfinite(d)) return {};
            s = QString::number(d, 'f', c.decimals);
        }
    }
    // The width is checked after formatting, when sign, point and decimals are all present. In
    // N(20,6) the value 1e15 needs 23 characters and is refused, not cut, as a cut number would be
    // a different number.
    if (s.size() > c.length) {
        tooLong = true;
        return {};
    }
    return s.rightJustified(c.length, u' ').toLatin1();
}

} // namespace

QVector<DbfColumn> dbfColumns(const QVector<FieldDef> &fields)
{
    QVector<DbfColumn> out;
    QSet<QByteArray> used;
    for (const FieldDef &f : fields) {
        DbfColumn c = columnFor(f);
        const QByteArray base = baseName(f.name);
        c.name = base;
        // Each try starts from base again, so suffixes do not pile up, and the base gives way to
        // keep 10 characters. CUSTOMER_NAME and CUSTOMER_NUMBER both shorten to CUSTOMER_N; the
        // second becomes CUSTOMER_1, a tenth repeat CUSTOMER10.
        for (int n = 1; used.contains(c.name); ++n) {
            const QByteArray suffix = QByteArray::number(n);
            c.name = base.left(10 - suffix.size()) + suffix;
        }
        used.insert(c.name);
        out << c;
    }
    return out;
}

void writeDbaseTable(Query &q, const QString &fileName)
{
    const QVector<FieldDef> &fields = q.fields();
    const QVector<DbfColumn> columns = dbfColumns(fields);
    if (columns.isEmpty() || columns.size() > 255)
        throw InOutError(QStringLiteral("A dBase table holds 1 to 255 columns, not %1.").arg(columns.size()));
    int recordLength = 1;   // the deletion flag
    for (const DbfColumn &c : columns) recordLength += c.length;
    // The header keeps the record length in 16 bits. This and the column count are checked before
    // the file is opened.
    if (recordLength > 65535) throw InOutError(QStringLiteral("The rows are too long for a dBase table."));

    SafeFileWriter file(fileName);
    if (!file.open()) writeFailed(fileName, file.errorString());
    auto put = [&](const QByteArray &bytes) {
        if (!file.write(bytes)) writeFailed(fileName, file.errorString());
    };

    const QDate today = QDate::currentDate();
    QByteArray header(32, '\0');
    header[0] = 0x03;
    // The year is one byte counted from 1900, so 2024 is stored as 124.
    header[1] = char(today.year() - 1900);
    header[2] = char(today.month());
    header[3] = char(today.day());
    // Where the records begin: the 32-byte header, 32 bytes per column and the 0x0D terminator.
    // Three columns give 129. This must match what is put before the first record.
    qToLittleEndian<quint16>(quint16(32 + 32 * columns.size() + 1), header.data() + 8);
    qToLittleEndian<quint16>(quint16(recordLength), header.data() + 10);
    header[29] = windows1250Driver;
    put(header);   // the record count (bytes 4-7) is filled in at the end
    for (const DbfColumn &c : columns) {
        QByteArray d(32, '\0');
        // The name takes the first 11 bytes; at most 10 are filled, so a zero byte always ends it.
        for (int i = 0; i < c.name.size(); ++i) d[i] = c.name.at(i);
        d[11] = c.type;
        d[16] = char(c.length);
        d[17] = char(c.decimals);
        put(d);
    }
    put(QByteArray(1, '\x0D'));

    QStringEncoder encoder("windows-1250");
    if (!encoder.isValid()) writeFailed(fileName, QStringLiteral("the Windows-1250 encoding is not available"));
    quint32 count = 0;
    for (q.first(); !q.eof(); q.next()) {
        // The leading blank is the deletion flag of a live record; it is the 1 that recordLength
        // starts from.
        QByteArray rec(1, ' ');
        rec.reserve(recordLength);
        for (int i = 0; i < columns.size(); ++i) {
            const DbfColumn &c = columns.at(i);
            const QVariant v = q.value(i);
            QByteArray cell;
            if (v.isNull()) {
                cell = c.type == 'L' ? QByteArray("?") : QByteArray();
            } else if (c.type == 'N') {
                bool tooLong = false;
                cell = numberText(v, c, tooLong);
                // numberText pads every good result to the column width, so empty can only mean
                // failure. count holds the finished rows, hence count + 1 for the current one.
                if (cell.isEmpty())
                    throw valueError(count + 1, fields.at(i).name,
                                     QStringLiteral("the value %1 %2 the dBase number field N(%3,%4)")
                                         .arg(v.toString(), tooLong ? QStringLiteral("does not fit") : QStringLiteral("is no number for"),
                                              QString::number(c.length), QString::number(c.decimals)));
            } else if (c.type == 'L') {
                cell = v.toBool() ? "T" : "F";
            } else if (c.type == 'D') {
                cell = v.toDate().toString(QStringLiteral("yyyyMMdd")).toLatin1();
            } else {
                QString s = Query::displayText(v, fields.at(i).dataType);
                // Line breaks, tabs and other control characters become blanks one for one, so the
                // text keeps its length.
                for (QChar &ch : s)
                    if (ch.unicode() < 0x20) ch = u' ';
                cell = encoder.encode(s.left(c.length));
                // Characters outside the code page may encode to more than one byte each.
                cell.truncate(c.length);
            }
            // Padding brings every cell to its exact width; a shorter one would shift all later
            // columns and records. Numbers arrive already right-aligned and are left as they are.
            rec += cell.leftJustified(c.length, ' ');
        }
        put(rec);
        ++count;
    }
    // The end-of-file mark, written after the last record and not part of the count.
    put(QByteArray(1, '\x1A'));

    char countBytes[4];
    qToLittleEndian<quint32>(count, countBytes);
    // The count can be filled in only now, and must be before the commit.
    if (!file.seek(4)) writeFailed(fileName, file.errorString());
    put(QByteArray(countBytes, 4));
    if (!file.commit()) writeFailed(fileName, file.errorString());
}

} // namespace kvarta
