// The rules of table maintenance as plain functions: rights codes, control-table rows, the form
// layout, the generated statements, display formats, the values a save sends, the exit checks of
// fields and the date picker's rules. No widgets and no database here.
#include <QtTest>

#include "maintenance/controltables.h"
#include "maintenance/datumget.h"
#include "maintenance/displayformat.h"
#include "maintenance/formlayout.h"
#include "maintenance/recordbinding.h"
#include "maintenance/sqlgen.h"
#include "maintenance/validation.h"
#include "util/errors.h"
#include "util/scriptedprompter.h"

using namespace kvarta;

namespace {

// A VEZERLO table with every must-exist column, MEGNEVEZES declared 20 characters long, and the
// optional columns listed in extra.
struct VezerloFixture {
    // Default member initialisers run before the constructor body, so the lists passed to the
    // constructor change this set before the table takes its copy.
    QStringList columns = {"MODUL", "NEZHETI_JOG", "SORREND", "MEZO", "OSZLOPNEV", "MEGNEVEZES", "VALID",
                           "VALT_MEZO", "VALT_", "EDITMASK", "BUTTON", "FUNKCIO", "SZOT_", "KEYNUM", "SZOTMEZO",
                           "SZOTWHERE", "PLUSFIELD1", "PLUSFIELD2", "PLUSFIELD3", "PLUSFIELD1H", "PLUSFIELD2H"};
    ControlTable table;

    // Names in extra are added first and names in without removed last, so a name in both lists
    // ends up missing. VezerloFixture({}, {"EDITMASK"}) gives a table that lacks just that
    // must-exist column.
    explicit VezerloFixture(const QStringList &extra = {}, const QStringList &without = {})
    {
        for (const QString &c : extra) columns << c;
        for (const QString &c : without) columns.removeAll(c);
        table.source = "q_vezerlo";
        table.columns = columns;
        // The declared length, not the caption text, sets the label's size: with MEGNEVEZES at 20
        // and a 10-point font, controlTableLineLayout expects a label of 20 x 8 = 160 pixels.
        // Lengths are filled after the column list is final, so each column has one.
        for (const QString &c : columns) table.declaredLength.insert(c, c == "MEGNEVEZES" ? 20 : 30);
    }
    // A row: given values, every other column null.
    VezerloFixture &row(const QHash<QString, QVariant> &values)
    {
        // The row gets an entry for every column of the table. A key missing from the given values
        // becomes an invalid QVariant, which reads as null, so a test names only the values it
        // cares about.
        QHash<QString, QVariant> all;
        for (const QString &c : columns) all.insert(c, values.value(c));
        // A misspelt column in test data would otherwise just vanish and the test would check a
        // row other than the one written. qFatal ends the whole run and names the key.
        for (auto it = values.begin(); it != values.end(); ++it)
            if (!columns.contains(it.key())) qFatal("fixture names an unknown column %s", qPrintable(it.key()));
        table.rows << ControlRow("q_vezerlo", all);
        // Returning the fixture lets rows be chained; they are stored in the order of the calls.
        return *this;
    }
};

// The type name and the catalogue type are separate arguments because the layout rules use them
// apart: MEGJ is a MEMO by type name and a BLOB in the catalogue, and
// catalogueTypeDecidesAlignment changes the catalogue type alone.
FormField field(const QString &name, const QString &typeName, int width, const QString &catalogue,
                bool notNull = false, ValueKind kind = ValueKind::Text)
{
    FormField f;
    f.name = name;
    f.typeName = typeName;
    f.displayWidth = width;
    f.catalogueType = catalogue;
    f.notNull = notNull;
    f.kind = kind;
    return f;
}

// The order matters. Tests change fields by position (0 is KOD, 1 is NEV), and columnForm expects
// lines and grid columns in this sequence. KOD and NEV are the two NOT NULL fields, on which the
// mandatory checks rely.
QVector<FormField> partnerFields()
{
    return {field("KOD", "INTEGER", 10, "INTEGER", true, ValueKind::Integer),
            field("NEV", "VARCHAR", 40, "VARCHAR", true),
            field("VAROS", "VARCHAR", 30, "VARCHAR"),
            field("MEGJ", "MEMO", 10, "BLOB"),
            field("JELSZO", "VARCHAR", 10, "VARCHAR"),
            field("AKTIV", "VARCHAR", 1, "VARCHAR")};
}

// Puts a scripted prompter in place for the length of a test, so messages and questions are
// recorded and answered without a user. The member p must stay declared before old: members are
// built in that order, and old's initialiser hands out the address of p. The destructor puts the
// previous prompter back before p is destroyed, so no pointer to a dead object stays behind.
struct PrompterGuard {
    ScriptedPrompter p;
    Prompter *old;
    PrompterGuard() : old(setPrompter(&p)) {}
    ~PrompterGuard() { setPrompter(old); }
};

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data fills the table for
// the slot without that ending, which then runs once per row. The class has no data members, so
// the tests share nothing but the global prompter and the default locale, and both are put in
// order around each run.
class TstMaintenanceRules : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test and each data row. The expected texts use the Hungarian decimal comma
    // and the no-break space between groups, so they must not depend on the machine's own locale.
    void init() { QLocale::setDefault(QLocale(QLocale::Hungarian, QLocale::Hungary)); }
    // Leaves the C locale behind whatever a test set, as formatPattern replaces the default for
    // its English rows.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    // ---- control tables ---------------------------------------------------------------------

    void jogosult_data()
    {
        // Denial is the single letter X in either case, compared with nothing trimmed. Any other
        // text in these rows grants, including the empty one, so a row without a rights code
        // leaves the field open.
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("granted");
        QTest::newRow("X denies") << "X" << false;
        QTest::newRow("lower-case x denies") << "x" << false;
        QTest::newRow("empty grants") << "" << true;
        QTest::newRow("W grants") << "W" << true;
        QTest::newRow("X after a blank grants (not trimmed)") << " X" << true;
        QTest::newRow("XX grants") << "XX" << true;
    }
    void jogosult()
    {
        QFETCH(QString, code);
        QFETCH(bool, granted);
        QCOMPARE(Jogosult(code), granted);
    }

    void missingMustExistColumnNamesIt()
    {
        // The column is missed only when a row needs it: the first table fails on its input field,
        // while the second, equally incomplete, is laid out because its row is a bare label.
        VezerloFixture v({}, {"EDITMASK"});
        v.row({{"SORREND", 1}, {"MEZO", "NEV"}, {"MEGNEVEZES", "Név"}});
        try {
            layoutControlTableForm(v.table, partnerFields(), "KOD,", LayoutMetrics{}, true);
            // QFAIL records the failure and returns from the slot; it is reached only if the
            // layout call did not throw.
            QFAIL("a row with an input field needs EDITMASK");
        } catch (const ProgramError &e) {
            QVERIFY2(e.message().contains("'EDITMASK'"), qPrintable(e.message()));
        }
        // A row without an input field never reads it.
        VezerloFixture labelsOnly({}, {"EDITMASK"});
        // With no MEZO the row has only a label, and it still takes one line of the form.
        labelsOnly.row({{"SORREND", 1}, {"MEGNEVEZES", "Címsor"}});
        QCOMPARE(layoutControlTableForm(labelsOnly.table, partnerFields(), "KOD,", LayoutMetrics{}, true).lines, 1);
    }

    void rekordPosAndMezoErtek()
    {
        // Each entry is name, type and value. X holds a null value, to set a column that is
        // present but null apart from one that is absent.
        const TSelectedRow row = {{"KOD", "INTEGER", 12}, {"NEV", "VARCHAR", "Alma"}, {"X", "VARCHAR", QVariant()}};
        QCOMPARE(RekordPos(row, "NEV"), 1);
        // Names are matched with their case, so "nev" does not find NEV and gives -1.
        QCOMPARE(RekordPos(row, "nev"), -1);
        QCOMPARE(MezoErtek(row, "KOD"), QString("12"));
        // A null value, an empty name and an unknown name all give an empty text. The caller
        // cannot tell them apart by MezoErtek and has to use RekordPos to learn whether a column
        // exists.
        QCOMPARE(MezoErtek(row, "X"), QString());
        QCOMPARE(MezoErtek(row, ""), QString());
        QCOMPARE(MezoErtek(row, "NINCS"), QString());
    }

    // ---- form layout --------------------------------------------------------------------------

    void editHossz_data()
    {
        // Only a VARCHAR takes its length from the display width. The numeric types have fixed
        // lengths whatever the width, so INTEGER at 11 and SMALLINT at 6 both give 10. A memo
        // gives -1 instead of a length, and a type not known to the rule falls back to 8.
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("length");
        QTest::newRow("varchar: its width") << "VARCHAR" << 40 << 40;
        QTest::newRow("integer") << "INTEGER" << 11 << 10;
        QTest::newRow("smallint") << "SMALLINT" << 6 << 10;
        QTest::newRow("float") << "FLOAT" << 22 << 13;
        QTest::newRow("double precision") << "DOUBLE PRECISION" << 22 << 13;
        QTest::newRow("memo") << "MEMO" << 10 << -1;
        QTest::newRow("other") << "Unknown" << 30 << 8;
    }
    void editHossz()
    {
        QFETCH(QString, type);
        QFETCH(int, width);
        QFETCH(int, length);
        QCOMPARE(EditHossz(type, width), length);
    }

