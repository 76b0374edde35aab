#include "sim/sim_canal.h"

#include "trace/exchange_view.h"
#include "protocol/exceptions.h"
#include "protocol/frame_receiver.h"
#include "sim/sim_engine.h"

#include <QThread>

TSimCanal::TSimCanal(TSimEngine& engine, QObject* parent) : TKelvoCanal(parent), m_engine(engine) {}

QString TSimCanal::GetName() const
{
    return m_name;
}

void TSimCanal::SetName(const QString& name)
{
    Close();
    m_name = name;
}

void TSimCanal::Open()
{
    const bool was = m_open.exchange(true);
    NotifyState(was);
}

void TSimCanal::Close()
{
    const bool was = m_open.exchange(false);
    NotifyState(was);
}

bool TSimCanal::Exchange(const QByteArray& request, QByteArray& answer, const QString& comment)
{
    if (!m_open)
        Open();
    answer.clear();
    if (!comment.isEmpty())
        LogComment(comment);
    LogData(QStringLiteral(">>"), request);
    AddEmptyViewLine();
    if (!comment.isEmpty())
        AddViewLine(QString(), QByteArray(), comment);
    AddViewLine(QStringLiteral(">>"), request);

    const TSimReply reply = m_engine.Handle(request);
    QByteArray line = reply.Echo;
    // An answer later than the time-out is lost: the next attempt clears the
    // port's buffers before it sends.
    if (!reply.Wire.isEmpty() && reply.DelayMs <= Timeout()) {
        if (reply.DelayMs > 0)
            QThread::msleep(static_cast<unsigned long>(reply.DelayMs));
        line += reply.Wire;
    }

    if (m_echoSuppression) {
        const QByteArray echo = line.left(request.size());
        if (!echo.isEmpty()) {
            LogData(QStringLiteral("echo"), echo);
            AddViewLine(QStringLiteral("echo"), echo);
        }
        line.remove(0, echo.size());
    }

    TFrameReceiver receiver(TFrameReceiver::rvSerial);
    bool complete = false;
    qsizetype used = 0;
    for (; used < line.size() && !complete; ++used) {
        switch (receiver.Feed(static_cast<quint8>(line[used]))) {
        case TFrameReceiver::feFrame:
            complete = true;
            break;
        case TFrameReceiver::feBadCrc:
            LogData(QStringLiteral("##"), receiver.BadFrame());
            AddViewLine(QStringLiteral("##"), receiver.BadFrame());
            break;
        case TFrameReceiver::feTooLong: {
            const QString text = QStringLiteral("Слишком длинный ответ");
            answer = receiver.Stored();
            LogData(QStringLiteral("<< "), line.left(used + 1), true);
            AddViewLine(QStringLiteral("<<"), answer);
            LogMessage(text);
            throw EKelvoException(text);
        }
        case TFrameReceiver::feNone:
            break;
        }
    }

    const QByteArray received = line.left(used);
    answer = receiver.Stored();
    if (!complete && !received.isEmpty())
        LogMessage(QStringLiteral("Получены неверные данные"));
    if (!received.isEmpty())
        LogData(QStringLiteral("<<"), received);
    else
        LogMessage(QStringLiteral("нет ответа"));
    AddViewLine(QStringLiteral("<<"), received);
    FlushLog();
    return complete;
}
