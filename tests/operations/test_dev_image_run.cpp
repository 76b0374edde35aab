// Applying an image end to end against the simulator: a complete run, the
// register records by group on the wire, "not supported" passed over, real
// refusals listed, and every failure (merge, check, refused register, a link
// lost half-way) ending the run with its message and nothing after it.

#include "image_fixture.h"
#include "model/image_merge.h"

Q_DECLARE_METATYPE(TDevImage)

namespace {

struct TStation {
    TStation()
    {
        SetUpStation(f.Engine.Device());
        auto canal = std::make_unique<TRecordingCanal>(f.Engine);
        canal->SetTimeout(300);
        wire = canal.get();
        f.Driver.SetChannel(std::move(canal));
    }

    QVariantList Values(qint32 reg, int group, int number)
    {
        return f.Engine.Device().Values(GroupAddr(reg, group, number));
    }

    TDriverFixture f;
    TRecordingCanal* wire = nullptr;
};

const QStringList kAllSteps{TDevImageRun::kReadingConf, TDevImageRun::kWritingConf, TDevImageRun::kWritingParams};

} // namespace

class TestDevImageRun : public QObject {
    Q_OBJECT

private slots:
    void completeRun()
    {
        TStation st;
        const TRunOutcome out = ApplyImage(st.f.Driver, StationImage());
        QVERIFY2(out.Ok, qPrintable(out.Message));
        QCOMPARE(out.Message, QString());
        QCOMPARE(out.Steps, kAllSteps);

        // The image's addresses and in-use flags; the device's fuels and tanks stay.
        TSimConfig want = TwoSidesTwoHoses();
        want.Sides[0].Addr = 11;
        want.Sides[0].Hoses[0].Addr = 21;
        want.Sides[0].Hoses[1].Addr = 22;
        want.Sides[0].Hoses[1].InUse = 0;
        want.Sides[1].Addr = 12;
        want.Sides[1].Hoses[0].Addr = 23;
        want.Sides[1].Hoses[1].Addr = 24;
        QCOMPARE(SimConfigOf(st.f.Engine.Device()), std::optional<TSimConfig>(want));

        QCOMPARE(st.f.Engine.Device().Values(QStringLiteral("127")), QVariantList{7});
        QCOMPARE(st.Values(618, pgTank, 1), QVariantList{4});
        for (int s = 1; s <= 2; ++s) {
            QCOMPARE(st.Values(664, pgSide, s), QVariantList{5});
            QCOMPARE(st.Values(129, pgProtocol, s), QVariantList{30});
        }
        for (int h = 1; h <= 4; ++h)
            QCOMPARE(st.Values(124, pgHose, h), QVariantList{61.5});
    }

    // Device parameters, each side's, each hose's through the device, each
    // protocol's, and a tank's at index 1: in that order, in one request.
    void recordsByGroupOnTheWire()
    {
        TStation st;
        QVERIFY(ApplyImage(st.f.Driver, StationImage()).Ok);
        // The request as the terminal's syntax builds it, independently of
        // the register operations:
        //   kelvo-cli frame --seq 11 -- "A00 C2 R127 7 C2 R664.-7.1 5 C2 R664.-7.2 5
        //     C2 R124 61.5 C2 R124.2 61.5 C2 R124.3 61.5 C2 R124.4 61.5
        //     C2 R129.-9.1 30 C2 R129.-9.2 30 C2 R618 4"
        QCOMPARE(st.wire->Sent().last().toHex(' ').toUpper(),
                 QByteArray("D0 76 00 B2 AE 12 7E A7 C0 2A E6 64 EA 5C 02 AE 66 4E 7F 2E A5 C0 2A E1 24 EA 61 5F 1C 02 "
                            "AE 12 4E 2E A6 15 F1 C0 2A E1 24 E3 EA 61 5F 1C 02 AE 12 4E 4E A6 15 F1 C0 2A E1 29 EA 30 "
                            "C0 2A E1 29 E9 F2 EA 30 C0 2A E6 18 EA 4D 22 52"));
    }

    // A register the device does not have (5) among real ones; the rest is written.
    void unsupportedIsPassedOver()
    {
        TStation st;
        TDevImage image = StationImage();
        image.Groups[0].Pars.prepend(TImagePar{9999, QStringLiteral("нет такого"), vtInt64, qint64(1)});
        const TRunOutcome out = ApplyImage(st.f.Driver, image);
        QVERIFY2(out.Ok, qPrintable(out.Message));
        QCOMPARE(st.f.Engine.Device().Values(QStringLiteral("127")), QVariantList{7});
    }

    // The batch's text carries only the first code of an answer: a "not
    // supported" there must not hide a refusal later in the same answer.
    void refusalsAreListed_data()
    {
        QTest::addColumn<bool>("unsupportedFirst");
        QTest::newRow("alone") << false;
        QTest::newRow("after a not supported") << true;
    }
    void refusalsAreListed()
    {
        QFETCH(bool, unsupportedFirst);
        TStation st;
        st.f.Engine.Device().SetWriteError(QStringLiteral("127"), QStringLiteral("3"));
        st.f.Engine.Device().SetWriteError(GroupAddr(664, pgSide, 2), QStringLiteral("8.2"));
        TDevImage image = StationImage();
        if (unsupportedFirst)
            image.Groups[0].Pars.prepend(TImagePar{9999, QString(), vtInt64, qint64(1)});
        const TRunOutcome out = ApplyImage(st.f.Driver, image);
        QVERIFY(!out.Ok);
        QCOMPARE(out.Message, QStringLiteral("На шаге \"Запись параметров\" произошла ошибка:\r\n127 - 3\r\n664 - 8.2"));
        // The other registers were written all the same.
        QCOMPARE(st.Values(124, pgHose, 4), QVariantList{61.5});
    }

