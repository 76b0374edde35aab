#include "driver/kelvo_driver.h"

#include "channels/canal_factory.h"
#include "channels/kelvo_canal.h"
#include "driver/session_start.h"
#include "protocol/exceptions.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QTimer>

#include <future>

namespace {

// Session starts in a row before the batch gives up on a lapsing controller.
constexpr int kMaxSessionRestarts = 2;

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
      m_errorTexts(TErrorTexts::FromFile(errorsIni.isEmpty() ? DefaultErrorsIni() : errorsIni))
{
    m_thread = QThread::create([this] { ThreadBody(); });
    m_thread->setObjectName(QStringLiteral("KelvoDriver"));
    m_thread->start();
}

TKelvoDriver::~TKelvoDriver()
{
    {
        std::unique_lock lock(m_lock);
        m_terminate = true;
        m_wake.notify_all();
    }
    // A batch still running finishes its current exchange first; a hook it is
    // waiting on right now still needs this thread's events.
    while (!m_thread->wait(10))
        QCoreApplication::processEvents();
    delete m_thread;
    if (m_channel)
        m_channel->Close();
}

void TKelvoDriver::Run(std::unique_ptr<TActionList>&& batch)
{
    std::unique_lock lock(m_lock);
    if (m_running)
        throw EKelvoException(QStringLiteral("Драйвер занят"));
    m_running = std::move(batch);
    m_position = 0;
    m_wake.notify_all();
}

bool TKelvoDriver::IsBusy() const
{
    std::unique_lock lock(m_lock);
    return m_running != nullptr;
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

void TKelvoDriver::SetChannelKind(int kind)
{
    if (kind == m_channelKind && m_channel)
        return;
    m_channel = CreateCanal(kind);
    m_channelKind = kind;
}

void TKelvoDriver::SetChannel(std::unique_ptr<TKelvoCanal> channel)
{
    m_channel = std::move(channel);
}

void TKelvoDriver::SetPacketLimit(int bytes)
{
    if (bytes == m_packetLimit)
        return;
    m_packetLimit = bytes;
    m_packetSize = bytes;
    m_sessionStarted = false;
}

void TKelvoDriver::SessionStarted(int size)
{
    if (size <= 0)
        return;
    m_packetSize = std::min(size, m_packetLimit);
    m_sessionStarted = true;
}

void TKelvoDriver::ThreadBody()
{
    for (;;) {
        TActionList* list = nullptr;
        {
            std::unique_lock lock(m_lock);
            m_wake.wait(lock, [this] { return m_running || m_terminate; });
            if (m_terminate && !m_running)
                return;
            list = m_running.get();
        }
        RunBatch(list);
        {
            std::unique_lock lock(m_lock);
            m_running.reset();
            m_position = -1;
        }
        m_explicitAddress.reset();
        QMetaObject::invokeMethod(this, &TKelvoDriver::BatchFinished, Qt::QueuedConnection);
        if (m_terminate)
            return;
    }
}

bool TKelvoDriver::CallMain(const std::function<bool()>& hook)
{
    if (QThread::currentThread() == thread())
        return hook();
    if (m_terminate)
        return false;
    // A queued call that the driver thread waits for: the hook runs on the
    // main thread while this thread stands still.
    auto done = std::make_shared<std::promise<bool>>();
    QMetaObject::invokeMethod(
        this,
        [hook, done] {
            try {
                done->set_value(hook());
            } catch (...) {
                done->set_exception(std::current_exception());
            }
        },
        Qt::QueuedConnection);
    return done->get_future().get();
}

QString TKelvoDriver::CurrentCaption() const
{
    std::unique_lock lock(m_lock);
    if (!m_running || m_position < 0 || m_position >= m_running->Count())
        return QString();
    return m_running->At(m_position)->Caption;
}

void TKelvoDriver::RunBatch(TActionList* list)
{
    list->ErrText.clear();
    int failures = 0;
    int restarts = 0;
    bool skip = false;
    int pos = 0;
    auto setPos = [this, &pos](int p) {
        std::unique_lock lock(m_lock);
        pos = p;
        m_position = p;
    };
    setPos(0);
    while (pos < list->Count()) {
        TAction* action = list->At(pos);
        if (skip && !action->AlwaysRun()) {
            setPos(pos + 1);
            continue;
        }
        try {
            if (!CallMain([action] { return action->callBefore(); }))
                break;
            std::exception_ptr passOn;
            try {
                action->Execute();
                failures = 0;
            } catch (const ENoLinkException&) {
                passOn = std::current_exception();
            } catch (const ENoPortException&) {
                passOn = std::current_exception();
            } catch (const std::exception&) {
                if (m_sessionStarted)
                    passOn = std::current_exception();
                else
                    ++failures;
            } catch (...) {
                passOn = std::current_exception();
            }
            const bool stop = !CallMain([action] { return action->callAfter(); });
            if (passOn)
                std::rethrow_exception(passOn);
            if (stop)
                break;
            if (!m_sessionStarted) {
                // A controller that lapses the session on every request would
                // have it restarted without end.
                if (failures >= 2 || ++restarts > kMaxSessionRestarts)
                    throw EKelvoException(QStringLiteral("Требуется инициализация"));
                // The session start runs, then this action again; a session
                // start that lapsed itself simply runs again.
                if (!dynamic_cast<TActionSessionStart*>(action))
                    list->InsertSessionStart(pos);
                continue;
            }
            restarts = 0;
            setPos(pos + 1);
            continue;
        } catch (const ENoLinkException& e) {
            AddListError(e.Message());
            break;
        } catch (const ENoPortException& e) {
            AddListError(e.Message());
            break;
        } catch (const EklvError& e) {
            AddListError(ErrorText(e.Command(), e.Message()));
        } catch (const EKelvoException& e) {
            AddListError(ErrorText(kUnknownCommand, e.Message()));
        } catch (const std::exception& e) {
            AddListError(ErrorText(kUnknownCommand, QString::fromLocal8Bit(e.what())));
        } catch (...) {
            AddListError(QStringLiteral("Неизвестная ошибка"));
        }
        // A failure after the first step skips the rest but the session starts.
        skip = pos > 0;
        if (!skip)
            break;
        // An always-run step that failed would run again at the same place.
        if (action->AlwaysRun())
            setPos(pos + 1);
    }
    setPos(-1);
    FireOnActionEnd(list);
}

void TKelvoDriver::FireOnActionEnd(TActionList* list)
{
    CallMain([this, list] {
        try {
            list->RemoveSessionStart();
            if (list->OnActionEnd)
                list->OnActionEnd(list, list->ErrText);
            else if (!list->ErrText.isEmpty())
                emit BatchMessage(list->ErrText);
            else
                emit BatchMessage(QStringLiteral("Действие \"%1\" успешно завершено").arg(list->Caption));
        } catch (const EKelvoException& e) {
            AddListError(QStringLiteral("<TKelvoDriver.Execute, FireOnActionEnd> ") + e.Message());
        } catch (const std::exception& e) {
            AddListError(QStringLiteral("<TKelvoDriver.Execute, FireOnActionEnd> ") + QString::fromLocal8Bit(e.what()));
        }
        return true;
    });
}

void TKelvoDriver::SetListError(const QString& text)
{
    std::unique_lock lock(m_lock);
    if (m_running)
        m_running->ErrText = text;
}

QString TKelvoDriver::ListError() const
{
    std::unique_lock lock(m_lock);
    return m_running ? m_running->ErrText : QString();
}

void TKelvoDriver::AddListError(const QString& text)
{
    std::unique_lock lock(m_lock);
    if (!m_running || text.isEmpty() || m_running->ErrText.contains(text))
        return;
    // One message per line; the first without a leading line break.
    if (!m_running->ErrText.isEmpty())
        m_running->ErrText += QStringLiteral("\r\n");
    m_running->ErrText += text;
}

void TKelvoDriver::LogComment(const QString& text)
{
    if (m_channel)
        m_channel->LogComment(text);
}

void TKelvoDriver::LogEvent(const QString& text)
{
    if (m_channel)
        m_channel->LogMessage(text);
}
