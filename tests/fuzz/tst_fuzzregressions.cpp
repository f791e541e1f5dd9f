// Inputs that fuzzing found to crash, hang or trip a sanitizer (fuzz/regressions/<target>/), read
// again the way their fuzz target reads them. Each file's first byte is the target's option byte
// where the target has one (see fuzz/fuzz_<target>.cpp).
#include <QtTest>

#include "export/sheetstream.h"
#include "util/errors.h"

using namespace kvarta;

namespace {

QString regressionFile(const QString &target, const QString &name)
{
    return qEnvironmentVariable("KVARTA_SOURCE_DIR") + QStringLiteral("/fuzz/regressions/") + target + u'/' + name;
}

// Every row of every sheet, read as fuzz_sheetstream reads them.
QVector<sheet::StreamRow> readAllSheets(const QString &file)
{
    QVector<sheet::StreamRow> rows;
    auto s = sheet::SheetStream::open(file);
    for (int i = 0; i < s->sheetNames().size(); ++i) {
        s->selectSheet(i);
        sheet::StreamRow row;
        while (s->nextRow(row)) rows << row;
    }
    return rows;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

} // namespace

class TstFuzzRegressions : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void sheetstream_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expectedError");   // empty: read without error
        // FreeXL read 64 KB beyond a stack buffer inside freexl_open: now a failed child process.
        QTest::newRow("freexl-open-overread") << "freexl-open-overread" << "not a readable .xls workbook";
    }
    void sheetstream()
    {
        QFETCH(QString, name);
        QFETCH(QString, expectedError);
        const QByteArray input = readAll(regressionFile(QStringLiteral("sheetstream"), name));
        QVERIFY(!input.isEmpty());
        static const char *const extensions[] = {".xlsx", ".ods", ".csv", ".xls"};
        const QString file = m_dir.filePath(name + QString::fromLatin1(extensions[input.at(0) & 3]));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(input.mid(1));
        f.close();
        QString error;
        try {
            readAllSheets(file);
        } catch (const InOutError &e) {
            error = e.message();
        }
        if (expectedError.isEmpty()) QVERIFY2(error.isEmpty(), qPrintable(error));
        else QVERIFY2(error.contains(expectedError), qPrintable(error));
    }

    // Sheets whose references lie beyond any sheet (found while writing the workbook target): a
    // column reference overflowed an int, a row number asked for two billion rows, column widths
    // ran past INT_MAX.
    void referencesBeyondTheSheet_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expectedError");   // empty: read, the reference ignored
        QTest::newRow("column") << "column-overflow.xlsx" << "damaged";
        QTest::newRow("row") << "row-beyond-sheet.xlsx" << "damaged";
        QTest::newRow("column widths") << "cols-to-int-max.xlsx" << "";
    }
    void referencesBeyondTheSheet()
    {
        QFETCH(QString, name);
        QFETCH(QString, expectedError);
        QString error;
        try {
            const QVector<sheet::StreamRow> rows =
                readAllSheets(qEnvironmentVariable("KVARTA_SOURCE_DIR") + QStringLiteral("/tests/fixtures/workbooks/") + name);
            QVERIFY(!rows.isEmpty());
            QCOMPARE(rows.first().cells.value(0).value, QVariant(1.0));
        } catch (const InOutError &e) {
            error = e.message();
        }
        if (expectedError.isEmpty()) QVERIFY2(error.isEmpty(), qPrintable(error));
        else QVERIFY2(error.contains(expectedError), qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(TstFuzzRegressions)
#include "tst_fuzzregressions.moc"
