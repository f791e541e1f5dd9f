// Reads every row of a query through the data layer and prints how many rows and how many
// characters their shown texts have (so nothing can be skipped).
//   kvarta_fetchbench DATABASE "SELECT ..."
#include <QCoreApplication>
#include <cstdio>

#include "db/connection.h"
#include "db/query.h"
#include "util/errors.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: kvarta_fetchbench DATABASE SQL\n");
        return 2;
    }
    try {
        kvarta::Connection c(nullptr, QStringLiteral("bench"));
        c.setParams({QStringLiteral("DriverID=IB"), QStringLiteral("Database=") + QString::fromLocal8Bit(argv[1]),
                     QStringLiteral("User_Name=SYSDBA"), QStringLiteral("Password=") + kvarta::defaultPassword()});
        c.open();
        kvarta::Query q(nullptr, QStringLiteral("q"));
        q.setConnection(&c);
        q.setUnidirectional(true);
        q.setSqlText(QString::fromLocal8Bit(argv[2]));
        q.open();
        qint64 rows = 0, chars = 0;
        const int n = q.fieldCount();
        for (q.first(); !q.eof(); q.next()) {
            for (int i = 0; i < n; ++i) chars += q.asString(i).size();
            ++rows;
        }
        std::printf("%lld rows, %lld characters\n", static_cast<long long>(rows), static_cast<long long>(chars));
    } catch (const kvarta::Error &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
