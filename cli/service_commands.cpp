// Transfer mode from the command line.

#include "action_runner.h"
#include "cli_command.h"
#include "console.h"

#include "operations/transfer_mode_action.h"

namespace {

// Takes only the link options and no positional arguments.
int RunTransfer(const QStringList& argv)
{
    const TCliArgs args(argv, LinkOptions());
    args.ExpectPositional(0, QStringLiteral("no arguments"));
    auto link = OpenLink(args);
    auto list = std::make_unique<TActionList>(&link->Driver(), QStringLiteral("Вход в режим преобразования"));
    list->Add<TActionEnterTransMode>();
    const QString err = link->RunBatch(std::move(list));
    // TransferOutcome classifies the batch's error text. Since a controller in transfer mode stops
    // answering, a silence can count as Entered. An unsupported command gets its own message and
    // exit 1, and any other failure falls through to ReportBatch with the error text.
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

} // namespace

const TCliCommand kTransferCommand{
    "transfer", "switch the controller into transfer mode (command 43)",
    "Usage: kelvo-cli transfer (--port NAME | --sim) [LINK OPTIONS]\n\n"
    "Switches the directly connected controller into transfer mode, in which it\n"
    "passes the line on to the device behind it. Such a controller stops\n"
    "answering at once: no answer counts as success.\n",
    RunTransfer};
