// The generated form's controls at work, offscreen, on a real Firebird file: the exit checks run
// by moving the focus, letter case while typing, the password character, the button handlers,
// filling the form from a row, the read-only states, and a row saved from what the controls hold.
#include <QtTest>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "catalogue/tda.h"
#include "maintenance/controltables.h"
#include "maintenance/formbinding.h"
#include "maintenance/formhandlers.h"
#include "maintenance/recordbinding.h"
#include "maintenance/scrollboxbuilder.h"
#include "maintenance/sqlgen.h"
#include "testsupport.h"
#include "util/scriptedprompter.h"

using namespace kvarta;

namespace {
// The window that holds a form, as the master-data window will: it tells its state.
class HostWindow : public QWidget, public FormHost {
public:
    // The tests set this directly to play the part of the window; the button handlers ask for it
    // at the moment of the click.
    FormState state = FormState::Browse;
    FormState formState() const override { return state; }
};
} // namespace

// One form is built for the whole class and reused by all slots. The init slot puts back the
// editing state and empties the prompter's records, but the texts left in the controls stay, so a
// slot must set the fields it depends on. The exit checks run through real focus changes, the
// questions go to a scripted prompter, and showEditSave writes to the database.
class TstFormWidgets : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Kept because showEditSave reads the saved row back through the file name and not through
    // m_conn.
    QString m_db;
    Connection *m_conn = nullptr;
    Tda *m_da = nullptr;
    Query *m_torzs = nullptr;
    // Owns the search box, the other button and the scroll area; deleting it deletes them and the
    // form inside.
    HostWindow *m_host = nullptr;
    QScrollArea *m_box = nullptr;
    QLineEdit *m_keres = nullptr;     // an edit of the window outside the form
    QPushButton *m_other = nullptr;   // a button of the window outside the form
    // Records what would have been shown and returns answers pushed beforehand, so no dialog stops
    // the run.
    ScriptedPrompter m_prompter;
    // The prompter in force before the tests, put back at the end because m_prompter goes away
    // with this object.
    Prompter *m_oldPrompter = nullptr;

    // Gives null, after a warning, when the name is missing or the control is of another type.
    // Many callers use the result unchecked, so the warning is what names the culprit before a
    // crash.
    template <class T = QLineEdit> T *control(const QString &name)
    {
        auto *w = qobject_cast<T *>(findFormControl(m_box->widget(), name));
        if (!w) qWarning("no control %s", qPrintable(name));
        return w;
    }

    // The condition 1=2 makes the query return its columns without a row, which is all the builder
    // gets here. The query must be open while ScrollBox_Epit runs and is closed after it, so
    // showEditSave can set another statement.
    void build(const QString &modul = "SZEMELY")
    {
        m_torzs->close();
        m_torzs->setSql({"Select * From", "SZEMELY", "where 1=2", "order by 1"});
        m_torzs->open();
        ScrollBox_Epit(m_box, modul, *m_torzs, nullptr, nullptr);
        m_torzs->close();
    }

    // Types ptext key by key (QTest::keyClicks takes Latin-1 only).
    static void typeText(QWidget *pw, const QString &ptext)
    {
        // The character goes in as the text of a key event, not through setText, so the
        // letter-case handling sees it as typing.
        for (QChar c : ptext) QTest::sendKeyEvent(QTest::Click, pw, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }

    // Leaves pfrom for pto as the keyboard would.
    void leave(QWidget *pfrom, QWidget *pto)
    {
        // The field must really have the focus first, otherwise moving on would cause no focus
        // loss and no exit check. A failed QCOMPARE returns from this helper alone, and the
        // calling slot goes on.
        pfrom->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), pfrom);
        pto->setFocus(Qt::TabFocusReason);
    }

