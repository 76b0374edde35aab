// Transfer mode and the logging subsystems from the command line.

#include "action_runner.h"
#include "cli_command.h"
#include "console.h"

#include "operations/log_params_action.h"
#include "operations/transfer_mode_action.h"

namespace {

int RunTransfer(const QStringList& argv)
{
    const TCliArgs args(argv, LinkOptions());
    args.ExpectPositional(0, QStringLiteral("no arguments"));
    auto link = OpenLink(args);
    auto list = std::make_unique<TActionList>(&link->Driver(), QStringLiteral("Вход в режим преобразования"));
    list->Add<TActionEnterTransMode>();
    const QString err = link->RunBatch(std::move(list));
    switch (TransferOutcome(err)) {
    case TTransferOutcome::Entered:
        PrintLine(QStringLiteral("Transfer mode: the controller passes the line on to the device behind it"));
        return kExitOk;
    case TTransferOutcome::Unsupported:
        PrintError(QStringLiteral("kelvo-cli transfer: Команда не поддерживается устройством"));
        return kExitFailure;
    case TTransferOutcome::Failed:
        break;
    }
    return ReportBatch(err);
}

int RunLogParams(const QStringList& argv)
{
    const TCliArgs args(argv, LinkOptions());
    args.ExpectPositional(0, QStringLiteral("no arguments"));
    auto link = OpenLink(args);
    QList<TLogSubsystem> subsystems;
    const QString err = RunAction<TActionReadLogParams>(
        *link, QStringLiteral("Чтение параметров логирования"),
        [&subsystems](TActionReadLogParams& a) { subsystems = a.Subsystems; }, QStringLiteral("Чтение параметров логирования"));
    if (!err.isEmpty())
        return ReportBatch(err);
    if (subsystems.isEmpty()) {
        PrintLine(QStringLiteral("The controller has no logging subsystems"));
        return kExitOk;
    }
    qsizetype width = 4;
    for (const TLogSubsystem& s : subsystems)
        width = qMax(width, s.Name.size());
    PrintLine(QStringLiteral("No.  %1  Level").arg(QStringLiteral("Name").leftJustified(width)));
    for (int i = 0; i < subsystems.size(); ++i)
        PrintLine(QStringLiteral("%1  %2  %3")
                      .arg(QString::number(i + 1).leftJustified(3), subsystems[i].Name.leftJustified(width),
                           subsystems[i].Level ? QString::number(*subsystems[i].Level) : QStringLiteral("-")));
    return kExitOk;
}

} // namespace

const TCliCommand kTransferCommand{
    "transfer", "switch the controller into transfer mode (command 43)",
    "Usage: kelvo-cli transfer (--port NAME | --sim) [LINK OPTIONS]\n\n"
    "Switches the directly connected controller into transfer mode, in which it\n"
    "passes the line on to the device behind it. Such a controller stops\n"
    "answering at once: no answer counts as success.\n",
    RunTransfer};

const TCliCommand kLogParamsCommand{
    "log-params", "the controller's logging subsystems and their levels",
    "Usage: kelvo-cli log-params (--port NAME | --sim) [LINK OPTIONS]\n\n"
    "Lists the logging subsystems (register 565 by log type) with the logging\n"
    "level of each (register 564).\n",
    RunLogParams};
