/*
 * Turns command-line words into an open connection, and a command's outcome into messages and an
 * exit status. The option objects are added to a parser, and after parsing their read() fills
 * plain argument structs or returns a problem text, where empty means fine. runConnected() takes
 * those arguments through the parameter list to an open connection, hands it to the command's body
 * and closes it. Failures end in the two-line report of batchErrorReport(), which the connection
 * code and LogStreamRunView share.
 */
#include "cli/connect.h"
#include "cli/suggest.h"

#include <QTextStream>

#include "db/connection.h"

#include <QCommandLineParser>
#include <QFileInfo>

#include "db/connectparams.h"
#include "db/dataaccess.h"
#include "util/errors.h"

namespace kvarta {

namespace {

const QString passwordVariable = QStringLiteral("KVARTA_PASSWORD");

// Replaces the first line whose name matches without regard to case, and writes the name in the
// caller's spelling: "user_name=SYSDBA" set to ANNA becomes "User_Name=ANNA". Without a match the
// line is appended, so a parameter the base list lacks is still passed on.
void setParam(QStringList &params, const QString &name, const QString &value)
{
    for (QString &line : params) {
        const int eq = line.indexOf(u'=');
        // The test eq > 0 passes over lines without "=" (-1) and lines with an empty name (0).
        if (eq > 0 && line.left(eq).compare(name, Qt::CaseInsensitive) == 0) {
            line = name + u'=' + value;
            return;
        }
    }
    params << name + u'=' + value;
}

} // namespace

// The third argument, the value's name, makes each option take a value; without it
// QCommandLineOption would be a plain switch. The descriptions are empty because the help text
// comes from batchConnectionUsage().
BatchConnectionOptions::BatchConnectionOptions()
    : m_driver(QStringLiteral("driver"), QString(), QStringLiteral("id")),
      m_server(QStringLiteral("server"), QString(), QStringLiteral("host")),
      m_database(QStringLiteral("database"), QString(), QStringLiteral("db")),
      m_user(QStringLiteral("user"), QString(), QStringLiteral("user")),
      m_password(QStringLiteral("password"), QString(), QStringLiteral("password")),
      m_charset(QStringLiteral("charset"), QString(), QStringLiteral("name"))
{
}

void BatchConnectionOptions::addTo(QCommandLineParser &parser) const
{
    parser.addOptions({m_driver, m_server, m_database, m_user, m_password, m_charset});
}

QueryOrTableOptions::QueryOrTableOptions()
    : m_query(QStringLiteral("query"), QString(), QStringLiteral("sql")),
      m_table(QStringLiteral("table"), QString(), QStringLiteral("name"))
{
}

void QueryOrTableOptions::addTo(QCommandLineParser &parser) const { parser.addOptions({m_query, m_table}); }

QString QueryOrTableOptions::read(const QCommandLineParser &p, QueryOrTable &q) const
{
    // Equal answers mean that both or neither were given, so one comparison refuses both cases and
    // leaves q untouched.
    if (p.isSet(m_query) == p.isSet(m_table)) return QStringLiteral("Give either --query or --table.");
    q.isQuery = p.isSet(m_query);
    q.text = p.value(q.isQuery ? m_query : m_table);
    return {};
}

// Stops at the first problem, so a may be only partly filled when the returned text is not empty.
QString BatchConnectionOptions::read(const QCommandLineParser &p, BatchConnectionArguments &a) const
{
    if (p.isSet(m_driver)) {
        const QString d = p.value(m_driver);
        // The default "IB" has to go first, or an unknown name would pass as IB. A match is stored
        // in the list's spelling ("mysql" becomes "MySQL") because batchConnectionParams()
        // compares with case.
        a.driver.clear();
        for (const QString &known : {QStringLiteral("IB"), QStringLiteral("MySQL"), QStringLiteral("MSSQL")})
            if (d.compare(known, Qt::CaseInsensitive) == 0) a.driver = known;
        if (a.driver.isEmpty()) return QStringLiteral("Unknown driver \"%1\" (IB, MySQL or MSSQL).").arg(d);
    }
    a.server = p.value(m_server);
    a.database = p.value(m_database);
    if (a.database.isEmpty()) return QStringLiteral("No database given (--database).");
    if (p.isSet(m_charset)) {
        // An empty canonical name marks an unknown character set. Without --charset the struct's
        // default stays.
        a.charset = TextCharset::canonicalName(p.value(m_charset));
        if (a.charset.isEmpty()) return TextCharset::unknownMessage(p.value(m_charset));
    }
    a.userGiven = p.isSet(m_user);
    a.user = p.value(m_user);
    a.passwordGiven = p.isSet(m_password);
    // A --password on the command line, even an empty one, wins over the environment variable.
    // Either source sets passwordGiven, which for IB decides whether the default password is
    // replaced.
    if (a.passwordGiven) {
        a.password = p.value(m_password);
    } else if (qEnvironmentVariableIsSet(qPrintable(passwordVariable))) {
        a.passwordGiven = true;
        a.password = qEnvironmentVariable(qPrintable(passwordVariable));
    }
    return {};
}

// parseProblem() takes its suggestions from the usage text, so an option missing from this block
// would still parse but not be offered after a typing mistake.
QString batchConnectionUsage()
{
    return QStringLiteral(
        "Connection:\n"
        "  --driver ID        IB (Firebird, the default), MySQL or MSSQL.\n"
        "  --server HOST      Server name. For IB a plain DB is a local file opened by the\n"
        "                     embedded engine, and \"host:path\" (or --server) a database on a\n"
        "                     server. For MySQL \"host:port\" names another port than 3306.\n"
        "  --database DB      Database (file or path for IB, database name otherwise).\n"
        "  --user USER        User name (IB: SYSDBA unless given).\n"
        "  --password PASS    Password. Without it the environment variable KVARTA_PASSWORD\n"
        "                     is used when set (IB: otherwise the default password). The\n"
        "                     password is never printed.\n"
        "  --charset NAME     IB: the character set of text in columns declared without one\n"
        "                     (CHARACTER SET NONE): UTF8 (the default, as Linux tools write it),\n"
        "                     or a single-byte set for databases shared with Windows programs:\n"
        "                     WIN1250, ISO8859_2, ... (WIN1250-1258, ISO8859_1-9 and _13,\n"
        "                     DOS437-869, KOI8R, KOI8U). Text that is not valid in it is read\n"
        "                     in the other encoding (with UTF8: Windows-1250).\n");
}

// MySQL and MSSQL get user and password as they are, empty when not given; only the IB branch
// looks at the two "given" flags.
QStringList batchConnectionParams(const BatchConnectionArguments &a)
{
    if (a.driver == QLatin1String("MySQL")) return mysqlParams(a.server, a.database, a.user, a.password);
    if (a.driver == QLatin1String("MSSQL")) return mssqlParams(a.server, a.database, a.user, a.password);
    QString text = a.database;
    if (!a.server.isEmpty()) {
        // Server "srv" and database "/data/a.fdb" make "srv:/data/a.fdb".
        text = a.server + u':' + a.database;
    } else if (splitFirebirdDatabase(text).server.isEmpty() && QFileInfo(text).isRelative()
               && QFileInfo::exists(text)) {
        // With /home/x as the current folder, an existing "a.fdb" becomes "/home/x/a.fdb". A
        // relative name that does not exist there is passed on unchanged, as is "host:path".
        text = QFileInfo(text).absoluteFilePath();
    }
    QStringList params = konnektParams({}, text, QStringLiteral("IB"));
    // Overwritten only when given, so that the values konnektParams() supplies survive otherwise.
    if (a.userGiven) setParam(params, QStringLiteral("User_Name"), a.user);
    if (a.passwordGiven) setParam(params, QStringLiteral("Password"), a.password);
    return params;
}

QStringList batchErrorReport(const QString &objectName, const QString &className, const Error &e)
{
    return {QStringLiteral("The ") + className + QStringLiteral(" named ") + objectName + QStringLiteral(" on ()")
                + QStringLiteral(" raised a(n) ") + e.className() + QStringLiteral(" exception. Original message:"),
            e.message()};
}

void writeBatchReport(QTextStream &err, const QString &objectName, const QString &className, const Error &e)
{
    for (const QString &l : batchErrorReport(objectName, className, e)) err << l << '\n';
    err.flush();
}

bool openBatchConnection(Connection &conn, const BatchConnectionArguments &a, QTextStream &err)
{
    // Building the parameters and the character set is inside the try as well, so an Error from
    // either is reported like a failed open().
    try {
        conn.setParams(batchConnectionParams(a));
        conn.setNoneCharset(TextCharset(a.charset));
        conn.open();
        return true;
    } catch (const Error &e) {
        writeBatchReport(err, conn.objectName(), QStringLiteral("Connection"), e);
        return false;
    }
}

// The body must turn its own errors into an exit code: the try below covers only close(), and an
// Error thrown by body would leave this function unreported.
ExitCode runConnected(const QString &objectName, const BatchConnectionArguments &a, QTextStream &err,
                      const std::function<ExitCode(Connection &)> &body)
{
    Connection conn(nullptr, objectName);
    if (!openBatchConnection(conn, a, err)) return ExitUsageOrConnection;
    ExitCode code = body(conn);
    // Closing explicitly, rather than leaving it to the destructor, lets a failure at this point
    // still change the exit status. ConnectionLostError is an Error too, so its handler has to
    // stand first.
    try {
        conn.close();
    } catch (const ConnectionLostError &e) {
        // After a failure the loss has been reported already; after success it is news.
        if (code == ExitSucceeded) {
            writeBatchReport(err, objectName, QStringLiteral("Connection"), e);
            code = ExitFailed;
        }
    } catch (const Error &e) {
        // What was left to commit did not reach the database.
        writeBatchReport(err, objectName, QStringLiteral("Connection"), e);
        // A failure code the body has already returned is kept.
        if (code == ExitSucceeded) code = ExitFailed;
    }
    return code;
}

QString parseProblem(const QCommandLineParser &parser, const QString &usage)
{
    QString problem = parser.errorText();
    const QStringList unknown = parser.unknownOptionNames();
    // A suggestion is made only for exactly one unknown option; with several, the parser's message
    // stands alone.
    if (unknown.size() == 1) {
        const QString meant = nearestWord(unknown.constFirst(), optionNamesInUsage(usage));
        if (!meant.isEmpty()) problem += QStringLiteral(" Did you mean --") + meant + u'?';
    }
    return problem;
}

ExitCode batchUsageError(QTextStream &err, const QString &command, const QString &problem)
{
    err << "kvarta " << command << ": " << problem << '\n' << "Try 'kvarta " << command << " --help'.\n";
    err.flush();
    return ExitUsageOrConnection;
}

// Keeps references to both streams, so they must outlive the view.
LogStreamRunView::LogStreamRunView(QTextStream &out, QTextStream &err, QString objectName)
    : m_out(out), m_err(err), m_objectName(std::move(objectName))
{
}

void LogStreamRunView::appendExecuted(const QStringList &lines)
{
    for (const QString &l : lines) m_out << l << '\n';
}

void LogStreamRunView::appendError(const QStringList &lines)
{
    // Flushing out first puts the executed lines written so far ahead of the error they led to;
    // appendExecuted() itself does not flush.
    m_out.flush();
    for (const QString &l : lines) m_err << l << '\n';
    m_err.flush();
}

// Only builds the lines; nothing is written to either stream here.
QStringList LogStreamRunView::reportFailure(const Error &error)
{
    return batchErrorReport(m_objectName, QStringLiteral("ScriptRunner"), error);
}

} // namespace kvarta
