/*
 * Splits a subcommand's arguments into long options and positional words, and parses strict
 * integers. The constructor walks the list once. It matches each "--name" or "--name=value"
 * against the given option table and takes the next argument as the value when one is needed and
 * none was inline. Anything not starting with "--", such as "-5" or "-h", is positional, and a
 * bare "--" makes all that follows positional. IntValue reads a stored option through
 * ParseCliInteger, while WantsHelp scans the raw list on its own.
 */
#include "cli_args.h"

#include <QRegularExpression>

#include <algorithm>

TCliArgs::TCliArgs(const QStringList& args, const QList<TCliOption>& options)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == QLatin1String("--")) {
            m_positional += args.mid(i + 1);
            break;
        }
        if (!arg.startsWith(QLatin1String("--"))) {
            m_positional << arg;
            continue;
        }
        QString name = arg.mid(2);
        QString value;
        bool inlineValue = false;
        // The split happens at the first '=', so "--a=b=c" stores name "a" with value "b=c".
        if (const qsizetype eq = name.indexOf(QLatin1Char('=')); eq >= 0) {
            value = name.mid(eq + 1);
            name.truncate(eq);
            inlineValue = true;
        }
        const auto option = std::find_if(options.begin(), options.end(),
                                         [&name](const TCliOption& o) { return o.Name == name; });
        if (option == options.end())
            throw ECliError(QStringLiteral("unknown option --%1").arg(name));
        if (option->TakesValue && !inlineValue) {
            if (++i >= args.size())
                throw ECliError(QStringLiteral("option --%1 needs a value").arg(name));
            // The next argument is taken as it stands, so "--timeout --echo" stores "--echo" as
            // the timeout's value.
            value = args[i];
        } else if (!option->TakesValue && inlineValue) {
            throw ECliError(QStringLiteral("option --%1 takes no value").arg(name));
        }
        // A repeated option overwrites the earlier value, and a flag stores an empty string, so
        // Has, not Value, tells whether a flag was given.
        m_values.insert(name, value);
    }
}

qint64 TCliArgs::IntValue(const QString& name, qint64 def, qint64 min, qint64 max) const
{
    if (!Has(name))
        return def;
    return ParseCliInteger(Value(name), QStringLiteral("--") + name, min, max);
}

void TCliArgs::ExpectPositional(int count, const QString& what) const
{
    if (m_positional.size() != count)
        throw ECliError(QStringLiteral("expected %1, got %2 argument(s)").arg(what).arg(m_positional.size()));
}

qint64 ParseCliInteger(const QString& text, const QString& what, qint64 min, qint64 max)
{
    // ASCII digits only: toLongLong alone would take blanks around them.
    static const QRegularExpression digits(QStringLiteral("^[-+]?[0-9]+$"));
    bool ok = false;
    // ok stays false when the pattern does not match, and toLongLong also leaves it false on
    // overflow, so "99999999999999999999" gets the same message as "abc".
    const qint64 v = digits.match(text).hasMatch() ? text.toLongLong(&ok) : 0;
    if (!ok || v < min || v > max)
        throw ECliError(QStringLiteral("%1: \"%2\" is not an integer from %3 to %4").arg(what, text).arg(min).arg(max));
    return v;
}

bool WantsHelp(const QStringList& args)
{
    // Option values are not skipped here, so "--log --help" still asks for help.
    for (const QString& arg : args) {
        if (arg == QLatin1String("--"))
            return false;
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h"))
            return true;
    }
    return false;
}
