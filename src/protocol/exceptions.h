#pragma once
// The failures that cross the exchange. Every message is the user-visible
// text; the driver collects them into a batch's error text.

#include <QString>
#include <exception>

class EKelvoException : public std::exception {
public:
    explicit EKelvoException(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString& Message() const { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// A device error code found in an answer, with the command it answered.
class EklvError : public EKelvoException {
public:
    EklvError(qint32 command, const QString& code) : EKelvoException(code), m_command(command) {}
    qint32 Command() const { return m_command; }

private:
    qint32 m_command;
};

// No valid answer within the channel's time-out.
class ENoLinkException : public EKelvoException {
public:
    using EKelvoException::EKelvoException;
};

// The driver runs another batch: what it uses may not change now.
class EDriverBusy : public EKelvoException {
public:
    EDriverBusy() : EKelvoException(QStringLiteral("Драйвер занят")) {}
};

// The port cannot be opened.
class ENoPortException : public EKelvoException {
public:
    using EKelvoException::EKelvoException;
};
