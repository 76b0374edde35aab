// The fill journal read end to end against the simulator: the preliminary
// registers and which of them may fail, the journal's state, wallets, card
// texts, identifiers with their fix.ini correction, refused fills, the
// warnings, and a read broken half-way keeping what it read.

#include "../driver/driver_fixture.h"
#include "journals/fill_reader.h"
#include "journals/journal_progress.h"
#include "journals/local_db.h"
#include "sim/sim_journal_records.h"
#include "sim/sim_journals.h"
#include "trace/exchange_view.h"

Q_DECLARE_METATYPE(TSimValue)

namespace {

constexpr qint32 kId = 7401;

TSimValue I(qint64 v)
{
    return {vtInteger, QVariant(qint32(v))};
}
TSimValue A(double v)
{
    return {vtCurrency, QVariant::fromValue(TCurrency::FromDouble(v))};
}

// A fill record: moment, wallet, card, volume, type, totaliser; the rest left
// to their defaults.
TSimRecord FillRec(qint32 wallet, const TSimValue& card, qint32 type, int minute = 0)
{
    return {{vtDateTime, QVariant(QDateTime(QDate(2024, 3, 1), QTime(6, minute)))}, I(wallet), card, A(10.5), I(type),
            A(1000)};
}

TSimJournalProfile Journal(qint32 fills)
{
    TSimJournalProfile p;
    p.Wallets = {3, 4, 5};
    p.FirstFillId = 1000;
    p.Fills.Count = fills;
    p.Fills.Seed = 21;
    return p;
}

// The registers the reader asks first, as a controller has them.
void SetController(TSimEngine& engine, const TSimJournalProfile& journal, const QString& name = QStringLiteral("АЗС"))
{
    TSimDevice& d = engine.Device();
    d.SetRegister(QStringLiteral("55"), vtInteger, {3});
    d.SetRegister(QStringLiteral("52"), vtInt64, {kId});
    d.SetRegister(QStringLiteral("113"), vtInteger, {9});
    d.SetRegister(QStringLiteral("507"), vtString, {name});
    SetSimJournals(d, journal);
}

struct TRead {
    TBatchResult Batch;
    QString Result;
};

TRead Read(TDriverFixture& f, TLocalDB& db, const QString& fixIni = QStringLiteral("/nonexistent/fix.ini"),
           TJournalProgress* progress = nullptr)
{
    auto* action = new TActionRead(&db, progress);
    action->FixIni = fixIni;
    TRead r;
    r.Batch = f.Run(TSteps{action}, [&](TActionList*) { r.Result = action->ResultText(); });
    return r;
}

// The nibbles of a request after its address and sequence nibble, without
// the CRC: what the commands say, checked literally.
QByteArray Body(const QByteArray& frame)
{
    const QByteArray hex = frame.toHex();
    return hex.mid(7, hex.size() - 7 - 4);
}

// The fill records each request asked for, read back from the requests
// the exchange view shows.
QList<QList<qint64>> FillRequests()
{
    QList<QList<qint64>> out;
    for (const QString& line : ViewLines()) {
        const qsizetype at = line.indexOf(QLatin1String(" >> "));
        if (at < 0)
            continue;
        const QByteArray frame = QByteArray::fromHex(line.mid(at + 4).remove(QLatin1Char(' ')).toLatin1());
        TkhParser r;
        r.Init(frame, TkhParser::pmFrame, 0);
        QList<qint64> records;
        while (const auto c = r.NextCommand()) {
            qint64 table = -1;
            qint64 record = -1;
            if (c->Code() == 6 && c->GetInt64(table) && c->GetInt64(record) && table == kSimFillTable)
                records << record;
        }
        if (!records.isEmpty())
            out << records;
    }
    return out;
}

QStringList Cards(const TLocalDB& db)
{
    QStringList out;
    for (int i = 0; i < db.FillCount(); ++i)
        out << db.Fill(i)->Card;
    return out;
}

} // namespace

