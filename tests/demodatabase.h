#pragma once
// The demo database for the master-data tests: a fresh embedded Firebird file made by the bundled
// demo script in a scratch folder, the data module with the maintenance module attached, and a
// connection to the file.
#include <QObject>
#include <QTemporaryDir>
#include <QtTest>

#include "catalogue/tda.h"
#include "db/connection.h"
#include "db/dataaccess.h"
#include "maintenance/controltables.h"
#include "testsupport.h"
#include "workbench/demodb.h"

namespace testsupport {

struct DemoDatabase {
    QTemporaryDir dir;
    QString path;                          // the database file
    kvarta::Tda *da = nullptr;             // owned by create()'s owner
    kvarta::Connection *conn = nullptr;    // owned by create()'s owner, connected

    // From initTestCase: a failure fails it.
    void create(QObject *owner)
    {
        QVERIFY(dir.isValid());
        path = newFirebirdFile(dir);
        kvarta::runScriptOnFirebirdFile(path, kvarta::demoScriptText());
        da = new kvarta::Tda(owner);
        kvarta::MaintenanceModule::attach(*da);
        conn = new kvarta::Connection(owner);
        QVERIFY(kvarta::FDKonnekt(*conn, path, "IB"));
    }
};

} // namespace testsupport
