#pragma once
// The schema of the structure-script tests and the script expected of it.
#include <QProcess>
#include <QStringList>
#include <QtTest>

#include "catalogueschema.h"
#include "util/textfile.h"

// The catalogue schema and what it lacks for a structure script: domains of every kind the type
// text knows, a named two-column key, an unnamed foreign key with ON UPDATE CASCADE and a rule
// that is not written, a table the list hides, an index, a multi-line view and two triggers.
inline QStringList structureSchema()
{
    return catalogueSchema() + QStringList{
        "CREATE DOMAIN D_JEL AS CHAR(2) DEFAULT 'X'",
        "CREATE DOMAIN D_SZOVEG AS BLOB SUB_TYPE TEXT",
        "CREATE DOMAIN D_ARANY AS DECIMAL(5,4) NOT NULL",
        "CREATE TABLE RAKTAR (CEG INTEGER NOT NULL, HELY CHAR(4) NOT NULL, JEL D_JEL, LEIRAS D_SZOVEG,"
        " ARANY D_ARANY, CONSTRAINT PK_RAKTAR PRIMARY KEY (CEG, HELY))",
        "CREATE TABLE KESZLET (ID BIGINT NOT NULL PRIMARY KEY, CEG INTEGER, HELY CHAR(4),"
        " MENNYISEG NUMERIC(12,3) DEFAULT 0,"
        " FOREIGN KEY (CEG, HELY) REFERENCES RAKTAR (CEG, HELY) ON UPDATE CASCADE ON DELETE SET NULL)",
        "CREATE TABLE TMP_MUNKA (X INTEGER NOT NULL, CONSTRAINT PK_TMP_MUNKA PRIMARY KEY (X))",
        "CREATE INDEX IX_PARTNER_NEV ON PARTNER (NEV, ORSZAG)",
        "CREATE VIEW V_KESZLET AS SELECT K.ID, R.HELY\nFROM KESZLET K\nJOIN RAKTAR R ON R.CEG = K.CEG AND R.HELY = K.HELY",
        "CREATE TRIGGER TR_NAPLO_BI FOR NAPLO ACTIVE BEFORE INSERT POSITION 0 AS\nBEGIN\n"
        "  IF (NEW.SOR IS NULL) THEN NEW.SOR = 0;\nEND",
        "CREATE TRIGGER TR_TETEL_AD FOR TETEL AFTER DELETE AS BEGIN END",
    };
}

inline QStringList expectedScript()
{
    return kvarta::readTextFile(qEnvironmentVariable("KVARTA_SOURCE_DIR") + "/tests/fixtures/structure_expected.sql").lines;
}

// Compares line by line, so that a failure names the first line that differs.
inline void compareLines(const QStringList &actual, const QStringList &expected)
{
    for (int i = 0; i < std::min(actual.size(), expected.size()); ++i)
        QVERIFY2(actual.at(i) == expected.at(i),
                 qPrintable(QStringLiteral("line %1:\n  actual:   %2\n  expected: %3").arg(i + 1).arg(actual.at(i), expected.at(i))));
    QCOMPARE(actual.size(), expected.size());
}

