#pragma once
// The schema of the structure-script tests and the script expected of it.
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
