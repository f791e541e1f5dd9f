#pragma once
#include <QString>
#include <QByteArray>
#include <exception>

namespace kvarta {

// Base of the program's own exceptions. className() is the kind shown in error reports
// ("... raised a(n) EConvertError exception."), message() the text for the user.
class Error : public std::exception {
public:
    explicit Error(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString &message() const { return m_message; }
    virtual QString className() const { return QStringLiteral("Exception"); }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// A text that should be a number or a date and is not.
class ConvertError : public Error {
public:
    using Error::Error;
    QString className() const override { return QStringLiteral("EConvertError"); }
};

// A value a writer cannot write, placed for the user: "Row 12, column NEV: " + why.
inline ConvertError valueError(qint64 row, const QString &column, const QString &why)
{
    return ConvertError(QStringLiteral("Row %1, column %2: %3").arg(row).arg(column, why));
}

// Reading or writing a file failed.
class InOutError : public Error {
public:
    using Error::Error;
    QString className() const override { return QStringLiteral("EInOutError"); }
};

// The database server or its client library refused something; the message is the server's.
class DatabaseError : public Error {
public:
    using Error::Error;
    QString className() const override { return QStringLiteral("EDatabaseError"); }
};

// The server went away while we were talking to it (stopped, crashed, the network broke): the
// connection is gone, and what its open transaction held was rolled back by the server. The
// message says so first and then gives the client library's own words.
class ConnectionLostError : public DatabaseError {
public:
    explicit ConnectionLostError(const QString &detail)
        : DatabaseError(QStringLiteral("The connection to the database server was lost: ") + detail)
    {
    }
};

// The statement was stopped by a cancel (the user's "Stop" or Esc): whoever reads on after a
// failed statement lets this one go up to whoever stopped it. The message is the server's own.
class CancelledError : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

// A wrong call or state inside the program (unknown parameter name, closed data set ...).
class ProgramError : public Error {
public:
    using Error::Error;
    QString className() const override { return QStringLiteral("EProgramError"); }
};

// Ends the current command without any report: the user has already been told, or chose to stop.
// Never reaches the error handler.
class SilentAbort : public std::exception {
public:
    const char *what() const noexcept override { return "silent abort"; }
};

} // namespace kvarta
