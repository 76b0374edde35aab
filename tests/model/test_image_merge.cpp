// Fitting an image's configuration to a controller: the two refusals,
// padding, added sides, side addresses from the device type's start, the
// device's fuels, and the start found in the types table.

#include "model/image_merge.h"

#include <QtTest>

// Lets TImageConfig be a column type in the data-driven merge test.
Q_DECLARE_METATYPE(TImageConfig)

namespace {

// Side s (from 0) has side address s + 1; its hoses are numbered through the
// device, in use, with fuel 10·(s + 1) + j (j from 0) and tank 1.
TConfRec Device(const QList<int>& hoseCounts, bool sideAddr)
{
    TConfRec c;
    c.DeviceId = 7401;
    c.sideCount = quint8(hoseCounts.size());
    c.allowSideAddr = sideAddr;
    // The tank count 2 and DeviceId 7401 never reach the merged record: every expected result ends
    // with tanks=0 and id=0.
    c.TankCount = 2;
    int number = 0;
    for (int s = 0; s < hoseCounts.size(); ++s) {
        TConfSideRec& side = c.Sides[size_t(s)];
        side.addr = quint8(s + 1);
        side.nozzleCnt = quint8(hoseCounts[s]);
        for (int j = 0; j < hoseCounts[s]; ++j)
            side.Nozzles[size_t(j)] = TConfHoseRec{quint8(++number), quint8(10 * (s + 1) + j), 1, true};
    }
    return c;
}

// "addr:hose hose ..." per side; a hose is "addr+" in use or "addr-", then
// "/fuel".
TImageSide Side(int addr, const QString& hoses)
{
    TImageSide side;
    side.addr = quint8(addr);
    for (const QString& h : hoses.split(u' ', Qt::SkipEmptyParts)) {
        TConfHoseRec hose;
        // chopped(1) drops the trailing sign, so "22-" gives hose address 22, not in use.
        hose.addr = quint8(h.chopped(1).toInt());
        hose.active = h.endsWith(u'+');
        hose.fuel = 99; // the device's fuel wins
        side.Nozzles << hose;
    }
    return side;
}

TImageConfig Image(const QList<TImageSide>& sides)
{
    TImageConfig c;
    c.allowSideAddr = false; // the device's flag wins
    c.nozzleCountChange = true; // never written back
    c.Sides = sides;
    return c;
}

// The merged record as text: "side addr [hose addr +/- fuel ...]" per side,
// then the flags.
QString ConfText(const TConfRec& c)
{
    QStringList sides;
    for (int s = 0; s < c.sideCount; ++s) {
        const TConfSideRec& side = c.Sides[size_t(s)];
        QStringList hoses;
        for (int j = 0; j < side.nozzleCnt; ++j) {
            const TConfHoseRec& h = side.Nozzles[size_t(j)];
            // For example, hose 7 in use with fuel 10 prints "7+/10"; a nonzero tank would append
            // " tank!".
            hoses << QStringLiteral("%1%2/%3%4")
                         .arg(h.addr)
                         .arg(QChar(h.active ? u'+' : u'-'))
                         .arg(h.fuel)
                         .arg(h.Tank ? QStringLiteral(" tank!") : QString());
        }
        // A side prints as its address followed by its bracketed hoses, e.g. "5[7+/10 8-/11]".
        sides << QStringLiteral("%1[%2]").arg(side.addr).arg(hoses.join(u' '));
    }
    return sides.join(u' ') + QStringLiteral(" addr=%1 counts=%2 tanks=%3 id=%4")
                                   .arg(c.allowSideAddr)
                                   .arg(c.nozzleCountChange)
                                   .arg(c.TankCount)
                                   .arg(c.DeviceId);
}

} // namespace

