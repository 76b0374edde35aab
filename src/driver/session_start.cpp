#include "driver/session_start.h"

#include "driver/kelvo_driver.h"
#include "protocol/error_codes.h"

namespace {
constexpr int kDefaultPacketSize = 200;
}

TActionSessionStart::TActionSessionStart(int proposedSize)
    : TAction(QStringLiteral("Начало обмена")), m_proposedSize(proposedSize)
{
}

bool TActionSessionStart::Execute()
{
    TKelvoDriver* d = Driver();
    TkhParser& p = d->BuildRequest(4, true);
    p.BeginCommand(29);
    if (m_proposedSize > 0)
        p.AddInteger(m_proposedSize);
    const QString errorsBefore = d->ListError();
    d->Exchange(Caption);
    QString code;
    if (!d->CheckAnswer(code)) {
        // A controller that does not know the command keeps the default size;
        // that is no error of the batch.
        if (InClass(code, 2)) {
            d->SetListError(errorsBefore);
            d->SessionStarted(kDefaultPacketSize);
            return true;
        }
        return false;
    }
    qint32 size = 0;
    if (auto cmd = d->Answer().NextCommand())
        if (!cmd->GetInteger(size))
            size = 0;
    d->SessionStarted(size);
    return true;
}
