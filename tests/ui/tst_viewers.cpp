// The list preview window over a real Firebird result, the text editor (encodings kept, the
// question when leaving with changes) and the rich-text viewer (RTF that LibreOffice reads back,
// printing with the right job names, font).
#include <QFile>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QLabel>
#include <QtTest>
#include <memory>

#include "db/dataaccess.h"
#include "db/query.h"
#include "export/listreport.h"
#include "testsupport.h"
#include "widgets/frszotarfm.h"
#include "export/exporttargets.h"
#include "ui/ricsifm.h"
#include "ui/texteditfm.h"
#include "util/scriptedprompter.h"
#include "util/textfile.h"

using namespace kvarta;

namespace {

// The marker for a file that cannot be opened differs from the empty result of an empty file, so a
// failed comparison shows which of the two happened.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

class TestViewers : public QObject {
    Q_OBJECT
private:
    // One folder serves all the tests of the class, so files stay behind between them and a test
    // picks its own names or rewrites its file first.
    QTemporaryDir m_dir;
    ScriptedPrompter *m_prompter = nullptr;

private slots:
    // Qt Test calls this before each test function and each data row, so queued answers and
    // recorded questions start out empty every time.
    void init()
    {
        m_prompter = new ScriptedPrompter;
        setPrompter(m_prompter);
    }
    void cleanup()
    {
        // The global prompter is unset before the object is deleted, so that it never points to
        // freed memory.
        setPrompter(nullptr);
        delete m_prompter;
        m_prompter = nullptr;
    }

    void listPreview()
    {
        const QString db = testsupport::newFirebirdFile(m_dir, QStringLiteral("view.fdb"));
        // The table is committed before the block that fills it runs, since the block cannot be
        // prepared without it. A hundred rows are enough to spill onto a second page.
        testsupport::runFirebird(db, {"CREATE TABLE T (ID INTEGER, NEV VARCHAR(40))",
                                      "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 100) DO BEGIN "
                                      "INSERT INTO T VALUES (:I, 'sor ' || :I); I = I + 1; END END"});
        Connection conn;
        QVERIFY(FDKonnekt(conn, db, "IB"));
        Query q(nullptr, QStringLiteral("q_sql1"));
        q.setConnection(&conn);
        q.setSqlText(QStringLiteral("SELECT * FROM T ORDER BY ID"));
        q.open();
        // The page count of a PDF written directly by the report is the reference for the preview.
        // At least two pages are required, so that agreement on a single page does not pass for
        // proof.
        const int expectedPages = ListReport(q, QStringLiteral("KVARTA")).writePdf(m_dir.filePath("ref.pdf"));
        QVERIFY(expectedPages >= 2);

        Tfrszotarfm fm;
        fm.setSource(q, QStringLiteral("KVARTA"));
        std::unique_ptr<QPrintPreviewDialog> preview = fm.makePreview();
        QVERIFY(preview->printer()->pageLayout().orientation() == QPageLayout::Portrait);
        QCOMPARE(preview->printer()->pageLayout().pageSize().id(), QPageSize::A4);
        preview->open();   // shown modally in the program; here it must not block
        auto *widget = preview->findChild<QPrintPreviewWidget *>();
        QVERIFY(widget);
        // Forces the pages to be drawn now, so that pageCount() has something to count.
        widget->updatePreview();
        QCOMPARE(widget->pageCount(), expectedPages);

        // The preview's "PDF" command: the name gets ".pdf"; cancelling writes nothing.
        QAction *pdf = preview->findChild<QAction *>(QStringLiteral("a_savepdf"));
        QVERIFY(pdf);
        m_prompter->pushSaveFile(m_dir.filePath("lista"));
        pdf->trigger();
        QVERIFY(fileBytes(m_dir.filePath("lista.pdf")).startsWith("%PDF"));
        QCOMPARE(m_prompter->saveRequests.size(), 1);
        // The count of requests rises to 2: the name is asked for again even though this export is
        // cancelled.
        pdf->trigger();   // no name queued: cancelled
        QCOMPARE(m_prompter->saveRequests.size(), 2);
        preview->close();
    }

