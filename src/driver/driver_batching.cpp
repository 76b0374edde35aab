// The loop every batched operation shares: as many commands as fit into a
// request, the answer's commands matched to them in order, and the rest in
// the next request.

#include "driver/kelvo_driver.h"
#include "protocol/exceptions.h"

TKelvoDriver::TBatchEnd TKelvoDriver::SendBatched(int count, int addrMode, const QString& caption, const TAddItem& add,
                                                  const TTakeAnswer& take, int& done, const std::function<void()>& afterExchange)
{
    bool stalled = false;
    while (done < count) {
        TkhParser& p = BuildRequest(addrMode);
        int added = 0;
        for (int i = done; i < count; ++i) {
            if (!add(p, i)) {
                p.RollbackCommand();
                break;
            }
            ++added;
        }
        if (added == 0)
            return beNoRoom;
        Exchange(caption);
        if (afterExchange)
            afterExchange();
        const int before = done;
        while (done < before + added) {
            const auto cmd = m_main.NextCommand();
            if (!cmd)
                break;
            const TTake t = take(*cmd, done);
            if (t == tkEndOfAnswer)
                break;
            if (t == tkStop)
                return beStopped;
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
    return beDone;
}
