#pragma once
// The character set of text kept in Firebird columns declared without one (CHARACTER SET NONE,
// the default of many older databases). Firebird stores such text as the bytes it was given, so
// which encoding they hold is a matter of who wrote them: Linux tools (isql-fb included) write
// UTF-8, Windows programs their 8-bit code page. A connection names the set its programs use;
// text we write there goes in that set, text we read is decoded from it.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kvarta {

class TextCharset {
public:
    // UTF8, the default.
    TextCharset();
    // Raises DatabaseError for a name that is not one of names() (compared without regard to case).
    explicit TextCharset(const QString &name);

    // "UTF8" first, then the single-byte sets by their Firebird names ("WIN1250", "ISO8859_2", ...).
    static QStringList names();
    // The Firebird name of a set given in any letter case; empty when it is not one of names().
    static QString canonicalName(const QString &name);
    // The message for a name that is not one of names().
    static QString unknownMessage(const QString &name);

    QString name() const { return m_name; }
    bool isUtf8() const { return m_utf8; }

    // The text of stored bytes. Where the bytes are not valid in this set, they are read in the
    // other encoding: with UTF8, bytes that are not UTF-8 as Windows-1250 (text written by Windows
    // programs); with a single-byte set, bytes it leaves undefined or reads as control characters
    // as UTF-8 when they are UTF-8.
    QString decode(const char *data, int size) const;
    // The bytes of text in this set; raises DatabaseError when the set cannot hold a character of
    // it (a single-byte set and, say, "ő" in WIN1252 or an emoji anywhere), so that a column never
    // gets a second encoding.
    QByteArray encode(const QString &text) const;
    // Whether encode() would succeed.
    bool canEncode(const QString &text) const;

private:
    QString m_name;
    QByteArray m_codec;   // the converter's name of a single-byte set
    bool m_utf8 = true;
};

// A data statement (SELECT, INSERT, UPDATE, DELETE, MERGE, WITH, EXECUTE) as it is sent to a
// Firebird attachment whose text is UTF-8, for a connection whose NONE text is in a single-byte
// set: every literal with characters beyond ASCII that the set can hold is written as that set's
// bytes (_WIN1250 x'4BFC...'), so that it is stored in NONE columns as the set's text, reads the
// same in declared columns and compares equal with such text. Line breaks inside a literal stay
// as line breaks after it, so lines keep their numbers. Other statements, and every statement of
// a UTF8 connection, are returned unchanged.
QString noneCharsetLiterals(const QString &sql, const TextCharset &charset);

} // namespace kvarta
