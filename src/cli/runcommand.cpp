/*
 * Runs SQL scripts over one connection and streams the logs while they run. The arguments are
 * checked in full before connecting; then each script is read into lines and handed to a single
 * ScriptRunner, which reports back through StreamRunView. When asked to, the view also copies the
 * rows of each successful SELECT into text, replacing the former copy, and the last one is printed
 * after all logs. The exit code combines what stopped the loop, the error count in the shared run
 * state and a failed copy of rows.
 */
#include "cli/runcommand.h"

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>

#include "db/connection.h"
#include "db/dataaccess.h"
#include "db/query.h"
#include "util/errors.h"
#include "util/textfile.h"
#include "cli/connect.h"
#include "workbench/scriptrunner.h"

namespace kvarta {

namespace {

const QString runName = QStringLiteral("kvarta_run");

// The error handler's report for objects of a run without a window.
QStringList report(const QString &className, const Error &e) { return batchErrorReport(runName, className, e); }

// One result value on a tab-separated line: tab, line breaks and backslash are written as the
// escapes "\t", "\n", "\r" and "\\" so that every row stays on one line.
QString tsvValue(const QString &value)
{
    // The backslash has to be escaped as well, or a value holding a backslash and a "t" would look
    // the same as one holding a tab. The reserved size is the least that is needed; each escape
    // adds one character.
    QString s;
    s.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\': s += QLatin1String("\\\\"); break;
        case '\t': s += QLatin1String("\\t"); break;
        case '\n': s += QLatin1String("\\n"); break;
        case '\r': s += QLatin1String("\\r"); break;
        default: s += c;
        }
    }
    return s;
}

// The window's logs, written to streams as the runner produces them: "Executed" to out, "Error"
// to err. Clearing a log means nothing for a stream, so every entry stays.
class StreamRunView : public ScriptRunView {
public:
    // The view keeps references to both streams and to the query, so all three must outlive it.
    // The query must be the one the runner works on, since keepResult reads its rows.
    StreamRunView(QTextStream &out, QTextStream &err, Query &query, bool keepResult)
        : m_out(out), m_err(err), m_query(query), m_keepResult(keepResult)
    {
        // The timer has to run before the first processPendingEvents, which compares its elapsed
        // time.
        m_sinceFlush.start();
    }

    void appendExecuted(const QStringList &lines) override
    {
        for (const QString &l : lines) m_out << l << '\n';
        // The rows are copied here and not in selectOpened, because only the "Executed" entry that
        // follows shows that the statement succeeded. The flag is dropped first, so one SELECT is
        // copied once.
        if (m_selectOpened) {
            m_selectOpened = false;
            keepResult();
        }
    }
    void clearExecuted() override {}
    void appendError(const QStringList &lines) override
    {
        // What was logged before the failure comes first where both streams meet (a terminal).
        m_out.flush();
        for (const QString &l : lines) m_err << l << '\n';
        m_err.flush();
    }
    void clearError() override {}
    // The 200 milliseconds count from the last flush() of the view, which restarts the timer; the
    // flushes in appendError leave it running.
    void processPendingEvents() override
    {
        // Someone watching the log sees it move; flushing every few lines would cost more.
        if (m_sinceFlush.elapsed() >= 200) flush();
    }
    QStringList reportFailure(const Error &error) override
    {
        // A SELECT that was opened but then failed must not be copied at the next "Executed"
        // entry. The result of an earlier SELECT stays as it is.
        m_selectOpened = false;
        return report(QStringLiteral("ScriptRunner"), error);
    }
    // Without --print-result the flag stays false, so no rows are fetched or held in memory for
    // printing.
    void selectOpened() override { m_selectOpened = m_keepResult; }

    void flush()
    {
        m_out.flush();
        m_err.flush();
        m_sinceFlush.restart();
    }

