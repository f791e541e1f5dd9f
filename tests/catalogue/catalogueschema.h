#pragma once
// A small Firebird schema that exercises the catalogue: domains with and without NOT NULL, every
// column kind the program reasons about, defaults with commas and quotes, a two-column primary
// key, a cascading foreign key and a view.
#include <QStringList>

inline QStringList catalogueSchema()
{
    return {
        "CREATE DOMAIN D_KOD AS VARCHAR(10) NOT NULL",
        "CREATE DOMAIN D_MEGJ AS VARCHAR(30) DEFAULT 'a, ''b'''",
        "CREATE DOMAIN D_OSSZEG AS NUMERIC(15,2) DEFAULT 0 NOT NULL",
        "CREATE TABLE PARTNER ("
        " CEG INTEGER NOT NULL,"
        " KOD D_KOD,"
        " NEV VARCHAR(40) CHARACTER SET UTF8 NOT NULL COLLATE UNICODE_CI,"
        " MEGJ D_MEGJ NOT NULL,"
        " ORSZAG CHAR(3) DEFAULT 'HU',"
        " EGYENLEG NUMERIC(15,2) DEFAULT 0,"
        " ARFOLYAM DECIMAL(9,3),"
        " SORSZAM BIGINT,"
        " DARAB SMALLINT,"
        " SULY DOUBLE PRECISION,"
        " SZULETETT DATE,"
        " MODOSITVA TIMESTAMP DEFAULT CURRENT_TIMESTAMP,"
        " AKTIV BOOLEAN DEFAULT TRUE,"
        " JEGYZET BLOB SUB_TYPE TEXT,"
        " KEP BLOB SUB_TYPE BINARY,"
        " CIM VARCHAR(60) DEFAULT 'Fő út 1, ''B'' épület' NOT NULL,"
        " OSSZEG D_OSSZEG,"
        " LATIN VARCHAR(5) CHARACTER SET ISO8859_2 COLLATE ISO_HUN,"
        " ALKOD D_KOD,"
        " PRIMARY KEY (CEG, KOD))",
        "CREATE TABLE TETEL ("
        " ID INTEGER NOT NULL PRIMARY KEY,"
        " CEG INTEGER NOT NULL,"
        " KOD VARCHAR(10) NOT NULL,"
        " CONSTRAINT FK_TETEL_PARTNER FOREIGN KEY (CEG, KOD) REFERENCES PARTNER (CEG, KOD) ON DELETE CASCADE)",
        "CREATE TABLE NAPLO (SOR INTEGER, SZOVEG VARCHAR(20), JEL CHAR(2) CHARACTER SET NONE NOT NULL)",
        "CREATE VIEW V_PARTNER (CEG, NEV) AS SELECT CEG, NEV FROM PARTNER",
    };
}
