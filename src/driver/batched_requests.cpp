#include "driver/batched_requests.h"

#include "driver/exchanger.h"
#include "protocol/exceptions.h"

QString NoRoomText()
{
    return QStringLiteral("Не удалось сформировать пакет - недостаточно места ни для одной команды");
}

TBatchEnd SendBatched(TExchanger& exchanger, int count, int addrMode, const QString& caption, const TAddItem& add,
                      const TTakeAnswer& take, int& done, const std::function<void()>& afterExchange)
{
    bool stalled = false;
    while (done < count) {
        TkhParser& p = exchanger.BuildRequest(addrMode);
        int added = 0;
        for (int i = done; i < count; ++i) {
            if (!add(p, i)) {
                p.RollbackCommand();
                break;
            }
            ++added;
        }
        if (added == 0)
            return TBatchEnd::NoRoom;
        exchanger.Exchange(caption);
        if (afterExchange)
            afterExchange();
        const int before = done;
        while (done < before + added) {
            const auto cmd = exchanger.Reader().NextCommand();
            if (!cmd)
                break;
            const TTake t = take(*cmd, done);
            if (t == TTake::EndOfAnswer)
                break;
            if (t == TTake::Stop)
                return TBatchEnd::Stopped;
            ++done;
        }
        // An answer that handles nothing would be asked again without end.
        if (done == before) {
            if (stalled)
                throw EKelvoException(QStringLiteral("Устройство не ответило ни на одну команду запроса"));
            stalled = true;
        } else {
            stalled = false;
        }
    }
    return TBatchEnd::Done;
}
