/*
 * Drives one batched operation: each round builds a request, packs items from progress.Answered
 * onward until add refuses one, exchanges it, and hands the answer's commands to take in item
 * order. progress is the only state carried from round to round, so a caller that catches an
 * exception still sees how many items were answered and sent. The two text functions give the
 * messages for a request that takes no item and for rounds that make no headway.
 */
#include "driver/batched_requests.h"

#include "driver/exchanger.h"
#include "protocol/exceptions.h"

QString NoRoomText()
{
    return QStringLiteral("Не удалось сформировать пакет - недостаточно места ни для одной команды");
}

QString NoCommandText()
{
    return QStringLiteral("Устройство не ответило ни на одну команду запроса");
}

TBatchEnd SendBatched(TExchanger& exchanger, int count, int addrMode, const QString& caption, const TAddItem& add,
                      const TTakeAnswer& take, TBatchProgress& progress, const std::function<void()>& afterExchange,
                      const std::function<void()>& betweenRequests)
{
    // Set after a round that handled no item; a second such round in a row raises, and any round
    // that handles one clears it.
    bool stalled = false;
    for (bool first = true; progress.Answered < count; first = false) {
        if (!first && betweenRequests)
            betweenRequests();
        // A fresh request each round; items packed earlier but left unanswered are packed again,
        // starting at progress.Answered.
        TkhParser& p = exchanger.BuildRequest(addrMode);
        int added = 0;
        for (int i = progress.Answered; i < count; ++i) {
            if (!add(p, i)) {
                // The item that did not fit whole is taken back out, so the request carries only
                // complete commands; it leads the next request.
                p.RollbackCommand();
                break;
            }
            ++added;
        }
        if (added == 0)
            return TBatchEnd::NoRoom;
        const int before = progress.Answered;
        // qMax keeps Sent from going back when a round resends items: Answered 3, Sent 10 and 4
        // added gives qMax(10, 7), so Sent stays 10.
        progress.Sent = qMax(progress.Sent, before + added);
        exchanger.Exchange(caption);
        if (afterExchange)
            afterExchange();
        // What a lapsed session answers is no result: the action runs again
        // after a new session start.
        if (!exchanger.Session().Started())
            return TBatchEnd::Lapsed;
        // Stops at the end of the answer, at EndOfAnswer, or once every packed item is handled;
        // any further answer commands are not read.
        while (progress.Answered < before + added) {
            const auto cmd = exchanger.Reader().NextCommand();
            if (!cmd)
                break;
            const TTake t = take(*cmd, progress.Answered);
            if (t == TTake::EndOfAnswer)
                break;
            if (t == TTake::Stop)
                return TBatchEnd::Stopped;
            ++progress.Answered;
        }
        // An answer that handles nothing would be asked again without end.
        if (progress.Answered == before) {
            if (stalled)
                throw EKelvoException(NoCommandText());
            stalled = true;
        } else {
            stalled = false;
        }
    }
    return TBatchEnd::Done;
}
