// SPDX-License-Identifier: GPL-3.0-or-later
// The error types of the program. A failure stops the operation in progress
// and travels up to the place where Qt called into our code; there the silent
// abort is swallowed and every other error is shown in the error box.
#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// An error that carries a German message for the user.
class Exception : public std::exception {
public:
    explicit Exception(QString message)
        : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}

    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// A text that does not convert to the value asked for (dates, numbers).
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// Input or output failed (a file that cannot be read or written).
class EInOutError : public Exception {
public:
    using Exception::Exception;
};

// The silent abort: an event handler stops the operation in progress without
// a message. Whatever the handler changed before raising it stays changed.
class EAbort : public Exception {
public:
    EAbort() : Exception(QString()) {}
};
