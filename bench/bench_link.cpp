// Reading 100 registers of mixed types over the serial channel from the
// simulator paced at 19200 and 115200 baud: how close the job comes to the
// wire time of the bytes it moves.

#include "link_bench_fixture.h"

#include <QDateTime>
#include <QElapsedTimer>

namespace {

constexpr int kRegisters = 100;

void FillMixed(TSimEngine& engine, TRegArray& regs)
{
    // Registers 2000 to 2099 cycle through the seven types by i % 7; e.g. i = 10 is a currency of
    // 123450.
    const quint8 types[] = {vtByte, vtInteger, vtInt64, vtCurrency, vtReal, vtDateTime, vtString};
    for (int i = 0; i < kRegisters; ++i) {
        const quint8 type = types[i % 7];
        QVariant v;
        switch (type) {
        case vtByte: v = QVariant::fromValue<quint8>(quint8(i)); break;
        case vtInteger: v = i * 1000 + 7; break;
        case vtInt64: v = qint64(1234567890123) + i; break;
        case vtCurrency: v = QVariant::fromValue(TCurrency{qint64(i) * 12345}); break;
        case vtReal: v = i * 0.125; break;
        // The minute is i % 60, which keeps it from 0 to 59 for all 100 registers.
        case vtDateTime: v = QDateTime(QDate(2026, 12, 12), QTime(10, i % 60, 5)); break;
        default: v = QStringLiteral("Параметр %1").arg(i); break;
        }
        engine.Device().SetRegister(QString::number(2000 + i), type, {v});
        regs << TRegRec(2000 + i, type);
    }
}

void BM_ReadMixedRegisters(benchmark::State& state)
{
    const int baud = static_cast<int>(state.range(0));
    TBenchLink link(baud);
    TRegArray regs;
    FillMixed(link.engine, regs);
    double seconds = 0;
    for (auto _ : state) {
        // Counters are reset each iteration, so Report sees only the last run's bytes and
        // exchanges, matched with that same run's seconds.
        link.engine.ResetCounters();
        QElapsedTimer t;
        t.start();
        // The whole list goes to one ReadRegs call inside link.Run, which returns the error text.
        const QString err = link.Run([&regs](TKelvoDriver& d) { d.Registers().ReadRegs(regs, QStringLiteral("bench"), true); });
        seconds = t.nsecsElapsed() / 1e9;
        if (!err.isEmpty())
            state.SkipWithError(err.toUtf8().constData());
    }
    link.Report(state, baud, seconds, link.engine.Counters());
}

} // namespace

BENCHMARK(BM_ReadMixedRegisters)->Arg(19200)->Arg(115200)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