    // Tells "no SELECT succeeded" apart from a SELECT without rows, whose result still holds the
    // line of field names.
    bool hasResult() const { return m_hasResult; }
    const QString &result() const { return m_result; }
    bool resultFailed() const { return m_resultFailed; }

private:
    // The rows of a SELECT that has just succeeded, as tab-separated text: a line of field names,
    // then one line per row, nulls empty. The query is left on its first row, as the runner left it.
    void keepResult()
    {
        // Each SELECT overwrites the one before it, so only the last is left at the end. Fields A
        // and B with one row of 1 and null give "A", tab, "B", line break, "1", tab, line break.
        m_result.clear();
        m_hasResult = true;
        QStringList names;
        for (const FieldDef &f : m_query.fields()) names << tsvValue(f.name);
        m_result += names.join(u'\t') + u'\n';
        try {
            // The whole result is built in memory before any of it is printed, so its size grows
            // with the number of rows.
            const int columns = m_query.fieldCount();
            for (m_query.first(); !m_query.eof(); m_query.next()) {
                for (int c = 0; c < columns; ++c) {
                    if (c > 0) m_result += u'\t';
                    m_result += tsvValue(m_query.asString(c));
                }
                m_result += u'\n';
            }
            m_query.first();
        } catch (const Error &e) {
            // A row that cannot be fetched: the result is incomplete and the run has failed.
            m_hasResult = false;
            // The rows read so far are dropped, so a partial table is never printed as if it were
            // complete.
            m_result.clear();
            m_resultFailed = true;
            appendError(report(QStringLiteral("Query"), e));
        }
    }

    QTextStream &m_out;
    QTextStream &m_err;
    Query &m_query;
    bool m_keepResult;
    bool m_selectOpened = false;
    bool m_hasResult = false;
    // Never reset: one failed fetch makes the whole run end with ExitFailed, even if a later
    // SELECT is copied without trouble.
    bool m_resultFailed = false;
    QString m_result;
    QElapsedTimer m_sinceFlush;
};

// Shared by script files and standard input, which passes "-" as the name. The limit is divided
// down to whole MiB: 64 * 1024 * 1024 gives 64.
QString scriptTooLarge(const QString &name)
{
    return QStringLiteral("The script \"%1\" is larger than %2 MiB, the most \"kvarta run\" reads.")
        .arg(name).arg(batchScriptLimit / (1024 * 1024));
}

// Standard input up to the size limit; a longer input is refused rather than read to its end.
QByteArray readStandardInput(QIODevice &in)
{
    // A device that the caller could not open gets another attempt here. The exception ends up in
    // the script loop of runBatchCommand, so it matters only to a run that reads "-".
    if (!in.isOpen() && !in.open(QIODevice::ReadOnly)) throw InOutError(QStringLiteral("Cannot read standard input"));
    QByteArray data;
    QByteArray chunk(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(chunk.data(), chunk.size());
        if (n < 0) throw InOutError(QStringLiteral("Cannot read standard input: ") + in.errorString());
        if (n == 0) return data;
        // Tested before appending, so data never grows past the limit; an input of exactly the
        // limit is accepted. Chunks of 65536 bytes bound how far beyond it the reading can go.
        if (data.size() + n > batchScriptLimit) throw InOutError(scriptTooLarge(QStringLiteral("-")));
        data.append(chunk.constData(), n);
    }
}

struct BatchArguments {
    BatchConnectionArguments connection;
    ScriptRunOptions options;
    bool printResult = false;
    QStringList scripts;
};