    // A UTF-16 file with a byte-order mark is edited and saved in UTF-16 again.
    void editorKeepsEncoding_data()
    {
        QTest::addColumn<int>("encoding");
        QTest::newRow("UTF-16 LE") << int(TextEncoding::Utf16LE);
        QTest::newRow("UTF-8 BOM") << int(TextEncoding::Utf8Bom);
        QTest::newRow("Windows-1250") << int(TextEncoding::Windows1250);
    }
    void editorKeepsEncoding()
    {
        QFETCH(int, encoding);
        const auto enc = TextEncoding(encoding);
        // Each row has its own file, named after the number of its encoding.
        const QString path = m_dir.filePath(QStringLiteral("enc_%1.txt").arg(encoding));
        // The Hungarian letters exist in all three encodings, so none of them is lost on the way
        // to the file.
        writeTextFile(path, {"első sor", "Árvíztűrő tükörfúrógép"}, enc);

        TTextEditfm ed;
        ed.wfile = path;
        ed.show();
        QCOMPARE(ed.l_file->text(), path);
        QCOMPARE(ed.Memo1->toPlainText(), QStringLiteral("első sor\nÁrvíztűrő tükörfúrógép"));
        // The editor was given just a path, so it found the encoding from the bytes of the file.
        QCOMPARE(ed.encoding(), enc);
        ed.Memo1->appendPlainText(QStringLiteral("új ő"));
        ed.Mentes();
        QCOMPARE(m_prompter->messages, QStringList{"A szöveget mentettük"});
        QVERIFY(!ed.Memo1->document()->isModified());
        // Comparing raw bytes catches a lost byte-order mark or a changed code page, which
        // comparing decoded text could miss.
        QCOMPARE(fileBytes(path), encodeText({"első sor", "Árvíztűrő tükörfúrógép", "új ő"}, enc));
        ed.close();
    }

    void editorMissingFileAndSaveAs()
    {
        // The file does not exist: the editor opens empty, and the first save creates it.
        const QString path = m_dir.filePath(QStringLiteral("nincs.txt"));
        TTextEditfm ed;
        ed.wfile = path;
        ed.show();
        QVERIFY(ed.Memo1->toPlainText().isEmpty());
        ed.Memo1->setPlainText(QStringLiteral("x"));
        ed.Mentes();
        // The saved line gets a carriage return and line feed at its end although the text has
        // none.
        QCOMPARE(fileBytes(path), QByteArray("x\r\n"));

        const QString other = m_dir.filePath(QStringLiteral("masik.TXT"));
        m_prompter->pushSaveFile(other);
        ed.Memo1->setPlainText(QStringLiteral("y"));
        // Saving under another name offers the current path, then moves the editor over to the new
        // file. The old file keeps its "x" while the new one gets "y".
        ed.MentesMaskent();
        QCOMPARE(m_prompter->saveRequests.last().initialPath, path);
        QCOMPARE(m_prompter->saveRequests.last().defaultSuffix, QStringLiteral("TXT"));
        QCOMPARE(ed.wfile, other);
        QCOMPARE(ed.l_file->text(), other);
        QCOMPARE(m_prompter->messages.last(), QStringLiteral("A szöveget mentettük ") + other + QStringLiteral(" néven"));
        QCOMPARE(fileBytes(other), QByteArray("y\r\n"));
        QCOMPARE(fileBytes(path), QByteArray("x\r\n"));
        ed.close();
    }

