// The commands that write files, run as the program itself, on targets that are not an ordinary
// roomy folder: a full file system must give exit status 1 and leave the old file as it was; a
// device, a FIFO or a symbolic link must be written through, not replaced.
#include <QFileInfo>
#include <QProcess>
#include <QtTest>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>
#include <thread>

#include "testsupport.h"

namespace {

// A tiny tmpfs mounted on a folder for the life of the object, then filled to the last byte.
struct FullFileSystem {
    QString dir;
    bool mounted = false;
    QString error;

    explicit FullFileSystem(const QString &where) : dir(where)
    {
        QDir().mkpath(dir);
        QProcess p;
        p.start(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                          QStringLiteral("size=64k"), QStringLiteral("tmpfs"), dir});
        mounted = p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        if (!mounted) error = QString::fromLocal8Bit(p.readAllStandardError()) + p.errorString();
    }
    ~FullFileSystem()
    {
        if (mounted) QProcess::execute(QStringLiteral("umount"), {dir});
    }
    // Takes every free byte.
    bool fill() const
    {
        QFile filler(dir + QStringLiteral("/filler"));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return false;
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size()) {}
        const QByteArray one(1, 'f');
        while (filler.write(one) == 1) {}
        return true;
    }
};

bool serversRequired() { return qEnvironmentVariableIntValue("KVARTA_REQUIRE_SERVERS") == 1; }

struct Run {
    int exitCode = -1;
    QString err;
};

Run runKvarta(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(KVARTA_PROGRAM), args);
    Run r;
    if (!p.waitForFinished(300000) || p.exitStatus() != QProcess::NormalExit) return r;
    r.exitCode = p.exitCode();
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

bool isCharDevice(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISCHR(st.st_mode);
}

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

