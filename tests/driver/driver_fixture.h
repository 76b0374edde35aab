#pragma once
// A driver on the in-process simulator, and one way to run a batch: hand it
// over, wait for its end event, and take a snapshot there, while the
// batch's actions are still alive. A batch that does not end fails the test.

#include "driver/call_action.h"
#include "driver/kelvo_driver.h"
#include "sim/sim_canal.h"
#include "sim/sim_engine.h"

#include <QtTest>
#include <functional>

struct TBatchResult {
    bool Ended = false;
    QString ErrText;
    QStringList Captions; // the actions the end event saw
};

// The batch takes the actions over.
using TSteps = QList<TAction*>;

// No batch of a test runs this long, whatever it waits for.
constexpr int kBatchLimitMs = 60000;

// Runs the steps as one batch on driver and waits for its end event; atEnd
// runs inside it.
inline TBatchResult RunBatch(TKelvoDriver& driver, const TSteps& steps,
                             const std::function<void(TActionList*)>& atEnd = {},
                             const QString& caption = QStringLiteral("Тест"))
{
    auto list = std::make_unique<TActionList>(&driver, caption);
    for (TAction* s : steps)
        list->Add(std::unique_ptr<TAction>(s));
    auto result = std::make_shared<TBatchResult>();
    list->OnActionEnd = [result, atEnd](TActionList* l, const QString& err) {
        result->Ended = true;
        result->ErrText = err;
        for (int i = 0; i < l->Count(); ++i)
            result->Captions << l->At(i)->Caption;
        if (atEnd)
            atEnd(l);
    };
    driver.Run(std::move(list));
    if (!driver.WaitIdle(kBatchLimitMs) || !result->Ended) {
        // A driver stuck in a batch cannot be stopped: nothing after this
        // could be trusted.
        QTest::qFail("the batch did not end", __FILE__, __LINE__);
        qFatal("the batch did not end within %d ms", kBatchLimitMs);
    }
    return *result;
}

class TDriverFixture {
public:
    static constexpr qint32 kFixtureDeviceId = 7401;

    TDriverFixture()
    {
        // A controller answers from its own address: with an ID, an answer
        // never repeats its request byte for byte (which the line's echo does).
        Engine.Device().SetId(kFixtureDeviceId);
        auto canal = std::make_unique<TSimCanal>(Engine);
        Canal = canal.get();
        Driver.SetChannel(std::move(canal));
    }

    TBatchResult Run(const TSteps& steps, const std::function<void(TActionList*)>& atEnd = {},
                     const QString& caption = QStringLiteral("Тест"))
    {
        return RunBatch(Driver, steps, atEnd, caption);
    }
    template <class T>
    TBatchResult Run(std::unique_ptr<T> action, const std::function<void(TActionList*)>& atEnd = {})
    {
        return Run(TSteps{action.release()}, atEnd);
    }
    // The session start on its own, so that later counts see only the test's requests.
    void StartSession() { Run(TSteps{}); }

    TSimEngine Engine;
    TKelvoDriver Driver{TKelvoDriver::ckNone, QStringLiteral("/nonexistent/Errors.ini")};
    TSimCanal* Canal = nullptr;
};

inline TActionCall* Step(const QString& caption, TActionCall::TBody body)
{
    return new TActionCall(caption, std::move(body));
}

inline TActionCall* ReadStep(const QString& caption, TRegRec& rec)
{
    return Step(caption, [&rec](TKelvoDriver& d) { return d.Registers().ReadReg(rec, QStringLiteral("Чтение")); });
}
