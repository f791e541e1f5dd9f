// The command area's completion on a large catalogue: reads the database's objects as the window
// does after connecting and after a run that changed them (best of RUNS), then asks the editor for the candidates at every keystroke of
// typing statements into a long script, as the completion list would, and prints the times.
//   kvarta_completionbench DATABASE [RUNS]
#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>

#include "app/sqleditor.h"
#include "catalogue/catalogueservice.h"
#include "db/connection.h"
#include "util/errors.h"

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: kvarta_completionbench DATABASE [RUNS]\n");
        return 2;
    }
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    try {
        kvarta::Connection c(nullptr, QStringLiteral("bench"));
        c.setParams({QStringLiteral("DriverID=IB"), QStringLiteral("Database=") + QString::fromLocal8Bit(argv[1]),
                     QStringLiteral("User_Name=SYSDBA"), QStringLiteral("Password=") + kvarta::defaultPassword()});
        c.open();
        kvarta::CompletionCatalogue cat;
        qint64 bestRead = -1;
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer t;
            t.start();
            kvarta::DatabaseObjects objects;
            kvarta::readDatabaseObjects(c, false, objects);
            cat = objects.completion();
            const qint64 ns = t.nsecsElapsed();
            if (bestRead < 0 || ns < bestRead) bestRead = ns;
        }
        int columns = 0;
        for (const QStringList &cols : std::as_const(cat.columns)) columns += int(cols.size());
        std::printf("catalogue: %lld tables, %d columns, read in %.1f ms (best of %d)\n",
                    static_cast<long long>(cat.tables.size()), columns, bestRead / 1e6, runs);

        kvarta::SqlEditor editor;
        editor.setCatalogue(cat);
        // A long script (5 000 statements) with the statement being typed in its middle.
        QStringList script;
        for (int i = 0; i < 5000; ++i)
            script << QStringLiteral("SELECT A.C01, B.C02 FROM %1 A JOIN %2 B ON B.C01 = A.C01 WHERE A.C03 = %3;")
                          .arg(cat.tables.value(i % cat.tables.size()), cat.tables.value((i * 7) % cat.tables.size()))
                          .arg(i);
        editor.setPlainText(script.join(u'\n'));
        const QString typed = QStringLiteral("SELECT X.C0, Y.C1 FROM %1 X JOIN %2 Y ON Y.C01 = X.C01 WHERE X.")
                                  .arg(cat.tables.value(cat.tables.size() / 2), cat.tables.value(cat.tables.size() - 1));
        const int line = 2500;
        editor.insertAt(typed + QStringLiteral(";\n"), line, 0);
        // The list asks when a word reaches two characters and right after a "."; Ctrl+Space
        // asks anywhere, also with nothing typed (every keyword and table then).
        QVector<qint64> typing, anywhere;
        qint64 offered = 0;
        auto isWordChar = [](QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; };
        for (int r = 0; r < runs; ++r) {
            for (int col = 1; col <= typed.size(); ++col) {
                editor.setCursorPosition(line, col);
                QElapsedTimer t;
                t.start();
                offered += editor.completionsAtCursor().size();
                const qint64 ns = t.nsecsElapsed();
                anywhere << ns;
                const bool afterDot = typed.at(col - 1) == u'.';
                const bool word2 = col >= 2 && isWordChar(typed.at(col - 1)) && isWordChar(typed.at(col - 2));
                if (afterDot || word2) typing << ns;
            }
        }
        auto report = [](const char *what, QVector<qint64> times) {
            std::sort(times.begin(), times.end());
            const auto at = [&](double p) { return times.at(std::min<int>(int(times.size()) - 1, int(p * times.size()))) / 1e3; };
            std::printf("%s (%lld asks): median %.0f us, 95th percentile %.0f us, worst %.0f us\n", what,
                        static_cast<long long>(times.size()), at(0.5), at(0.95), times.last() / 1e3);
        };
        report("candidates while typing", typing);
        report("candidates at every position (Ctrl+Space)", anywhere);
        std::printf("names offered in all: %lld\n", static_cast<long long>(offered));
    } catch (const kvarta::Error &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
