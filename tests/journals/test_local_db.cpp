// The journal store and what the fill reader makes of the controller's
// records before the store takes them: wallets, refused and wallet-less
// fills, card texts, the identifier correction of fix.ini, the device
// caption, the diagnostic log, the saved device log and where its files go.

#include "journals/fill_record.h"
#include "journals/local_db.h"
#include "journals/program_folder.h"
#include "protocol/exceptions.h"
#include "protocol/cp1251.h"
#include "trace/kelvo_log.h"

#include <QtTest>

namespace {

// Most values are chosen to be narrowed by the store. Fuel -1 becomes 255. OrderId 0x100000002 has
// a high half of 1 and a low half of 2. HoseAddr 300 does not fit in 8 bits. Volume raw 105000 is
// 10.5 litres.
TFillInput Fill(qint32 wallet, qint32 type = 0)
{
    TFillInput f;
    f.Device = QStringLiteral("АЗС (7401)");
    f.Card = QStringLiteral("FF");
    f.Wallet = wallet;
    f.FillType = type;
    f.Moment = QDateTime(QDate(2024, 3, 1), QTime(6, 0));
    f.Volume = TCurrency{105000};
    f.Fuel = -1;
    f.OrderId = 0x100000002LL;
    f.HoseAddr = 300;
    return f;
}

// A fill record as ReadTable hands it over: values under the requested
// types, numbers of type 13 as reals.
TTableRec FillRecord(const QVariant& card, qint32 type, const QVariant& card2 = QVariant(0))
{
    // FillTableRec(12) gives record 12 with 14 fields, which the values below fill in field order.
    TTableRec rec = FillTableRec(12);
    // The order is moment, wallet 1, card, volume, type, totaliser, hose address 3, side 1, hose
    // 2, fuel 4, order id 77, tank 2, mass, and second card. fillInput checks each of these back.
    const QVariantList values = {QDateTime(QDate(2024, 3, 1), QTime(6, 0)), 1, card,
                                 QVariant::fromValue(TCurrency{105000}), type, QVariant::fromValue(TCurrency{10000000}),
                                 3, 1, 2, 4, qint64(77), 2, QVariant::fromValue(TCurrency{-10000}), card2};
    for (int i = 0; i < values.size(); ++i)
        rec.Fields[i].Value.SetSingle(values[i]);
    return rec;
}

QString ReadAll(const QString& path)
{
    QFile f(path);
    // The journal files are in cp1251. A file that cannot be opened reads as an empty text.
    return f.open(QIODevice::ReadOnly) ? FromCp1251(f.readAll()) : QString();
}

} // namespace

class TestLocalDB : public QObject {
    Q_OBJECT

private slots:
    // AddWallet keeps duplicates, so adding 3, 5, 3 gives three wallets. Position is the wallet's
    // index. FindWallet returns the first wallet with that number. Indexes outside 0..count-1 give
    // null.
    void wallets()
    {
        TLocalDB db(m_dir.path());
        db.AddWallet(3);
        db.AddWallet(5);
        db.AddWallet(3);
        QCOMPARE(db.WalletCount(), 3);
        QCOMPARE(db.Wallet(1)->Position, 1);
        QCOMPARE(db.Wallet(1)->Name, QString());
        QCOMPARE(db.Wallet(1)->Reserved, -1);
        QCOMPARE(db.FindWallet(3), db.Wallet(0));
        QVERIFY(!db.FindWallet(4));
        QVERIFY(!db.Wallet(3));
        QVERIFY(!db.Wallet(-1));
    }

