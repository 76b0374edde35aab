#pragma once
// Runs one batch: each step's hooks on the main thread and its Execute here,
// the failures collected into the batch's error text, skip mode after a
// failure, and a session start put in front of a step whose session lapsed.

#include <QString>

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
    void SetPosition(int position);
    void FireOnActionEnd(TActionList* list);

    TRunningBatch& m_batch;
    TOwnerThreadCall& m_mainThread;
    TSession& m_session;
    const TErrorTexts& m_texts;
    TMessage m_message;
    int m_pos = 0;
};
