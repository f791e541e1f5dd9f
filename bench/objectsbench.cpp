// Times what the "Objects" tree and completion read from a database's catalogue: the names of
// every kind, the columns of one table, and every column name at once. Prints each time and
// how much was read (so nothing can be skipped).
//   kvarta_objectsbench DATABASE TABLE
#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

#include "catalogue/objectcatalogue.h"
#include "db/connection.h"
#include "util/errors.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: kvarta_objectsbench DATABASE TABLE\n");
        return 2;
    }
    try {
        kvarta::Connection c(nullptr, QStringLiteral("bench"));
        c.setParams({QStringLiteral("DriverID=IB"), QStringLiteral("Database=") + QString::fromLocal8Bit(argv[1]),
                     QStringLiteral("User_Name=SYSDBA"), QStringLiteral("Password=") + kvarta::defaultPassword()});
        c.open();
        const kvarta::ObjectCatalogue cat(c);
        QElapsedTimer t;
        t.start();
        int names = 0;
        for (kvarta::ObjectKind kind : kvarta::allObjectKinds()) names += cat.names(kind).size();
        std::printf("names of every kind: %d in %lld ms\n", names, static_cast<long long>(t.elapsed()));
        t.restart();
        const int cols = cat.columns(QString::fromLocal8Bit(argv[2])).size();
        std::printf("columns of one table: %d in %lld ms\n", cols, static_cast<long long>(t.elapsed()));
        t.restart();
        const QHash<QString, QStringList> all = cat.allColumnNames();
        int total = 0;
        for (const QStringList &l : all) total += l.size();
        std::printf("every column name: %d tables, %d columns in %lld ms\n", int(all.size()), total,
                    static_cast<long long>(t.elapsed()));
    } catch (const kvarta::Error &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