    // Type 0 is an own fill and is stored. Type 1 comes from outside and is dropped unless asked
    // for. Wallet 255 means no wallet: the fill is kept with no wallet and the Wallet255 flag is
    // raised, even when an external fill is dropped. A wallet index of 2, equal to the count, or
    // of -1 raises the message and stores nothing.
    void addFill_data()
    {
        QTest::addColumn<int>("wallet");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("mark255");
        QTest::addColumn<QString>("error");
        QTest::newRow("own fill") << 1 << 0 << true << false << "";
        QTest::newRow("external fill") << 1 << 1 << false << false << "";
        QTest::newRow("no wallet") << 255 << 0 << true << true << "";
        QTest::newRow("no wallet, external") << 255 << 1 << false << true << "";
        const QString missing = QStringLiteral("Попытка добавить запись о наливе по несуществующему кошельку");
        QTest::newRow("wallet = count") << 2 << 0 << false << false << missing;
        QTest::newRow("negative wallet") << -1 << 0 << false << false << missing;
    }
    void addFill()
    {
        QFETCH(int, wallet);
        QFETCH(int, type);
        QFETCH(bool, stored);
        QFETCH(bool, mark255);
        QFETCH(QString, error);
        TLocalDB db(m_dir.path());
        db.AddWallet(3);
        db.AddWallet(5);
        QString raised;
        bool result = false;
        try {
            // AddFill returns whether the fill was stored. After an exception, result stays false.
            result = db.AddFill(Fill(wallet, type));
        } catch (const EKelvoException& e) {
            raised = e.Message();
        }
        QCOMPARE(raised, error);
        QCOMPARE(result, stored);
        QCOMPARE(db.FillCount(), stored ? 1 : 0);
        QCOMPARE(db.Wallet255(), mark255);
        if (stored) {
            const TFillRec* f = db.Fill(0);
            // WalletOf maps wallet 255 to null and any other index to that wallet.
            QCOMPARE(db.WalletOf(*f), wallet == 255 ? nullptr : db.Wallet(wallet));
            QCOMPARE(f->Fuel, 255);      // -1 kept in 8 bits
            QCOMPARE(f->OrderId, 2);     // the low half
            // 300 kept in 8 bits is 300 - 256 = 44.
            QCOMPARE(f->HoseAddr, quint8(44));
            QVERIFY(!f->HasMass());
        }
    }

    // A true second argument stores a type 1 fill that the default call would drop.
    void externalFillsStoredWhenAsked()
    {
        TLocalDB db(m_dir.path());
        db.AddWallet(3);
        QVERIFY(db.AddFill(Fill(0, 1), true));
        QCOMPARE(db.FillCount(), 1);
    }

    void clear()
    {
        TLocalDB db(m_dir.path());
        db.AddWallet(3);
        db.AddFill(Fill(255));
        db.AddEvent(TEventRec());
        db.AppendDevLog("abc");
        db.ControllerNumber = 7;
        // Clear empties wallets, fills, events, the device log and the 255 flag, but keeps
        // ControllerNumber.
        db.Clear();
        QCOMPARE(db.WalletCount(), 0);
        QCOMPARE(db.FillCount(), 0);
        QCOMPARE(db.EventCount(), 0);
        QVERIFY(db.DevLog().isEmpty());
        QVERIFY(!db.Wallet255());
        QCOMPARE(db.ControllerNumber, 7u);
        QVERIFY(!db.Event(0));
    }

    // Blocks of events: indexes across block edges find the right event.
    void manyEvents()
    {
        TLocalDB db(m_dir.path());
        // Three full blocks plus five events. The checked indexes are the first event, the last of
        // the first block, the first of the second block, one inside the third block, and the very
        // last.
        const int n = 3 * TEventList::kBlock + 5;
        for (int i = 0; i < n; ++i) {
            TEventRec e;
            e.Number = i + 1;
            db.AddEvent(e);
        }
        QCOMPARE(db.EventCount(), n);
        for (int i : {0, TEventList::kBlock - 1, TEventList::kBlock, 2 * TEventList::kBlock + 1, n - 1})
            QCOMPARE(db.Event(i)->Number, i + 1);
        // Index n is one past the end and gives null.
        QVERIFY(!db.Event(n));
    }