    void editorLeaving_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("staysOpen");
        QTest::addColumn<bool>("saved");
        // The answers 0 to 2 are the places of the buttons in the question; the last two rows both
        // leave the editor open and the file untouched.
        QTest::newRow("Mentés és kilépés") << 0 << false << true;
        QTest::newRow("Kilépés mentés nélkül") << 1 << false << false;
        QTest::newRow("Szerkesztés folytatása") << 2 << true << false;
        QTest::newRow("question closed") << int(Prompter::Cancelled) << true << false;
    }
    void editorLeaving()
    {
        QFETCH(int, answer);
        QFETCH(bool, staysOpen);
        QFETCH(bool, saved);
        const QString path = m_dir.filePath(QStringLiteral("vissza.txt"));
        writeTextFile(path, {"eredeti"});
        TTextEditfm ed;
        ed.wfile = path;
        ed.show();
        ed.Vissza();   // unchanged: closes without asking
        QVERIFY(!ed.isVisible());
        QVERIFY(m_prompter->zidCalls.isEmpty());

        ed.show();
        // Everything is selected so that the inserted text replaces "eredeti" instead of joining
        // it.
        ed.Memo1->selectAll();
        ed.Memo1->insertPlainText(QStringLiteral("módosított"));   // typed: marks the text modified
        // For the cancelled row nothing is queued, and the scripted prompter then answers as if
        // the question had been closed.
        if (answer != Prompter::Cancelled) m_prompter->pushAnswer(answer);
        ed.Vissza();
        QCOMPARE(m_prompter->zidCalls.size(), 1);
        QCOMPARE(m_prompter->zidCalls[0].msg, QStringLiteral("Menti a változtatásokat?"));
        QCOMPARE(m_prompter->zidCalls[0].dlgType, 0);
        QCOMPARE(m_prompter->zidCalls[0].buttons,
                 (QStringList{"Mentés és kilépés", "Kilépés mentés nélkül", "Szerkesztés folytatása"}));
        QCOMPARE(ed.isVisible(), staysOpen);
        // The file changes in the first row alone; in the others it still holds the text written
        // at the start of the test.
        QCOMPARE(readTextFile(path).lines, saved ? QStringList{"módosított"} : QStringList{"eredeti"});
        if (staysOpen) QCOMPARE(ed.Memo1->toPlainText(), QStringLiteral("módosított"));
        QCOMPARE(m_prompter->messages, saved ? QStringList{"A szöveget mentettük"} : QStringList{});
        ed.close();   // the close box does not ask
        QCOMPARE(m_prompter->zidCalls.size(), 1);
    }

    void rtfExtension_data()
    {
        // An ending that is already .rtf in either case is kept as typed; otherwise .RTF is added
        // after whatever is there, so lista.txt becomes lista.txt.RTF.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::newRow("no extension") << "lista" << "lista.RTF";
        QTest::newRow("lower case") << "lista.rtf" << "lista.rtf";
        QTest::newRow("other") << "lista.txt" << "lista.txt.RTF";
        // The dot belongs to the folder and must not be taken for the extension of the file.
        QTest::newRow("dot in a folder name") << "a.b/lista" << "a.b/lista.RTF";
        QTest::newRow("upper case") << "lista.RTF" << "lista.RTF";
    }
    void rtfExtension()
    {
        QFETCH(QString, typed);
        QFETCH(QString, written);
        QCOMPARE(withKindExtension(typed, QStringLiteral(".RTF")), written);
    }

