#pragma once
// A controller for the image tests: two sides of two hoses with side
// addresses, two tanks, project variant 3, two dispenser protocols, and a
// parameter of each group the image mode writes (127 device, 664 side, 124
// hose, 129 protocol, 618 tank); the channel keeps every request it sends.

#include "../driver/driver_fixture.h"
#include "model/dev_image.h"
#include "operations/dev_image_run.h"
#include "operations/register_actions.h"
#include "sim/sim_config.h"

#include <mutex>

class TRecordingCanal : public TSimCanal {
public:
    using TSimCanal::TSimCanal;

    QList<QByteArray> Sent() const
    {
        std::lock_guard lock(m_lock);
        return m_sent;
    }

protected:
    bool SendBytes(const QByteArray& bytes, QString& failure) override
    {
        {
            std::lock_guard lock(m_lock);
            m_sent << bytes;
        }
        return TSimCanal::SendBytes(bytes, failure);
    }

private:
    mutable std::mutex m_lock;
    QList<QByteArray> m_sent;
};

inline QString GroupAddr(qint32 reg, int group, int number)
{
    return RegAddrText(GroupRegAddress(reg, group, number));
}

inline TSimConfig TwoSidesTwoHoses()
{
    TSimConfig c;
    c.Sides = {{1, {{1, 1, 1, 1}, {2, 2, 2, 1}}}, {2, {{3, 1, 1, 1}, {4, 3, 2, 1}}}};
    c.TankCount = 2;
    c.ProjectVariant = 3;
    c.Protocols = {QStringLiteral("П1"), QStringLiteral("П2")};
    return c;
}

inline void SetUpStation(TSimDevice& device)
{
    SetSimConfig(device, TwoSidesTwoHoses());
    device.SetRegister(QStringLiteral("127"), vtInteger, {3});
    device.SetRegister(GroupAddr(618, pgTank, 1), vtInteger, {1});
    for (int s = 1; s <= 2; ++s) {
        device.SetRegister(GroupAddr(664, pgSide, s), vtInteger, {s});
        device.SetRegister(GroupAddr(129, pgProtocol, s), vtInteger, {999});
    }
    for (int h = 1; h <= 4; ++h)
        device.SetRegister(GroupAddr(124, pgHose, h), vtReal, {50.0 + h});
}

inline TImageSide ImageSide(quint8 addr, const QList<std::pair<int, bool>>& hoses)
{
    TImageSide side;
    side.addr = addr;
    for (const auto& [hoseAddr, active] : hoses) {
        TConfHoseRec h;
        h.addr = quint8(hoseAddr);
        h.active = active;
        side.Nozzles << h;
    }
    return side;
}

// A value of every group, and a configuration as the station's with hose 2
// out of use and other addresses.
inline TDevImage StationImage()
{
    TDevImage image;
    image.Config.allowSideAddr = true;
    image.Config.Sides = {ImageSide(11, {{21, true}, {22, false}}), ImageSide(12, {{23, true}, {24, true}})};
    image.Groups = {TImageGroup{0, QStringLiteral("Параметры устройства"), {TImagePar{127, QStringLiteral("Тайм-аут"), vtInt64, qint64(7)}}},
                    TImageGroup{1, QStringLiteral("Параметры стороны"), {TImagePar{664, QStringLiteral("Номер стороны"), vtInt64, qint64(5)}}},
                    TImageGroup{2, QStringLiteral("Параметры рукава"), {TImagePar{124, QStringLiteral("Цена"), vtReal, 61.5}}},
                    TImageGroup{3, QStringLiteral("Параметры протокола"), {TImagePar{129, QStringLiteral("Тайм-аут"), vtInt64, qint64(30)}}},
                    TImageGroup{6, QStringLiteral("Параметры емкости"), {TImagePar{618, QStringLiteral("Адрес"), vtInt64, qint64(4)}}}};
    return image;
}

struct TRunOutcome {
    bool Ok = false;
    QString Message;
    QStringList Steps;
};

// Runs the image on the driver and waits for the end; a run that does not
// end fails the test.
inline TRunOutcome ApplyImage(TKelvoDriver& driver, const TDevImage& image,
                              const std::function<void(const QString&)>& onStep = {})
{
    TDevImageRun run(driver);
    TRunOutcome out;
    int ends = 0;
    QObject::connect(&run, &TDevImageRun::StepStarted, [&](const QString& label) {
        out.Steps << label;
        if (onStep)
            onStep(label);
    });
    QObject::connect(&run, &TDevImageRun::Finished, [&](bool ok, const QString& message) {
        ++ends;
        out.Ok = ok;
        out.Message = message;
    });
    QEventLoop loop;
    QObject::connect(&run, &TDevImageRun::Finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(kBatchLimitMs, &loop, &QEventLoop::quit);
    run.Start(image);
    if (ends == 0)
        loop.exec();
    if (ends != 1) {
        QTest::qFail("the run did not end once", __FILE__, __LINE__);
        qFatal("the image run did not end");
    }
    // Nothing more is asked of the driver after the end.
    if (!driver.WaitIdle(kBatchLimitMs))
        qFatal("the driver did not go idle");
    return out;
}