// Everything the script format carries, with names that need quotes (mixed case, blanks,
// accents, a reserved word): a domain with CHECK, character set and collation, columns with their
// own character sets and collations, a COMPUTED BY column, named and unnamed UNIQUE and CHECK
// constraints, foreign keys with every action (one to a UNIQUE key, one unnamed), unique,
// descending and expression indexes, a view, a multi-event trigger with a position, an inactive
// trigger and a database trigger.
inline QStringList faithfulSchema()
{
    return {
        "CREATE DOMAIN \"Pénz\" AS NUMERIC(15,2) DEFAULT 0 CHECK (VALUE >= 0)",
        "CREATE DOMAIN D_NEV AS VARCHAR(40) CHARACTER SET ISO8859_2 NOT NULL COLLATE ISO_HUN",
        "CREATE DOMAIN D_UTF AS VARCHAR(20) COLLATE UNICODE_CI",
        "CREATE TABLE \"Vevő\" (\"Id\" INTEGER NOT NULL, \"Név\" D_NEV, \"Egyenleg\" \"Pénz\","
        " KOD VARCHAR(10) CHARACTER SET UTF8 COLLATE UNICODE_CI_AI, \"ORDER\" INTEGER DEFAULT 1,"
        " MEGJ BLOB SUB_TYPE TEXT CHARACTER SET WIN1250, ROVID D_UTF COLLATE UNICODE,"
        " CONSTRAINT \"PK Vevő\" PRIMARY KEY (\"Id\"), CONSTRAINT UQ_VEVO_KOD UNIQUE (KOD),"
        " CONSTRAINT \"Ck egyenleg\" CHECK (\"Egyenleg\" < 1000000))",
        "CREATE TABLE TETEL (ID INTEGER NOT NULL PRIMARY KEY, VEVO INTEGER, MENNY NUMERIC(12,3), AR \"Pénz\","
        " OSSZEG COMPUTED BY (MENNY * AR), KOD2 CHAR(3) CHARACTER SET NONE, CHECK (MENNY > 0), UNIQUE (VEVO, KOD2),"
        " CONSTRAINT FK_TETEL_VEVO FOREIGN KEY (VEVO) REFERENCES \"Vevő\" (\"Id\") ON DELETE SET NULL ON UPDATE CASCADE)",
        "CREATE TABLE \"Napló\" (ID INTEGER NOT NULL, VEVO_KOD VARCHAR(10) DEFAULT 'x' COLLATE UNICODE_CI_AI, T TIMESTAMP,"
        " FOREIGN KEY (VEVO_KOD) REFERENCES \"Vevő\" (KOD) ON UPDATE SET NULL ON DELETE SET DEFAULT)",
        "ALTER TABLE TETEL ADD CONSTRAINT FK_TETEL_NAPLO FOREIGN KEY (ID) REFERENCES TETEL (ID) ON DELETE CASCADE",
        "CREATE UNIQUE DESCENDING INDEX \"Ix Napló\" ON \"Napló\" (ID)",
        "CREATE INDEX IX_NAPLO_UPPER ON \"Napló\" COMPUTED BY (UPPER(VEVO_KOD))",
        "CREATE DESCENDING INDEX IX_TETEL_MENNY ON TETEL (MENNY, ID)",
        "CREATE VIEW \"Vevők nézet\" (\"Id\", \"Név\") AS SELECT \"Id\", \"Név\" FROM \"Vevő\"",
        "CREATE TRIGGER \"Tr Napló\" FOR \"Napló\" ACTIVE BEFORE INSERT OR UPDATE POSITION 5 AS\n"
        "BEGIN\n  NEW.T = CURRENT_TIMESTAMP; -- the time of the change\nEND",
        "CREATE TRIGGER TR_TETEL_INAKTIV FOR TETEL INACTIVE AFTER DELETE POSITION 2 AS BEGIN END",
        "CREATE TRIGGER TR_CONNECT ACTIVE ON CONNECT POSITION 0 AS BEGIN END",
    };
}

// The database's metadata as isql-fb extracts it (-x), without the line naming its file.
inline QString isqlExtract(const QString &database)
{
    QProcess isql;
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-x"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), database});
    if (!isql.waitForStarted() || !isql.waitForFinished(60000)) return QStringLiteral("isql-fb did not run");
    QStringList kept;
    for (const QString &l : QString::fromUtf8(isql.readAllStandardOutput()).split(u'\n'))
        if (!l.contains(QLatin1String("CREATE DATABASE"))) kept << l;
    return kept.join(u'\n') + QString::fromUtf8(isql.readAllStandardError());
}

// Runs a script file (UTF-8, as the program writes files) through isql-fb (-i) on a database;
// its messages, empty when all went well.
inline QString isqlRun(const QString &database, const QString &file)
{
    QProcess isql;
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA"),
                                           QStringLiteral("-ch"), QStringLiteral("UTF8"), QStringLiteral("-i"), file, database});
    if (!isql.waitForStarted() || !isql.waitForFinished(60000)) return QStringLiteral("isql-fb did not run");
    return QString::fromUtf8(isql.readAll()).trimmed();
}