    // "Letárol szövegfájlba" with the name lista writes lista.RTF that LibreOffice reads back.
    void rtfOpensInLibreOffice()
    {
        Tricsifm v;
        // Braces and the backslash are control characters in RTF, and accented letters, tabs and
        // line breaks need codes of their own, so the text breaks if one of them is written out
        // raw.
        const QString body = QStringLiteral("Árvíztűrő tükörfúrógép ŐŰ\n{kapcsos} \\ perjel\n\tbehúzott");
        v.showPage(QStringLiteral("Beolvasási hibalista"), body);
        QCOMPARE(v.wcim, QStringLiteral("Beolvasási hibalista"));
        m_prompter->pushSaveFile(m_dir.filePath(QStringLiteral("lista")));
        v.LetarolSzovegfajlbaClick();
        QCOMPARE(m_prompter->saveRequests.last().title, QStringLiteral("Tárolás szövegfájlba"));
        const QString rtf = m_dir.filePath(QStringLiteral("lista.RTF"));
        QVERIFY(fileBytes(rtf).startsWith("{\\rtf1"));

        const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        if (soffice.isEmpty()) QSKIP("LibreOffice (soffice) not installed");
        // A profile of its own keeps the conversion apart from the user's settings and from a
        // LibreOffice that is already running.
        QTemporaryDir profile;
        QProcess p;
        // The converter names its output after the input, so lista.RTF turns into lista.txt in the
        // same folder.
        p.start(soffice, {QStringLiteral("-env:UserInstallation=file://") + profile.path(), QStringLiteral("--headless"),
                          QStringLiteral("--convert-to"), QStringLiteral("txt:Text (encoded):UTF8"),
                          QStringLiteral("--outdir"), m_dir.path(), rtf});
        QVERIFY(p.waitForFinished(120000));
        QString text = QString::fromUtf8(fileBytes(m_dir.filePath(QStringLiteral("lista.txt"))));
        // The byte-order mark and the line ends depend on the converter, so they are evened out
        // before the comparison.
        if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        // The title comes first as a line of its own, then the body; trimming ignores a line end
        // added after the last line.
        QCOMPARE(text.trimmed(), (QStringLiteral("Beolvasási hibalista\n") + body).trimmed());
    }

    void printingAndFont()
    {
        Tricsifm v;
        v.showPage(QStringLiteral("Feldolgozott tételek"), QStringLiteral("1. tétel"));
        const QString out = m_dir.filePath(QStringLiteral("print.pdf"));
        // Printing goes to a PDF file, so no real printer is needed. The setting stays on the
        // viewer's printer and serves the editor's print below as well.
        v.printer().setOutputFormat(QPrinter::PdfFormat);
        v.printer().setOutputFileName(out);
        v.NyomtatClick();
        QCOMPARE(v.printer().docName(), QStringLiteral("Feldolgozott tételek"));
        QVERIFY(fileBytes(out).startsWith("%PDF"));

        // The editor prints through the viewer, the job named after the file it shows.
        QFile::remove(out);
        const QString path = m_dir.filePath(QStringLiteral("nyomtat.txt"));
        writeTextFile(path, {"nyomtatandó"});
        // The editor is given the viewer it prints through, so its job name and text are read from
        // v afterwards.
        TTextEditfm ed(&v);
        ed.wfile = path;
        ed.show();
        ed.Nyomtatas();
        QCOMPARE(v.printer().docName(), path);
        QCOMPARE(v.re1->toPlainText(), QStringLiteral("nyomtatandó"));
        QVERIFY(fileBytes(out).startsWith("%PDF"));
        ed.close();

        // The font dialog starts from the page's font; the chosen one covers the whole page.
        QFont chosen(QStringLiteral("Liberation Sans"), 14);
        m_prompter->pushFont(chosen);
        const QString before = v.re1->font().family();
        v.BetuBeallitasClick();
        QCOMPARE(m_prompter->fontRequests, 1);
        // Had the page already used the chosen family, the comparison after it would prove
        // nothing.
        QVERIFY(before != chosen.family());
        QCOMPARE(v.re1->font().family(), chosen.family());
        QTextCursor c(v.re1->document());
        // At the end of the document charFormat() describes the last character, so this shows that
        // the font reached the existing text and not just the widget's default.
        c.movePosition(QTextCursor::End);
        QCOMPARE(c.charFormat().font().family(), chosen.family());
        QCOMPARE(c.charFormat().font().pointSize(), 14);
    }
};

QTEST_MAIN(TestViewers)
#include "tst_viewers.moc"
