// The scripted prompter, the prompter switch, and the program's own version.
#include "util/fileversion.h"
#include "util/scriptedprompter.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace kvarta;

// Checks the process-wide prompter, the scripted prompter's queues and records, the dialog titles
// and buttons, and FileVersion(). The dialog tests queue their answers first, then make the calls,
// and finally compare both the returned values and what was recorded. Answers leave a queue in the
// order they were pushed, and an empty queue acts like a cancelled dialog. The installed prompter
// is shared by all slots, so install() has to hand the original back.
class TestPrompter : public QObject {
    Q_OBJECT

private slots:
    void defaultPrompterNeverBlocks();
    void install();
    void questionDialog_data();
    void questionDialog();
    void answersInOrder();
    void fileAndFontQueues();
    void fileVersion();
};

// With nothing installed and nothing queued, each kind of dialog returns at once with its own form
// of cancel: Cancelled, an empty file name or no font.
void TestPrompter::defaultPrompterNeverBlocks()
{
    Prompter &p = prompter();
    // The pointer form of dynamic_cast gives null for another type, so a wrong default fails the
    // check instead of throwing.
    QVERIFY(dynamic_cast<ScriptedPrompter *>(&p));
    QCOMPARE(p.messageZID("Biztos?", 0, {}), Prompter::Cancelled);
    QCOMPARE(p.openFileName({}), QString());
    QCOMPARE(p.saveFileName({}), QString());
    QCOMPARE(p.chooseFont(QFont()), std::nullopt);
}

// setPrompter() returns the prompter it replaces, and nullptr brings the default back. The order
// matters because sp is a local object: it must be uninstalled before it goes out of scope, or
// prompter() would refer to a destroyed object.
void TestPrompter::install()
{
    Prompter *original = &prompter();
    ScriptedPrompter sp;
    QCOMPARE(setPrompter(&sp), original);
    QCOMPARE(&prompter(), static_cast<Prompter *>(&sp));
    prompter().showMessage("egy");
    prompter().showMessage("kettő");
    QCOMPARE(sp.messages, (QStringList{"egy", "kettő"}));
    QCOMPARE(setPrompter(nullptr), static_cast<Prompter *>(&sp));
    QCOMPARE(&prompter(), original);
}

// Kinds 0, 1 and 2 have their own titles; the rows for -1 and 7 share the general one. An empty
// button list takes the kind's default, which is two buttons for 0 and a single OK otherwise,
// while a given list replaces it entirely. The leading blanks belong to the title.
void TestPrompter::questionDialog_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("used");
    QTest::newRow("decision") << 0 << QStringList{} << "   Kérem, döntsön!"
                              << QStringList{"Igen", "Nem"};
    QTest::newRow("warning") << 1 << QStringList{} << "   Figyelmeztetés" << QStringList{"OK"};
    QTest::newRow("error") << 2 << QStringList{} << "   Hiba történt" << QStringList{"OK"};
    QTest::newRow("negative kind") << -1 << QStringList{} << "   Párbeszéd ablak"
                                   << QStringList{"OK"};
    QTest::newRow("other kind") << 7 << QStringList{} << "   Párbeszéd ablak"
                                << QStringList{"OK"};
    QTest::newRow("own buttons") << 0 << QStringList{"Mentés", "&Eldob", "Vissza"}
                                 << "   Kérem, döntsön!"
                                 << QStringList{"Mentés", "&Eldob", "Vissza"};
}

void TestPrompter::questionDialog()
{
    QFETCH(int, kind);
    QFETCH(QStringList, buttons);
    QFETCH(QString, title);
    QFETCH(QStringList, used);
    QCOMPARE(messageTitle(kind), title);
    QCOMPARE(messageButtons(kind, buttons), used);

    ScriptedPrompter sp;
    // The last button is chosen so that the answer varies with the row: index 1 for "Nem", 0 for a
    // lone OK and 2 for the three own buttons.
    sp.pushAnswer(used.size() - 1);
    QCOMPARE(sp.messageZID("Kérdés\nmásodik sor", kind, buttons), used.size() - 1);
    QCOMPARE(sp.zidCalls.size(), 1);
    const ScriptedPrompter::ZidCall &call = sp.zidCalls.first();
    QCOMPARE(call.msg, QStringLiteral("Kérdés\nmásodik sor"));
    QCOMPARE(call.dlgType, kind);
    // The record holds the buttons after defaults were filled in, not the possibly empty list that
    // was passed.
    QCOMPARE(call.buttons, used);
    QCOMPARE(call.title, title);
}

