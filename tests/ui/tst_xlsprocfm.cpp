// The import window on a real Firebird file: a "FORM" button fills its table and module, "Indul"
// runs the import from its inputs, the lists go to the viewer and to a list file.
#include <QtTest>

#include "catalogue/tda.h"
#include "db/dataaccess.h"
#include "export/spreadsheet.h"
#include "maintenance/formhandlers.h"
#include "maintenance/scrollboxbuilder.h"
#include "testsupport.h"
#include "ui/ricsifm.h"
#include "ui/xlsprocfm.h"
#include "util/prompt.h"
#include "util/scriptedprompter.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>

using namespace kvarta;

namespace {
// A window holding a generated form on table ARU.
class FormWindow : public QWidget, public FormHost {
public:
    FormState formState() const override { return FormState::Browse; }
    // FormHiv passes this name on: it arrives in e_sqltabla, and in e_modul when the button names
    // no module.
    QString formTable() const override { return QStringLiteral("ARU"); }
};
} // namespace

class TstXlsProcFm : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Paths of the database and the workbook, set in initTestCase and read by the later slots.
    QString m_db, m_book;
    ScriptedPrompter m_prompter;
    Tda *m_da = nullptr;
    Connection *m_conn = nullptr;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The prompter is global, so messages raised by the tested code collect in m_prompter,
        // where a case can read them.
        setPrompter(&m_prompter);
        // Both objects get this fixture as parent, so Qt deletes them with it.
        m_da = new Tda(this);
        m_conn = new Connection(this);
        m_db = testsupport::newFirebirdFile(m_dir);
        // The two BEOVEZ rows map sheet column A to KOD and column B to NEV of table ARU, under
        // module BOLT. The module and table typed into the window have to match them.
        testsupport::runFirebird(m_db, {
            "CREATE TABLE ARU (KOD VARCHAR(10) NOT NULL PRIMARY KEY, NEV VARCHAR(20) NOT NULL)",
            "CREATE TABLE BEOVEZ (MODUL VARCHAR(20), TABLANEV VARCHAR(31), TABLAMEZO VARCHAR(31), XLSOSZLOP VARCHAR(3), "
            "XLSROVATFEJ VARCHAR(40), TAROLHATO CHAR(1), TORZSTABLA VARCHAR(31), TORZSMEZO VARCHAR(40))",
            "INSERT INTO BEOVEZ VALUES ('BOLT', 'ARU', 'KOD', 'A', 'Kód', 'N', NULL, NULL)",
            "INSERT INTO BEOVEZ VALUES ('BOLT', 'ARU', 'NEV', 'B', 'Név', 'N', NULL, NULL)",
        });
        QVERIFY(FDKonnekt(*m_conn, m_db, "IB"));
        m_book = m_dir.filePath("aru.xlsx");
        sheet::Workbook book(m_book);
        sheet::Worksheet &ws = book.sheet(1);
        // The headings repeat those stored in BEOVEZ. A1 is a complete record, while A2 has no
        // name and is there to be refused.
        const QVector<QVariantList> rows{{"Kód", "Név"}, {"A1", "Alma"}, {"A2", QVariant()}};
        // Cells count from 1 and the vector from 0, so "Alma" at r = 1, c = 1 lands in row 2,
        // column 2. That is why the result lists speak of rows 2 and 3.
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < rows.at(r).size(); ++c) ws.setCell(r + 1, c + 1, rows.at(r).at(c));
        book.saveAs(m_book);
    }
    void cleanupTestCase()
    {
        // Hooks and prompter are global. The hook set below refers to a local of its test, and
        // m_prompter dies with this object, so neither may stay installed.
        maintenanceHooks() = MaintenanceHooks();
        setPrompter(nullptr);
    }

    void formButtonOpensItWithTableAndModule()
    {
        Tricsifm viewer;
        TXLSprocfm fm(&viewer);
        FormWindow form;
        auto *button = new TParaButton(&form);
        button->parameter2 = QStringLiteral("XLSprocfm");
        button->parameter4 = QStringLiteral("BOLT");
        QWidget *shown = nullptr;
        // Replaces the modal run with a plain show(), which returns at once, so the checks can go
        // on while the window is open.
        maintenanceHooks().showModal = [&](QWidget *w) {
            shown = w;
            w->show();
        };
        Tda_handlers::FormHiv(button);
        // The button's parameter2 names the window, and the one reached is the existing fm, not a
        // new instance.
        QCOMPARE(shown, static_cast<QWidget *>(&fm));
        QCOMPARE(fm.e_sqltabla->text(), QStringLiteral("ARU"));
        QCOMPARE(fm.e_modul->text(), QStringLiteral("BOLT"));
        // Without SZOTMEZO the module is the table's name.
        fm.hide();
        button->parameter4.clear();
        Tda_handlers::FormHiv(button);
        QCOMPARE(fm.e_modul->text(), QStringLiteral("ARU"));
        fm.hide();
    }

    void indulRunsFromTheInputs()
    {
        Tricsifm viewer;
        TXLSprocfm fm(&viewer);
        fm.show();
        QVERIFY(!fm.b_excelnexoke->isEnabled());
        QVERIFY(fm.b_hibalista->isHidden());

        // A stop before reading leaves both list buttons disabled.
        m_prompter.messages.clear();
        fm.e_sqltabla->setText("ARU");
        fm.e_modul->setText("BOLT");
        // mouseClick delivers the event directly, so the handler has finished when the next line
        // runs. Table and module are filled in here, and only the file name is missing.
        QTest::mouseClick(fm.b_indul, Qt::LeftButton);
        QCOMPARE(m_prompter.messages, QStringList{"Adja meg a beolvasandó fájl nevét! "});
        QVERIFY(!fm.b_excelnexoke->isEnabled());

        fm.e_file->setText(m_book);
        fm.e_outputpath->setText(m_dir.path());
        QTest::mouseClick(fm.b_indul, Qt::LeftButton);
        QVERIFY(fm.b_excelnexoke->isEnabled());
        // Row 2 goes to the list of processed items and row 3, lacking NEV, to the error list.
        // Each list starts with the table and module, then its own heading line.
        QCOMPARE(fm.m_oke->toPlainText(), QStringLiteral("Beolvasás:ARU BOLT  \nROW;METHOD;KOD;NEV\n2;INSERT;A1;Alma;\n"));
        QCOMPARE(fm.m_hiba->toPlainText(), QStringLiteral("Beolvasás:ARU BOLT  \nROW;KOD;NEV\n3;ERROR;A2;NEV üres;\n"));
        // Three is the number of filled sheet rows, heading included.
        QCOMPARE(fm.pb1->maximum(), 3);
        // Asks the database itself, so the row must really be stored and not just listed.
        QCOMPARE(testsupport::firebirdValue(m_db, "SELECT NEV FROM ARU WHERE KOD = 'A1'").toString(), QStringLiteral("Alma"));

        // A second run: its lines replace the first run's.
        QTest::mouseClick(fm.b_indul, Qt::LeftButton);
        // A1 exists since the first run, so the same row is now an UPDATE; row 3 fails as before.
        QCOMPARE(fm.m_oke->toPlainText(), QStringLiteral("Beolvasás:ARU BOLT  \nROW;METHOD;KOD;NEV\n2;UPDATE;A1;Alma;\n"));
        QCOMPARE(fm.m_hiba->toPlainText(), QStringLiteral("Beolvasás:ARU BOLT  \nROW;KOD;NEV\n3;ERROR;A2;NEV üres;\n"));

        // "Nyomtatási kép" shows the active list in the viewer under its title.
        fm.pc2->setCurrentWidget(fm.m_oke);
        fm.b_hibalistaClick();
        QCOMPARE(viewer.wcim, QStringLiteral("Feldolgozott tételek"));
        QVERIFY(viewer.re1->toPlainText().contains("2;UPDATE;A1;Alma;"));
        viewer.hide();

        // The list file: the active list, CR LF lines, under the documented name.
        const QString file = importListFileName(m_dir.path());
        QVERIFY(QFileInfo(file).fileName().startsWith("TMP_oke_"));
        QVERIFY(file.endsWith(".CSV"));
        // The text ends in a line feed, so split() gives a fourth, empty item. It is written as a
        // line too, which explains the double CR LF at the end of the expected bytes.
        writeImportList(file, fm.m_hiba->toPlainText().split(u'\n'));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The file is opened without text translation, so the comparison sees the raw line ends
        // and would also notice a byte order mark.
        QCOMPARE(f.readAll(), QByteArray("Beolvasás:ARU BOLT  \r\nROW;KOD;NEV\r\n3;ERROR;A2;NEV üres;\r\n\r\n"));
    }
};

QTEST_MAIN(TstXlsProcFm)
#include "tst_xlsprocfm.moc"
