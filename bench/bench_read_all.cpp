// Reading the whole parameter catalogue over a serial line: the simulated
// controller on a pseudo-terminal, paced at the baud rate, the driver on the
// serial channel. "batched" is the catalogue read (as many registers to a
// request as the packet size allows); "single" is one register per request,
// as a simple tool would do it. Besides the wall time each run reports the
// bytes each way, the exchanges, the wire time of those bytes at 10 bits a
// byte, and the ratio of wall time to wire time.

#include "channels/com_canal.h"
#include "driver/kelvo_driver.h"
#include "model/param_catalogue.h"
#include "operations/register_actions.h"
#include "protocol/error_meaning.h"
#include "protocol/frame_receiver.h"
#include "protocol/kh_parser.h"
#include "sim/sim_engine.h"
#include "sim/sim_profile.h"
#include "sim/sim_pty.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSerialPort>

#include <algorithm>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

// The driver's hooks need a main thread with an event loop.
void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "bench_read_all";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

// The median time from an answer's last byte to the next request's arrival
// at the simulator, in microseconds: the tool's turnaround plus the
// simulator's own wake-up, steadier than the wall time on a busy machine.
double MedianTurnaroundUs(const TSimPty& pty)
{
    std::vector<std::chrono::nanoseconds> t = pty.Turnarounds();
    if (t.empty())
        return 0;
    std::nth_element(t.begin(), t.begin() + t.size() / 2, t.end());
    return double(t[t.size() / 2].count()) / 1000.0;
}

struct TPtyLink {
    explicit TPtyLink(int baud) : engine(DefaultSimProfile())
    {
        engine.Device().SetBaud(baud);
        pty.SetBaudRate(baud);
        pty.Start();
        auto canal = std::make_unique<TKelvoCOMCanal>();
        canal->SetPortSettings(pty.PortPath(), baud, 100, 1000, 0, 0, -1);
        driver.SetChannel(std::move(canal));
    }

    QString Run(std::unique_ptr<TActionList> list)
    {
        auto err = std::make_shared<QString>(QStringLiteral("<no end>"));
        list->OnActionEnd = [err](TActionList*, const QString& e) { *err = e; };
        driver.Run(std::move(list));
        driver.WaitIdle(600000);
        return *err;
    }

    TSimEngine engine;
    TSimPty pty{engine};
    TKelvoDriver driver{TKelvoDriver::ckNone, QStringLiteral("/nonexistent/Errors.ini")};
};

// A single read that hands its result to the entry, as the parameters page
// does with the value of one row.
class TReadOne : public TActionReadReg {
public:
    using TActionReadReg::TActionReadReg;
    bool callAfter() override
    {
        Param->Value = Reg.Value;
        if (IsUnsupportedCode(Reg.ErrText))
            Param->StatusText = kStatusUnsupported;
        else if (IsUnavailableCode(Reg.ErrText))
            Param->StatusText = kStatusUnavailable;
        return true;
    }
};

std::unique_ptr<TActionList> ReadAllBatch(TKelvoDriver& driver, TParamList& list, bool single)
{
    auto batch = std::make_unique<TActionList>(&driver);
    const TSelectorTable selectors{};
    if (!single) {
        batch->Add<TActionReadAllReg>(&list, TSelectionSet(), selectors);
        return batch;
    }
    for (int i = 0; i < list.Count(); ++i) {
        TParam* p = list.Items(i);
        if (p->Access != paWriteOnly)
            batch->Add<TReadOne>(ParamRegAddress(*p, selectors), QString(), amCurrent, p->KindCode(), p);
    }
    return batch;
}