class TestFillReader : public QObject {
    Q_OBJECT

private slots:
    // Every fill the controller made, as the simulator holds it.
    void readsJournal()
    {
        TDriverFixture f;
        const TSimJournalProfile journal = Journal(40);
        SetController(f.Engine, journal);
        TLocalDB db(m_dir.path());
        const TRead r = Read(f, db);
        QCOMPARE(r.Batch.ErrText, QString());
        QCOMPARE(db.ControllerNumber, quint32(kId));
        QCOMPARE(db.UpdateCounter, 9);
        QCOMPARE(db.WalletCount(), 3);
        QCOMPARE(db.Wallet(2)->Code, 5);
        QCOMPARE(db.FirstFillId, qint64(1000));

        int stored = 0;
        for (qint32 i = 0; i < journal.Fills.Count; ++i) {
            const TSimRecord rec = SimFillRecord(journal, i);
            if (rec[4].Value.toInt() == 1)
                continue; // made outside the controller's card system
            const TFillRec* fill = db.Fill(stored++);
            QVERIFY(fill);
            QCOMPARE(fill->RecordNo, i);
            QCOMPARE(fill->FillId, qint64(1000 + i));
            QCOMPARE(fill->Device, QStringLiteral("АЗС (7401)"));
            QCOMPARE(fill->Moment, rec[0].Value.toDateTime());
            QCOMPARE(db.WalletOf(*fill)->Position, rec[1].Value.toInt());
            QCOMPARE(fill->Volume, rec[3].Value.value<TCurrency>());
            QCOMPARE(fill->Totaliser, rec[5].Value.value<TCurrency>());
            QCOMPARE(fill->Fuel, rec[9].Value.toInt());
            QCOMPARE(fill->OrderId, rec[10].Value.toInt());
            QCOMPARE(fill->HasMass(), rec[12].Type != vtSkip);
        }
        QCOMPARE(db.FillCount(), stored);
        QVERIFY(stored > 0 && stored < journal.Fills.Count);
    }

    // Two fills: the last request asks for records 0 and 1 of table 7.
    void requestBytes()
    {
        TDriverFixture f;
        SetController(f.Engine, Journal(2));
        TLocalDB db(m_dir.path());
        Read(f, db);
        QCOMPARE(Body(f.Engine.Counters().LastRequest), QByteArray("6a7b0c06a7a1d"));
    }

    void emptyJournal()
    {
        TDriverFixture f;
        SetController(f.Engine, Journal(0));
        TLocalDB db(m_dir.path());
        const TRead r = Read(f, db);
        QCOMPARE(r.Batch.ErrText, QString());
        QCOMPARE(db.FillCount(), 0);
        QCOMPARE(db.WalletCount(), 0);
        // Neither wallets nor fills were asked for: the last request is the
        // preliminary one.
        QVERIFY(Body(f.Engine.Counters().LastRequest).startsWith("1ae"));
    }

    // Required registers fail the read; optional ones leave no error.
    void preliminary_data()
    {
        QTest::addColumn<QString>("missing");
        QTest::addColumn<QString>("error"); // its last line
        QTest::newRow("update counter") << "113" << "Ошибка при запросе предварительных данных";
        QTest::newRow("identification number") << "52" << "Ошибка при запросе предварительных данных";
        QTest::newRow("project variant") << "55" << "Ошибка при запросе предварительных данных";
        QTest::newRow("device name") << "507" << "";
        QTest::newRow("first fill identifier") << "632" << "";
    }
    void preliminary()
    {
        QFETCH(QString, missing);
        QFETCH(QString, error);
        TDriverFixture f;
        SetController(f.Engine, Journal(5));
        f.Engine.Device().RemoveRegister(missing);
        TLocalDB db(m_dir.path());
        const TRead r = Read(f, db);
        QCOMPARE(r.Batch.ErrText.split(QStringLiteral("\r\n")).last(), error);
        QCOMPARE(db.FillCount() > 0, error.isEmpty());
        if (missing == QLatin1String("507"))
            QCOMPARE(db.Fill(0)->Device, QStringLiteral("Kelvo-740 (7401)"));
        if (missing == QLatin1String("632")) {
            QCOMPARE(db.Fill(0)->FillId, qint64(-1));
            QCOMPARE(db.FirstFillId, qint64(-1));
        }
    }

