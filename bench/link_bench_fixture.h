#pragma once
// A driver on the serial channel over the simulator's pseudo-terminal, paced
// at a chosen baud rate, for benchmarks of whole jobs on a real line.

#include "channels/com_canal.h"
#include "driver/call_action.h"
#include "driver/kelvo_driver.h"
#include "sim/sim_engine.h"
#include "sim/sim_pty.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <functional>

// The driver's hooks need a main-thread event loop.
inline void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

struct TBenchLink {
    explicit TBenchLink(int baud)
    {
        EnsureApplication();
        engine.Device().SetBaud(baud);
        engine.Device().SetId(7401); // answers from its own address, as a controller does
        pty.SetBaudRate(baud);
        pty.Start();
        auto canal = std::make_unique<TKelvoCOMCanal>();
        canal->SetPortSettings(pty.PortPath(), baud, 100, 1000, 0, 0, -1);
        driver.SetChannel(std::move(canal));
        Run([](TKelvoDriver&) {}); // the session start, outside the measurement
    }
    ~TBenchLink() { pty.Stop(); }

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
        while (!driver.WaitIdle(60000)) {
        }
        return *err;
    }

    // Wall time against the wire time of the bytes moved, 10 bits a byte.
    void Report(benchmark::State& state, int baud, double seconds, const TSimCounters& c)
    {
        const double wire = double(c.BytesIn + c.BytesOut) * 10.0 / baud;
        state.counters["bytes_to_device"] = double(c.BytesIn);
        state.counters["bytes_from_device"] = double(c.BytesOut);
        state.counters["exchanges"] = double(c.RequestsReceived);
        state.counters["wire_s"] = wire;
        state.counters["wall_s"] = seconds;
        state.counters["wall_to_wire"] = wire > 0 ? seconds / wire : 0;
    }

    TSimEngine engine;
    TSimPty pty{engine};
    TKelvoDriver driver{TKelvoDriver::ckNone, QStringLiteral("/nonexistent/Errors.ini")};
};