private slots:
    void initTestCase()
    {
        // Set before the form is built, because the decimal comma, the group separator and the
        // number texts expected below follow the default locale.
        QLocale::setDefault(QLocale(QLocale::Hungarian, QLocale::Hungary));
        QVERIFY(m_dir.isValid());
        m_db = testsupport::newFirebirdFile(m_dir);
        // SZEMELY gives the columns and VEZERLO tells how each is shown. VALID becomes the exit
        // check's code in the control's "tag", and VALT_MEZO the label's hint. The row with
        // SORREND 150 has no MEZO, so its button is called B_150. The single data row leaves
        // BRUTTO null on purpose: showEditSave checks that it is still null after saving.
        testsupport::runFirebird(m_db, {
            "CREATE TABLE SZEMELY (KOD INTEGER NOT NULL PRIMARY KEY, NEV VARCHAR(40), NETTO INTEGER, BRUTTO INTEGER,"
            " MENNY DOUBLE PRECISION, EGYSAR NUMERIC(15,2), ADOSZAM VARCHAR(10), SZULDAT DATE, DATUM DATE,"
            " AKTIV VARCHAR(1), MEGJ BLOB SUB_TYPE TEXT, JELSZO VARCHAR(10), KODNEV VARCHAR(10), KISBETU VARCHAR(10),"
            " FAJL VARCHAR(60), VAROS VARCHAR(20), SZOTAR VARCHAR(10), REJTETT VARCHAR(5), SULY DOUBLE PRECISION)",
            "CREATE TABLE VEZERLO (MODUL VARCHAR(20), NEZHETI_JOG VARCHAR(2), SORREND INTEGER, MEZO VARCHAR(31),"
            " OSZLOPNEV VARCHAR(30), MEGNEVEZES VARCHAR(20), VALID INTEGER, VALT_MEZO VARCHAR(31), VALT_ VARCHAR(31),"
            " EDITMASK VARCHAR(20), BUTTON VARCHAR(10), FUNKCIO INTEGER, SZOT_ VARCHAR(31), KEYNUM INTEGER,"
            " SZOTMEZO VARCHAR(31), SZOTWHERE VARCHAR(100), PLUSFIELD1 VARCHAR(100), PLUSFIELD2 VARCHAR(100),"
            " PLUSFIELD3 VARCHAR(100), PLUSFIELD1H INTEGER, PLUSFIELD2H INTEGER, CHARCASE VARCHAR(1),"
            " PWDCHAR VARCHAR(1), IRHATJA_JOG VARCHAR(2))",
            "INSERT INTO VEZERLO (MODUL, SORREND, MEZO, MEGNEVEZES) VALUES ('SZEMELY', 5, 'KOD', 'Kód')",
            "INSERT INTO VEZERLO (MODUL, SORREND, MEZO, MEGNEVEZES, VALID, BUTTON) VALUES ('SZEMELY', 10, 'NEV', 'Név', 2, 'PIX')",
            "INSERT INTO VEZERLO (MODUL, SORREND, MEZO, MEGNEVEZES, VALID) VALUES ('SZEMELY', 20, 'NETTO', 'Nettó', 5)",
            "INSERT INTO VEZERLO (MODUL, SORREND, MEZO, MEGNEVEZES) VALUES ('SZEMELY', 30, 'BRUTTO', 'Bruttó')",
            "INSERT INTO VEZERLO (MODUL, SORREND, MEZO, MEGNEVEZES, VALID, VALT_MEZO) VALUES ('SZEMELY', 40, 'MENNY', 'Mennyiség', 6, 'EGYSAR')",
            "INSERT INTO VEZERLO (MODUL, SORREND, MEZO, MEGNEVEZES, EDITMASK) VALUES ('SZEMELY', 50, 'EGYSAR', 'Egységár', '#,##0.00')",
            "INSERT INTO VEZERLO (MODUL, SORREND, MEZO, MEGNEVEZES, VALID) VALUES ('SZEMELY', 60, 'ADOSZAM', 'Adószám', 101)",
            "INSERT INTO VEZERLO (MODUL, SORREND, MEZO, MEGNEVEZES, VALID) VALUES ('SZEMELY', 70, 'SZULDAT', 'Született', 103)",
            "INSERT INTO VEZERLO (MODUL, SORREND, MEZO, MEGNEVEZES, BUTTON) VALUES ('SZEMELY', 80, 'DATUM', 'Dátum', 'DATE')",
            "INSERT INTO VEZERLO (MODUL, SORREND, MEZO, MEGNEVEZES, BUTTON, FUNKCIO) VALUES ('SZEMELY', 90, 'AKTIV', 'Aktív', 'IN', 0)",
            "INSERT INTO VEZERLO (MODUL, SORREND, MEZO, MEGNEVEZES) VALUES ('SZEMELY', 100, 'MEGJ', 'Megjegyzés')",
            "INSERT INTO VEZERLO (MODUL, SORREND, MEZO, MEGNEVEZES, PWDCHAR) VALUES ('SZEMELY', 110, 'JELSZO', 'Jelszó', '#')",
            "INSERT INTO VEZERLO (MODUL, SORREND, MEZO, MEGNEVEZES, CHARCASE) VALUES ('SZEMELY', 120, 'KODNEV', 'Kódnév', 'U')",
            "INSERT INTO VEZERLO (MODUL, SORREND, MEZO, MEGNEVEZES, CHARCASE) VALUES ('SZEMELY', 130, 'KISBETU', 'Kisbetűs', 'k')",
            "INSERT INTO VEZERLO (MODUL, SORREND, MEZO, MEGNEVEZES, BUTTON) VALUES ('SZEMELY', 140, 'FAJL', 'Fájl', 'TEXT')",
            "INSERT INTO VEZERLO (MODUL, SORREND, MEZO, MEGNEVEZES, BUTTON, SZOT_) VALUES ('SZEMELY', 150, NULL, 'Lap', 'FORM', 'TESZTABLAK')",
            "INSERT INTO VEZERLO (MODUL, SORREND, MEZO, MEGNEVEZES, BUTTON, VALT_MEZO, VALT_) VALUES ('SZEMELY', 160, 'VAROS', 'Város', 'VALT', 'VAROS', 'VAROSOK')",
            "INSERT INTO VEZERLO (MODUL, SORREND, MEZO, MEGNEVEZES, BUTTON, SZOT_, KEYNUM) VALUES ('SZEMELY', 170, 'SZOTAR', 'Szótár', 'SZOT', 'VAROSOK', 1)",
            "INSERT INTO VEZERLO (MODUL, SORREND, MEZO, MEGNEVEZES, EDITMASK) VALUES ('SZEMELY', 180, 'REJTETT', 'Rejtett', '<rejt>')",
            "INSERT INTO VEZERLO (MODUL, SORREND, MEZO, MEGNEVEZES, EDITMASK) VALUES ('SZEMELY', 190, 'SULY', 'Súly', '0.00')",
            "INSERT INTO SZEMELY (KOD, NEV, NETTO, MENNY, EGYSAR, SZULDAT, AKTIV, MEGJ, SULY)"
            " VALUES (1, 'Első', 100, 1.5, 1234.50, '1980-01-15', 'I', 'első sor' || ASCII_CHAR(10) || 'második', 2.5)",
        });
        // setPrompter returns the prompter it replaces, which cleanupTestCase needs.
        m_oldPrompter = setPrompter(&m_prompter);
        m_da = new Tda(this);
        MaintenanceModule::attach(*m_da);
        m_conn = new Connection(this);
        QVERIFY(FDKonnekt(*m_conn, m_db, "IB"));
        m_torzs = new Query(this, "q_torzs");
        m_torzs->setConnection(m_conn);

        m_host = new HostWindow;
        auto *layout = new QVBoxLayout(m_host);
        m_keres = new QLineEdit(m_host);
        // This name and b_other have no "E_" or "B_" prefix in capitals. The receiver column of
        // exitCheck relies on that to search the window instead of the form.
        m_keres->setObjectName("e_keres");
        m_other = new QPushButton("Más", m_host);
        m_other->setObjectName("b_other");
        m_box = new QScrollArea(m_host);
        QFont f("Arial");
        f.setPointSize(10);
        m_box->setFont(f);
        layout->addWidget(m_keres);
        layout->addWidget(m_other);
        layout->addWidget(m_box);
        m_host->resize(800, 600);
        build();
        m_host->show();
        // Keyboard focus exists only in an active window; without this wait focusWidget() could
        // still be null and the focus checks would fail at random.
        QVERIFY(QTest::qWaitForWindowActive(m_host));
    }

    void cleanupTestCase()
    {
        // The window goes first, while the scripted prompter is still installed, so anything asked
        // during its destruction cannot open a dialog.
        delete m_host;
        setPrompter(m_oldPrompter);
        // The hooks are global and may still hold lambdas with references to a slot's locals if
        // that slot stopped early.
        maintenanceHooks() = MaintenanceHooks();
    }

    void init()
    {
        // Qt Test calls this before each slot and each data row. The checks for exactly one
        // message, or for none, count from these cleared lists.
        m_prompter.messages.clear();
        m_prompter.zidCalls.clear();
        m_prompter.dateRequests.clear();
        m_host->state = FormState::Update;
        // Makes the edits writable again after a slot that ended in the Browse or Insert state.
        ToggleReadOnly(FormState::Update, m_box);
    }

    // Every code of the exit check, with the control that receives the focus.
    void exitCheck_data()
    {
        // The code is put into E_NEV for each row. The columns after it give the text typed, the
        // place the focus goes to, and what must be seen afterwards in both controls.
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("receiver");   // control name; "own" = the field's own button
        QTest::addColumn<QString>("message");    // start of the one message shown; empty: none
        QTest::addColumn<QString>("fieldText");
        QTest::addColumn<QString>("receiverText");   // "-": not an edit
        QTest::addColumn<bool>("back");
        // Blanks count as empty, but the refused text is left as typed.
        QTest::newRow("2 blanks") << 2 << "   " << "E_BRUTTO" << "Kötelező kitölteni." << "   " << "" << true;
        // Going to the field's own button is not checked, so an empty mandatory field can still be
        // filled through that button.
        QTest::newRow("2 own button") << 2 << "" << "own" << "" << "" << "-" << false;
        // The field that was about to get the focus loses it again at once: its own check must not run.
        QTest::newRow("2 into a checked field") << 2 << "" << "E_NETTO" << "Kötelező kitölteni." << "" << "" << true;
        QTest::newRow("2 other button") << 2 << "" << "b_other" << "Kötelező kitölteni." << "" << "-" << true;
        // Only the text "0" is refused here; the "00" of the next row passes although its numeric
        // value is zero too.
        QTest::newRow("3 zero") << 3 << "0" << "E_BRUTTO" << "Nem lehet nulla." << "0" << "" << true;
        QTest::newRow("3 double zero") << 3 << "00" << "E_BRUTTO" << "" << "00" << "" << false;
        // The results of code 5 fit a factor of 1.27 rounded to a whole number: 100 gives 127, 10
        // gives 12.7 and so 13, 1 gives 1.27 and so 1.
        QTest::newRow("5 hundred") << 5 << "100" << "E_BRUTTO" << "" << "100" << "127" << false;
        QTest::newRow("5 one") << 5 << "1" << "E_BRUTTO" << "" << "1" << "1" << false;
        // The result goes into whichever edit receives the focus, also one outside the form.
        QTest::newRow("5 into the search box") << 5 << "10" << "e_keres" << "" << "10" << "13" << false;
        // A button cannot take the number, and the focus moves on without a message.
        QTest::newRow("5 to a button") << 5 << "100" << "b_other" << "" << "100" << "-" << false;
        QTest::newRow("5 not a number") << 5 << "abc" << "E_BRUTTO" << "Nem jó szám." << "abc" << "" << true;
        // Unlike under code 4 or 102, an empty field is an error here, with the same message as
        // for letters.
        QTest::newRow("5 empty") << 5 << "" << "E_BRUTTO" << "Nem jó szám." << "" << "" << true;
        QTest::newRow("7 accented") << 7 << "árvíztűrő tükörfúrógép" << "E_BRUTTO" << "" << "ÁRVÍZTŰRŐ TÜKÖRFÚRÓGÉP" << "" << false;
        QTest::newRow("10") << 10 << "őz" << "E_BRUTTO" << "" << "ŐZ" << "" << false;
        QTest::newRow("11") << 11 << "ÁRVÍZ Ű" << "E_BRUTTO" << "" << "árvíz ű" << "" << false;
        // Blanks at the ends go and each word gets a capital, while the three blanks between the
        // words stay.
        QTest::newRow("98 name") << 98 << "  zöld   alma " << "E_BRUTTO" << "" << "Zöld   Alma" << "" << false;
        // 98 also makes the field mandatory; on refusal the two blanks are not trimmed away.
        QTest::newRow("98 empty") << 98 << "  " << "E_BRUTTO" << "Kötelező kitölteni." << "  " << "" << true;
        QTest::newRow("99") << 99 << " kovács  éva" << "E_BRUTTO" << "" << "Kovács  Éva" << "" << false;
        // The text has the right shape, but February has no 30th day, so the calendar is checked
        // and not just the pattern.
        QTest::newRow("1 bad date") << 1 << "2023.02.30" << "E_BRUTTO" << "Hibás dátum." << "2023.02.30" << "" << true;
        QTest::newRow("1 good date") << 1 << "2023.02.28" << "E_BRUTTO" << "" << "2023.02.28" << "" << false;
        // Code 4 lets a blank field through and leaves the blank in it, yet checks a date that is
        // given.
        QTest::newRow("4 empty") << 4 << " " << "E_BRUTTO" << "" << " " << "" << false;
        QTest::newRow("4 bad") << 4 << "2023.13.01" << "E_BRUTTO" << "Hibás dátum." << "2023.13.01" << "" << true;
        // 101 refuses an empty field and 102 accepts one.
        QTest::newRow("101 empty") << 101 << "" << "E_BRUTTO" << "Hibás adóazonosító." << "" << "" << true;
        QTest::newRow("102 empty") << 102 << "" << "E_BRUTTO" << "" << "" << "" << false;
        QTest::newRow("102 bad") << 102 << "123456789" << "E_BRUTTO" << "Hibás TAJszám." << "123456789" << "" << true;
        // A code without a check of its own lets the text through unchanged.
        QTest::newRow("other code") << 55 << "bármi" << "E_BRUTTO" << "" << "bármi" << "" << false;
    }
    void exitCheck()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        QFETCH(QString, receiver);
        QFETCH(QString, message);
        QFETCH(QString, fieldText);
        QFETCH(QString, receiverText);
        QFETCH(bool, back);
        QLineEdit *field = control("E_NEV");
        // The exit check takes its code from this property when the focus leaves, so one field can
        // stand in for all codes without a new form.
        field->setProperty("tag", code);
        field->setText(text);
        // "own" stands for B_NEV, names starting with E_ are looked up in the form, and the rest
        // among the window's children.
        QWidget *to = receiver == "own" ? control<QWidget>("B_NEV")
                      : receiver.startsWith("E_") ? control<QWidget>(receiver)
                                                  : m_host->findChild<QWidget *>(receiver);
        QVERIFY(to);
        auto *toEdit = qobject_cast<QLineEdit *>(to);
        // Emptied first, so that whatever the receiver holds afterwards was written by the check.
        if (toEdit) toEdit->clear();
        leave(field, to);
        if (message.isEmpty()) {
            QVERIFY2(m_prompter.messages.isEmpty(), qPrintable(m_prompter.messages.join('|')));
        } else {
            // Exactly one message proves that the receiver's own check did not run: E_NETTO is
            // empty under code 5 and would have added "Nem jó szám.".
            QCOMPARE(m_prompter.messages.size(), 1);
            QVERIFY2(m_prompter.messages.at(0).startsWith(message), qPrintable(m_prompter.messages.at(0)));
        }
        QCOMPARE(field->text(), fieldText);
        // For a button toEdit is null; the "-" in the data keeps this line from using it.
        if (receiverText != "-") QCOMPARE(toEdit->text(), receiverText);
        QCOMPARE(QApplication::focusWidget(), back ? static_cast<QWidget *>(field) : to);
        // Gives back the 2 that VEZERLO set for NEV, which browsingChecksNothing needs for its
        // empty field to mean anything.
        field->setProperty("tag", 2);
    }

    // Code 6: this field times the field named by its label's hint, into the receiving edit.
    void productIntoReceiver()
    {
        // The other factor is found through the hint of L_MENNY, filled from VALT_MEZO, so a lost
        // hint would break the product and not just a tooltip.
        QCOMPARE(control<QLabel>("L_MENNY")->property("hint").toString(), QString("EGYSAR"));
        control("E_EGYSAR")->setText("2,5");
        control("E_MENNY")->setText("1,5");
        control("E_BRUTTO")->clear();
        leave(control("E_MENNY"), control("E_BRUTTO"));
        // 1,5 times 2,5 is 3,75. Both factors are read and the result is written with the locale's
        // decimal comma.
        QCOMPARE(control("E_BRUTTO")->text(), QString("3,75"));
        control("E_MENNY")->setText("x");
        // "x" gives one message and returns the focus. E_EGYSAR still holds 2,5, so the refusal
        // comes from this field alone.
        leave(control("E_MENNY"), control("E_BRUTTO"));
        QCOMPARE(m_prompter.messages, QStringList({"Nem jó szám."}));
        QCOMPARE(QApplication::focusWidget(), control<QWidget>("E_MENNY"));
    }

    // Browsing checks nothing; the exit check comes back with the next editing state.
    void browsingChecksNothing()
    {
        // E_NEV is empty under code 2, which would be refused while editing; here the focus must
        // go through.
        ToggleReadOnly(FormState::Browse, m_box);
        control("E_NEV")->setText("");
        leave(control("E_NEV"), control("E_BRUTTO"));
        QVERIFY(m_prompter.messages.isEmpty());
        QCOMPARE(QApplication::focusWidget(), control<QWidget>("E_BRUTTO"));
    }

    // The tax number and the birth date that contradict each other, found by their names.
    void taxNumberAndBirthDate_data()
    {
        // Answer 0 is yes and 1 is no. Yes, the value just left is right, sends the focus to the
        // other field; no sends it back to the one just left.
        QTest::addColumn<QString>("leaving");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("focus");
        QTest::newRow("tax, yes") << "E_ADOSZAM" << 0 << "E_SZULDAT";
        QTest::newRow("tax, no") << "E_ADOSZAM" << 1 << "E_ADOSZAM";
        QTest::newRow("birth date, yes") << "E_SZULDAT" << 0 << "E_ADOSZAM";
        QTest::newRow("birth date, no") << "E_SZULDAT" << 1 << "E_SZULDAT";
    }
    void taxNumberAndBirthDate()
    {
        QFETCH(QString, leaving);
        QFETCH(int, answer);
        QFETCH(QString, focus);
        // The number belongs to 1980.01.15 and the date is one day later. In the message that day
        // shows as one step in the number: 841286 becomes 841287.
        control("E_ADOSZAM")->setText("8412861000");
        control("E_SZULDAT")->setText("1980.01.16");
        // The answer must be waiting before the focus moves, because the question is asked during
        // leave().
        m_prompter.pushAnswer(answer);
        leave(control(leaving), control("E_BRUTTO"));
        QCOMPARE(m_prompter.zidCalls.size(), 1);
        // Both values are shown converted into each other, whichever field was left; just the
        // question in front differs.
        QVERIFY(m_prompter.zidCalls.at(0).msg.endsWith(leaving == "E_ADOSZAM"
                                                           ? "Jó az adószám?\r1980.01.16 -> 841287nnnn 8412861000\r8412861000 -> 1980.01.15 1980.01.16"
                                                           : "Jó a dátum?\r1980.01.16 -> 841287nnnn 8412861000\r8412861000 -> 1980.01.15 1980.01.16"));
        // leave() aimed at E_BRUTTO, so the focus here was moved by the check in all four cases.
        QCOMPARE(QApplication::focusWidget(), control<QWidget>(focus));
        // Agreeing values ask nothing.
        m_prompter.zidCalls.clear();
        control("E_SZULDAT")->setText("1980.01.15");
        leave(control(leaving), control("E_BRUTTO"));
        QVERIFY(m_prompter.zidCalls.isEmpty());
        QCOMPARE(QApplication::focusWidget(), control<QWidget>("E_BRUTTO"));
    }

    // CHARCASE while typing, by the locale's rules; the password character on screen.
    void typing()
    {
        QLineEdit *upper = control("E_KODNEV");
        upper->clear();
        upper->setFocus();
        // The capital of ß would be the two letters SS; the field keeps ß instead, so a key stroke
        // still adds one character.
        typeText(upper, "őszi ß");
        QCOMPARE(upper->text(), QString("ŐSZI ß"));
        QLineEdit *lower = control("E_KISBETU");
        lower->clear();
        lower->setFocus();
        typeText(lower, "ÁRVÍZ Ő");
        QCOMPARE(lower->text(), QString("árvíz ő"));
        QLineEdit *pwd = control("E_JELSZO");
        pwd->clear();
        pwd->setFocus();
        QTest::keyClicks(pwd, "titok");
        // The real text stays in the control, and so can be saved; the "#" appears in the
        // displayed text alone.
        QCOMPARE(pwd->text(), QString("titok"));
        QCOMPARE(pwd->displayText(), QString("#####"));
        // E_NEV has no PWDCHAR and must show its text as it is.
        QCOMPARE(control("E_NEV")->displayText(), control("E_NEV")->text());
    }

    void buttonHandlers()
    {
        // Letter cycling through the caption.
        QLineEdit *aktiv = control("E_AKTIV");
        aktiv->setText("I");
        auto *betu = control<TParaButton>("B_AKTIV");
        QTest::mouseClick(betu, Qt::LeftButton);
        QCOMPARE(aktiv->text(), QString("N"));
        QTest::mouseClick(betu, Qt::LeftButton);
        QCOMPARE(aktiv->text(), QString("I"));
        aktiv->setText("x");
        QTest::mouseClick(betu, Qt::LeftButton);
        QCOMPARE(aktiv->text(), QString("I"));

        // The date picker, asked through the prompter, without points when the field had none.
        QLineEdit *datum = control("E_DATUM");
        datum->setText("20230115");
        // The first number is the picker's result: 1 takes the date, while the -1 further down
        // empties the field. It has to be pushed before the click, which asks for it at once.
        m_prompter.pushDatePick({1, QDate(2023, 1, 20)});
        QTest::mouseClick(control<TParaButton>("B_DATUM"), Qt::LeftButton);
        // The picker opens on the date already in the field, although that is written without
        // points.
        QCOMPARE(m_prompter.dateRequests, QList<QDate>({QDate(2023, 1, 15)}));
        QCOMPARE(datum->text(), QString("20230120"));
        m_prompter.pushDatePick({-1, QDate(2023, 1, 20)});
        QTest::mouseClick(control<TParaButton>("B_DATUM"), Qt::LeftButton);
        QCOMPARE(datum->text(), QString());

        // The text editor on the file named by the field.
        QStringList edited;
        // The hook keeps a reference to the local list, so the hooks must be reset before this
        // slot ends.
        maintenanceHooks().editTextFile = [&edited](const QString &f) { edited << f; };
        control("E_FAJL")->setText("/tmp/jegyzet.txt");
        QTest::mouseClick(control<TParaButton>("B_FAJL"), Qt::LeftButton);
        QCOMPARE(edited, QStringList({"/tmp/jegyzet.txt"}));

        // VALT: refused while a new row is being entered, otherwise the dictionary look-up.
        QList<TParaButton *> looked;
        maintenanceHooks().szot = [&looked](TParaButton *b) { looked << b; };
        auto *valt = control<TParaButton>("B_VAROS");
        QCOMPARE(valt->parameter2, QString("VAROSOK"));
        m_host->state = FormState::Insert;
        QTest::mouseClick(valt, Qt::LeftButton);
        // The click in the Insert state gives a message and does not reach the look-up hook; in
        // Update the same click does.
        QCOMPARE(m_prompter.messages, QStringList({"Előbb fejezze be az új felvitelt."}));
        QVERIFY(looked.isEmpty());
        m_host->state = FormState::Update;
        QTest::mouseClick(valt, Qt::LeftButton);
        // A disabled button ignores the click, so the list still holds valt alone. Calling the
        // handler directly afterwards does reach the hook: the block lies in the button's state,
        // not in the handler.
        QTest::mouseClick(control<TParaButton>("B_SZOTAR"), Qt::LeftButton);   // KEYNUM 1: disabled
        QCOMPARE(looked, QList<TParaButton *>({valt}));
        Tda_handlers::Szot(control<TParaButton>("B_SZOTAR"));
        QCOMPARE(looked.size(), 2);

        // FORM: the application window of that name, shown modally; none: nothing.
        QList<QWidget *> shown;
        // Replaces the real modal display, which would wait for a user.
        maintenanceHooks().showModal = [&shown](QWidget *w) { shown << w; };
        auto *form = control<TParaButton>("B_150");
        QTest::mouseClick(form, Qt::LeftButton);
        QVERIFY(shown.isEmpty());
        // The window exists from here on, which is why the first click found nothing. Its name is
        // in small letters while VEZERLO has TESZTABLAK, so the match ignores case.
        QWidget lap;
        lap.setObjectName("tesztablak");
        QTest::mouseClick(form, Qt::LeftButton);
        QCOMPARE(shown, QList<QWidget *>({&lap}));
        maintenanceHooks() = MaintenanceHooks();

        QCOMPARE(E_Text(control("E_FAJL")), QString("/tmp/jegyzet.txt"));
        QCOMPARE(E_Text(control<QPlainTextEdit>("E_MEGJ")), QString());
        // The label does hold " Név"; E_Text still returns an empty text because it is not an
        // edit.
        QCOMPARE(E_Text(control<QLabel>("L_NEV")), QString());
    }

    // Read-only edits while browsing; buttons by caption and KEYNUM; the first edit takes the
    // focus on insert; memos are left as the builder made them.
    void toggleReadOnly()
    {
        ToggleReadOnly(FormState::Browse, m_box);
        QVERIFY(control("E_NEV")->isReadOnly());
        QVERIFY(!control<TParaButton>("B_AKTIV")->isEnabled());
        QVERIFY(control<TParaButton>("B_NEV")->isEnabled());      // "Kép"
        QVERIFY(control<TParaButton>("B_VAROS")->isEnabled());    // "+"
        QVERIFY(control<TParaButton>("B_FAJL")->isEnabled());     // "Text"
        QVERIFY(!control<TParaButton>("B_SZOTAR")->isEnabled());
        // Takes the focus out of the form, so that finding it on E_KOD later proves ToggleReadOnly
        // moved it.
        m_keres->setFocus();
        ToggleReadOnly(FormState::Insert, m_box);
        QVERIFY(!control("E_NEV")->isReadOnly());
        QVERIFY(control<TParaButton>("B_AKTIV")->isEnabled());
        QVERIFY(!control<TParaButton>("B_SZOTAR")->isEnabled());   // KEYNUM 1 stays disabled
        // KOD has the lowest SORREND, 5, and so its edit is the first of the form.
        QCOMPARE(QApplication::focusWidget(), control<QWidget>("E_KOD"));
        QVERIFY(control<QPlainTextEdit>("E_MEGJ")->isEnabled());
    }

    // A row shown, edited through the controls and saved; an untouched NULL stays NULL.
    void showEditSave()
    {
        m_torzs->setSql({"Select * From", "SZEMELY", "where KOD = 1", "order by 1"});
        m_torzs->open();
        PutDataToEdit(*m_torzs, m_box);
        QCOMPARE(control("E_NEV")->text(), QString("Első"));
        // The separator is taken from the locale and not typed as a blank, because it need not be
        // an ordinary space.
        QCOMPARE(control("E_EGYSAR")->text(), "1" + QLocale().groupSeparator() + "234,50");
        // The mask 0.00 gives "2,50", and nine blanks in front fill it up to 13 characters.
        QCOMPARE(control("E_SULY")->text(), QString("2,50").rightJustified(13, ' '));
        QCOMPARE(control("E_SZULDAT")->text(), QString("1980.01.15"));
        QCOMPARE(control("E_MENNY")->text(), QString("1,5").rightJustified(13, ' '));   // floats padded to the field length
        QCOMPARE(control("E_BRUTTO")->text(), QString());
        auto *memo = control<QPlainTextEdit>("E_MEGJ");
        QCOMPARE(memo->toPlainText(), QString("első sor\nmásodik"));
        // Loading the text must not count as a change; the tag becomes 1 with the first key typed,
        // and readFormValues reports that as memoChanged.
        QCOMPARE(memo->property("tag").toInt(), 0);
        QTest::keyClicks(memo, "x");
        QCOMPARE(memo->property("tag").toInt(), 1);

        Query qu(this, "qu_torzs");
        qu.setConnection(m_conn);
        // The generated statement goes into qu, with KOD as the key, while m_torzs stays open on
        // the row being edited. SaveData needs both.
        SQLGen("SZEMELY", nullptr, &qu, nullptr, "KOD");
        control("E_NEV")->setText("Átírt");
        control("E_SULY")->setText("3,25");
        control("E_DATUM")->setText("2024.02.29");
        // The values are collected once here, so edits must come before this line to be saved.
        const FormValues fv = readFormValues(m_box);
        QVERIFY(fv.find("NEV") && fv.find("MEGJ")->isMemo && fv.find("MEGJ")->memoChanged);
        QVERIFY(SaveData(*m_torzs, qu, fv, FormState::Update));
        QVERIFY2(m_prompter.messages.isEmpty(), qPrintable(m_prompter.messages.join('|')));
        // EGYSAR was shown as text with a group separator and must come back as 1234.50. BRUTTO
        // goes through COALESCE because one NULL would make the whole joined text NULL; -9 shows
        // it was not saved as zero.
        QCOMPARE(testsupport::firebirdValue(m_db, "SELECT NEV || '|' || SULY || '|' || DATUM || '|' || EGYSAR"
                                                  " || '|' || COALESCE(BRUTTO, -9) FROM SZEMELY WHERE KOD = 1").toString(),
                 QString("Átírt|3.250000000000000|2024-02-29|1234.50|-9"));
        // The x was typed at the start of the memo, where the cursor stands after loading.
        QVERIFY(testsupport::firebirdValue(m_db, "SELECT MEGJ FROM SZEMELY WHERE KOD = 1").toString().startsWith("x"));
        m_torzs->close();

        // Empties edits and memos but leaves labels and captions. The caption IN must survive,
        // since the letter button cycles through it.
        PutEmptyToEdit(m_box);
        QCOMPARE(control("E_NEV")->text(), QString());
        QCOMPARE(memo->toPlainText(), QString());
        QCOMPARE(control<QLabel>("L_NEV")->text(), QString(" Név"));
        QCOMPARE(control<TParaButton>("B_AKTIV")->text(), QString("IN"));
    }

    // Mandatory fields are read from the controls' property, not guessed from a colour.
    void mandatoryFromControls()
    {
        PutEmptyToEdit(m_box);
        const FormValues fv = readFormValues(m_box);
        // KOD is reported because the database declares it NOT NULL. NEV is empty too but is not
        // listed: its exit code 2 does not make it mandatory when saving. Each name found is
        // followed by a semicolon.
        QCOMPARE(UresKotelezoMezo({"KOD", "NEV", "REJTETT"}, fv), QString("KOD;"));
        control("E_KOD")->setText("5");
        // The form is read again because the earlier fv still holds the empty KOD.
        QCOMPARE(UresKotelezoMezo({"KOD", "NEV"}, readFormValues(m_box)), QString());
    }
};

// The widgets and the focus need a full QApplication, which this main creates.
QTEST_MAIN(TstFormWidgets)
#include "tst_formwidgets.moc"