    // The registers from 698 on are read as integers, 695 as a string: a
    // value of that kind passes, one of another kind fails the read.
    void unusedRegisterKinds_data()
    {
        QTest::addColumn<QString>("reg");
        QTest::addColumn<int>("type");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("error"); // its last line
        QTest::newRow("698 integer") << "698" << int(vtInteger) << QVariant(3) << "";
        QTest::newRow("367 integer") << "367" << int(vtInteger) << QVariant(12) << "";
        QTest::newRow("695 string") << "695" << int(vtString) << QVariant(QStringLiteral("Kelvo-740 АЗС")) << "";
        QTest::newRow("54 string") << "54" << int(vtString) << QVariant(QStringLiteral("x"))
                                   << "Ошибка при парсинге значения регистра 54";
        QTest::newRow("53 string") << "53" << int(vtString) << QVariant(QStringLiteral("5.3"))
                                   << "Ошибка при парсинге значения регистра 53";
        QTest::newRow("695 integer") << "695" << int(vtInteger) << QVariant(7)
                                     << "Ошибка при парсинге значения регистра 695";
    }
    void unusedRegisterKinds()
    {
        QFETCH(QString, reg);
        QFETCH(int, type);
        QFETCH(QVariant, value);
        QFETCH(QString, error);
        TDriverFixture f;
        SetController(f.Engine, Journal(5));
        f.Engine.Device().SetRegister(reg, quint8(type), {value});
        TLocalDB db(m_dir.path());
        QCOMPARE(Read(f, db).Batch.ErrText.split(QStringLiteral("\r\n")).last(), error);
        QCOMPARE(db.FillCount() > 0, error.isEmpty());
    }

    void notWorking_data()
    {
        QTest::addColumn<int>("fills");
        QTest::addColumn<QString>("error");
        QTest::newRow("no records") << 0 << "база не в рабочем режиме...";
        QTest::newRow("with records") << 4 << "<EC>База не в рабочем режиме. </EC>";
    }
    void notWorking()
    {
        QFETCH(int, fills);
        QFETCH(QString, error);
        TDriverFixture f;
        TSimJournalProfile journal = Journal(fills);
        journal.State = 1;
        journal.FillRecords = {{0, FillRec(0, I(7), 0)}, {1, FillRec(0, I(8), 0)},
                               {2, FillRec(0, I(9), 0)}, {3, FillRec(0, I(10), 0)}};
        SetController(f.Engine, journal);
        TLocalDB db(m_dir.path());
        const TRead r = Read(f, db);
        QCOMPARE(r.Batch.ErrText.trimmed(), error);
        QCOMPARE(db.FillCount(), fills);
    }

    void cardsAndWallets_data()
    {
        QTest::addColumn<TSimRecord>("fill");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("warning");
        QTest::newRow("cash") << FillRec(0, I(0), 0) << "НАЛИЧНЫЕ" << "";
        QTest::newRow("overfill") << FillRec(0, I(0), 3) << "ПЕРЕЛИВ" << "";
        QTest::newRow("zero, other type") << FillRec(0, I(0), 2) << "" << "";
        QTest::newRow("number") << FillRec(0, I(255), 0) << "FF" << "";
        QTest::newRow("text") << FillRec(0, {vtString, QStringLiteral("00AB")}, 0) << "00AB" << "";
        QTest::newRow("no wallet") << FillRec(255, I(255), 0) << "FF"
                                   << "<EC>Зарегистрирован налив по несуществующему кошельку. Проверьте настройки "
                                      "устройства</EC>";
    }
    void cardsAndWallets()
    {
        QFETCH(TSimRecord, fill);
        QFETCH(QString, card);
        QFETCH(QString, warning);
        TDriverFixture f;
        TSimJournalProfile journal = Journal(1);
        journal.FillRecords = {{0, fill}};
        SetController(f.Engine, journal);
        TLocalDB db(m_dir.path());
        const TRead r = Read(f, db);
        QCOMPARE(r.Batch.ErrText.trimmed(), warning);
        QCOMPARE(Cards(db), QStringList{card});
    }