class TstFileTargets : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_db;

    // The command line of each writing command, the target file last.
    QStringList command(const QString &kind, const QString &target) const
    {
        const QStringList db{QStringLiteral("--database"), m_db};
        if (kind == QLatin1String("structure")) return QStringList{kind} + db + QStringList{QStringLiteral("--out"), target};
        if (kind == QLatin1String("list"))
            return QStringList{kind} + db
                + QStringList{QStringLiteral("--table"), QStringLiteral("T"), QStringLiteral("--title"), QStringLiteral("Lista"),
                              QStringLiteral("--pdf"), target};
        return QStringList{QStringLiteral("export")} + db
            + QStringList{QStringLiteral("--table"), QStringLiteral("T"), QStringLiteral("--out"), target};
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_db = testsupport::newFirebirdFile(m_dir);
        testsupport::runFirebird(m_db, {QStringLiteral("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(60))"),
                                        QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN "
                                                       "WHILE (I < 300) DO BEGIN "
                                                       "INSERT INTO T VALUES (:I, 'sor ' || :I || ' árvíztűrő tükörfúrógép'); "
                                                       "I = I + 1; END END")});
    }

    void fullDisk_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("file");
        QTest::newRow("export .sql") << "export" << "out.sql";
        QTest::newRow("export .txt") << "export" << "out.txt";
        QTest::newRow("export .dbf") << "export" << "out.dbf";
        QTest::newRow("export .xlsx") << "export" << "out.xlsx";
        QTest::newRow("export .xlsm") << "export" << "out.xlsm";
        QTest::newRow("structure") << "structure" << "out.sql";
        QTest::newRow("list --pdf") << "list" << "out.pdf";
    }
    // Seen before: exit 0 and an empty file in place of the old one (a cut PDF for the list).
    void fullDisk()
    {
        QFETCH(QString, kind);
        QFETCH(QString, file);
        static int mountNo = 0;
        FullFileSystem fs(m_dir.filePath(QStringLiteral("full%1").arg(++mountNo)));
        if (!fs.mounted) {
            if (serversRequired()) QFAIL(qPrintable(QStringLiteral("cannot mount a tmpfs: ") + fs.error));
            QSKIP("mounting a tmpfs is not permitted here");
        }
        const QString target = fs.dir + u'/' + file;
        const QByteArray old = "the old content\r\n";
        {
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write(old), old.size());
        }
        QVERIFY(fs.fill());
        const Run r = runKvarta(command(kind, target));
        QVERIFY2(r.exitCode == 1, qPrintable(QStringLiteral("exit %1: %2").arg(r.exitCode).arg(r.err)));
        QVERIFY2(r.err.contains(QStringLiteral("No space left on device")) || r.err.contains(file), qPrintable(r.err));
        QCOMPARE(contents(target), old);
        // No temporary file is left behind either.
        QStringList left = QDir(fs.dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        left.sort();
        QCOMPARE(left, QStringList({QStringLiteral("filler"), file}));
    }

    void deviceTargets_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("file");   // a link to /dev/null by this name; empty: /dev/null itself
        QTest::newRow("export .sql") << "export" << "null.sql";
        QTest::newRow("export .txt") << "export" << "null.txt";
        QTest::newRow("export .xlsx") << "export" << "null.xlsx";
        QTest::newRow("structure") << "structure" << "";
        QTest::newRow("structure via link") << "structure" << "null.sql";
        QTest::newRow("list --pdf") << "list" << "";
    }
    // Seen before (as root): /dev/null replaced by a regular file through the temporary file's
    // rename.
    void deviceTargets()
    {
        QFETCH(QString, kind);
        QFETCH(QString, file);
        QVERIFY(isCharDevice(QStringLiteral("/dev/null")));
        QString target = QStringLiteral("/dev/null");
        if (!file.isEmpty()) {
            target = m_dir.filePath(file);
            QFile::remove(target);
            QVERIFY(QFile::link(QStringLiteral("/dev/null"), target));
        }
        const Run r = runKvarta(command(kind, target));
        const bool stillDevice = isCharDevice(QStringLiteral("/dev/null"));
        if (!stillDevice) {
            // Put it back for the rest of the machine before failing.
            QFile::remove(QStringLiteral("/dev/null"));
            ::mknod("/dev/null", S_IFCHR | 0666, makedev(1, 3));
            ::chmod("/dev/null", 0666);   // mknod() applies the umask
        }
        QVERIFY2(stillDevice, "/dev/null is no longer a character device");
        QCOMPARE(r.exitCode, 0);
        if (!file.isEmpty()) {
            QVERIFY(QFileInfo(target).isSymLink());
            QCOMPARE(QFileInfo(target).symLinkTarget(), QStringLiteral("/dev/null"));
        }
        QVERIFY(QDir(QStringLiteral("/dev")).entryList({QStringLiteral(".kvarta-*")}, QDir::Files | QDir::Hidden).isEmpty());
    }

    // A FIFO gets the whole script and stays a FIFO; a link to a regular file replaces the file and
    // stays a link.
    void fifoAndLinkTargets()
    {
        const QString fifo = m_dir.filePath(QStringLiteral("pipe.sql"));
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        QByteArray received;
        std::thread reader([&] {
            QFile f(fifo);
            if (f.open(QIODevice::ReadOnly)) received = f.readAll();
        });
        const Run viaFifo = runKvarta(command(QStringLiteral("structure"), fifo));
        reader.join();
        QCOMPARE(viaFifo.exitCode, 0);
        QVERIFY2(received.contains("CREATE TABLE T"), received.left(300).constData());
        struct stat st;
        QVERIFY(::lstat(QFile::encodeName(fifo).constData(), &st) == 0 && S_ISFIFO(st.st_mode));

        const QString real = m_dir.filePath(QStringLiteral("real.sql"));
        const QString link = m_dir.filePath(QStringLiteral("link.sql"));
        {
            QFile f(real);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("old\r\n");
        }
        QVERIFY(QFile::link(real, link));
        for (const QString &kind : {QStringLiteral("structure"), QStringLiteral("export")}) {
            const Run r = runKvarta(command(kind, link));
            QCOMPARE(r.exitCode, 0);
            QVERIFY(QFileInfo(link).isSymLink());
            QCOMPARE(QFileInfo(link).symLinkTarget(), real);
            const QByteArray now = contents(real);
            QVERIFY2(now.toUpper().contains(kind == QLatin1String("export") ? "INSERT INTO T" : "CREATE TABLE T"), now.left(200).constData());
        }
    }
};

QTEST_GUILESS_MAIN(TstFileTargets)
#include "tst_filetargets.moc"
