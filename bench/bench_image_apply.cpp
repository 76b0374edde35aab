// Applying a full configuration image over a serial line: twelve sides of
// eight hoses, three dispenser protocols, and every parameter of the
// catalogue with a value, on the simulated controller behind a
// pseudo-terminal paced at the baud rate. Reported per run: the wall time
// from start to end, the wire time of the bytes both ways at 10 bits a byte
// and their ratio, the exchanges (requests), the parameter registers written
// the requests those took and the fewest they could go in at the packet size.

#include "link_bench_fixture.h"

#include "model/param_catalogue.h"
#include "operations/dev_image_run.h"
#include "operations/image_regs.h"
#include "protocol/kh_parser.h"
#include "sim/sim_config.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>

namespace {

constexpr int kSides = 12;
constexpr int kHoses = 8;
constexpr int kProtocols = 3;

QVariant SampleValue(const TParam& p)
{
    switch (p.Kind) {
    case pkReal: return 12.5;
    case pkText: return QStringLiteral("АЗС №1");
    case pkDateTime: return QDateTime(QDate(2024, 3, 1), QTime(6, 0));
    default: return qint64(1);
    }
}

TDevImage FullImage()
{
    TParamList list;
    BuildMainCatalogue(list, true);
    TDevImage image;
    image.Config.allowSideAddr = true;
    for (int s = 0; s < kSides; ++s) {
        TImageSide side{quint8(s + 1), {}};
        for (int h = 0; h < kHoses; ++h)
            side.Nozzles << TConfHoseRec{quint8(s * kHoses + h + 1), 0, 0, h % 2 == 0};
        image.Config.Sides << side;
    }
    for (int i = 0; i < list.Count(); ++i) {
        const TParam& p = *list.Items(i);
        auto group = std::find_if(image.Groups.begin(), image.Groups.end(),
                                  [&p](const TImageGroup& g) { return g.Num == p.Group; });
        if (group == image.Groups.end())
            group = image.Groups.insert(image.Groups.end(), TImageGroup{p.Group, GroupCaption(p.Group), {}});
        group->Pars << TImagePar{p.FirstRegister(), p.Name, p.KindCode(), SampleValue(p)};
    }
    return image;
}

// The controller the image fits: its configuration and every register the
// image writes, each taking values.
void SetUpController(TSimDevice& device, const TDevImage& image)
{
    TSimConfig config;
    for (int s = 0; s < kSides; ++s) {
        TSimConfSide side{s + 1, {}};
        for (int h = 0; h < kHoses; ++h)
            side.Hoses << TSimConfHose{s * kHoses + h + 1, 1, 0, 1};
        config.Sides << side;
    }
    config.ProjectVariant = 3;
    config.Protocols = {QStringLiteral("П1"), QStringLiteral("П2"), QStringLiteral("П3")};
    SetSimConfig(device, config);
    for (const TRegRec& r : ImageRegs(image.Groups, TImageIndexes{kSides, kSides * kHoses, kProtocols}))
        device.SetRegister(RegAddrText(r.Addr), r.ValType, {r.Value.Item(0)});
}

// The fewest requests the parameter writes fit into: the bytes of all their
// commands over the room one request of the packet size leaves for them.
int FewestWriteRequests(const TDevImage& image, int packetBytes)
{
    const auto frameBytes = [](const TRegArray& regs) {
        TkhParser p;
        p.Init(QByteArray(), TkhParser::pmFrame, 1 << 20);
        p.WriteAddress(TkhAddress::DeviceId(7401));
        p.WriteSeq(false);
        for (const TRegRec& r : regs) {
            p.BeginCommand(2);
            p.AddRegAddr(r.Addr);
            p.AddValue(r.Value.Item(0), r.ValType);
        }
        p.Finish();
        return int(p.Bytes().size());
    };
    const int empty = frameBytes({});
    const int all = frameBytes(ImageRegs(image.Groups, TImageIndexes{kSides, kSides * kHoses, kProtocols}));
    return (all - empty + (packetBytes - empty) - 1) / (packetBytes - empty);
}

void BM_ImageApplyOverPty(benchmark::State& state)
{
    const int baud = static_cast<int>(state.range(0));
    TBenchLink link(baud);
    const TDevImage image = FullImage();
    SetUpController(link.engine.Device(), image);
    link.engine.ResetCounters();

    qint64 wallNs = 0;
    int runs = 0;
    int records = 0;
    qint64 paramRequests = 0;
    for (auto _ : state) {
        TDevImageRun run(link.driver);
        bool ok = false;
        QString message;
        QEventLoop loop;
        QObject::connect(&run, &TDevImageRun::Finished, &loop, [&](bool done, const QString& text) {
            ok = done;
            message = text;
            loop.quit();
        });
        qint64 paramsFrom = 0;
        QObject::connect(&run, &TDevImageRun::StepStarted, [&](const QString& label) {
            if (label == TDevImageRun::kWritingParams)
                paramsFrom = link.engine.Counters().RequestsReceived;
        });
        QElapsedTimer t;
        t.start();
        run.Start(image);
        if (run.Running())
            loop.exec();
        wallNs += t.nsecsElapsed();
        paramRequests += link.engine.Counters().RequestsReceived - paramsFrom;
        ++runs;
        records = int(run.Params().size());
        if (!ok) {
            state.SkipWithError(message.toUtf8().constData());
            return;
        }
    }
    const TSimCounters c = link.engine.Counters();
    const double toDevice = double(c.BytesIn) / runs;
    const double fromDevice = double(c.BytesOut) / runs;
    const double wireMs = (toDevice + fromDevice) * 10.0 * 1000.0 / baud;
    const double wallMs = double(wallNs) / runs / 1e6;
    state.counters["param_regs"] = records;
    state.counters["param_requests"] = double(paramRequests) / runs;
    state.counters["fewest_param_requests"] = FewestWriteRequests(image, link.driver.PacketSize());
    state.counters["exchanges"] = double(c.RequestsReceived) / runs;
    state.counters["bytes_to_dev"] = toDevice;
    state.counters["bytes_from_dev"] = fromDevice;
    state.counters["wall_ms"] = wallMs;
    state.counters["wire_ms"] = wireMs;
    state.counters["wall/wire"] = wallMs / wireMs;
}

BENCHMARK(BM_ImageApplyOverPty)
    ->ArgNames({"baud"})
    ->Args({19200})
    ->Args({115200})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