    // Not in working mode and a fill without wallet: both notes.
    void bothWarnings()
    {
        TDriverFixture f;
        TSimJournalProfile journal = Journal(1);
        journal.State = 1;
        journal.FillRecords = {{0, FillRec(255, I(1), 0)}};
        SetController(f.Engine, journal);
        TLocalDB db(m_dir.path());
        const TRead r = Read(f, db);
        QCOMPARE(r.Result, QStringLiteral("База не в рабочем режиме. \r\nЗарегистрирован налив по несуществующему "
                                          "кошельку. Проверьте настройки устройства"));
    }

    // Fills made outside the card system are not kept, and until the first
    // kept one they move the journal's start on.
    void externalFills()
    {
        TDriverFixture f;
        TSimJournalProfile journal = Journal(5);
        journal.FillRecords = {{0, FillRec(0, I(1), 1)}, {1, FillRec(0, I(2), 1)}, {2, FillRec(0, I(3), 1)},
                               {3, FillRec(0, I(4), 0)}, {4, FillRec(0, I(5), 1)}};
        SetController(f.Engine, journal);
        TLocalDB db(m_dir.path());
        Read(f, db);
        QCOMPARE(Cards(db), QStringList{"4"});
        QCOMPARE(db.StartIndex, 3);
    }