    void splitModul_data()
    {
        // The text before the semicolon is the module, the text after it the table. A single name
        // serves as both, and an empty module takes the table's name, so neither part is empty in
        // these cases.
        QTest::addColumn<QString>("pmodul");
        QTest::addColumn<QString>("module");
        QTest::addColumn<QString>("table");
        QTest::newRow("one name") << "PARTNER" << "PARTNER" << "PARTNER";
        QTest::newRow("module;table") << "PARTNERM;PARTNER" << "PARTNERM" << "PARTNER";
        QTest::newRow("empty module") << ";PARTNER" << "PARTNER" << "PARTNER";
        QTest::newRow("X: the columns") << "X;PARTNER" << "X" << "PARTNER";
    }
    void splitModul()
    {
        QFETCH(QString, pmodul);
        QFETCH(QString, module);
        QFETCH(QString, table);
        // The kvarta:: prefix is needed because the slot has the same name: inside the class the
        // unqualified name finds the slot and hides the free function. The same holds for the
        // other qualified calls in this class.
        const ModuleAndTable r = kvarta::splitModul(pmodul);
        QCOMPARE(r.module, module);
        QCOMPARE(r.table, table);
    }

    // One line: label, button in the 38-pixel gap, field, extra texts; 21 pixels per line.
    void controlTableLineLayout()
    {
        // IRHATJA_JOG exists here but is null in every row. That must not take the write right
        // away, which is why E_KOD is expected to be enabled further down.
        VezerloFixture v({"IRHATJA_JOG", "NOTNULL", "ECOLOR"});
        // The three rows differ in what brings a field into the grid: KOD has an empty OSZLOPNEV
        // but is the key, VAROS has neither, and NEV has an OSZLOPNEV.
        v.row({{"SORREND", 1}, {"MEZO", "KOD"}, {"MEGNEVEZES", "Kód"}, {"OSZLOPNEV", ""}})
            .row({{"SORREND", 2}, {"MEZO", "VAROS"}, {"MEGNEVEZES", "Város"}, {"BUTTON", "SZOT"},
                  {"SZOT_", "VAROSOK"}, {"KEYNUM", 999}, {"SZOTMEZO", "NEV"}, {"SZOTWHERE", "AKTIV='I'"},
                  {"PLUSFIELD1", "VAROSOK.MEGYE"}, {"PLUSFIELD2", "VAROSOK.IRSZ"}, {"PLUSFIELD1H", 2},
                  {"PLUSFIELD2H", 3}, {"ECOLOR", " piros "}, {"NOTNULL", "i"}})
            .row({{"SORREND", 3}, {"MEZO", "NEV"}, {"MEGNEVEZES", "Név"}, {"OSZLOPNEV", "Partner neve"},
                  {"ECOLOR", "fakózöld"}});
        LayoutMetrics m;
        m.fontPoints = 10;
        // Wide enough that no field is cut at the right edge. NEV would start at 166 and be 10 +
        // 13 x 40 = 530 wide, ending at 696; in a box of 600 it would be shortened, as
        // controlTableRowKinds checks.
        m.boxWidth = 2000;
        const FormLayout f = layoutControlTableForm(v.table, partnerFields(), "KOD,", m, true);
        QCOMPARE(f.lines, 3);

        const ControlDesc *label = f.find("L_VAROS");
        const ControlDesc *button = f.find("B_VAROS");
        const ControlDesc *edit = f.find("E_VAROS");
        const ControlDesc *pf1 = f.find("PF1_VAROS");
        const ControlDesc *pf2 = f.find("PF2_VAROS");
        QVERIFY(label && button && edit && pf1 && pf2);
        // PLUSFIELD3 is null in this row, so no third extra text is made, although the column
        // exists.
        QVERIFY(!f.find("PF3_VAROS"));
        // VAROS is the second row, so its line starts at 1 x 21. The label sits 3 pixels lower
        // than the field, at 24, and NEV on the third line starts at 2 x 21 = 42.
        QCOMPARE(label->top, 21 + 3);
        QCOMPARE(edit->top, 21);
        QCOMPARE(f.find("E_NEV")->top, 42);
        // Label width W x (F - 2); the button at the label's room - 2, the field 40 pixels later.
        QCOMPARE(label->width, 20 * 8);
        // The caption is MEGNEVEZES with one blank put in front.
        QCOMPARE(label->caption, QString(" Város"));
        // With 20 characters the button starts at 2 + 120 + 6 - 2 = 126 and ends at 126 + 38 =
        // 164; the field starts at 166, which leaves two pixels between them.
        QCOMPARE(button->left, 2 + 20 * 6 + 6 - 2);
        QCOMPARE(button->width, 38);
        QCOMPARE(edit->left, button->left + 40);
        // For the label only the left edges are compared, since its width of 160 is more than the
        // 126 pixels in front of the button.
        QVERIFY(label->left < button->left && button->left + button->width <= edit->left);
        // The field runs from 166 to 566, so the first extra text starts at 576. The second
        // follows by the first one's PLUSFIELD1H of 2 characters x 10, at 596.
        QCOMPARE(pf1->left, edit->left + edit->width + 10);
        QCOMPARE(pf2->left, pf1->left + 10 * 2);
        // VARCHAR(30) at 10 points: 10 + 13 x 30.
        QCOMPARE(edit->maxLength, 30);
        QCOMPARE(edit->width, 10 + 13 * 30);
        // A field with a dictionary button is filled through it alone.
        QVERIFY(!edit->enabled);
        // The catalogue allows null in VAROS; the field is mandatory through NOTNULL in the
        // control row alone, and a lower-case "i" is enough.
        QVERIFY(edit->mandatory);
        QCOMPARE(edit->background, Background::Yellow);
        // ECOLOR was given as " piros " with blanks around it, so the name is trimmed before it is
        // looked up. Red comes out as 0x0000FF, which means the lowest byte holds the red part.
        QCOMPARE(edit->textColor, qint32(0x0000FF));
        QCOMPARE(f.find("E_NEV")->textColor, qint32(0x70C788));
        QCOMPARE(button->caption, QString("?"));
        QCOMPARE(button->hint, QString("Választás szótárból"));
        QVERIFY(button->bold);
        QCOMPARE(button->action, ButtonAction::Szot);
        // For a dictionary button the parameters come from the row in a fixed order: own field,
        // SZOT_, KEYNUM, SZOTMEZO, SZOTWHERE, PVEZERLO, PLUSFIELD1. PVEZERLO is an optional
        // column, so its absence gives an empty text and not an error as a must-exist column
        // would.
        QCOMPARE(button->parameter1, QString("VAROS"));
        QCOMPARE(button->parameter2, QString("VAROSOK"));
        QCOMPARE(button->parameter3, 999);
        QCOMPARE(button->parameter4, QString("NEV"));
        QCOMPARE(button->parameter5, QString("AKTIV='I'"));
        QCOMPARE(button->parameter6, QString());   // no PVEZERLO column
        QCOMPARE(button->parameter7, QString("VAROSOK.MEGYE"));
        QCOMPARE(pf1->hint, QString("VAROSOK.MEGYE"));
        // The tag of an extra text repeats its PLUSFIELD1H or PLUSFIELD2H, the same number that
        // sets its room on the line.
        QCOMPARE(pf1->tag, 2);
        QCOMPARE(pf2->tag, 3);
        // The key column on an INTEGER catalogue type: right-aligned, F x 10.
        const ControlDesc *kod = f.find("E_KOD");
        QVERIFY(kod->rightAligned);
        QCOMPARE(kod->width, 100);
        QVERIFY(kod->enabled);

        // Grid: the key column without OSZLOPNEV (titled with MEGNEVEZES) and NEV; not VAROS.
        QCOMPARE(f.sormezo, QStringList({"KOD", "NEV"}));
        QCOMPARE(f.gridColumns.at(0).title, QString("Kód"));
        QCOMPARE(f.gridColumns.at(1).title, QString("Partner neve"));
    }

