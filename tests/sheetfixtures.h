/*
 * Builds small workbook files on disk from strings that a test supplies. The .xlsx helper wraps
 * the caller's XML fragments in fixed package parts and hands them to the zip helper, which writes
 * them in list order. Fragments go in unescaped and unchecked, so a test can also produce unusual
 * or malformed sheets. A failed check returns from the helper alone, and the calling test runs on
 * unless it looks at QTest::currentTestFailed().
 */
#pragma once
// Hand-made workbook files for the tests of the readers: a zip package of given entries, and a
// minimal .xlsx around a sheet's XML (as other programs write them, formulas without results too).
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QPair>
#include <QString>
#include <QtTest>
#include <zip.h>

namespace {

// A zip package of the given entries.
inline void writeZip(const QString &path, const QList<QPair<QString, QByteArray>> &entries)
{
    zipFile z = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    QVERIFY(z);
    for (const auto &e : entries) {
        // Zeroed, so entries do not carry the current time.
        zip_fileinfo zi{};
        QCOMPARE(zipOpenNewFileInZip64(z, e.first.toUtf8().constData(), &zi, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6, 1), ZIP_OK);
        // The length parameter is an unsigned int, so an entry must stay below 4 GiB.
        QCOMPARE(zipWriteInFileInZip(z, e.second.constData(), unsigned(e.second.size())), ZIP_OK);
        QCOMPARE(zipCloseFileInZip(z), ZIP_OK);
    }
    // Writes the central directory, without which readers cannot locate the entries.
    QCOMPARE(zipClose(z, nullptr), ZIP_OK);
}

inline const QByteArray MainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

// A minimal .xlsx with one sheet of the given sheetData, styles and workbook properties.
inline void writeXlsx(const QString &path, const QByteArray &sheetData, const QByteArray &numFmtXfs = {},
               const QByteArray &workbookPr = {}, const QByteArray &shared = {})
{
    const QByteArray ct =
        "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/></Types>";
    // Targets are relative to xl/: worksheets/sheet1.xml means the entry xl/worksheets/sheet1.xml.
    // rId1 must match the r:id of the sheet element in the workbook part.
    const QByteArray rels =
        "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
        "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>"
        "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" Target=\"sharedStrings.xml\"/>"
        "</Relationships>";
    // workbookPr is a whole element, such as <workbookPr date1904="1"/>, and stands before sheets
    // because the schema fixes that order.
    const QByteArray wb = "<?xml version=\"1.0\"?><workbook xmlns=\"" + MainNs
                          + "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">" + workbookPr
                          + "<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    // A cell's s attribute counts from 0 in cellXfs: s="1" takes the second xf given here.
    const QByteArray styles = "<?xml version=\"1.0\"?><styleSheet xmlns=\"" + MainNs + "\">" + numFmtXfs + "</styleSheet>";
    // Takes whole si elements; a cell with t="s" and the value 0 shows the first.
    const QByteArray sst = "<?xml version=\"1.0\"?><sst xmlns=\"" + MainNs + "\">" + shared + "</sst>";
    const QByteArray sheet = "<?xml version=\"1.0\"?><worksheet xmlns=\"" + MainNs + "\"><sheetData>" + sheetData + "</sheetData></worksheet>";
    writeZip(path, {{QStringLiteral("[Content_Types].xml"), ct},
                    {QStringLiteral("xl/workbook.xml"), wb},
                    {QStringLiteral("xl/_rels/workbook.xml.rels"), rels},
                    {QStringLiteral("xl/styles.xml"), styles},
                    {QStringLiteral("xl/sharedStrings.xml"), sst},
                    {QStringLiteral("xl/worksheets/sheet1.xml"), sheet}});
}

} // namespace
