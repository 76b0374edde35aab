// The controller's logging subsystems from the command line: listed with
// their levels, and the level of one or of all of them set.

#include "action_runner.h"
#include "cli_command.h"
#include "console.h"

#include "operations/log_levels.h"
#include "operations/register_actions.h"

namespace {

// Prints "-" when the controller gave no level, the number alone when LogLevelName has no name for
// it, otherwise the number followed by the name.
QString LevelShown(const std::optional<qint32>& level)
{
    if (!level)
        return QStringLiteral("-");
    const QString name = LogLevelName(*level);
    return name.isEmpty() ? QString::number(*level) : QStringLiteral("%1 %2").arg(*level).arg(name);
}

// The subsystems with their levels, or the batch's error text.
QString ReadSubsystems(TCliLink& link, QList<TLogSubsystem>& subsystems)
{
    // The callback copies the read subsystems into the caller's list, replacing what was there;
    // RunSet relies on this when it reads the list a second time.
    return RunAction<TActionReadLogParams>(
        link, LogParamsReadCaption(), [&subsystems](TActionReadLogParams& a) { subsystems = a.Subsystems; },
        LogParamsReadCaption());
}

void PrintSubsystems(const QList<TLogSubsystem>& subsystems)
{
    // Rows are numbered from 1 in the controller's order, the same numbering SubsystemOf accepts.
    QList<QStringList> rows{{"No.", "Name", "Level"}};
    for (int i = 0; i < subsystems.size(); ++i)
        rows << QStringList{QString::number(i + 1), subsystems[i].Name, LevelShown(subsystems[i].Level)};
    PrintTable(rows);
}

// 1-based; a number as listed or a name (letter case ignored).
int SubsystemOf(const QString& given, const QList<TLogSubsystem>& subsystems)
{
    bool isNumber = false;
    const int n = given.toInt(&isNumber);
    // A number is taken only inside 1..size. Otherwise the text is matched as a name, so with two
    // subsystems "3" succeeds only if a subsystem is named "3", and fails with an error otherwise.
    if (isNumber && n >= 1 && n <= subsystems.size())
        return n;
    for (int i = 0; i < subsystems.size(); ++i)
        if (subsystems[i].Name.compare(given, Qt::CaseInsensitive) == 0)
            return i + 1;
    throw ECliError(QStringLiteral("no logging subsystem \"%1\": a number 1..%2 or a name as \"log-params\" lists them")
                        .arg(given)
                        .arg(subsystems.size()));
}

qint32 LevelOf(const QString& given)
{
    // ParseLogLevel decides which words and numbers are accepted; an empty optional means none
    // matched.
    const std::optional<qint32> level = ParseLogLevel(given);
    if (!level)
        throw ECliError(QStringLiteral("level \"%1\" is none of all, debug, message, warning, error or a number 0 and up")
                            .arg(given));
    return *level;
}

int RunShow(const TCliArgs& args)
{
    // show reads only, so --all given with it is refused instead of ignored.
    if (args.Has(QStringLiteral("all")))
        throw ECliError(QStringLiteral("--all belongs to \"set\""));
    auto link = OpenLink(args);
    QList<TLogSubsystem> subsystems;
    const QString err = ReadSubsystems(*link, subsystems);
    if (!err.isEmpty())
        return ReportBatch(err);
    // An empty list is a normal answer here and exits with kExitOk, unlike in RunSet.
    if (subsystems.isEmpty()) {
        PrintLine(QStringLiteral("The controller has no logging subsystems"));
        return kExitOk;
    }
    PrintSubsystems(subsystems);
    return kExitOk;
}

int RunSet(const TCliArgs& args)
{
    const bool all = args.Has(QStringLiteral("all"));
    // The counts include the word "set" itself: "set SUB LEVEL" is three positionals, and with
    // --all the level comes from the option's value.
    args.ExpectPositional(all ? 1 : 3, all ? QStringLiteral("set --all LEVEL") : QStringLiteral("set SUBSYSTEM LEVEL"));
    // Everything the user gave is checked before the controller is asked.
    const qint32 level = LevelOf(all ? args.Value(QStringLiteral("all")) : args.Positional()[2]);
    auto link = OpenLink(args);
    QList<TLogSubsystem> subsystems;
    QString err = ReadSubsystems(*link, subsystems);
    if (!err.isEmpty())
        return ReportBatch(err);
    // With no subsystems there is nothing to set, so this is a failure.
    if (subsystems.isEmpty()) {
        PrintError(QStringLiteral("The controller has no logging subsystems"));
        return kExitFailure;
    }
    TRegArray regs;
    if (all) {
        // With --all one register is written for every subsystem, numbered 1..size as listed; all
        // of them go in one write action.
        for (int n = 1; n <= subsystems.size(); ++n)
            regs << LogLevelReg(n, level);
    } else {
        regs << LogLevelReg(SubsystemOf(args.Positional()[1], subsystems), level);
    }
    auto list = std::make_unique<TActionList>(&link->Driver(), LogParamsWriteCaption());
    list->Add<TActionWriteRegs>(regs, false, LogParamsWriteCaption());
    err = link->RunBatch(std::move(list));
    if (!err.isEmpty())
        return ReportBatch(err);
    // What the controller holds now, not what was asked of it.
    err = ReadSubsystems(*link, subsystems);
    if (!err.isEmpty())
        return ReportBatch(err);
    PrintSubsystems(subsystems);
    return kExitOk;
}

int Run(const QStringList& argv)
{
    const TCliArgs args(argv, LinkOptions() << TCliOption{QStringLiteral("all"), true});
    // The first positional word picks the subcommand; value(0) gives an empty string when there is
    // none, which means show.
    const QString sub = args.Positional().value(0);
    if (sub.isEmpty() || sub == QLatin1String("show")) {
        // A bare "log-params" expects no positionals, and "log-params show" expects exactly that
        // one word.
        args.ExpectPositional(sub.isEmpty() ? 0 : 1, QStringLiteral("show"));
        return RunShow(args);
    }
    if (sub == QLatin1String("set"))
        return RunSet(args);
    throw ECliError(QStringLiteral("unknown \"%1\": show, or set SUBSYSTEM LEVEL, or set --all LEVEL").arg(sub));
}

} // namespace

// The help text gives the level words with their numbers, the same set that LevelOf's error
// message lists.
const TCliCommand kLogParamsCommand{
    "log-params", "the controller's logging subsystems and their levels: show them, set them",
    "Usage: kelvo-cli log-params [show] (--port NAME | --sim) [LINK OPTIONS]\n"
    "       kelvo-cli log-params set SUBSYSTEM LEVEL (--port NAME | --sim) [LINK OPTIONS]\n"
    "       kelvo-cli log-params set --all LEVEL (--port NAME | --sim) [LINK OPTIONS]\n\n"
    "show  lists the logging subsystems (register 565 by subsystem) with the\n"
    "      logging level of each (register 564).\n"
    "set   writes the level of one subsystem (its number or name as listed), or\n"
    "      with --all of every subsystem, and lists them as the controller then\n"
    "      reports them.\n\n"
    "LEVEL is all (0), debug (10), message (20), warning (30), error (40) or a number.\n",
    Run};