    // Behaviour of single rows that the line test does not show.
    void controlTableRowKinds()
    {
        // The optional columns each change one row kind below; a null in them leaves the other
        // rows as they would be without the column.
        VezerloFixture v({"CHARCASE", "IRHATJA_JOG", "PWDCHAR", "PVEZERLO"});
        // Five rows for five kinds: a hidden field, a password, a memo without write right, a
        // checked field without write right, and a row with no field at all.
        v.row({{"SORREND", 1}, {"MEZO", "AKTIV"}, {"MEGNEVEZES", "Aktív"}, {"EDITMASK", "<rejt>"},
               {"OSZLOPNEV", "Aktív"}})
            .row({{"SORREND", 2}, {"MEZO", "JELSZO"}, {"MEGNEVEZES", "Jelszó"}, {"PWDCHAR", "*#"},
                  {"OSZLOPNEV", "Jelszó"}, {"CHARCASE", "k"}})
            .row({{"SORREND", 3}, {"MEZO", "MEGJ"}, {"MEGNEVEZES", "Megjegyzés"}, {"IRHATJA_JOG", "X"}})
            .row({{"SORREND", 4}, {"MEZO", " NEV "}, {"MEGNEVEZES", "Név"}, {"VALID", 6}, {"VALT_MEZO", "VAROS"},
                  {"IRHATJA_JOG", "x"}, {"BUTTON", "PIX"}, {"CHARCASE", "U"}})
            .row({{"SORREND", 5}, {"MEGNEVEZES", "Információ"}, {"BUTTON", "VALT"}, {"VALT_MEZO", "KOD"},
                  {"VALT_", "PARTNERINFO"}, {"PLUSFIELD1", "A.B"}, {"PLUSFIELD2", "C.D"}, {"PVEZERLO", "P1"}});
        LayoutMetrics m;
        // Narrow on purpose, so that the NEV field reaches the right edge and has to be cut.
        m.boxWidth = 600;
        const FormLayout f = layoutControlTableForm(v.table, partnerFields(), "KOD,", m, true);
        // Memo takes three lines.
        QCOMPARE(f.lines, 7);

        // A hidden field still gets its control under its usual name, so code that looks the field
        // up finds it. It is moved to the corner and taken out of the tab order, and its mask
        // stays readable in the hint.
        const ControlDesc *hidden = f.find("E_AKTIV");
        QVERIFY(!hidden->visible);
        QVERIFY(!hidden->tabStop);
        QCOMPARE(hidden->left, 0);
        QCOMPARE(hidden->top, 0);
        QCOMPARE(hidden->hint, QString("<rejt>"));

        const ControlDesc *pwd = f.find("E_JELSZO");
        // Only the first character of PWDCHAR is used, so "*#" masks with "*".
        QCOMPARE(pwd->passwordChar, QString("*"));
        // A lower-case "k" gives lower case here and "U" gives upper case for NEV below; without
        // the CHARCASE column the text stays as typed.
        QCOMPARE(pwd->letterCase, LetterCase::Lower);
        QVERIFY(!f.sormezo.contains("JELSZO"));   // a password never becomes a grid column

        const ControlDesc *memo = f.find("E_MEGJ");
        QCOMPARE(memo->kind, ControlKind::Memo);
        // The rights code "X" turns the field off, and the "x" of the NEV row does the same,
        // following the rule of Jogosult.
        QVERIFY(!memo->enabled);
        // A memo's change is followed by a flag, and updateParamValue goes by that flag rather
        // than by comparing the text with what was shown.
        QVERIFY(memo->tracksChanges);
        // Three lines give 63 pixels, of which the memo uses 60. Its width is not taken from a
        // length but fills the box up to 30 pixels from the right edge.
        QCOMPARE(memo->height, 60);
        QCOMPARE(memo->width, 600 - memo->left - 30);
        // Five lines lie above NEV: the hidden field, the password and the memo's three. That
        // gives 105 for the line and 108 for its label.
        QCOMPARE(f.find("L_NEV")->top, 21 * 5 + 3);   // after the memo's three lines

        // Blanks around MEZO are dropped from the names; VALID 6 puts VALT_MEZO on the label.
        const ControlDesc *nev = f.find("E_NEV");
        QVERIFY(nev);
        // The tag carries the VALID code to the exit check; 6 is the product check that
        // validal_data covers.
        QCOMPARE(nev->tag, 6);
        QVERIFY(nev->validates);
        QVERIFY(!nev->enabled);                 // no write right
        QCOMPARE(nev->letterCase, LetterCase::Upper);
        QCOMPARE(f.find("L_NEV")->hint, QString("VAROS"));
        // Clamped to the scroll box: 10 + left + width = 600 - 21.
        QCOMPARE(nev->left + nev->width, 600 - 21);
        QVERIFY(!f.find("B_NEV")->enabled);     // the button follows the write right too
        QCOMPARE(f.find("B_NEV")->caption, QString("Kép"));
        QCOMPARE(f.find("B_NEV")->action, ButtonAction::None);

        // A row without MEZO: names from SORREND (and VALT_ for the first extra text).
        QVERIFY(f.find("L_5"));
        const ControlDesc *valt = f.find("B_5");
        QVERIFY(valt);
        QCOMPARE(valt->caption, QString("+"));
        QCOMPARE(valt->action, ButtonAction::Valt);
        // A VALT button takes its first two parameters from VALT_MEZO and VALT_, where a SZOT
        // button takes them from the row's own field and SZOT_.
        QCOMPARE(valt->parameter1, QString("KOD"));
        QCOMPARE(valt->parameter2, QString("PARTNERINFO"));
        QCOMPARE(valt->parameter6, QString("P1"));
        QVERIFY(f.find("PF1_PARTNERINFO"));
        QVERIFY(f.find("PF2_5"));
        QVERIFY(!f.find("E_5"));
    }