class TestImageMerge : public QObject {
    Q_OBJECT

private slots:
    void merge_data()
    {
        QTest::addColumn<QList<int>>("device");
        QTest::addColumn<bool>("sideAddr");
        QTest::addColumn<TImageConfig>("image");
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("result"); // the merged record, or the refusal

        // Every successful merge keeps the device's side-address flag (1 here), clears the
        // count-change flag and leaves tank count and ID at 0.
        const QString flags = QStringLiteral(" addr=1 counts=0 tanks=0 id=0");
        // An image with more sides than the device has is refused.
        QTest::newRow("three sides on two") << QList<int>{4, 4} << true
                                            << Image({Side(1, "1+"), Side(2, "2+"), Side(3, "3+")}) << 1
                                            << kTooManySides;
        // One side with six hoses against the device's four per side is refused.
        QTest::newRow("six hoses on four") << QList<int>{4, 4} << true << Image({Side(1, "1+ 2+ 3+ 4+ 5+ 6+")}) << 1
                                           << kTooManyHoses;
        // Image side addresses, hose addresses and in-use flags are kept; fuels come from the
        // device by position: 10, 11, 20, 21.
        QTest::newRow("as the device") << QList<int>{2, 2} << true << Image({Side(5, "7+ 8-"), Side(6, "9+ 10+")}) << 1
                                       << "5[7+/10 8-/11] 6[9+/20 10+/21]" + flags;
        // A side marked kImageNoSideAddr or with address 0 takes start plus its index: 10 + 0 = 10
        // and 10 + 2 = 12, while 7 is kept.
        QTest::newRow("side without addr") << QList<int>{1, 1, 1} << true
                                           << Image({Side(kImageNoSideAddr, "1+"), Side(7, "2+"), Side(0, "3+")}) << 10
                                           << "10[1+/10] 7[2+/20] 12[3+/30]" + flags;
        // Image sides are filled up to the device's four hoses with hoses that are not in use and
        // carry the device's fuels; the empty side 2 gets all four.
        QTest::newRow("padded") << QList<int>{4, 4} << true << Image({Side(1, "21+ 22-"), Side(2, "")}) << 1
                                << "1[21+/10 22-/11 5-/12 7-/13] 2[2-/20 4-/21 6-/22 8-/23]" + flags;
        // Device sides beyond the image are added with the next hose numbers, not in use, and with
        // addresses counted from start: 1 + 1 = 2 and 1 + 2 = 3.
        QTest::newRow("sides added") << QList<int>{2, 2, 2} << true << Image({Side(9, "1+ 2+")}) << 1
                                     << "9[1+/10 2+/11] 2[3-/20 4-/21] 3[5-/30 6-/31]" + flags;
        // With no image sides the whole device is added: side address 40, hoses 1 and 2.
        QTest::newRow("empty image") << QList<int>{2} << true << Image({}) << 40 << "40[1-/10 2-/11]" + flags;
        // With the device flag off, the unaddressed side comes out as 255 and the added side as 0;
        // start 10 is not used.
        QTest::newRow("no side addresses") << QList<int>{1, 1} << false << Image({Side(kImageNoSideAddr, "3+")}) << 10
                                           << "255[3+/10] 0[2-/20] addr=0 counts=0 tanks=0 id=0";
        // Each side keeps its own hose count, so every hose register lands
        // on the hose the controller numbers so.
        QTest::newRow("hose counts differ") << QList<int>{3, 1, 2} << true << Image({Side(1, "1+ 2+ 3+"), Side(2, "4+")})
                                            << 1 << "1[1+/10 2+/11 3+/12] 2[4+/20] 3[5-/30 6-/31]" + flags;
        // Side 2 of the device has one hose, so two image hoses on it are refused, even though
        // three hoses fit the device in total.
        QTest::newRow("more than side 2 has") << QList<int>{3, 1} << true << Image({Side(1, "1+"), Side(2, "2+ 3+")}) << 1
                                              << kTooManyHoses;
        // Side 2 would get 255 + 1 = 256; the refusal numbers the side from 1 and names the range
        // 0-255.
        QTest::newRow("start too high") << QList<int>{1, 1} << true << Image({}) << 255
                                        << "Адрес стороны 2 (256) вне диапазона 0-255";
        // Side 1 would get -1 + 0 = -1.
        QTest::newRow("start negative") << QList<int>{1} << true << Image({}) << -1
                                        << "Адрес стороны 1 (-1) вне диапазона 0-255";
    }
    void merge()
    {
        QFETCH(QList<int>, device);
        QFETCH(bool, sideAddr);
        QFETCH(TImageConfig, image);
        QFETCH(int, start);
        QFETCH(QString, result);
        TConfRec merged;
        // An empty refusal means the merge wrote merged; otherwise the refusal text itself is
        // compared.
        const QString refusal = MergeImageConf(image, Device(device, sideAddr), start, merged);
        QCOMPARE(refusal.isEmpty() ? ConfText(merged) : refusal, result);
    }

    void sideStart_data()
    {
        QTest::addColumn<QString>("values");
        QTest::addColumn<int>("variant");
        QTest::addColumn<int>("start");
        // Values are whitespace-separated whole numbers; the first type whose list holds the
        // variant gives its start.
        QTest::newRow("second of two") << "3 7" << 7 << 20;
        // " 03\t" matches 3 when read as a number. The second type also lists 3, yet the first
        // entry wins.
        QTest::newRow("whole numbers") << " 03\t" << 3 << 20;
        // "37" matches neither 3 nor 7 by substring, and a variant no type lists falls back to 1.
        QTest::newRow("not a part") << "37" << 7 << 1;
        // A word that is not a number is skipped, and the rest of the list is still searched.
        QTest::newRow("words skipped") << "x 5" << 5 << 20;
        QTest::newRow("later type") << "1" << 9 << 30;
        QTest::newRow("none") << "1" << 8 << 1;
    }
    void sideStart()
    {
        QFETCH(QString, values);
        QFETCH(int, variant);
        QFETCH(int, start);
        // Each type pairs its variant list with a start; the second entry, "9 3" with 30, is the
        // same for every row.
        const QList<TImageType> types{{values, 20}, {QStringLiteral("9 3"), 30}};
        QCOMPARE(ImageSideStart(types, variant), start);
    }
};

QTEST_GUILESS_MAIN(TestImageMerge)
#include "test_image_merge.moc"
