/*
 * Sends a journal request, asking again while the controller answers busy, and raises a channel's
 * time-out for a scope by saving and then restoring it.
 */
#include "journals/journal_requests.h"

#include "channels/kelvo_canal.h"
#include "driver/kelvo_driver.h"
#include "protocol/error_meaning.h"
#include "protocol/exceptions.h"

#include <QThread>

namespace {

constexpr int kSends = 10;
constexpr int kBusyPauseMs = 200;

} // namespace

bool SendJournalRequest(TKelvoDriver& driver, const QString& caption, bool (*busy)(const QString& code))
{
    TExchanger& x = driver.Exchanger();
    x.Exchange(caption);
    // The request sent before the loop counts as the first, so the tenth busy answer throws
    // instead of leading to another send.
    for (int sends = 1;; ++sends) {
        if (!driver.SessionIsStarted())
            return false;
        QString code;
        if (x.CheckAnswer(code))
            return true;
        if (!busy(code))
            throw EKelvoException(code);
        if (sends == kSends)
            throw EKelvoException(QStringLiteral("Команда не может быть выполнена в данной ситуации"));
        // The busy answer's error is cleared before the pause and the renewed request.
        driver.SetListError(QString());
        QThread::msleep(kBusyPauseMs);
        x.Renew(caption);
    }
}

// With a null channel nothing is changed, and the destructor restores nothing.
TRaisedTimeout::TRaisedTimeout(TKelvoCanal* channel, int byMs) : m_channel(channel)
{
    if (m_channel) {
        m_old = m_channel->Timeout();
        m_channel->SetTimeout(m_old + byMs);
    }
}

TRaisedTimeout::~TRaisedTimeout()
{
    if (m_channel)
        m_channel->SetTimeout(m_old);
}