void BM_ReadAllOverPty(benchmark::State& state)
{
    EnsureApplication();
    const int baud = static_cast<int>(state.range(0));
    const bool single = state.range(1) != 0;
    TPtyLink link(baud);
    TParamList list;
    BuildMainCatalogue(list, true);
    // The session start belongs to the link, not to the reading.
    link.Run(std::make_unique<TActionList>(&link.driver));
    link.engine.ResetCounters();
    link.pty.ClearTurnarounds();

    qint64 wallNs = 0;
    int runs = 0;
    for (auto _ : state) {
        list.ClearStatusTexts();
        QElapsedTimer t;
        t.start();
        const QString err = link.Run(ReadAllBatch(link.driver, list, single));
        wallNs += t.nsecsElapsed();
        ++runs;
        if (err.contains(QStringLiteral("Нет связи"))) {
            state.SkipWithError(err.toUtf8().constData());
            return;
        }
    }
    for (int i = 0; i < list.Count(); ++i)
        if (list.Items(i)->ValueText(0).isEmpty()) {
            state.SkipWithError("a parameter was not read");
            return;
        }
    const TSimCounters c = link.engine.Counters();
    const double toDevice = double(c.BytesIn) / runs;
    const double fromDevice = double(c.BytesOut) / runs;
    const double wireMs = (toDevice + fromDevice) * 10.0 * 1000.0 / baud;
    const double wallMs = double(wallNs) / runs / 1e6;
    state.counters["params"] = list.Count();
    state.counters["exchanges"] = double(c.RequestsReceived) / runs;
    state.counters["bytes_to_dev"] = toDevice;
    state.counters["bytes_from_dev"] = fromDevice;
    state.counters["wall_ms"] = wallMs;
    state.counters["wire_ms"] = wireMs;
    state.counters["wall/wire"] = wallMs / wireMs;
    state.counters["turnaround_us"] = MedianTurnaroundUs(link.pty);
    state.SetLabel(single ? "single" : "batched");
}

BENCHMARK(BM_ReadAllOverPty)
    ->ArgNames({"baud", "single"})
    ->Args({19200, 0})
    ->Args({19200, 1})
    ->Args({115200, 0})
    ->Args({115200, 1})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The floor under "single": the same requests over the same paced line, from
// a client that does nothing but write a prepared frame and wait for the
// answer's bytes on its own thread. What "single" costs above this is the
// tool's; what this costs above the wire is the simulator's and the
// machine's (waking the simulator to read each request, waking it again for
// each paced piece of the answer, waking the reader).
void BM_LineFloorOverPty(benchmark::State& state)
{
    EnsureApplication();
    const int baud = static_cast<int>(state.range(0));
    TPtyLink link(baud);
    TParamList list;
    BuildMainCatalogue(list, true);
    // The session start, by the driver, then the line is the client's alone.
    link.Run(std::make_unique<TActionList>(&link.driver));
    link.driver.Channel()->Close();
    QList<QByteArray> requests[2];
    const TSelectorTable selectors{};
    for (int i = 0; i < list.Count(); ++i) {
        const TParam* p = list.Items(i);
        if (p->Access == paWriteOnly)
            continue;
        for (int seq = 0; seq < 2; ++seq) {
            TkhParser frame;
            frame.Init(QByteArray(), TkhParser::pmFrame, 2 * link.driver.PacketSize());
            frame.WriteAddress(TkhAddress::BroadcastAnswer());
            frame.WriteSeq(seq != 0);
            frame.BeginCommand(1);
            frame.AddRegAddr(ParamRegAddress(*p, selectors));
            frame.Finish();
            requests[seq] << frame.Bytes();
        }
    }
    QSerialPort port(link.pty.PortPath());
    port.setBaudRate(baud);
    if (!port.open(QIODevice::ReadWrite)) {
        state.SkipWithError("the pseudo-terminal does not open");
        return;
    }
    link.engine.ResetCounters();
    link.pty.ClearTurnarounds();
    qint64 wallNs = 0;
    int runs = 0;
    int answered = 0;
    int seq = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < requests[0].size(); ++i) {
            port.write(requests[seq][i]);
            seq ^= 1;
            port.waitForBytesWritten(1000);
            TFrameReceiver receiver(TFrameReceiver::rvSerial);
            while (!receiver.Complete() && port.waitForReadyRead(1000)) {
                const QByteArray bytes = port.readAll();
                for (char c : bytes)
                    receiver.Feed(quint8(c));
            }
            answered += receiver.Complete() ? 1 : 0;
        }
        wallNs += t.nsecsElapsed();
        ++runs;
    }
    if (answered != runs * requests[0].size()) {
        state.SkipWithError("a request was not answered");
        return;
    }
    const TSimCounters c = link.engine.Counters();
    const double wireMs = double(c.BytesIn + c.BytesOut) / runs * 10.0 * 1000.0 / baud;
    const double wallMs = double(wallNs) / runs / 1e6;
    state.counters["exchanges"] = double(c.RequestsReceived) / runs;
    state.counters["wall_ms"] = wallMs;
    state.counters["wire_ms"] = wireMs;
    state.counters["wall/wire"] = wallMs / wireMs;
    state.counters["turnaround_us"] = MedianTurnaroundUs(link.pty);
    state.SetLabel("floor");
}

BENCHMARK(BM_LineFloorOverPty)
    ->ArgNames({"baud"})
    ->Arg(19200)
    ->Arg(115200)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
