#include "channels/kelvo_canal.h"

#include <QSettings>
#include <QThread>

#include <future>

TKelvoCanal::TKelvoCanal(QObject* parent) : QObject(parent), m_log(QStringLiteral("portLog"), kLogSizeLimit) {}

TKelvoCanal::~TKelvoCanal() = default;

bool TKelvoCanal::ReadConfig(QSettings& settings, const QString& section)
{
    settings.beginGroup(section);
    bool ok = false;
    const int t = settings.value(QStringLiteral("Timeout"), 5000).toInt(&ok);
    settings.endGroup();
    m_timeout = ok ? t : 5000;
    return true;
}

void TKelvoCanal::LogData(const QString& prefix, const QByteArray& bytes, bool flush)
{
    m_log.WriteData(prefix, bytes, flush);
}

void TKelvoCanal::LogComment(const QString& text)
{
    m_log.WriteComment(text);
}

void TKelvoCanal::LogMessage(const QString& text)
{
    m_log.WriteMessage(text);
}

void TKelvoCanal::FlushLog()
{
    m_log.Flush();
}

bool TKelvoCanal::LogEnabled() const
{
    return m_log.Enabled();
}

void TKelvoCanal::SetLogEnabled(bool on)
{
    m_log.SetLogEnabled(on);
}

void TKelvoCanal::NotifyState(bool previous)
{
    const bool now = Connected();
    if (now == previous)
        return;
    const QString name = GetName();
    if (QThread::currentThread() == thread()) {
        emit StateChanged(name, now);
        return;
    }
    // Waits for the main thread through a standard future rather than Qt's
    // blocking call, so that a thread sanitizer sees the hand-over.
    auto done = std::make_shared<std::promise<void>>();
    QMetaObject::invokeMethod(
        this,
        [this, name, now, done] {
            emit StateChanged(name, now);
            done->set_value();
        },
        Qt::QueuedConnection);
    done->get_future().wait();
}
