/*
 * Sends command 29, with the proposed packet size when it is above 0, and records the answer in
 * the driver's session: the size the controller reports, or the default size when it does not know
 * the command.
 */
#include "driver/session_start.h"

#include "driver/kelvo_driver.h"
#include "protocol/error_meaning.h"

TActionSessionStart::TActionSessionStart(int proposedSize)
    : TAction(QStringLiteral("Начало обмена")), m_proposedSize(proposedSize)
{
}

bool TActionSessionStart::Execute()
{
    TKelvoDriver* d = Driver();
    TExchanger& x = d->Exchanger();
    TkhParser& p = x.BuildRequest(4, true);
    p.BeginCommand(29);
    if (m_proposedSize > 0)
        p.AddInteger(m_proposedSize);
    // The error list is saved before the exchange so that an unknown-command answer can be undone
    // and leave no error from this action.
    const QString errorsBefore = d->ListError();
    x.Exchange(Caption);
    QString code;
    if (!x.CheckAnswer(code)) {
        // A controller that does not know the command keeps the default size;
        // that is no error of the batch.
        if (IsUnknownCommandCode(code)) {
            d->SetListError(errorsBefore);
            d->Session().SessionStarted(TSession::kDefaultPacketSize);
            return true;
        }
        return false;
    }
    qint32 size = 0;
    if (auto cmd = x.Reader().NextCommand())
        if (!cmd->GetInteger(size))
            size = 0;
    d->Session().SessionStarted(size);
    return true;
}
