#pragma once
// Runs one batch: each step's hooks on the main thread and its Execute here,
// the failures collected into the batch's error text, skip mode after a
// failure, and a session start put in front of a step whose session lapsed.

#include <QString>

#include <exception>
#include <functional>

class TAction;
class TActionList;
class TErrorTexts;
class TOwnerThreadCall;
class TRunningBatch;
class TSession;

class TBatchRunner {
public:
    // What the end of a batch without its own handler shows.
    using TMessage = std::function<void(const QString& text)>;

    TBatchRunner(TRunningBatch& batch, TOwnerThreadCall& mainThread, TSession& session, const TErrorTexts& texts,
                 TMessage message);

    // Driver thread; the end event has run on the main thread when it returns.
    void Run(TActionList* list);

private:
    // The next step's callBefore, run on the main thread in the same visit
    // as this step's callAfter: one hand-over a step instead of two.
    struct TEarlyBefore {
        int Position = -1; // the step it belongs to; -1: none ran
        bool Result = false;
        std::exception_ptr Error;
    };

    void SetPosition(int position);
    // The step that runs after the one at m_pos when that one succeeded;
    // -1 when there is none.
    int NextToRun(const TActionList* list, bool skip) const;
    // callBefore of the step at m_pos, on the main thread, unless it ran
    // already with the step before's callAfter.
    bool CallBefore(TAction* action);
    // callAfter of the step at m_pos; when it lets the batch go on, the
    // step at next (if any) has its callBefore in the same visit.
    bool CallAfter(TAction* action, TActionList* list, int next);
    void FireOnActionEnd(TActionList* list);

    TRunningBatch& m_batch;
    TOwnerThreadCall& m_mainThread;
    TSession& m_session;
    const TErrorTexts& m_texts;
    TMessage m_message;
    int m_pos = 0;
    TEarlyBefore m_early;
};
