// An image against a controller, and the image of a controller: a save,
// apply and compare round trip against the simulator, what a saved image
// leaves out, and how each value type is compared.

#include "image_fixture.h"
#include "model/dev_image_file.h"
#include "model/image_merge.h"
#include "model/image_params.h"
#include "model/param_catalogue.h"
#include "operations/image_compare.h"
#include "sim/sim_profile.h"

#include <QDateTime>

namespace {

// Runs one TActionReadDeviceImage through the fixture's batch and copies its Result inside the
// callback given to Run. Any error text from the batch ends the whole test process through qFatal,
// so every caller can use the returned read without checking it.
TDeviceImageRead ReadDevice(TDriverFixture& f, const QList<TImageGroup>& groups)
{
    auto* action = new TActionReadDeviceImage(groups, QStringLiteral("Чтение"));
    TDeviceImageRead read;
    const TBatchResult end = f.Run(TSteps{action}, [&](TActionList*) { read = action->Result; });
    if (!end.ErrText.isEmpty())
        qFatal("the controller was not read: %s", qPrintable(end.ErrText));
    return read;
}

// Formats each row as "Item Name: Device -> Image (State)", with the device value before the image
// value. With differencesOnly left true, rows in state Same are dropped, so a device that agrees
// with the image gives an empty list.
QStringList DiffText(const TImageDiff& diff, bool differencesOnly = true)
{
    QStringList lines;
    for (const TImageDiffRow& r : diff.Rows)
        if (!differencesOnly || r.State != TImageState::Same)
            lines << QStringLiteral("%1 %2: %3 -> %4 (%5)").arg(r.Item, r.Name, r.Device, r.Image).arg(int(r.State));
    return lines;
}

// One parameter of each group kind read at two indexes, for the pure tests.
TDeviceImageRead HandRead(const QList<TImageGroup>& groups, const QList<QPair<QString, QVariant>>& answers)
{
    // One side with two hoses and one protocol fix the indexes that ImageRegs expands the groups
    // into. The answers are matched to Read by position, so the list must have at least as many
    // entries as Read. A pair with a non-empty first string stands for a refusal code and leaves
    // Value empty.
    TDeviceImageRead d;
    d.Conf.sideCount = 1;
    d.Conf.Sides[0].nozzleCnt = 2;
    d.Protocols = 1;
    d.Wanted = ImageRegs(groups, ImageIndexes(d.Conf, d.Protocols), &d.Targets);
    d.Read = d.Wanted;
    for (int k = 0; k < d.Read.size(); ++k) {
        d.Read[k].ErrText = answers[k].first;
        d.Read[k].Value = answers[k].first.isEmpty() ? TValueEx{answers[k].second} : TValueEx();
    }
    d.Answered = int(d.Read.size());
    return d;
}

} // namespace