// Reads the command line; an empty result means the arguments are fine.
QString parseArguments(const QStringList &arguments, BatchArguments &a, bool &help)
{
    // A parse error is returned before help is set, so it wins over --help. With --help the result
    // is empty and the rest of the structure is not filled in, which is why the caller must look
    // at help first.
    QCommandLineParser p;
    // Makes "-server" mean "--server"; by default Qt would read it as a row of one-letter options.
    p.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption helpOpt({QStringLiteral("h"), QStringLiteral("help")}, QString());
    const BatchConnectionOptions connectionOpts;
    const QCommandLineOption abortOpt(QStringLiteral("abort-after-error"));
    const QCommandLineOption commentsOpt(QStringLiteral("keep-comments"));
    const QCommandLineOption unaffectedOpt(QStringLiteral("unaffected-is-error"));
    const QCommandLineOption justOpt(QStringLiteral("just-wrong-lines"));
    const QCommandLineOption printOpt(QStringLiteral("print-result"));
    p.addOption(helpOpt);
    connectionOpts.addTo(p);
    p.addOptions({abortOpt, commentsOpt, unaffectedOpt, justOpt, printOpt});
    // The parser takes the first entry of the list for the program's name, so one is put in front;
    // otherwise the first real argument would be lost.
    if (!p.parse(QStringList{QStringLiteral("kvarta run")} + arguments)) return parseProblem(p, batchUsage());
    help = p.isSet(helpOpt);
    if (help) return {};

    if (const QString problem = connectionOpts.read(p, a.connection); !problem.isEmpty()) return problem;
    a.options.abortOnError = p.isSet(abortOpt);
    a.options.enableComments = p.isSet(commentsOpt);
    a.options.unaffectedAsError = p.isSet(unaffectedOpt);
    a.options.justTheSql = p.isSet(justOpt);
    a.options.history = true;
    a.options.stepByStep = false;
    a.printResult = p.isSet(printOpt);
    a.scripts = p.positionalArguments();
    if (a.scripts.isEmpty()) return QStringLiteral("No script given.");
    int stdinCount = 0;
    for (const QString &s : a.scripts) {
        // All scripts are checked before the connection is made, so a wrong name in third place
        // stops the run before the first script has changed anything.
        if (s == QLatin1String("-")) {
            ++stdinCount;
        } else if (const QFileInfo fi(s); !fi.exists()) {
            return QStringLiteral("Cannot read the script \"%1\".").arg(s);
        } else if (!fi.isFile()) {
            // A device, FIFO or folder: /dev/zero would be read until memory runs out.
            return QStringLiteral("The script \"%1\" is not a regular file (give \"-\" to read standard input).").arg(s);
        } else if (fi.size() > batchScriptLimit) {
            return scriptTooLarge(s);
        } else if (!fi.isReadable()) {
            return QStringLiteral("Cannot read the script \"%1\".").arg(s);
        }
    }
    // The first "-" reads the stream to its end, so a second one would find nothing.
    if (stdinCount > 1) return QStringLiteral("Standard input (\"-\") can be read only once.");
    return {};
}

} // namespace

// The figure of 64 MiB and the exit statuses are plain text here: a change of batchScriptLimit or
// of the codes returned below has to be made in this text too.
QString batchUsage()
{
    return QStringLiteral(
        "Usage: kvarta run [--driver IB|MySQL|MSSQL] [--server HOST] --database DB\n"
        "                  [--user USER] [--password PASSWORD] [options] SCRIPT...\n"
        "\n"
        "Runs SQL scripts statement by statement, as the \"Exec\" button does, without a window.\n"
        "The \"Executed\" log is written to standard output and the \"Error\" log to standard\n"
        "error, in the window's line formats. Scripts run one after another with one statement\n"
        "numbering; \"-\" reads a script from standard input. Script files may be UTF-8 (with or\n"
        "without byte-order mark), UTF-16 with byte-order mark, or Windows-1250. A script must be a\n"
        "regular file (or \"-\") of at most 64 MiB.\n"
        "A statement ends at every \";\" outside literals, quoted names and comments;\n"
        "\"SET TERM ^ ;\" ... \"SET TERM ; ^\" chooses another terminator, as in Firebird's isql.\n"
        "A lost connection to the server ends the run at once: the error log says which statement\n"
        "was committed last (the server rolled back the changes after it), and the statements\n"
        "after it that were logged as done are marked rolled back.\n"
        "\n")
        + batchConnectionUsage()
        + QStringLiteral(
        "\n"
        "Options (as on the window's \"Options\" page):\n"
        "  --keep-comments       \"Enable /* */\": comments are kept and reach the server.\n"
        "  --abort-after-error   \"Abort after error\": the first failure ends the run.\n"
        "  --just-wrong-lines    \"Report just the wrong SQL line(s)\": the error log gets only\n"
        "                        the failed statement, without header and report.\n"
        "  --unaffected-is-error \"Report unaffected commands as error\": an UPDATE, INSERT or\n"
        "                        DELETE that changed no row is also written to the error log\n"
        "                        (it still counts as successful).\n"
        "\n"
        "Output:\n"
        "  --print-result     After the logs, print the last successful SELECT's rows to\n"
        "                     standard output: a line of field names, then one line per row,\n"
        "                     tab-separated; nulls are empty; tab, CR, LF and backslash inside\n"
        "                     values are written as \\t, \\r, \\n and \\\\.\n"
        "  -h, --help         Show this text.\n"
        "\n"
        "Exit status: 0 every statement succeeded, 1 a statement failed, 2 bad usage, an\n"
        "unreadable script or a failed connection.\n");
}