    void fixIniCorrection()
    {
        TDriverFixture f;
        SetController(f.Engine, Journal(8));
        QFile ini(m_dir.filePath(QStringLiteral("fix.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Dev_7401]\r\nFirstFillID=5\r\n");
        ini.close();
        TLocalDB db(m_dir.path());
        Read(f, db, ini.fileName());
        QCOMPARE(db.FirstFillId, qint64(1005));
        for (int i = 0; i < db.FillCount(); ++i)
            QCOMPARE(db.Fill(i)->FillId, qint64(1005 + db.Fill(i)->RecordNo));
    }

    // A wallet beyond the list (not 255) ends the read; what came before stays.
    void unknownWallet()
    {
        TDriverFixture f;
        TSimJournalProfile journal = Journal(3);
        journal.FillRecords = {{0, FillRec(0, I(1), 0)}, {1, FillRec(3, I(2), 0)}, {2, FillRec(0, I(3), 0)}};
        SetController(f.Engine, journal);
        TLocalDB db(m_dir.path());
        const TRead r = Read(f, db);
        QCOMPARE(r.Batch.ErrText.trimmed(), QStringLiteral("Попытка добавить запись о наливе по несуществующему кошельку"));
        QCOMPARE(Cards(db), QStringList{"1"});
    }

    void missingRequiredField()
    {
        TDriverFixture f;
        TSimJournalProfile journal = Journal(300);
        journal.FillRecords = {{150, {{vtDateTime, QVariant(QDateTime(QDate(2024, 3, 1), QTime(6, 0)))}, I(0)}}};
        SetController(f.Engine, journal);
        TLocalDB db(m_dir.path());
        const TRead r = Read(f, db);
        QVERIFY2(r.Batch.ErrText.contains(QStringLiteral("Отсутствует необходимое значение поля 2")), qPrintable(r.Batch.ErrText));
        QVERIFY(db.FillCount() > 0);
        QCOMPARE(db.Fill(db.FillCount() - 1)->RecordNo < 150, true);
        QVERIFY(db.Fill(db.FillCount() - 1)->RecordNo >= 140);
    }

    // The line breaks after 120 fills: the read fails with the link's text,
    // the fills read stay, and the driver takes the next batch.
    void brokenHalfWay()
    {
        TDriverFixture f;
        const TSimJournalProfile journal = Journal(250);
        SetController(f.Engine, journal);
        SimBreakJournalsAfter(f.Engine.Device(), 120);
        TLocalDB db(m_dir.path());
        const TRead r = Read(f, db);
        QCOMPARE(r.Batch.ErrText.trimmed(), QStringLiteral("Нет связи с устройством"));
        QVERIFY(db.FillCount() > 0);
        QCOMPARE(db.Fill(db.FillCount() - 1)->RecordNo < 120, true);
        int kept = 0;
        for (qint32 i = 0; i < 120; ++i)
            kept += SimFillRecord(journal, i)[4].Value.toInt() == 1 ? 0 : 1;
        QCOMPARE(db.FillCount(), kept);

        SimBreakJournalsAfter(f.Engine.Device(), -1);
        f.Engine.Faults().Clear();
        TLocalDB again(m_dir.path());
        QCOMPARE(Read(f, again).Batch.ErrText, QString());
    }

    // Records go as many to a request as fit, whatever their numbers: the
    // requests that ask for record 99 ask for 100 too.
    void batchesAsTheyFit()
    {
        TDriverFixture f;
        SetController(f.Engine, Journal(250));
        TLocalDB db(m_dir.path());
        ClearView();
        QCOMPARE(Read(f, db).Batch.ErrText, QString());
        bool across = false;
        for (const QList<qint64>& records : FillRequests())
            across = across || (records.contains(99) && records.contains(100));
        QVERIFY(across);
    }

    // Stopped while a request is answered: the read ends with it, the fills
    // read stay, and no record after that answer's is asked.
    void stop()
    {
        TDriverFixture f;
        SetController(f.Engine, Journal(400));
        TLocalDB db(m_dir.path());
        auto* action = new TActionRead(&db, nullptr);
        action->FixIni = QStringLiteral("/nonexistent/fix.ini");
        auto asked = std::make_shared<QList<qint64>>();
        auto afterStop = std::make_shared<QList<qint64>>();
        f.Engine.SetHandler(6, [action, asked, afterStop](TkhCommand& command, TSimDevice& device) {
            TkhCommand copy = command;
            qint64 table = -1, record = -1;
            if (copy.GetInt64(table) && copy.GetInt64(record) && table == kSimFillTable) {
                if (action->Aborted())
                    *afterStop << record;
                *asked << record;
                if (record == asked->first() + 150)
                    action->Abort();
            }
            return SimJournalReadTable(command, device);
        });
        const TBatchResult r = f.Run(TSteps{action});
        QCOMPARE(r.ErrText.trimmed(), QStringLiteral("Прервано пользователем"));
        const qint64 stopAt = asked->first() + 150;
        // Only the rest of that one answer: a frame holds a few fill records.
        QVERIFY2(afterStop->size() < 12, qPrintable(QString::number(afterStop->size())));
        for (qsizetype i = 0; i < afterStop->size(); ++i)
            QCOMPARE(afterStop->at(i), stopAt + 1 + i);
        QVERIFY(db.FillCount() > 0);
        QVERIFY(db.Fill(db.FillCount() - 1)->RecordNo <= stopAt + afterStop->size());
    }

    // Told between requests and at the end, in order, from the main thread.
    void progress()
    {
        TDriverFixture f;
        SetController(f.Engine, Journal(250));
        TJournalProgress progress;
        QList<qint64> counts;
        QList<qint64> shares;
        bool mainThread = true;
        connect(&progress, &TJournalProgress::Notice, this, [&](int notice, qint64 value) {
            mainThread = mainThread && QThread::currentThread() == qApp->thread();
            (notice == TJournalProgress::npCount ? counts : shares) << value;
        });
        TLocalDB db(m_dir.path());
        Read(f, db, QString(), &progress);
        QCoreApplication::processEvents();
        QVERIFY(mainThread);
        QVERIFY(counts.size() > 10);
        QCOMPARE(counts.last(), 250);
        QCOMPARE(shares.last(), 100);
        for (qsizetype i = 1; i < counts.size(); ++i) {
            QVERIFY(counts[i - 1] <= counts[i]);
            QVERIFY(shares[i - 1] <= shares[i]);
        }
    }

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestFillReader)
#include "test_fill_reader.moc"