void TestPrompter::answersInOrder()
{
    ScriptedPrompter sp;
    sp.pushAnswer(1);
    sp.pushAnswer(0);
    QCOMPARE(sp.messageZID("a", 0, {}), 1);
    QCOMPARE(sp.messageZID("b", 0, {}), 0);
    // Both answers are used up, so this call is cancelled, yet it is still recorded as the third.
    QCOMPARE(sp.messageZID("c", 0, {}), Prompter::Cancelled);
    QCOMPARE(sp.zidCalls.size(), 3);
    QCOMPARE(sp.zidCalls.at(2).msg, QStringLiteral("c"));
}

void TestPrompter::fileAndFontQueues()
{
    ScriptedPrompter sp;
    sp.pushOpenFile("/tmp/a.sql");
    sp.pushSaveFile("/tmp/b.xlsx");
    QFont f;
    f.setPointSize(13);
    sp.pushFont(f);
    // A queued nullopt is a scripted cancel and takes its turn in the queue like a real font.
    sp.pushFont(std::nullopt);
    const FileDialogRequest req{"Megnyitás", "SQL script (*.sql)", "sql", "/tmp"};
    QCOMPARE(sp.openFileName(req), QStringLiteral("/tmp/a.sql"));
    QCOMPARE(sp.openFileName(req), QString());
    QCOMPARE(sp.saveFileName(req), QStringLiteral("/tmp/b.xlsx"));
    QCOMPARE(sp.saveFileName(req), QString());
    // Requests are recorded whether or not an answer was waiting, hence two here for one queued
    // file.
    QCOMPARE(sp.openRequests.size(), 2);
    QCOMPARE(sp.openRequests.first().filter, QStringLiteral("SQL script (*.sql)"));
    QCOMPARE(sp.saveRequests.size(), 2);
    const auto chosen = sp.chooseFont(QFont());
    QVERIFY(chosen.has_value());
    QCOMPARE(chosen->pointSize(), 13);
    QCOMPARE(sp.chooseFont(QFont()), std::nullopt);  // queued cancel
    QCOMPARE(sp.chooseFont(QFont()), std::nullopt);  // empty queue
    QCOMPARE(sp.fontRequests, 3);
}

void TestPrompter::fileVersion()
{
    const QString self = QCoreApplication::applicationFilePath();
    const QString version = FileVersion(self);
    QVERIFY2(QRegularExpression("^\\d+\\.\\d+\\.\\d+\\.\\d+$").match(version).hasMatch(),
             qPrintable(version));
    // The build's project version, read from the top-level build description.
    QFile cml(qEnvironmentVariable("KVARTA_SOURCE_DIR") + "/CMakeLists.txt");
    // The comparison is made only when the build description can be read; otherwise the
    // four-number pattern above is the only check.
    if (cml.open(QIODevice::ReadOnly)) {
        const auto m = QRegularExpression("project\\(\\w+ VERSION ([0-9.]+)").match(cml.readAll());
        QVERIFY(m.hasMatch());
        QStringList parts = m.captured(1).split('.');
        while (parts.size() < 4)
            parts << "0";
        QCOMPARE(version, parts.join('.'));
    }

    QTemporaryDir dir;
    const QString link = dir.filePath("alias");
    // A symbolic link has another path but leads to the running program, so comparing path texts
    // alone would not be enough.
    QVERIFY(QFile::link(self, link));
    QCOMPARE(FileVersion(link), version);  // same file under another name

    const QString other = dir.filePath("other.exe");
    QVERIFY(QFile::copy(self, other));  // the same bytes, but not the running program
    // An empty text is the answer for a file that is not the running program, for a missing file
    // and for an empty path; none of them throws.
    QCOMPARE(FileVersion(other), QString());
    QCOMPARE(FileVersion(dir.filePath("missing.exe")), QString());
    QCOMPARE(FileVersion(QString()), QString());
}

// QFont needs a GUI application object, so the guiless main of the other test programs would not
// do here.
QTEST_MAIN(TestPrompter)
#include "tst_prompter.moc"
