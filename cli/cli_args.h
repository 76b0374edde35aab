#pragma once
// The argument helper all subcommands share: long options with or without a
// value, "--" ending the options, everything else positional. Negative
// numbers are positional, so "-5" needs no escaping.

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <exception>

// Bad input from the user: the message goes to standard error, exit code 2.
class ECliError : public std::exception {
public:
    explicit ECliError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString& Message() const { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// A file the command writes could not be written: exit code 1.
class ECliOutputFailure : public std::exception {
public:
    explicit ECliOutputFailure(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitBadInput = 2;

struct TCliOption {
    QString Name; // without the leading "--"
    bool TakesValue = false;
};

class TCliArgs {
public:
    // Throws ECliError for an unknown option or a missing value.
    TCliArgs(const QStringList& args, const QList<TCliOption>& options);

    bool Has(const QString& name) const { return m_values.contains(name); }
    QString Value(const QString& name, const QString& def = QString()) const { return m_values.value(name, def); }
    // The option's value as a decimal integer in [min, max]; def when absent.
    qint64 IntValue(const QString& name, qint64 def, qint64 min, qint64 max) const;
    const QStringList& Positional() const { return m_positional; }
    // Exactly count positional arguments, named what in the message.
    void ExpectPositional(int count, const QString& what) const;

private:
    QMap<QString, QString> m_values;
    QStringList m_positional;
};

// A strict decimal integer; what names the value in the message.
qint64 ParseCliInteger(const QString& text, const QString& what, qint64 min, qint64 max);

// True when args ask for help before any "--".
bool WantsHelp(const QStringList& args);
