#include "driver/batch_runner.h"

#include "channels/owner_thread_call.h"
#include "driver/action.h"
#include "driver/running_batch.h"
#include "driver/session.h"
#include "protocol/error_codes.h"
#include "protocol/exceptions.h"

#include <utility>

namespace {

// Session starts in a row before the batch gives up on a lapsing controller.
constexpr int kMaxSessionRestarts = 2;

} // namespace

TBatchRunner::TBatchRunner(TRunningBatch& batch, TOwnerThreadCall& mainThread, TSession& session, const TErrorTexts& texts,
                           TMessage message)
    : m_batch(batch), m_mainThread(mainThread), m_session(session), m_texts(texts), m_message(std::move(message))
{
}

void TBatchRunner::SetPosition(int position)
{
    m_pos = position;
    m_batch.SetPosition(position);
}

int TBatchRunner::NextToRun(const TActionList* list, bool skip) const
{
    for (int next = m_pos + 1; next < list->Count(); ++next)
        if (!skip || list->At(next)->AlwaysRun())
            return next;
    return -1;
}

bool TBatchRunner::CallBefore(TAction* action)
{
    if (m_early.Position == m_pos) {
        const TEarlyBefore early = std::exchange(m_early, TEarlyBefore());
        if (early.Error)
            std::rethrow_exception(early.Error);
        return early.Result;
    }
    m_early = TEarlyBefore();
    return m_mainThread.Call([action] { return action->callBefore(); });
}

bool TBatchRunner::CallAfter(TAction* action, TActionList* list, int next)
{
    TAction* following = next >= 0 ? list->At(next) : nullptr;
    TEarlyBefore early;
    const bool goOn = m_mainThread.Call([action, following, next, &early] {
        if (!action->callAfter())
            return false;
        if (following) {
            // Its failure belongs to its own step: kept, and raised there.
            early.Position = next;
            try {
                early.Result = following->callBefore();
            } catch (...) {
                early.Error = std::current_exception();
            }
        }
        return true;
    });
    m_early = early;
    return goOn;
}

void TBatchRunner::Run(TActionList* list)
{
    m_batch.SetListError(QString());
    m_early = TEarlyBefore();
    int failures = 0;
    // Session starts in a row without the step after them getting through.
    int restarts = 0;
    bool skip = false;
    SetPosition(0);
    while (m_pos < list->Count()) {
        TAction* action = list->At(m_pos);
        if (skip && !action->AlwaysRun()) {
            SetPosition(m_pos + 1);
            continue;
        }
        try {
            if (!CallBefore(action))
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
                if (m_session.Started())
                    passOn = std::current_exception();
                else
                    ++failures;
            } catch (...) {
                passOn = std::current_exception();
            }
            // The next step is known only when this one went through with
            // its session standing; otherwise its hook waits for its turn.
            const int next = passOn || !m_session.Started() ? -1 : NextToRun(list, skip);
            const bool stop = !CallAfter(action, list, next);
            if (passOn)
                std::rethrow_exception(passOn);
            if (stop)
                break;
            if (!m_session.Started()) {
                m_early = TEarlyBefore();
                // A controller that lapses the session again and again would
                // have it restarted without end.
                if (failures >= 2 || restarts >= kMaxSessionRestarts)
                    throw EKelvoException(QStringLiteral("Требуется инициализация"));
                ++restarts;
                // The session start before this step runs (again), then the
                // step; one session start per place, so the list never grows
                // by more.
                if (list->IsInsertedSessionStart(m_pos))
                    continue;
                if (list->IsInsertedSessionStart(m_pos - 1))
                    SetPosition(m_pos - 1);
                else
                    list->InsertSessionStart(m_pos);
                continue;
            }
            if (!list->IsInsertedSessionStart(m_pos))
                restarts = 0;
            SetPosition(m_pos + 1);
            continue;
        } catch (const ENoLinkException& e) {
            m_batch.AddListError(e.Message());
            break;
        } catch (const ENoPortException& e) {
            m_batch.AddListError(e.Message());
            break;
        } catch (const EklvError& e) {
            m_batch.AddListError(m_texts.ErrorText(e.Command(), e.Message()));
        } catch (const EKelvoException& e) {
            m_batch.AddListError(m_texts.ErrorText(kUnknownCommand, e.Message()));
        } catch (const std::exception& e) {
            m_batch.AddListError(m_texts.ErrorText(kUnknownCommand, QString::fromLocal8Bit(e.what())));
        } catch (...) {
            m_batch.AddListError(QStringLiteral("Неизвестная ошибка"));
        }
        // A failure after the first step skips the rest but the session starts.
        skip = m_pos > 0;
        if (!skip)
            break;
        // An always-run step that failed would run again at the same place.
        if (action->AlwaysRun())
            SetPosition(m_pos + 1);
    }
    SetPosition(-1);
    FireOnActionEnd(list);
}

void TBatchRunner::FireOnActionEnd(TActionList* list)
{
    m_mainThread.Call([this, list] {
        try {
            list->RemoveSessionStarts();
            if (list->OnActionEnd)
                list->OnActionEnd(list, list->ErrText);
            else if (!list->ErrText.isEmpty())
                m_message(list->ErrText);
            else
                m_message(QStringLiteral("Действие \"%1\" успешно завершено").arg(list->Caption));
        } catch (const EKelvoException& e) {
            m_batch.AddListError(QStringLiteral("<TKelvoDriver.Execute, FireOnActionEnd> ") + e.Message());
        } catch (const std::exception& e) {
            m_batch.AddListError(QStringLiteral("<TKelvoDriver.Execute, FireOnActionEnd> ") + QString::fromLocal8Bit(e.what()));
        }
        return true;
    });
}
