// Register reads over TCP loopback from a simulated controller dialling the
// tool's server, one exchange per read, plain and in protected mode: how many
// exchanges a second the channel's hand-over between the main thread and the
// driver thread allows, and what the secure envelope (encryption, and a
// session value on every answer) costs on top.

#include "channels/tcp_canal.h"
#include "link_bench_fixture.h"
#include "protocol/block_cipher.h"
#include "protocol/cp1251.h"
#include "protocol/crypt.h"
#include "sim/sim_tcp_dialer.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>

namespace {

constexpr int kReads = 200;
constexpr int kRegister = 565;

struct TTcpBenchLink {
    explicit TTcpBenchLink(bool secure)
    {
        EnsureApplication();
        engine.Device().SetId(7401);
        engine.Device().SetRegister(QString::number(kRegister), vtInteger, {7401});
        auto canal = std::make_unique<TKelvoTCPCanal>();
        tcp = canal.get();
        tcp->SetAddress(QStringLiteral("127.0.0.1"));
        tcp->SetPort(0);
        driver.SetChannel(std::move(canal));
        if (!tcp->SetListening(true))
            qFatal("cannot listen: %s", qPrintable(tcp->ListenError()));
        if (secure) {
            engine.Device().SetCipherKey(PasswordKey(ToCp1251(QStringLiteral("1234")), kDefaultMasterKey));
            engine.Device().SetProtected(true);
            if (!driver.SetPassword(QStringLiteral("1234")))
                qFatal("the password was refused");
        }
        dialer.Start(QStringLiteral("127.0.0.1"), tcp->Port());
        const QDeadlineTimer deadline(10000);
        while (!tcp->Connected()) {
            if (deadline.hasExpired())
                qFatal("the simulated controller did not dial in");
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
    }
    ~TTcpBenchLink() { dialer.Stop(); }

    QString Run(std::function<void(TKelvoDriver&)> body)
    {
        auto list = std::make_unique<TActionList>(&driver);
        list->Add(std::make_unique<TActionCall>(QStringLiteral("bench"), [body](TKelvoDriver& d) {
            body(d);
            return true;
        }));
        auto err = std::make_shared<QString>();
        list->OnActionEnd = [err](TActionList*, const QString& e) { *err = e; };
        driver.Run(std::move(list));
        if (!driver.WaitIdle(120000))
            qFatal("the batch did not end");
        return *err;
    }

    TSimEngine engine;
    TSimTcpDialer dialer{engine};
    TKelvoDriver driver{TKelvoDriver::ckNone, QStringLiteral("/nonexistent/Errors.ini")};
    TKelvoTCPCanal* tcp = nullptr;
};

void BM_TcpRegisterReads(benchmark::State& state)
{
    const bool secure = state.range(0) != 0;
    TTcpBenchLink link(secure);
    // The session start (and in protected mode the first session) outside the measurement.
    if (const QString err = link.Run([](TKelvoDriver&) {}); !err.isEmpty()) {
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