ExitCode runBatchCommand(const QStringList &arguments, QTextStream &out, QTextStream &err, QIODevice &standardInput)
{
    BatchArguments a;
    bool help = false;
    const QString problem = parseArguments(arguments, a, help);
    // Must come before the test of problem, because problem is empty for --help and the run would
    // go on to connect with unread arguments.
    if (help) {
        out << batchUsage();
        out.flush();
        return ExitSucceeded;
    }
    if (!problem.isEmpty()) {
        return batchUsageError(err, QStringLiteral("run"), problem);
    }

    return runConnected(runName, a.connection, err, [&](Connection &conn) {
        Query query(nullptr, QStringLiteral("q_sql1"));
        query.setConnection(&conn);
        // State, view and runner are made once for all scripts, so the count of failed statements
        // can be read after the loop and a SELECT of the first script can still be the last
        // result.
        ScriptRunState state;
        StreamRunView view(out, err, query, a.printResult);
        ScriptRunner runner(query, state, view);

        ExitCode code = ExitSucceeded;
        for (const QString &script : a.scripts) {
            QStringList lines;
            try {
                if (script == QLatin1String("-")) {
                    lines = decodeText(readStandardInput(standardInput)).lines;
                } else {
                    lines = readTextFile(script).lines;
                }
            } catch (const Error &e) {
                view.appendError(report(QStringLiteral("ScriptRunner"), e));
                // Takes precedence over statement failures in earlier scripts: the test after the
                // loop changes only ExitSucceeded, and with this code no result is printed.
                code = ExitUsageOrConnection;
                break;
            }
            try {
                runner.run(lines, a.options);
            } catch (const SilentAbort &) {
                break;   // "Abort after error": the failure is logged already
            } catch (const Error &e) {
                // The run's own failure (its final commit): what it did may not be stored.
                view.appendError(report(QStringLiteral("ScriptRunner"), e));
                code = ExitFailed;
                break;
            }
        }
        // The logs are pushed out first, so that the rows of --print-result follow them.
        view.flush();
        // Failed statements do not change code inside the loop, and neither does a SilentAbort;
        // this is where they turn into ExitFailed.
        if (code == ExitSucceeded && (state.wcommanderror > 0 || view.resultFailed())) code = ExitFailed;
        // A failed statement does not suppress the result: if an earlier SELECT succeeded, its
        // rows are still printed alongside exit code 1.
        if (code != ExitUsageOrConnection && a.printResult && view.hasResult()) {
            out << view.result();
            out.flush();
        }
        // The query is closed while the connection it uses is still there.
        query.close();
        return code;
    });
}

ExitCode runBatchCommand(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    // The file only borrows the process's stdin, and Qt does not close a handle opened this way.
    // It must live until the run returns, since it is passed on by reference.
    QFile in;
    in.open(stdin, QIODevice::ReadOnly);   // a failure is reported when "-" is read
    return runBatchCommand(arguments, out, err, in);
}

} // namespace kvarta
