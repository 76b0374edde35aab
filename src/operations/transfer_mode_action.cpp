#include "operations/transfer_mode_action.h"

#include "driver/kelvo_driver.h"
#include "protocol/error_meaning.h"
#include "protocol/exceptions.h"

TActionEnterTransMode::TActionEnterTransMode(qint32 argument, const QString& caption)
    : TAction(caption), Argument(argument)
{
}

bool TActionEnterTransMode::Execute()
{
    TCmdRec cmd(43);
    // The answer need not carry the argument back.
    if (Argument >= 0) {
        TValue arg(vtInteger, false);
        arg.Value.SetSingle(Argument);
        cmd.Add(arg);
    }
    try {
        return Driver()->Commands().SendCmd(cmd, Caption.isEmpty() ? QStringLiteral("Переход в режим преобразования")
                                                                   : Caption);
    } catch (const ENoLinkException&) {
        // Command 43 went out and the controller fell silent: it passes the
        // line on now.
        return true;
    }
}

TTransferOutcome TransferOutcome(const QString& batchText)
{
    if (batchText.isEmpty())
        return TTransferOutcome::Entered;
    return EndsWithUnknownCommand(batchText) ? TTransferOutcome::Unsupported : TTransferOutcome::Failed;
}
