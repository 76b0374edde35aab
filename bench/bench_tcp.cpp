// Register reads over TCP loopback from a simulated controller dialling the
// tool's server, one exchange per read, plain and in protected mode: how many
// exchanges a second the channel's hand-over between the main thread and the
// driver thread allows, and what the secure envelope (encryption, and a
// session value on every answer) costs on top.

#include "tcp_bench_fixture.h"

#include <QElapsedTimer>

namespace {

constexpr int kReads = 200;
constexpr int kRegister = 565;

void BM_TcpRegisterReads(benchmark::State& state)
{
    const bool secure = state.range(0) != 0;
    TTcpBenchLink link(secure);
    link.engine.Device().SetRegister(QString::number(kRegister), vtInteger, {7401});
    if (const QString err = link.StartSession(); !err.isEmpty()) {
        state.SkipWithError(err.toUtf8().constData());
        return;
    }
    double seconds = 0;
    qint64 exchanges = 0;
    for (auto _ : state) {
        link.engine.ResetCounters();
        QElapsedTimer t;
        t.start();
        const QString err = link.Run([](TKelvoDriver& d) {
            for (int i = 0; i < kReads; ++i) {
                TRegRec rec(kRegister, vtInteger);
                if (!d.Registers().ReadReg(rec, QStringLiteral("bench")) || rec.Value.Item(0).toInt() != 7401)
                    return;
            }
        });
        seconds += t.nsecsElapsed() / 1e9;
        exchanges += link.engine.Counters().AnswersSent;
        if (!err.isEmpty())
            state.SkipWithError(err.toUtf8().constData());
        else if (link.engine.Counters().AnswersSent < kReads)
            state.SkipWithError("fewer answers than reads");
    }
    state.counters["exchanges"] = double(exchanges);
    state.counters["exchanges_per_s"] = seconds > 0 ? double(exchanges) / seconds : 0;
    state.counters["sessions"] = double(link.engine.Counters().SecureSessions);
    state.SetLabel(secure ? "secure" : "plain");
}

} // namespace

BENCHMARK(BM_TcpRegisterReads)->ArgName("secure")->Arg(0)->Arg(1)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