// m_dir holds the image file written by the round trip and lives as long as the test object.
class TestImageCompare : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    // A controller's image applied to another makes it agree with the image.
    void saveApplyCompare()
    {
        TParamList catalogue;
        BuildMainCatalogue(catalogue, false);
        const QList<TImageGroup> groups = CatalogueImageGroups(catalogue);

        TDriverFixture source;
        source.Engine.Device().Assign(DefaultSimProfile());
        QStringList leftOut;
        // leftOut collects every parameter the capture does not save, each with its reason.
        const TDevImage saved = CaptureDeviceImage(groups, ReadDevice(source, groups), leftOut);
        // The hoses' prices differ on the built-in controller: one value cannot stand for all.
        QVERIFY2(leftOut.join(u'\n').contains(QStringLiteral("124 Установка цен, руб.: the values differ (52.35, 54.1")),
                 qPrintable(leftOut.join(u'\n')));
        // The image is written to a file and read back, so what gets applied and compared is the
        // file's content rather than the in-memory capture.
        const QString path = m_dir.filePath(QStringLiteral("station.xml"));
        WriteDevImage(saved, path);
        const TDevImage image = ReadDevImage(path);
        QVERIFY(!image.Groups.isEmpty());

        // The target gets exactly three changes: register 127, register 507, and side 2's first
        // hose taken out of use. The diff before applying must list these three, each in state 1.
        TDriverFixture target;
        target.Engine.Device().Assign(DefaultSimProfile());
        target.Engine.Device().SetRegister(QStringLiteral("127"), vtByte, {9});
        target.Engine.Device().SetRegister(QStringLiteral("507"), vtString, {QStringLiteral("АЗС №2")});
        TSimConfig config = *SimConfigOf(target.Engine.Device());
        config.Sides[1].Hoses[0].InUse = 0;
        SetSimConfig(target.Engine.Device(), config);
        const QStringList before = DiffText(DiffDeviceImage(image, ReadDevice(target, image.Groups)));
        QCOMPARE(before, (QStringList{QStringLiteral("side 2 hose 1 in use : no -> yes (1)"),
                                      QStringLiteral("127 Тайм-аут регистрации налива, c: 9 -> 3 (1)"),
                                      QStringLiteral("507 Название устройства: АЗС №2 -> АЗС №1 (1)")}));

        // After applying and reading again there must be no refusal and no differing row. The
        // check that more than 40 rows remain keeps an empty comparison from passing trivially.
        const TRunOutcome out = ApplyImage(target.Driver, image);
        QVERIFY2(out.Ok, qPrintable(out.Message));
        const TImageDiff after = DiffDeviceImage(image, ReadDevice(target, image.Groups));
        QCOMPARE(after.Refusal, QString());
        QCOMPARE(DiffText(after), QStringList());
        QCOMPARE(after.Differences(), 0);
        QVERIFY(after.Rows.size() > 40);
    }

    // What a saved image leaves out, and why.
    void captureLeavesOut()
    {
        // These are five hose parameters read at two hoses, which makes ten answers. Only 127
        // reads 3 at both hoses and is kept. 124 and 690 differ between the hoses, and 690's
        // values are masked as "*". 9501 is refused with 4.5 and reported by its code. 9500,
        // refused with 5 and 5.2, is dropped without a line.
        const QList<TImageGroup> groups{
            {pgHose, QString(), {TImagePar{124, QStringLiteral("Цена"), vtReal, {}},
                                 TImagePar{690, QStringLiteral("Пароль"), vtString, {}},
                                 TImagePar{9500, QStringLiteral("Нет"), vtInt64, {}},
                                 TImagePar{9501, QStringLiteral("Занят"), vtInt64, {}},
                                 TImagePar{127, QStringLiteral("Один"), vtInt64, {}}}}};
        const TDeviceImageRead read = HandRead(
            groups, {{{}, 52.35}, {{}, QStringLiteral("secret1")}, {QStringLiteral("5"), {}}, {{}, qint64(1)}, {{}, qint64(3)},
                     {{}, 54.1}, {{}, QStringLiteral("secret2")}, {QStringLiteral("5.2"), {}}, {QStringLiteral("4.5"), {}}, {{}, qint64(3)}});
        QStringList leftOut;
        const TDevImage image = CaptureDeviceImage(groups, read, leftOut);
        QCOMPARE(leftOut, (QStringList{QStringLiteral("124 Цена: the values differ (52.35, 54.1)"),
                                       QStringLiteral("690 Пароль: the values differ (*, *)"),
                                       QStringLiteral("9501 Занят: code 4.5")}));
        QCOMPARE(image.Groups.size(), 1);
        QCOMPARE(image.Groups[0].Pars, (QList<TImagePar>{TImagePar{127, QStringLiteral("Один"), vtInt64, qint64(3)}}));
    }

    // Not supported is no difference; another code is; passwords are not shown.
    void diffStates()
    {
        // The image's single side carries no address and no hoses, while the hand-made read has
        // two hoses on its side.
        TImageConfig config;
        config.Sides = {TImageSide{kImageNoSideAddr, {}}};
        const QList<TImageGroup> groups{
            {pgSide, QString(), {TImagePar{690, QStringLiteral("Пароль"), vtString, QStringLiteral("new")},
                                 TImagePar{9500, QStringLiteral("Нет"), vtInt64, qint64(1)},
                                 TImagePar{9501, QStringLiteral("Занят"), vtInt64, qint64(1)}}}};
        TDeviceImageRead read =
            HandRead(groups, {{{}, QStringLiteral("old")}, {QStringLiteral("5"), {}}, {QStringLiteral("4.5"), {}}});
        const TDevImage image{config, groups, {}};
        TImageDiff diff = DiffDeviceImage(image, read);
        QCOMPARE(DiffText(diff, false), (QStringList{QStringLiteral("side 1 hose 1 addr : 0 -> 1 (1)"),
                                                     QStringLiteral("side 1 hose 1 in use : no -> no (0)"),
                                                     QStringLiteral("side 1 hose 2 addr : 0 -> 3 (1)"),
                                                     QStringLiteral("side 1 hose 2 in use : no -> no (0)"),
                                                     QStringLiteral("690 Пароль: * -> * (1)"),
                                                     QStringLiteral("9500 Нет: code 5 -> 1 (2)"),
                                                     QStringLiteral("9501 Занят: code 4.5 -> 1 (3)")}));
        // Four differences come from three rows in state 1 plus one row in state 3. The state-2
        // row for 9500 ("not supported") does not count.
        QCOMPARE(diff.Differences(), 4);

        // An image that does not fit says so and compares nothing.
        read.Conf.sideCount = 0;
        diff = DiffDeviceImage(image, read);
        QCOMPARE(diff.Refusal, kTooManySides);
        QVERIFY(diff.Rows.isEmpty());
    }

    void sameValue_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QVariant>("image");
        QTest::addColumn<QVariant>("device");
        QTest::addColumn<bool>("same");
        // This one fixed timestamp is the base for every date and date-time row below.
        const QDateTime t(QDate(2016, 3, 1), QTime(14, 5, 9));
        QTest::newRow("integer") << 2 << QVariant(qint64(5)) << QVariant(qint32(5)) << true;
        // Both values share the same 32-bit pattern, yet they must compare as different.
        QTest::newRow("integer differs") << 1 << QVariant(qint32(-1)) << QVariant(qint64(4294967295LL)) << false;
        QTest::newRow("real to the wire's decimals") << 4 << QVariant(52.35000001) << QVariant(52.35) << true;
        QTest::newRow("real differs") << 4 << QVariant(52.35) << QVariant(52.36) << false;
        QTest::newRow("currency") << 3 << QVariant::fromValue(TCurrency{12345}) << QVariant::fromValue(TCurrency{12345}) << true;
        QTest::newRow("currency differs") << 3 << QVariant::fromValue(TCurrency{12345}) << QVariant::fromValue(TCurrency{12346}) << false;
        QTest::newRow("date by the day") << 5 << QVariant(t) << QVariant(QDateTime(t.date(), QTime(0, 0))) << true;
        // The 900 ms are dropped by the comparison to the second, so the two values are the same.
        QTest::newRow("date-time to the second") << 6 << QVariant(t) << QVariant(t.addMSecs(900)) << true;
        QTest::newRow("date-time differs") << 6 << QVariant(t) << QVariant(t.addSecs(1)) << false;
        QTest::newRow("text exact") << 7 << QVariant(QStringLiteral("АЗС")) << QVariant(QStringLiteral("АЗС ")) << false;
    }
    void sameValue()
    {
        QFETCH(int, type);
        QFETCH(QVariant, image);
        QFETCH(QVariant, device);
        QFETCH(bool, same);
        // The type column is narrowed to quint8, the type SameImageValue takes.
        QCOMPARE(SameImageValue(image, device, quint8(type)), same);
    }
};

QTEST_GUILESS_MAIN(TestImageCompare)
#include "test_image_compare.moc"