    // Numeric cards are shown in upper-case hex: 255 is "FF" and 3000000001 is "B2D05E01". Text
    // cards pass through as they are. A zero card, given as a number or as the text "0", is named
    // only when names are asked for: type 0 shows "НАЛИЧНЫЕ", type 3 shows "ПЕРЕЛИВ", and other
    // types show nothing.
    void cardTexts_data()
    {
        QTest::addColumn<QVariant>("card");
        QTest::addColumn<bool>("withNames");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        QTest::newRow("number") << QVariant(255.0) << true << 0 << "FF";
        QTest::newRow("large number") << QVariant(3000000001.0) << true << 0 << "B2D05E01";
        QTest::newRow("string") << QVariant(QStringLiteral("0012ab")) << true << 0 << "0012ab";
        QTest::newRow("zero, cash") << QVariant(0.0) << true << 0 << "НАЛИЧНЫЕ";
        QTest::newRow("zero, overfill") << QVariant(0.0) << true << 3 << "ПЕРЕЛИВ";
        QTest::newRow("zero, other type") << QVariant(0.0) << true << 2 << "";
        QTest::newRow("text zero, cash") << QVariant(QStringLiteral("0")) << true << 0 << "НАЛИЧНЫЕ";
        QTest::newRow("zero without names") << QVariant(0.0) << false << 0 << "";
        QTest::newRow("default zero without names") << QVariant(0) << false << 3 << "";
    }
    void cardTexts()
    {
        QFETCH(QVariant, card);
        QFETCH(bool, withNames);
        QFETCH(int, type);
        QFETCH(QString, text);
        TLocalDB db(m_dir.path());
        QCOMPARE(FillCardText(card, withNames, type, db), text);
    }

    void fillInput()
    {
        TLocalDB db(m_dir.path());
        // Fill id 1012 passes through as given. The zero card with type 3 becomes "ПЕРЕЛИВ", and
        // the second card 171 becomes its hex "AB".
        const TFillInput f = FillInputOf(FillRecord(QVariant(0.0), 3, QVariant(171.0)), QStringLiteral("dev"), 1012, db);
        QCOMPARE(f.RecordNo, 12);
        QCOMPARE(f.FillId, qint64(1012));
        QCOMPARE(f.Card, QStringLiteral("ПЕРЕЛИВ"));
        QCOMPARE(f.Card2, QStringLiteral("AB"));
        QCOMPARE(f.Wallet, 1);
        QCOMPARE(f.Volume.Raw, 105000);
        QCOMPARE(f.Totaliser.Raw, 10000000);
        QCOMPARE(f.HoseAddr, 3);
        QCOMPARE(f.Side, 1);
        QCOMPARE(f.Hose, 2);
        QCOMPARE(f.Fuel, 4);
        QCOMPARE(f.OrderId, 77);
        QCOMPARE(f.Tank, 2);
        QCOMPARE(f.Mass.Raw, -10000);
        QCOMPARE(f.Moment, QDateTime(QDate(2024, 3, 1), QTime(6, 0)));
    }

    // The optional fields' defaults are what a record without them gives.
    void fillRequestLayout()
    {
        // The first six fields are required. The eight optional ones carry defaults used when the
        // controller leaves them out: fuel, at field 9, defaults to -1 and mass, at field 12, to
        // raw -10000. The two card fields, 2 and 13, are asked for as vtAnswerType.
        const TTableRec rec = FillTableRec(3);
        QCOMPARE(rec.RecNo, 3);
        QCOMPARE(rec.Fields.size(), 14);
        for (int i = 0; i < 6; ++i)
            QVERIFY(rec.Fields[i].Required);
        for (int i = 6; i < 14; ++i)
            QVERIFY(!rec.Fields[i].Required);
        QCOMPARE(rec.Fields[9].Default, QVariant(-1));
        QCOMPARE(rec.Fields[12].Default.value<TCurrency>().Raw, -10000);
        QCOMPARE(rec.Fields[2].ValType, quint8(vtAnswerType));
        QCOMPARE(rec.Fields[13].ValType, quint8(vtAnswerType));
        // A wallet record asks for a single field.
        QCOMPARE(WalletTableRec(4).Fields.size(), 1);
    }