    // Anything that ends the run before the configuration write writes nothing.
    void refusedBeforeAnythingIsWritten_data()
    {
        QTest::addColumn<TDevImage>("image");
        QTest::addColumn<QString>("message");
        TDevImage threeSides = StationImage();
        threeSides.Config.Sides << ImageSide(13, {});
        QTest::newRow("three sides on two") << threeSides << kTooManySides;
        TDevImage threeHoses = StationImage();
        threeHoses.Config.Sides[1] = ImageSide(12, {{23, true}, {24, true}, {25, true}});
        QTest::newRow("three hoses on two") << threeHoses << kTooManyHoses;
        TDevImage duplicate = StationImage();
        duplicate.Config.Sides[1] = ImageSide(12, {{21, true}, {24, true}});
        QTest::newRow("check") << duplicate << QStringLiteral("Рукав 1 на стороне 2 - дублирующийся адрес");
    }
    void refusedBeforeAnythingIsWritten()
    {
        QFETCH(TDevImage, image);
        QFETCH(QString, message);
        TStation st;
        const TRunOutcome out = ApplyImage(st.f.Driver, image);
        QVERIFY(!out.Ok);
        QCOMPARE(out.Message, message);
        QCOMPARE(out.Steps, QStringList{TDevImageRun::kReadingConf});
        QCOMPARE(SimConfigOf(st.f.Engine.Device()), std::optional<TSimConfig>(TwoSidesTwoHoses()));
        QCOMPARE(st.f.Engine.Device().Values(QStringLiteral("127")), QVariantList{3});
    }

    // Sides without an address get start + number - 1, the start from the
    // type that names the device's project variant (3).
    void sideAddressesFromTheTypes()
    {
        TStation st;
        TDevImage image = StationImage();
        image.Config.Sides[0].addr = kImageNoSideAddr;
        image.Config.Sides.removeLast();
        image.Types = {TImageType{QStringLiteral("1 2"), 40}, TImageType{QStringLiteral("3"), 20}};
        QVERIFY(ApplyImage(st.f.Driver, image).Ok);
        const std::optional<TSimConfig> now = SimConfigOf(st.f.Engine.Device());
        QVERIFY(now);
        QCOMPARE(now->Sides[0].Addr, 20);
        QCOMPARE(now->Sides[1].Addr, 21);
        // Side 2 was added with its hoses out of use, numbered through the device.
        QCOMPARE(now->Sides[1].Hoses[0].InUse, 0);
        QCOMPARE(now->Sides[1].Hoses[0].Addr, 3);
        QCOMPARE(now->Sides[1].Hoses[1].Addr, 4);
    }

    // The link lost while the parameters go out: at once, or after a good
    // answer (the image then needs more than one request).
    void linkLostWhileWritingParameters_data()
    {
        QTest::addColumn<int>("answered");
        QTest::newRow("at once") << 0;
        QTest::newRow("after a good answer") << 1;
    }
    void linkLostWhileWritingParameters()
    {
        QFETCH(int, answered);
        TStation st;
        TDevImage image = StationImage();
        for (int r = 0; r < 60; ++r) {
            image.Groups[0].Pars << TImagePar{2000 + r, QString(), vtInt64, qint64(r)};
            st.f.Engine.Device().SetRegister(QString::number(2000 + r), vtInteger, {0});
        }
        const TRunOutcome out = ApplyImage(st.f.Driver, image, [&](const QString& step) {
            if (step == TDevImageRun::kWritingParams)
                st.f.Engine.Faults().SilenceAfter(answered);
        });
        QVERIFY(!out.Ok);
        QCOMPARE(out.Message, QStringLiteral("Нет связи с устройством"));
        QCOMPARE(out.Steps, kAllSteps);
        QCOMPARE(st.f.Engine.Device().Values(QStringLiteral("2059")), QVariantList{0});
    }

    void noAnswerToTheConfigurationRead()
    {
        TStation st;
        st.f.Engine.Faults().SetSilent(true);
        const TRunOutcome out = ApplyImage(st.f.Driver, StationImage());
        QVERIFY(!out.Ok);
        QCOMPARE(out.Message, QStringLiteral("Нет связи с устройством"));
        QCOMPARE(out.Steps, QStringList{TDevImageRun::kReadingConf});
    }

    // The run hands a busy driver nothing and says so.
    void busyDriver()
    {
        TStation st;
        st.f.Engine.Faults().SetDelay(200);
        auto list = std::make_unique<TActionList>(&st.f.Driver);
        list->Add(std::make_unique<TActionCall>(QStringLiteral("x"), [](TKelvoDriver&) { return true; }));
        st.f.Driver.Run(std::move(list));
        const TRunOutcome out = ApplyImage(st.f.Driver, StationImage());
        QVERIFY(!out.Ok);
        QCOMPARE(out.Message, QStringLiteral("Драйвер занят"));
    }
};

QTEST_GUILESS_MAIN(TestDevImageRun)
#include "test_dev_image_run.moc"
