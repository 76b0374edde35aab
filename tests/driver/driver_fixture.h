#pragma once
// A driver on the in-process simulator, and a way to run a batch of steps
// written as lambdas and collect how it ended.

#include "driver/kelvo_driver.h"
#include "sim/sim_canal.h"
#include "sim/sim_engine.h"

#include <QtTest>
#include <functional>

class TStep : public TAction {
public:
    TStep(QString caption, std::function<bool(TKelvoDriver&)> body) : TAction(std::move(caption)), m_body(std::move(body)) {}
    bool Execute() override
    {
        ++*Runs;
        return m_body(*Driver());
    }
    // Shared, since the driver frees the step with its batch.
    std::shared_ptr<int> Runs = std::make_shared<int>(0);

private:
    std::function<bool(TKelvoDriver&)> m_body;
};

struct TBatchResult {
    bool Ended = false;
    QString ErrText;
    QStringList Captions; // the actions the end event saw
};

class TDriverFixture {
public:
    TDriverFixture()
    {
        auto canal = std::make_unique<TSimCanal>(Engine);
        Canal = canal.get();
        Driver.SetChannel(std::move(canal));
    }

    // Runs the steps as one batch and waits for its end event.
    TBatchResult Run(const QList<TStep*>& steps, const QString& caption = QStringLiteral("Тест"))
    {
        auto list = std::make_unique<TActionList>(&Driver, -1, caption);
        for (TStep* s : steps)
            list->Add(std::unique_ptr<TAction>(s));
        auto result = std::make_shared<TBatchResult>();
        list->OnActionEnd = [result](TActionList* l, const QString& err) {
            result->Ended = true;
            result->ErrText = err;
            for (int i = 0; i < l->Count(); ++i)
                result->Captions << l->At(i)->Caption;
        };
        Driver.Run(std::move(list));
        if (!Driver.WaitIdle(30000))
            qWarning("batch did not end");
        return *result;
    }

    TSimEngine Engine;
    TKelvoDriver Driver{TKelvoDriver::ckNone, QStringLiteral("/nonexistent/Errors.ini")};
    TSimCanal* Canal = nullptr;
};

inline TStep* ReadStep(const QString& caption, TRegRec& rec)
{
    return new TStep(caption, [&rec](TKelvoDriver& d) { return d.ReadReg(rec, QStringLiteral("Чтение")); });
}
