#include "driver/kelvo_driver.h"

#include "channels/canal_factory.h"
#include "channels/kelvo_canal.h"
#include "driver/no_event_loop.h"
#include "driver/secure_settings.h"
#include "protocol/exceptions.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QTimer>

namespace {

QString DefaultErrorsIni()
{
    const QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    return dir + QStringLiteral("/Errors.ini");
}

} // namespace

TKelvoDriver::TKelvoDriver(int channelKind, const QString& errorsIni, QObject* parent)
    : QObject(parent),
      m_channel(CreateCanal(channelKind)),
      m_channelKind(channelKind),
      m_errorTexts(TErrorTexts::FromFile(errorsIni.isEmpty() ? DefaultErrorsIni() : errorsIni)),
      m_runner(m_batch, m_mainThread, m_session, m_errorTexts, [this](const QString& text) { emit BatchMessage(text); })
{
    m_exchanger.SetChannel(m_channel.get());
    m_thread = QThread::create([this] { ThreadBody(); });
    m_thread->setObjectName(QStringLiteral("KelvoDriver"));
    m_thread->setEventDispatcher(new TNoEventLoop);
    m_thread->start();
}

TKelvoDriver::~TKelvoDriver()
{
    m_batch.Stop();
    m_mainThread.Cancel();
    // A batch still running finishes its current exchange first; a hook it is
    // waiting on right now still needs this thread's events.
    while (!m_thread->wait(10))
        QCoreApplication::processEvents();
    // The thread's last act was to release the batch lock; taking it here
    // shows a thread sanitizer the thread's end, which Qt's wait hides.
    (void)m_batch.Stopping();
    delete m_thread;
    if (m_channel)
        m_channel->Close();
}

void TKelvoDriver::Run(std::unique_ptr<TActionList>&& batch)
{
    m_batch.Take(std::move(batch));
}

bool TKelvoDriver::WaitIdle(int timeoutMs)
{
    // A BatchFinished still queued from an earlier batch may wake the loop
    // early, so the busy state decides, not the wake-up.
    const QDeadlineTimer deadline(timeoutMs);
    while (IsBusy()) {
        if (deadline.hasExpired())
            return false;
        QEventLoop loop;
        connect(this, &TKelvoDriver::BatchFinished, &loop, &QEventLoop::quit);
        QTimer::singleShot(std::max<qint64>(1, deadline.remainingTime()), &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

void TKelvoDriver::RefuseWhileBusy() const
{
    if (IsBusy())
        throw EDriverBusy();
}

void TKelvoDriver::SetChannelKind(int kind)
{
    RefuseWhileBusy();
    if (kind == m_channelKind && m_channel)
        return;
    m_channel = CreateCanal(kind);
    m_channelKind = kind;
    m_exchanger.SetChannel(m_channel.get());
}

void TKelvoDriver::SetChannel(std::unique_ptr<TKelvoCanal> channel)
{
    RefuseWhileBusy();
    m_channel = std::move(channel);
    m_exchanger.SetChannel(m_channel.get());
}

void TKelvoDriver::ThreadBody()
{
    while (TActionList* list = m_batch.WaitForBatch()) {
        m_runner.Run(list);
        m_destination.SetExplicitAddress(std::nullopt);
        // Posted under the batch lock: the end is told after the batch is let go.
        m_batch.Finish([this] { m_mainThread.Post([this] { emit BatchFinished(); }); });
        if (m_batch.Stopping())
            return;
    }
}

bool TKelvoDriver::SetPassword(const QString& password)
{
    RefuseWhileBusy();
    if (password.isEmpty()) {
        Crypt().ClearKey();
        SetSecure(false);
        return true;
    }
    if (!Crypt().SetPassword(password))
        return false;
    SetSecure(true);
    return true;
}

void TKelvoDriver::SetSecure(bool on)
{
    RefuseWhileBusy();
    m_exchanger.SetSecure(on);
}

bool TKelvoDriver::HasKey() const
{
    return !m_exchanger.Crypt().HasNoKey();
}

QString TKelvoDriver::LoadMasterKey(QSettings& settings)
{
    TCipherKey key = kDefaultMasterKey;
    const QString error = ReadMasterKey(settings, key);
    if (error.isEmpty())
        Crypt().SetMasterKey(key);
    return error;
}
