#include "driver/batch_runner.h"

#include "driver/action.h"
#include "channels/owner_thread_call.h"
#include "driver/running_batch.h"
#include "driver/session.h"
#include "protocol/error_codes.h"
#include "protocol/exceptions.h"

namespace {

// Session starts in a row before the batch gives up on a lapsing controller.
constexpr int kMaxSessionRestarts = 2;

} // namespace

TBatchRunner::TBatchRunner(TRunningBatch& batch, TOwnerThreadCall& mainThread, TSession& session,
                           const TErrorTexts& texts, TMessage message)
    : m_batch(batch), m_mainThread(mainThread), m_session(session), m_texts(texts), m_message(std::move(message))
{
}

void TBatchRunner::SetPosition(int position)
{
    m_pos = position;
    m_batch.SetPosition(position);
}

void TBatchRunner::Run(TActionList* list)
{
    m_batch.SetListError(QString());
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
            if (!m_mainThread.Call([action] { return action->callBefore(); }))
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
            const bool stop = !m_mainThread.Call([action] { return action->callAfter(); });
            if (passOn)
                std::rethrow_exception(passOn);
            if (stop)
                break;
            if (!m_session.Started()) {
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
            m_batch.AddListError(QStringLiteral("<TKelvoDriver.Execute, FireOnActionEnd> ") +
                                 QString::fromLocal8Bit(e.what()));
        }
        return true;
    });
}