    void deviceCaption_data()
    {
        QTest::addColumn<QString>("name"); // "<none>": register 507 failed
        QTest::addColumn<QString>("caption");
        // A name gives "name (number)" and a missing name gives "Kelvo-740 (number)". An empty
        // name, or a name equal to the number, gives the number alone, so it is not repeated.
        QTest::newRow("name") << "АЗС №1" << "АЗС №1 (7401)";
        QTest::newRow("no register") << "<none>" << "Kelvo-740 (7401)";
        QTest::newRow("empty name") << "" << "7401";
        QTest::newRow("name is the number") << "7401" << "7401";
    }
    void deviceCaption()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QCOMPARE(FillDeviceCaption(name == QLatin1String("<none>") ? nullptr : &name, 7401), caption);
    }

    // The delta comes from FirstFillID in the section Dev_<controller>. Another controller's
    // section, a value that is not a number, or no file at all gives 0. Negative deltas are kept.
    void fixDelta_data()
    {
        QTest::addColumn<QByteArray>("ini"); // empty: no file
        QTest::addColumn<qint64>("delta");
        QTest::newRow("no file") << QByteArray() << qint64(0);
        QTest::newRow("own section") << QByteArray("[Dev_123]\r\nFirstFillID=5\r\n") << qint64(5);
        QTest::newRow("negative") << QByteArray("[Dev_123]\r\nFirstFillID=-20\r\n") << qint64(-20);
        QTest::newRow("other controller") << QByteArray("[Dev_124]\r\nFirstFillID=5\r\n") << qint64(0);
        QTest::newRow("not a number") << QByteArray("[Dev_123]\r\nFirstFillID=five\r\n") << qint64(0);
    }
    void fixDelta()
    {
        QFETCH(QByteArray, ini);
        QFETCH(qint64, delta);
        const QString path = m_dir.filePath(QStringLiteral("fix.ini"));
        // The folder is shared by all rows, so a file left by an earlier row has to go first.
        QFile::remove(path);
        if (!ini.isEmpty()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(ini);
        }
        QCOMPARE(FixDelta(path, 123), delta);
    }

    // The log goes to Dev740Logs/<ControllerNumber>.txt. Saving an empty text succeeds without
    // making a file. Each save adds to the file, so after Clear and a second line the file holds
    // both lines.
    void saveDevLog()
    {
        TLocalDB db(m_dir.path());
        db.ControllerNumber = 7401;
        const QString path = m_dir.filePath(QStringLiteral("Dev740Logs/7401.txt"));
        QCOMPARE(db.DevLogPath(), path);
        QVERIFY(db.SaveDevLog());
        QVERIFY(!QFileInfo::exists(path)); // an empty text makes no file
        db.AppendDevLog("line 1\r\n");
        QVERIFY(db.SaveDevLog());
        db.Clear();
        db.AppendDevLog("line 2\r\n");
        QVERIFY(db.SaveDevLog());
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("line 1\r\nline 2\r\n"));
    }

    void saveDevLogIntoReadOnlyPlace()
    {
        // /proc cannot be written into, so saving fails and reports false.
        TLocalDB db(QStringLiteral("/proc"));
        db.AppendDevLog("x");
        QVERIFY(!db.SaveDevLog());
    }

    // Off: nothing is written, not even a folder. On: the lines as the
    // readers write them.
    void diagnosticLog()
    {
        // A fresh folder keeps other tests' files out of the check that no logs folder exists.
        QTemporaryDir dir;
        TLocalDB db(dir.path());
        db.WriteHeader(0, QStringLiteral("ВЫГРУЗКА"));
        db.AddWallet(3);
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("logs"))));

        // A fixed clock fixes the dated folder, logs/2024.03.01, in the file name checked below.
        db.Log().SetClock([] { return QDateTime(QDate(2024, 3, 1), QTime(6, 0)); });
        db.Log().SetLogEnabled(true);
        db.WriteHeader(1, QStringLiteral("блок"));
        db.WriteHeader(2, QStringLiteral("текст"));
        db.WriteMessage(QStringLiteral("сообщение"));
        db.AddWallet(5);
        TFillInput f = Fill(0);
        f.Card2 = QStringLiteral("AB");
        f.FillId = 1005;
        db.AddFill(f);
        db.AddFill(Fill(0, 1));
        QVERIFY_THROWS_EXCEPTION(EKelvoException, db.AddFill(Fill(7)));
        const QString file = db.Log().CurrentFileName();
        QVERIFY(file.startsWith(dir.filePath(QStringLiteral("logs/2024.03.01/dmLog_"))));
        db.Log().Flush();
        const QString text = ReadAll(file);
        const QString dashes(67, QLatin1Char('-'));
        // The fill line shows the input before the store narrows it: ID 4294967298 is the full
        // 0x100000002, the hose address is 300, and fuel is -1. The volume 105000 shows as 10.5
        // and the absent mass as "-". The other expected lines are the dashes and headers, the
        // wallet read, the skipped external fill, and wallet 7's error with "Операция прервана".
        for (const QString& line :
             {dashes, QStringLiteral("- блок"), QStringLiteral("текст"), QStringLiteral("сообщение"),
              QStringLiteral("Считан кошелек №1: 5"),
              QStringLiteral("Считана запись о наливе №0: устройство АЗС (7401), карта FF & AB, кошелек 0, дата "
                             "01.03.2024 06:00:00, налито 10.5 л (- кг), тип 0, суммарник 0 л, адрес рукава 300, "
                             "номер стороны 0, номер рукава 0, вид топлива -1, ID отпуска 4294967298, номер емкости "
                             "0, идентификатор налива: 1005"),
              QStringLiteral("  запись извне, не сохраняем"),
              QStringLiteral("Попытка добавить запись о наливе по несуществующему кошельку. Операция прервана")})
            QVERIFY2(text.contains(line), qPrintable(line + QStringLiteral("\n--- in ---\n") + text));
        // The level 0 header written while logging was off must not appear later.
        QVERIFY(!text.contains(QStringLiteral("ВЫГРУЗКА")));
    }

    void notifications()
    {
        TLocalDB db(m_dir.path());
        // With no handler set, firing does nothing and does not fail.
        db.FireFillsRead(); // none set: nothing happens
        QStringList fired;
        db.OnFillsRead = [&fired](TLocalDB&) { fired << QStringLiteral("fills"); };
        db.OnLevelsRead = [&fired](TLocalDB&) { fired << QStringLiteral("levels"); };
        db.OnEventsRead = [&fired](TLocalDB&) { fired << QStringLiteral("events"); };
        db.FireEventsRead();
        db.FireFillsRead();
        db.FireLevelsRead();
        // Each Fire calls only its own handler, so the list follows the call order.
        QCOMPARE(fired, (QStringList{"events", "fills", "levels"}));
    }

    // A folder nobody may write into (not even root: /proc) sends the files
    // to the data folder, which is made when missing.
    void writableFolder()
    {
        const QString data = m_dir.filePath(QStringLiteral("data/Kelvo"));
        // A writable folder is kept, and the data folder is not made.
        QCOMPARE(ChooseWritableFolder(m_dir.path(), data), m_dir.path());
        QVERIFY(!QFileInfo::exists(data));
        // An unwritable or missing folder falls back to the data folder, which is then made.
        QCOMPARE(ChooseWritableFolder(QStringLiteral("/proc"), data), data);
        QVERIFY(QFileInfo(data).isDir());
        QCOMPARE(ChooseWritableFolder(m_dir.filePath(QStringLiteral("missing")), data), data);
        // The probe files used to test writing are not left behind.
        QVERIFY(QDir(m_dir.path()).entryList(QStringList{QStringLiteral(".write-probe*")}, QDir::Hidden | QDir::Files)
                    .isEmpty());
    }

private:
    // This folder is shared by every slot, so tests that need an empty folder make their own.
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestLocalDB)
#include "test_local_db.moc"