    void buttonKinds_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("funkcio");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<int>("action");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("editEnabled");
        // In this table a button closes the field to typing, because the value is meant to come
        // through the button. PIX is the one exception: it shows a picture and leaves the field
        // open.
        QTest::newRow("SZOT") << "SZOT" << 0 << "?" << "Választás szótárból" << true << int(ButtonAction::Szot) << true << false;
        QTest::newRow("VALT") << "VALT" << 0 << "+" << "További információk" << true << int(ButtonAction::Valt) << true << false;
        QTest::newRow("PIX") << "PIX" << 0 << "Kép" << "Kép megjelenítése" << false << int(ButtonAction::None) << true << true;
        QTest::newRow("TEXT") << "TEXT" << 0 << "Text" << "Szövegfájl szerkesztése" << false << int(ButtonAction::TextEdit) << true << false;
        QTest::newRow("DATE") << "DATE" << 0 << "Nap" << "" << false << int(ButtonAction::GetDatum) << true << false;
        QTest::newRow("KPN") << "KPN" << 0 << "Név?" << "" << false << int(ButtonAction::None) << true << false;
        QTest::newRow("UGYF") << "UGYF" << 0 << "Név?" << "" << false << int(ButtonAction::None) << true << false;
        QTest::newRow("FORM") << "FORM" << 0 << "+" << "További információk" << false << int(ButtonAction::FormHiv) << true << false;
        // A BUTTON text that is none of the named kinds is decided by FUNKCIO. With 0 the text
        // itself is the list of allowed letters, and it also becomes the caption and the end of
        // the hint.
        QTest::newRow("letters") << "IN" << 0 << "IN" << "Megadható értékek: IN" << false << int(ButtonAction::BetuValt) << true << false;
        // With the same text "ABC", FUNKCIO 2 gives a button that is made but not visible, 4 gives
        // the name caption, and 7 a visible button with neither caption nor action. The field
        // stays closed in all three.
        QTest::newRow("hidden") << "ABC" << 2 << "Memo" << "" << false << int(ButtonAction::None) << false << false;
        QTest::newRow("name") << "ABC" << 4 << "Név?" << "" << false << int(ButtonAction::None) << true << false;
        QTest::newRow("inert") << "ABC" << 7 << "" << "" << false << int(ButtonAction::None) << true << false;
    }
    void buttonKinds()
    {
        QFETCH(QString, button);
        QFETCH(int, funkcio);
        QFETCH(QString, caption);
        QFETCH(QString, hint);
        QFETCH(bool, bold);
        QFETCH(int, action);
        QFETCH(bool, visible);
        QFETCH(bool, editEnabled);
        VezerloFixture v;
        // VALT_MEZO is filled for every kind, with a field other than the row's own. Only so can
        // the check of parameter1 show which of the two a button uses.
        v.row({{"SORREND", 1}, {"MEZO", "VAROS"}, {"MEGNEVEZES", "Város"}, {"BUTTON", button}, {"FUNKCIO", funkcio},
               {"VALT_MEZO", "KOD"}});
        const FormLayout f = layoutControlTableForm(v.table, partnerFields(), "KOD,", LayoutMetrics{}, false);
        const ControlDesc *b = f.find("B_VAROS");
        QVERIFY(b);
        QCOMPARE(b->caption, caption);
        QCOMPARE(b->hint, hint);
        QCOMPARE(b->bold, bold);
        QCOMPARE(int(b->action), action);
        QCOMPARE(b->visible, visible);
        // A "VALT" button works on VALT_MEZO, every other on the row's own field.
        QCOMPARE(b->parameter1, button == "VALT" ? QString("KOD") : QString("VAROS"));
        QCOMPARE(f.find("E_VAROS")->enabled, editEnabled);
        QVERIFY(f.gridColumns.isEmpty());
    }

    void badControlRows()
    {
        // A column the table does not have: the data-access error naming it.
        VezerloFixture v;
        // In a control row an unknown field is an error that stops the layout, unlike MezoErtek,
        // which answers the same name with an empty text.
        v.row({{"SORREND", 1}, {"MEZO", "NINCS"}, {"MEGNEVEZES", "x"}});
        try {
            layoutControlTableForm(v.table, partnerFields(), "KOD,", LayoutMetrics{}, true);
            QFAIL("unknown column accepted");
        } catch (const ProgramError &e) {
            QVERIFY2(e.message().contains("'NINCS'"), qPrintable(e.message()));
        }
        // A letter-cycling kind without FUNKCIO fails naming FUNKCIO.
        VezerloFixture w({}, {"FUNKCIO"});
        // "IN" is not one of the named button kinds, so the layout has to read FUNKCIO to decide
        // what to do, and the missing column stops it.
        w.row({{"SORREND", 1}, {"MEZO", "AKTIV"}, {"MEGNEVEZES", "Aktív"}, {"BUTTON", "IN"}});
        QVERIFY_THROWS_EXCEPTION(ProgramError, layoutControlTableForm(w.table, partnerFields(), "", LayoutMetrics{}, false));
        // A SORREND of text type names the controls all the same.
        VezerloFixture t;
        t.row({{"SORREND", "A1"}, {"MEGNEVEZES", "Címsor"}, {"BUTTON", "FORM"}, {"SZOT_", "EGYEB"}});
        const FormLayout f = layoutControlTableForm(t.table, partnerFields(), "", LayoutMetrics{}, false);
        QVERIFY(f.find("L_A1") && f.find("B_A1"));
        // A FORM button normally passes its own field. This row has none, so the first parameter
        // is built from FORM_ and SORREND.
        QCOMPARE(f.find("B_A1")->parameter1, QString("FORM_A1"));
    }

    // Without the optional columns every field is enabled, as typed, visible, black and only
    // mandatory when the database says so.
    void withoutOptionalColumns()
    {
        VezerloFixture v;
        // NEV and VAROS differ here only in the catalogue's NOT NULL, so the difference in
        // mandatory at the end can come from nowhere else.
        v.row({{"SORREND", 1}, {"MEZO", "NEV"}, {"MEGNEVEZES", "Név"}})
            .row({{"SORREND", 2}, {"MEZO", "VAROS"}, {"MEGNEVEZES", "Város"}});
        const FormLayout f = layoutControlTableForm(v.table, partnerFields(), "KOD,", LayoutMetrics{}, true);
        for (const char *n : {"E_NEV", "E_VAROS"}) {
            const ControlDesc *e = f.find(n);
            QVERIFY(e->enabled && e->visible && e->tabStop);
            QCOMPARE(e->letterCase, LetterCase::AsTyped);
            QVERIFY(e->passwordChar.isEmpty());
            QCOMPARE(e->textColor, 0);
        }
        QVERIFY(f.find("E_NEV")->mandatory);   // NOT NULL in the catalogue
        QVERIFY(!f.find("E_VAROS")->mandatory);
    }

    // A computed column's input is read-only and grey, never mandatory, in both forms; the lists
    // leave out the hidden field and mask the password field.
    void computedFieldsAndListRules()
    {
        VezerloFixture v({"PWDCHAR"});
        v.row({{"SORREND", 1}, {"MEZO", "NEV"}, {"MEGNEVEZES", "Név"}})
            .row({{"SORREND", 2}, {"MEZO", "JELSZO"}, {"MEGNEVEZES", "Jelszó"}, {"PWDCHAR", "#"}})
            .row({{"SORREND", 3}, {"MEZO", "AKTIV"}, {"MEGNEVEZES", "Aktív"}, {"EDITMASK", "<rejt>"}})
            .row({{"SORREND", 4}, {"MEZO", "VAROS"}, {"MEGNEVEZES", "Város"}});
        QVector<FormField> fields = partnerFields();
        // NEV is chosen because withoutOptionalColumns shows that it is mandatory through the
        // catalogue. Computed has to win over NOT NULL: the user cannot type into the field, so a
        // demand to fill it could never be met.
        fields[1].computed = true;   // NEV, NOT NULL in the catalogue
        const FormLayout control = layoutControlTableForm(v.table, fields, "KOD,", LayoutMetrics{}, false);
        const FormLayout columns = layoutColumnForm(fields, LayoutMetrics{}, false);
        // Both layouts go through the same checks, since the rule for computed fields must not
        // depend on which form shows them.
        for (const FormLayout *f : {&control, &columns}) {
            const ControlDesc *nev = f->find("E_NEV");
            QVERIFY(nev->computed && !nev->mandatory);
            QCOMPARE(nev->background, Background::ReadOnly);
            QVERIFY(!f->find("E_VAROS")->computed);
        }
        // The list rules are derived from the finished layout and not from the control table.
        // AKTIV is left out through its hidden control, and JELSZO is shown as "#" through its
        // password character.
        const ListFieldRules r = listFieldRules(control);
        QCOMPARE(r.hidden, QStringList({"AKTIV"}));
        QCOMPARE(r.masked.value("JELSZO"), QChar('#'));
        QCOMPARE(r.masked.size(), 1);
        // The same fields laid out without a control table carry no mask and no password
        // character, so nothing is hidden or masked, JELSZO included.
        QVERIFY(listFieldRules(columns).isEmpty());
    }

    // On SQL Server an integer's catalogue type is INT: left-aligned, width F x 11 + 6... by the
    // edit rule F + (F + 3) x 10 = 140 in the control-table form.
    void catalogueTypeDecidesAlignment()
    {
        VezerloFixture v;
        v.row({{"SORREND", 1}, {"MEZO", "KOD"}, {"MEGNEVEZES", "Kód"}});
        QVector<FormField> fields = partnerFields();
        // Only the catalogue type changes and the type name stays INTEGER. The field then loses
        // the right alignment and the special width of 100 and gets the general one, 10 + 13 x 10
        // = 140.
        fields[0].catalogueType = "INT";
        const FormLayout f = layoutControlTableForm(v.table, fields, "KOD,", LayoutMetrics{}, false);
        QVERIFY(!f.find("E_KOD")->rightAligned);
        QCOMPARE(f.find("E_KOD")->width, 140);
    }

    void columnForm()
    {
        LayoutMetrics m;
        m.boxWidth = 1500;
        const FormLayout f = layoutColumnForm(partnerFields(), m, true);
        QCOMPARE(f.lines, 8);   // six columns, the memo three lines
        // Without control rows every field goes into the grid, in the order of the fields. That
        // includes the memo and JELSZO, which the other form keeps out because of PWDCHAR.
        QCOMPARE(f.sormezo, QStringList({"KOD", "NEV", "VAROS", "MEGJ", "JELSZO", "AKTIV"}));
        QCOMPARE(f.gridColumns.at(1).title, QString("NEV"));
        const ControlDesc *nev = f.find("E_NEV");
        // Lines are 22 pixels high in this form, not 21, and the field sits one pixel below the
        // top of its line.
        QCOMPARE(nev->top, 22 + 1);
        // The room for the labels is fixed here, since there is no MEGNEVEZES length to go by:
        // fields start at 370.
        QCOMPARE(nev->left, 2 + 10 + 320 + 38);
        // Another width rule than in the control-table form: (40 + 1) x 10 + 6 = 416 for a
        // VARCHAR(40), where the other form gives 530.
        QCOMPARE(nev->width, 10 * 41 + 6);
        QVERIFY(nev->mandatory);
        QCOMPARE(f.find("E_KOD")->width, 100);
        QVERIFY(f.find("E_KOD")->rightAligned);
        QCOMPARE(f.find("E_MEGJ")->kind, ControlKind::Memo);
        // JELSZO is the fifth field but starts on the seventh line: three single lines and the
        // memo's three lie above it, so 6 x 22 + 1 = 133.
        QCOMPARE(f.find("E_JELSZO")->top, 22 * 6 + 1);
        int labels = 0;
        for (const ControlDesc &c : f.controls)
            if (c.kind == ControlKind::Label) {
                ++labels;
                // Labels have no name in this form, so find cannot fetch them and they have to be
                // counted by going through the controls.
                QVERIFY(c.name.isEmpty());
                QVERIFY(c.bold);
            }
        QCOMPARE(labels, 6);
        // The last argument decides whether grid columns are collected; the controls are made
        // either way.
        QVERIFY(layoutColumnForm(partnerFields(), m, false).sormezo.isEmpty());
    }

    // ---- generated statements -------------------------------------------------------------------

    void sqlGenLines_data()
    {
        // A statement is a list of lines. A comma follows each item but the last, so a change in
        // how lines are joined has to keep the order and the last line's missing comma.
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("insert");
        QTest::addColumn<QStringList>("update");
        QTest::addColumn<QStringList>("del");
        // UPDATE sets the key column too and finds the row by :OLD_ID. With separate parameters
        // for the old and the new value, a changed key still reaches the row that was read. DELETE
        // has no new value, so it uses the plain name.
        QTest::newRow("one key column")
            << QStringList{"ID", "NAME"} << "ID"
            << QStringList{"INSERT INTO ORDERS (", "ID,", "NAME", ") VALUES (", ":ID,", ":NAME", ")"}
            << QStringList{"UPDATE ORDERS SET", "ID= :ID,", "NAME= :NAME", "WHERE ID= :OLD_ID"}
            << QStringList{"DELETE FROM ORDERS", "WHERE ID= :ID"};
        // The key list is trimmed, so " A,B " means A and B. The first condition starts with WHERE
        // and each further one with AND.
        QTest::newRow("two key columns, blanks around the list")
            << QStringList{"A", "B", "C"} << " A,B "
            << QStringList{"INSERT INTO ORDERS (", "A,", "B,", "C", ") VALUES (", ":A,", ":B,", ":C", ")"}
            << QStringList{"UPDATE ORDERS SET", "A= :A,", "B= :B,", "C= :C", "WHERE A= :OLD_A", "AND B= :OLD_B"}
            << QStringList{"DELETE FROM ORDERS", "WHERE A= :A", "AND B= :B"};
        // With no key named, all columns together identify the row, in UPDATE by their old values
        // and in DELETE by the plain names.
        QTest::newRow("no key: every column")
            << QStringList{"A", "B"} << ""
            << QStringList{"INSERT INTO ORDERS (", "A,", "B", ") VALUES (", ":A,", ":B", ")"}
            << QStringList{"UPDATE ORDERS SET", "A= :A,", "B= :B", "WHERE A= :OLD_A", "AND B= :OLD_B"}
            << QStringList{"DELETE FROM ORDERS", "WHERE A= :A", "AND B= :B"};
    }
    void sqlGenLines()
    {
        QFETCH(QStringList, columns);
        QFETCH(QString, key);
        QFETCH(QStringList, insert);
        QFETCH(QStringList, update);
        QFETCH(QStringList, del);
        const GeneratedStatements g = kvarta::sqlGenLines("ORDERS", columns, key);
        QCOMPARE(g.insert, insert);
        QCOMPARE(g.update, update);
        QCOMPARE(g.del, del);
    }

    void paramColumn()
    {
        const QString thirty = QString(30, u'N');
        // The way back from a parameter name to its column. Dropping the prefix from these 34
        // characters leaves the full 30-character name, so the prefix must not count towards the
        // length limit.
        QCOMPARE(kvarta::paramColumn("OLD_" + thirty), thirty);
        // The prefix is recognised in lower case as well, and the case of the rest is kept.
        QCOMPARE(kvarta::paramColumn("old_KOD"), QString("KOD"));
        QCOMPARE(kvarta::paramColumn("KOD"), QString("KOD"));
        // After the prefix 31 characters remain, and the name is cut to 30.
        QCOMPARE(kvarta::paramColumn("OLD_" + thirty + "X"), thirty);
    }

    // ---- display formats ----------------------------------------------------------------------

    void formatPattern_data()
    {
        // The value is passed as decimal text and not as a double, so rounding looks at the digits
        // as written and not at the nearest binary number.
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("text");
        QTest::newRow("0.00 en") << "en" << "2.5" << "0.00" << "2.50";
        QTest::newRow("0.00 hu") << "hu" << "2.5" << "0.00" << "2,50";
        // The digit after the last kept one is a 5, so 2.345 goes up to 2.35. The next row shows
        // that the sign does not change this: -2.345 moves away from zero to -2.35.
        QTest::newRow("half away from zero on exact digits") << "en" << "2.345" << "0.00" << "2.35";
        QTest::newRow("negative half") << "en" << "-2.345" << "0.00" << "-2.35";
        // The carry runs through every 9 and adds a digit in front; the whole part grows beyond
        // the pattern's single place and nothing is cut.
        QTest::newRow("carry into the whole part") << "en" << "999.995" << "0.00" << "1000.00";
        // The sign is decided after rounding: -0.001 becomes 0.00, which must not be shown as
        // -0.00.
        QTest::newRow("negative zero loses its sign") << "en" << "-0.001" << "0.00" << "0.00";
        QTest::newRow("grouping en") << "en" << "1234567.891" << "#,##0.00" << "1,234,567.89";
        // The comma in the pattern only asks for grouping. Which mark appears comes from the
        // locale: a no-break space in Hungarian, with the decimal point turned into a comma.
        QTest::newRow("grouping hu") << "hu" << "1234567.891" << "#,##0.00" << "1\u00A0234\u00A0567,89";
        QTest::newRow("grouping small") << "en" << "12" << "#,##0.00" << "12.00";
        // Blanks in a pattern are literal characters, not grouping. They appear only where digits
        // stand to their left, so 123 comes out without leading blanks, and 1234.5 is rounded
        // first and then split as "1 235".
        QTest::newRow("literal blanks") << "en" << "1234567" << "### ### ##0" << "1 234 567";
        QTest::newRow("literal blanks, short") << "en" << "123" << "### ### ##0" << "123";
        QTest::newRow("literal blanks, rounded") << "en" << "1234.5" << "### ### ##0" << "1 235";
        // A # leaves out a zero that carries no value, both the 0 before the point and the unused
        // second decimal, so 0.5 becomes ".5".
        QTest::newRow("optional decimals") << "en" << "0.5" << "#.##" << ".5";
        // Digits fill the pattern from the right. The last three go behind the blank and all the
        // remaining nine stand in front of it, so a number longer than its pattern loses nothing.
        QTest::newRow("digits beyond the pattern") << "en" << "123456789012" << "### ##0" << "123456789 012";
        QTest::newRow("prefix and suffix") << "en" << "5" << "0.0 Ft" << "5.0 Ft";
        QTest::newRow("exponent input") << "en" << "1.5e3" << "0" << "1500";
    }
    void formatPattern()
    {
        QFETCH(QString, locale);
        QFETCH(QString, value);
        QFETCH(QString, pattern);
        QFETCH(QString, text);
        // The formatter reads the default locale, so it has to be set before the call. It replaces
        // the one set in init, and cleanup removes it again.
        QLocale::setDefault(locale == "hu" ? QLocale(QLocale::Hungarian, QLocale::Hungary)
                                           : QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(formatDecimalPattern(value, pattern), text);
    }

    void fieldDisplayText_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<int>("maxLength");
        QTest::addColumn<QString>("text");
        // Only a Float is filled with blanks on the left up to the field's length: "2,50" has 4
        // characters and gets 9 blanks to reach 13. The decimal and integer rows come out without
        // padding.
        QTest::newRow("float with a format, padded") << int(ValueKind::Float) << QVariant(2.5) << "0.00" << 13 << "         2,50";
        QTest::newRow("float without a format") << int(ValueKind::Float) << QVariant(1.5) << "" << 13 << "          1,5";
        // A decimal travels as text. This value has 16 digits, more than a double is sure to keep,
        // and only its decimal sign is changed.
        QTest::newRow("decimal keeps its digits") << int(ValueKind::Decimal) << QVariant("12345678901234.57") << "" << 18 << "12345678901234,57";
        QTest::newRow("decimal with a format") << int(ValueKind::Decimal) << QVariant("1234.5") << "#,##0.00" << 18 << "1\u00A0234,50";
        QTest::newRow("date") << int(ValueKind::Date) << QVariant(QDate(2023, 1, 15)) << "" << 10 << "2023.01.15";
        QTest::newRow("timestamp") << int(ValueKind::Timestamp) << QVariant(QDateTime(QDate(2023, 1, 15), QTime(9, 5, 7))) << "" << 19 << "2023.01.15 09:05:07";
        // A null of a given type is shown as an empty text, not as 0, so the user can tell it from
        // a stored zero.
        QTest::newRow("null") << int(ValueKind::Integer) << QVariant(QMetaType(QMetaType::Int)) << "" << 10 << "";
        QTest::newRow("integer") << int(ValueKind::Integer) << QVariant(42) << "" << 10 << "42";
    }
    void fieldDisplayText()
    {
        QFETCH(int, kind);
        QFETCH(QVariant, value);
        QFETCH(QString, mask);
        QFETCH(int, maxLength);
        QFETCH(QString, text);
        QCOMPARE(kvarta::fieldDisplayText(ValueKind(kind), value, mask, maxLength), text);
    }

    // ---- values a save sends ----------------------------------------------------------------------

    void valueFromText_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QVariant>("value");
        // A number field with only blanks is empty and sends NULL. The null has a type, as the
        // type check in valueFromText requires; a text field treats the same blank as a value.
        QTest::newRow("empty integer: NULL") << int(FieldType::ftInteger) << " " << false << QVariant(QMetaType(QMetaType::LongLong));
        QTest::newRow("integer") << int(FieldType::ftInteger) << " -12 " << false << QVariant(qlonglong(-12));
        QTest::newRow("integer abc refused") << int(FieldType::ftInteger) << "abc" << true << QVariant();
        QTest::newRow("integer with decimals refused") << int(FieldType::ftInteger) << "1,5" << true << QVariant();
        // The limits belong to the column: 40000 is above the smallint limit of 32767 and
        // 3000000000 above the integer limit of 2147483647, while bigint takes the latter. Such a
        // value is refused, not cut.
        QTest::newRow("smallint overflow refused") << int(FieldType::ftSmallint) << "40000" << true << QVariant();
        QTest::newRow("integer overflow refused") << int(FieldType::ftInteger) << "3000000000" << true << QVariant();
        QTest::newRow("bigint") << int(FieldType::ftLargeint) << "3000000000" << false << QVariant(qlonglong(3000000000LL));
        QTest::newRow("float comma") << int(FieldType::ftFloat) << "1,5" << false << QVariant(1.5);
        // Text in the form that the display functions produce must be readable again: leading
        // blanks and the no-break space between groups are dropped before the number is read.
        QTest::newRow("float grouped as shown") << int(FieldType::ftFloat) << "  1\u00A0234,50" << false << QVariant(1234.5);
        QTest::newRow("float abc refused") << int(FieldType::ftFloat) << "abc" << true << QVariant();
        QTest::newRow("empty float: NULL") << int(FieldType::ftFloat) << "" << false << QVariant(QMetaType(QMetaType::Double));
        QTest::newRow("empty decimal: NULL") << int(FieldType::ftBCD) << "  " << false << QVariant(QMetaType(QMetaType::QString));
        // Decimals stay text from the field to the parameter, so 0,29 is sent as exactly 0.29. A
        // detour through a double could change digits.
        QTest::newRow("decimal exact") << int(FieldType::ftBCD) << "0,29" << false << QVariant("0.29");
        // Either mark can be the decimal sign; in these rows it is the one that comes last. Points
        // before a comma are groups, giving 12345678.91, and in 1,234.5 the roles are swapped.
        // Where both marks are repeated, as in 1.2.3,4,5, no reading fits and the text is refused.
        QTest::newRow("decimal long") << int(FieldType::ftFMTBcd) << "12.345.678,91" << false << QVariant("12345678.91");
        QTest::newRow("decimal en grouping") << int(FieldType::ftBCD) << "1,234.5" << false << QVariant("1234.5");
        QTest::newRow("decimal -.5") << int(FieldType::ftBCD) << "-.5" << false << QVariant("-0.5");
        QTest::newRow("decimal refused") << int(FieldType::ftBCD) << "1.2.3,4,5" << true << QVariant();
        QTest::newRow("date") << int(FieldType::ftDate) << "2023.01.15" << false << QVariant(QDate(2023, 1, 15));
        QTest::newRow("date short form") << int(FieldType::ftDate) << "20230115" << false << QVariant(QDate(2023, 1, 15));
        // A date without a day means the first of the month, the same reading that datumStart
        // gives the picker.
        QTest::newRow("date year and month") << int(FieldType::ftDate) << "2023.02" << false << QVariant(QDate(2023, 2, 1));
        // A day the month does not have is refused rather than carried over into March.
        QTest::newRow("date invalid refused") << int(FieldType::ftDate) << "2023.02.30" << true << QVariant();
        QTest::newRow("date empty: NULL") << int(FieldType::ftDate) << "" << false << QVariant(QMetaType(QMetaType::QDate));
        QTest::newRow("timestamp") << int(FieldType::ftTimeStamp) << "2023.01.15 10:20:30" << false
                                   << QVariant(QDateTime(QDate(2023, 1, 15), QTime(10, 20, 30)));
        // A missing time counts as midnight, but a wrong one makes the whole text refused instead
        // of falling back to the date.
        QTest::newRow("timestamp date only") << int(FieldType::ftTimeStamp) << "2023.01.15" << false
                                             << QVariant(QDateTime(QDate(2023, 1, 15), QTime(0, 0)));
        QTest::newRow("timestamp bad time refused") << int(FieldType::ftTimeStamp) << "2023.01.15 25:00" << true << QVariant();
        // Blanks and the apostrophe go out as typed. The generated statements hold parameters, so
        // the value is not part of the SQL text and needs no quoting.
        QTest::newRow("text as typed") << int(FieldType::ftString) << " a'b " << false << QVariant(" a'b ");
        QTest::newRow("empty text: NULL") << int(FieldType::ftString) << "" << false << QVariant(QMetaType(QMetaType::QString));
        QTest::newRow("blank text stays a blank") << int(FieldType::ftString) << " " << false << QVariant(" ");
    }
    void valueFromText()
    {
        QFETCH(int, type);
        QFETCH(QString, text);
        QFETCH(bool, refused);
        QFETCH(QVariant, value);
        const ParamValue v = kvarta::valueFromText("MEZO1", ColumnType{FieldType(type), 2}, text);
        QCOMPARE(v.status == ParamValue::Refused, refused);
        // A refused text has no value to compare. What counts is that the message names the field,
        // so the user knows which one to correct.
        if (refused) {
            QVERIFY2(v.message.contains("MEZO1"), qPrintable(v.message));
            return;
        }
        QCOMPARE(v.status, ParamValue::Set);
        // The types are compared as well, because QVariant treats numbers of different types as
        // equal when their values match; a double sent for an integer column would otherwise pass.
        QCOMPARE(v.value.metaType(), value.metaType());
        QCOMPARE(v.value.isNull(), value.isNull());
        QCOMPARE(v.value, value);
    }

    void insertKeepsDefaultsForOtherKinds()
    {
        FieldState s;
        s.text = "true";
        // Keep means that no value is supplied from the form. A boolean is not read from its text,
        // and in the next line a column without a control, passed as nullptr, has nothing to read.
        QCOMPARE(insertParamValue("B", ColumnType{FieldType::ftBoolean}, &s).status, ParamValue::Keep);
        QCOMPARE(insertParamValue("B", ColumnType{FieldType::ftInteger}, nullptr).status, ParamValue::Keep);
        FieldState memo;
        memo.isMemo = true;
        memo.text = "a\nb";
        QCOMPARE(insertParamValue("M", ColumnType{FieldType::ftMemo}, &memo).value, QVariant("a\nb"));
        // A new row's untouched fields are NULL, not '' or 0.
        for (ValueKind k : {ValueKind::Text, ValueKind::Memo, ValueKind::Integer, ValueKind::Float, ValueKind::Decimal,
                            ValueKind::Boolean, ValueKind::Blob}) {
            // An invalid QVariant also counts as null, so isNull alone would not be enough.
            // Together the two checks ask for a NULL that has a type; only the Unknown kind gives
            // an invalid one.
            QVERIFY(insertDefault(k).isValid());
            QVERIFY(insertDefault(k).isNull());
        }
        FieldState emptiedMemo;
        emptiedMemo.isMemo = true;
        // An emptied memo is sent as NULL, just like an emptied text field.
        QVERIFY(insertParamValue("M", ColumnType{FieldType::ftMemo}, &emptiedMemo).value.isNull());
        QVERIFY(insertDefault(ValueKind::Date).isNull());
        QVERIFY(!insertDefault(ValueKind::Unknown).isValid());
    }

    void updateValue_data()
    {
        // The columns describe one field at save time: the text shown when the record was read,
        // the text now, and the value the database holds. With control false the form has no input
        // for the column.
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("control");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QVariant>("sent");
        // The expected nulls have types, although the stored value in the first two rows is a
        // QVariant without one. The update must give the null the type of its column.
        const QVariant nullString(QMetaType(QMetaType::QString));
        const QVariant nullInt(QMetaType(QMetaType::LongLong));
        QTest::newRow("untouched NULL text stays NULL") << int(FieldType::ftString) << true << "" << "" << QVariant() << nullString;
        QTest::newRow("untouched NULL integer stays NULL") << int(FieldType::ftInteger) << true << "" << "" << QVariant() << nullInt;
        QTest::newRow("emptied integer: NULL") << int(FieldType::ftInteger) << true << "5" << "" << QVariant(5) << nullInt;
        QTest::newRow("emptied text: NULL") << int(FieldType::ftString) << true << "x" << "" << QVariant("x") << nullString;
        QTest::newRow("changed float comma") << int(FieldType::ftFloat) << true << "    1" << "1,5" << QVariant(1.0) << QVariant(1.5);
        // The text still has the padding from fieldDisplayText. A field nobody touched must give
        // 2.5 again and not be refused for its blanks.
        QTest::newRow("untouched padded float keeps value") << int(FieldType::ftFloat) << true << "         2,50" << "         2,50" << QVariant(2.5) << QVariant(2.5);
        QTest::newRow("untouched decimal as exact text") << int(FieldType::ftBCD) << true << "0,29" << "0,29" << QVariant("0.29") << QVariant("0.29");
        // A column that is not on the form must keep its value. Its empty texts here mean that
        // there is no input, not that the user emptied one.
        QTest::newRow("no control: stored") << int(FieldType::ftString) << false << "" << "" << QVariant("régi") << QVariant("régi");
        QTest::newRow("changed date") << int(FieldType::ftDate) << true << "2023.01.15" << "2023.01.20" << QVariant(QDate(2023, 1, 15)) << QVariant(QDate(2023, 1, 20));
        QTest::newRow("emptied date: NULL") << int(FieldType::ftDate) << true << "2023.01.15" << "" << QVariant(QDate(2023, 1, 15)) << QVariant(QMetaType(QMetaType::QDate));
    }
    void updateValue()
    {
        QFETCH(int, type);
        QFETCH(bool, control);
        QFETCH(QString, shown);
        QFETCH(QString, text);
        QFETCH(QVariant, stored);
        QFETCH(QVariant, sent);
        FieldState s;
        s.shownText = shown;
        s.text = text;
        // A null pointer stands for the missing control, as in insertParamValue.
        const ParamValue v = updateParamValue("F", ColumnType{FieldType(type), 2}, control ? &s : nullptr, stored);
        QCOMPARE(v.status, ParamValue::Set);
        QCOMPARE(v.value.isNull(), sent.isNull());
        QCOMPARE(v.value.metaType(), sent.metaType());
        QCOMPARE(v.value, sent);
    }

    void updateRefusesBadNumber()
    {
        FieldState s;
        s.shownText = "1";
        // The text differs from the shown one, so it is read as a number and refused; the stored 1
        // is not sent quietly in its place.
        s.text = "abc";
        const ParamValue v = updateParamValue("DARAB", ColumnType{FieldType::ftInteger}, &s, 1);
        QCOMPARE(v.status, ParamValue::Refused);
        QVERIFY(v.message.contains("DARAB"));
        FieldState memo;
        memo.isMemo = true;
        memo.text = "új";
        // The text is filled but memoChanged is still false, so the stored null is sent. For a
        // memo the flag decides, and the difference between the texts does not.
        QCOMPARE(updateParamValue("M", ColumnType{FieldType::ftMemo}, &memo, QVariant()).value.isNull(), true);
        memo.memoChanged = true;
        QCOMPARE(updateParamValue("M", ColumnType{FieldType::ftMemo}, &memo, QVariant()).value, QVariant("új"));
    }

    void uresKotelezoMezo()
    {
        FormValues form;
        FieldState mandatoryEmpty;
        mandatoryEmpty.mandatory = true;
        // The copies are taken after mandatory is set, so both blank and memo are mandatory as
        // well.
        FieldState blank = mandatoryEmpty;
        blank.text = " ";   // not trimmed: a blank counts as filled
        FieldState memo = mandatoryEmpty;
        memo.isMemo = true;
        // For a memo the first line decides. It is empty here, so the memo is reported although
        // the second line has text.
        memo.text = "\nsecond line";
        FieldState optional;
        form.set("NEV", mandatoryEmpty);
        form.set("KOD", mandatoryEmpty);
        form.set("VAROS", blank);
        form.set("MEGJ", memo);
        form.set("AKTIV", optional);
        // Each reported name is followed by a semicolon, the last one too. ID has no entry in the
        // form and is passed over; AKTIV is empty but optional.
        QCOMPARE(UresKotelezoMezo({"ID", "NEV", "VAROS", "KOD", "AKTIV"}, form), QString("NEV;KOD;"));
        QCOMPARE(UresKotelezoMezo({"MEGJ"}, form), QString("MEGJ;"));
        QCOMPARE(UresKotelezoMezo({}, form), QString());
    }

    void toggleReadOnly_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("keynum");
        QTest::addColumn<FormState>("state");
        QTest::addColumn<bool>("enabled");
        // The captions "+" and "Kép" belong to buttons that only show something, so they work
        // while browsing, and a KEYNUM of 1 does not close them. The other captions change the
        // field: they need insert or update mode, and KEYNUM 1 closes them even there.
        QTest::newRow("+ always") << "+" << 0 << FormState::Browse << true;
        QTest::newRow("Kép always") << "Kép" << 1 << FormState::Browse << true;
        QTest::newRow("? in browse") << "?" << 0 << FormState::Browse << false;
        QTest::newRow("? in insert") << "?" << 0 << FormState::Insert << true;
        QTest::newRow("keynum 1 never") << "?" << 1 << FormState::Update << false;
        QTest::newRow("keynum 1 in insert") << "Nap" << 1 << FormState::Insert << false;
    }
    void toggleReadOnly()
    {
        QFETCH(QString, caption);
        QFETCH(int, keynum);
        QFETCH(FormState, state);
        QFETCH(bool, enabled);
        QCOMPARE(paraButtonEnabled(caption, keynum, state), enabled);
        // Fields are the simpler case: they are read-only in browse mode and open in the other
        // states, with no regard to KEYNUM.
        QCOMPARE(editReadOnly(state), state == FormState::Browse);
    }

    // ---- exit checks of fields -------------------------------------------------------------------

    void validal_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("receiver");
        QTest::addColumn<QString>("multiplier");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("focusBack");
        QTest::addColumn<QString>("newText");       // "-" for none
        QTest::addColumn<QString>("receiverText");  // "-" for none
        // The receiver is the control that gets the focus. An edit can take a computed result, the
        // field's own button suspends the check, and anything else does neither.
        const int other = int(Receiver::Other), edit = int(Receiver::Edit), own = int(Receiver::OwnButton);
        QTest::newRow("1 valid") << 1 << "2023.01.15" << other << "" << "" << false << "-" << "-";
        // The message shows the date with points even if it was typed without them and does not
        // exist. Code 4 differs from code 1 only in letting an empty field pass.
        QTest::newRow("1 invalid") << 1 << "20230230" << other << "" << "Hibás dátum.\r2023.02.30" << true << "-" << "-";
        QTest::newRow("1 empty") << 1 << "" << other << "" << "Hibás dátum.\r" << true << "-" << "-";
        QTest::newRow("4 empty passes") << 4 << "  " << other << "" << "" << false << "-" << "-";
        QTest::newRow("4 invalid") << 4 << "2023.13.01" << other << "" << "Hibás dátum.\r2023.13.01" << true << "-" << "-";
        // Blanks count as empty here, unlike in UresKotelezoMezo, which takes a single blank as
        // filled.
        QTest::newRow("2 blanks") << 2 << "   " << other << "" << "Kötelező kitölteni." << true << "-" << "-";
        QTest::newRow("2 filled") << 2 << "a" << other << "" << "" << false << "-" << "-";
        QTest::newRow("3 zero") << 3 << "0" << other << "" << "Nem lehet nulla." << true << "-" << "-";
        QTest::newRow("3 empty") << 3 << "" << other << "" << "Nem lehet nulla." << true << "-" << "-";
        // The check compares text and not numbers: "0" and the empty text fail, while "00" passes.
        QTest::newRow("3 00 passes") << 3 << "00" << other << "" << "" << false << "-" << "-";
        // The results fit the number times 1.27, rounded to a whole one: 100 gives 127, 1 gives
        // 1.27 and so 1, and 10,5 gives 13.335 and so 13.
        QTest::newRow("5 100") << 5 << "100" << edit << "" << "" << false << "-" << "127";
        QTest::newRow("5 1") << 5 << "1" << edit << "" << "" << false << "-" << "1";
        QTest::newRow("5 decimals") << 5 << "10,5" << edit << "" << "" << false << "-" << "13";
        // The number is good but there is no edit to write the result into, so nothing is written
        // and nothing is reported.
        QTest::newRow("5 receiver not an edit") << 5 << "100" << other << "" << "" << false << "-" << "-";
        QTest::newRow("5 abc") << 5 << "abc" << edit << "" << "Nem jó szám." << true << "-" << "-";
        QTest::newRow("5 empty") << 5 << "" << edit << "" << "Nem jó szám." << true << "-" << "-";
        // The product is not rounded to a whole number: 2,5 x 4 gives 10 and 1,5 x 1,5 gives 2,25.
        // Without a multiplier field the check does nothing, but a text that is no number is still
        // reported.
        QTest::newRow("6 product") << 6 << "2,5" << edit << "4" << "" << false << "-" << "10";
        QTest::newRow("6 product with decimals") << 6 << "1,5" << edit << "1,5" << "" << false << "-" << "2,25";
        QTest::newRow("6 no multiplier field") << 6 << "2" << edit << "<none>" << "" << false << "-" << "-";
        QTest::newRow("6 abc") << 6 << "x" << edit << "4" << "Nem jó szám." << true << "-" << "-";
        // Codes 7 and 10 both give upper case. The accented letters matter: ő and ű must change
        // along with the plain ones.
        QTest::newRow("7 upper, accents") << 7 << "árvíztűrő tükörfúrógép" << other << "" << "" << false << "ÁRVÍZTŰRŐ TÜKÖRFÚRÓGÉP" << "-";
        QTest::newRow("10 upper") << 10 << "abc" << other << "" << "" << false << "ABC" << "-";
        // Outer blanks go and the first letter of each word is raised, but blanks between words
        // stay as they are. The rest of a word is not lowered, so mcDonald keeps its D.
        QTest::newRow("11 lower, accents") << 11 << "ŐSZ ÉS Ű" << other << "" << "" << false << "ősz és ű" << "-";
        QTest::newRow("98 name") << 98 << "  zöld   alma " << other << "" << "" << false << "Zöld   Alma" << "-";
        QTest::newRow("98 keeps other letters") << 98 << "mcDonald" << other << "" << "" << false << "McDonald" << "-";
        QTest::newRow("98 empty") << 98 << " " << other << "" << "Kötelező kitölteni." << true << "-" << "-";
        // Passing is not the same as doing nothing: the blanks are replaced by an empty text,
        // which is why "" is expected and not "-".
        QTest::newRow("99 empty passes") << 99 << "  " << other << "" << "" << false << "" << "-";
        QTest::newRow("99 name") << 99 << " kiss éva" << other << "" << "" << false << "Kiss Éva" << "-";
        QTest::newRow("101 empty fails") << 101 << "" << other << "" << "Hibás adóazonosító." << true << "-" << "-";
        QTest::newRow("101 bad check digit") << 101 << "8412861001" << other << "" << "Hibás adóazonosító." << true << "-" << "-";
        // The last digit checks the first nine, each multiplied by its position: 8 + 8 + 3 + 8 +
        // 40 + 36 + 7 + 0 + 0 = 110, and 110 mod 11 is 0. The row above ends in 1 and fails.
        QTest::newRow("101 valid") << 101 << "8412861000" << other << "" << "" << false << "-" << "-";
        QTest::newRow("102 empty passes") << 102 << "" << other << "" << "" << false << "-" << "-";
        // The first eight digits are weighted 3 and 7 in turn: 1 x 3 = 3, the rest are zeros, and
        // 3 mod 10 is the last digit. With a 4 at the end the number fails. An empty field passes
        // here but not under code 101.
        QTest::newRow("102 valid") << 102 << "100000003" << other << "" << "" << false << "-" << "-";
        QTest::newRow("102 invalid") << 102 << "100000004" << other << "" << "Hibás TAJszám." << true << "-" << "-";
        // Code 2 would refuse the empty field, but the user is on the way to the button that fills
        // it, so the check must not pull the focus back.
        QTest::newRow("own button: no check") << 2 << "" << own << "" << "" << false << "-" << "-";
        QTest::newRow("unknown code: nothing") << 42 << "" << other << "" << "" << false << "-" << "-";
    }
    void validal()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        QFETCH(int, receiver);
        QFETCH(QString, multiplier);
        QFETCH(QString, message);
        QFETCH(bool, focusBack);
        QFETCH(QString, newText);
        QFETCH(QString, receiverText);
        PrompterGuard g;
        ValidationContext c;
        c.code = code;
        c.text = text;
        c.receiver = Receiver(receiver);
        if (multiplier != "<none>") c.multiplierText = multiplier;
        const ValidationOutcome o = Validal(c);
        // The whole list is compared, so a second message would fail the test as well as a wrong
        // one.
        QCOMPARE(g.p.messages, message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(o.focus == FocusMove::Back, focusBack);
        // The "-" stands for no change, so that it can be told from a new text that is empty, as
        // under code 99.
        QCOMPARE(o.newText.value_or("-"), newText);
        QCOMPARE(o.receiverText.value_or("-"), receiverText);
        // No question may come up, not even for the valid tax number, since the context holds no
        // birth date to compare it with.
        QVERIFY(g.p.zidCalls.isEmpty());
    }

    void browsingChecksNothing()
    {
        PrompterGuard g;
        ValidationContext c;
        c.code = 2;
        // Code 2 with an empty text would give a message and send the focus back. In browse mode
        // nothing can be corrected, so the check has to stop before that.
        c.readOnly = true;
        const ValidationOutcome o = Validal(c);
        QVERIFY(!o.checked);
        QVERIFY(g.p.messages.isEmpty());
        QCOMPARE(o.focus, FocusMove::None);
    }

    void ownButton()
    {
        // The field and its button belong together when the names match after E_ and B_. The
        // button of another field does not count, nor does a control for which the last argument
        // is false.
        QVERIFY(isOwnButton("E_NEV", "B_NEV", true));
        QVERIFY(!isOwnButton("E_NEV", "B_VAROS", true));
        QVERIFY(!isOwnButton("E_NEV", "E_NEV", false));
    }

    void consistency_data()
    {
        QTest::addColumn<QString>("tax");
        QTest::addColumn<QString>("birth");
        QTest::addColumn<bool>("leavingTax");
        QTest::addColumn<QString>("question");   // empty: none
        const QString head = "FIGYELEM!!! Az adószám és a születési dátum egymásnak ellentmondó adatot tartalmaz! ";
        // Digits 2 to 6 of the tax number are the birth date as days from 1 January 1867: 41286 in
        // 8412861000 is 1980.01.15. The check compares this with the date field, which may be
        // typed with or without points.
        QTest::newRow("agree") << "8412861000" << "1980.01.15" << true << "";
        QTest::newRow("agree, short date") << "8412861000" << "19800115" << false << "";
        // The day after is number 41287, so the question shows the start the number should have,
        // 841287nnnn, beside the actual one, and below it the date read from the number beside the
        // typed one. The n's are digits the date does not determine.
        QTest::newRow("birth a day later, leaving tax")
            << "8412861000" << "1980.01.16" << true
            << head + "Jó az adószám?\r1980.01.16 -> 841287nnnn 8412861000\r8412861000 -> 1980.01.15 1980.01.16";
        // The same contradiction, but the question asks about the field being left, here the date.
        QTest::newRow("birth a day later, leaving date")
            << "8412861000" << "1980.01.16" << false
            << head + "Jó a dátum?\r1980.01.16 -> 841287nnnn 8412861000\r8412861000 -> 1980.01.15 1980.01.16";
        // With a letter in the day count no date can be read from the number. That still counts as
        // a contradiction, and question marks take the date's place.
        QTest::newRow("positions 2-6 not digits")
            << "8A12861000" << "1980.01.15" << false
            << head + "Jó a dátum?\r1980.01.15 -> 841286nnnn 8A12861000\r8A12861000 -> ????.??.?? 1980.01.15";
    }
    void consistency()
    {
        QFETCH(QString, tax);
        QFETCH(QString, birth);
        QFETCH(bool, leavingTax);
        QFETCH(QString, question);
        QCOMPARE(consistencyQuestion(tax, birth, leavingTax).value_or(QString()), question);
    }

    // The question and where the focus goes on each answer.
    void consistencyFocus_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("canFocus");
        QTest::addColumn<int>("focus");
        // The answer is the position of the button: 0 is Igen, 1 is Nem. Yes means the field just
        // left is right, so the focus goes to the other one to correct that; no sends it back. If
        // the birth date cannot take the focus, it is not moved at all.
        QTest::newRow("101 yes") << 101 << 0 << true << int(FocusMove::BirthDate);
        QTest::newRow("101 yes, birth date disabled") << 101 << 0 << false << int(FocusMove::None);
        QTest::newRow("101 no") << 101 << 1 << true << int(FocusMove::Back);
        QTest::newRow("103 yes") << 103 << 0 << true << int(FocusMove::TaxNumber);
        QTest::newRow("103 no") << 103 << 1 << true << int(FocusMove::Back);
    }
    void consistencyFocus()
    {
        QFETCH(int, code);
        QFETCH(int, answer);
        QFETCH(bool, canFocus);
        QFETCH(int, focus);
        PrompterGuard g;
        // The answer has to be waiting before Validal runs, since the question is asked inside
        // that call.
        g.p.pushAnswer(answer);
        ValidationContext c;
        c.code = code;
        // The text is always the field being left and the other value goes into its own member.
        // The two are a day apart under both codes, so the question is certain to come up.
        c.text = code == 101 ? "8412861000" : "1980.01.16";
        if (code == 101) c.birthDateText = "1980.01.16";
        else c.taxNumberText = "8412861000";
        c.birthDateCanFocus = canFocus;
        QCOMPARE(int(Validal(c).focus), focus);
        QCOMPARE(g.p.zidCalls.size(), 1);
        QCOMPARE(g.p.zidCalls.at(0).buttons, QStringList({"Igen", "Nem"}));
        QVERIFY(g.p.messages.isEmpty());
    }

    void consistencySkipped()
    {
        PrompterGuard g;
        ValidationContext c;
        c.code = 101;
        c.text = "8412861000";
        // A birth date that cannot be read gives nothing to compare, so the valid tax number
        // passes without a question.
        c.birthDateText = "nem dátum";
        QCOMPARE(Validal(c).focus, FocusMove::None);
        // The same context is used again from the other side, so the earlier birth date is reset
        // and the tax number is set to blanks, which count as no number. No answer was scripted,
        // because no question may come up in either call.
        c.code = 103;
        c.text = "1980.01.16";
        c.birthDateText.reset();
        c.taxNumberText = "   ";
        QCOMPARE(Validal(c).focus, FocusMove::None);
        QVERIFY(g.p.zidCalls.isEmpty());
    }

    // ---- date picker rules -------------------------------------------------------------------------

    void datumget_data()
    {
        QTest::addColumn<QString>("received");
        QTest::addColumn<QDate>("start");
        QTest::addColumn<int>("walasztott");
        QTest::addColumn<QString>("result");
        // A fixed day passed in as today keeps the test independent of the clock. It must stay the
        // same as the day given to datumStart in datumget.
        const QDate today(2024, 6, 1);
        // The picked date is written the way the received one was: without points if it had none,
        // with points otherwise.
        QTest::newRow("no points, OK") << "20230115" << QDate(2023, 1, 15) << 1 << "20230120";
        QTest::newRow("points, OK") << "2023.01.15" << QDate(2023, 1, 15) << 1 << "2023.01.20";
        // Töröl, -1, empties the field whatever it held. Vissza, 0, gives the received text back
        // unchanged, even one that is no date, while the picker itself then starts at today.
        QTest::newRow("Töröl") << "2023.01.15" << QDate(2023, 1, 15) << -1 << "";
        QTest::newRow("Vissza on invalid text") << "2023.99" << today << 0 << "2023.99";
        // A mask with only its points left is an empty field, so the picker starts at today; the
        // points still count as the way to write the result.
        QTest::newRow("empty mask starts today") << "    .  .  " << today << 1 << "2023.01.20";
        QTest::newRow("empty starts today") << "" << today << 0 << "";
        // Without a day the picker opens on the first of the month, but going back must not
        // complete the text: 2023.02 stays as it was.
        QTest::newRow("year and month: first day") << "2023.02" << QDate(2023, 2, 1) << 0 << "2023.02";
        QTest::newRow("yyyymm without points") << "202302" << QDate(2023, 2, 1) << 1 << "20230120";
    }
    void datumget()
    {
        QFETCH(QString, received);
        QFETCH(QDate, start);
        QFETCH(int, walasztott);
        QFETCH(QString, result);
        const DatePickStart s = datumStart(received, QDate(2024, 6, 1));
        QCOMPARE(s.date, start);
        // The result needs the start computed from the same received text, so datumStart has to
        // come first. The picked day is 2023.01.20 in every row, which leaves the button and the
        // way of writing as the only differences.
        QCOMPARE(datumResult(received, s, walasztott, QDate(2023, 1, 20)), result);
    }
};

// Runs the tests with a plain core application, so no display is needed. It is enough because the
// functions under test work on values and use no widgets.
QTEST_GUILESS_MAIN(TstMaintenanceRules)
#include "tst_maintenancerules.moc"
