// Secure mode end to end against the simulator in protected mode: session
// set-up, encrypted reads and writes, the retry on a rejected session, the
// envelope's failures, the password change, and no secret in the exchange
// log or the view.

#include "driver_fixture.h"
#include "driver/secure_settings.h"
#include "operations/device_password.h"
#include "protocol/cp1251.h"
#include "protocol/crypt.h"
#include "trace/exchange_view.h"

#include <QDirIterator>

namespace {

const QString kPassword = QStringLiteral("1234");

TCipherKey KeyOf(const QString& password, const TCipherKey& master = kDefaultMasterKey)
{
    return PasswordKey(ToCp1251(password), master);
}

// The controller in protected mode with the password.
void Protect(TSimEngine& engine, const QString& password = kPassword)
{
    engine.Device().SetCipherKey(KeyOf(password));
    engine.Device().SetProtected(true);
}

// The data lines of the view with a prefix, without their time stamps.
QStringList ViewData(const QString& prefix)
{
    QStringList out;
    const QString mark = QLatin1Char(' ') + prefix + QLatin1Char(' ');
    for (const QString& line : ViewLines())
        if (line.size() > 12 && line.mid(12).startsWith(mark))
            out << line.mid(12 + mark.size());
    return out;
}

// The frames sent, as the view shows them (inner packets start otherwise).
QStringList SentFrames()
{
    QStringList out;
    for (const QString& hex : ViewData(QStringLiteral(">>")))
        if (hex.startsWith(QLatin1String("D ")))
            out << hex;
    return out;
}

// How a string argument writes bytes: digits of five per pair, three for a
// last single byte.
QString StringDigits(const QByteArray& bytes)
{
    QString s;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        s += QStringLiteral("%1").arg(quint8(bytes[i]) * 256 + quint8(bytes[i + 1]), 5, 10, QLatin1Char('0'));
    if (bytes.size() % 2)
        s += QStringLiteral("%1").arg(quint8(bytes.back()), 3, 10, QLatin1Char('0'));
    return s;
}

QByteArray KeyBytes(const TCipherKey& key)
{
    return BlockBytes({key.K0, key.K1});
}

// Every form a secret could take in a line of hexadecimal or text.
QStringList SecretForms(const QString& password, const TCipherKey& master)
{
    const TCipherKey key = KeyOf(password, master);
    const QByteArray sealed = BlockBytes(EncryptBlock(master, {key.K0, key.K1}));
    QStringList forms{password, QString::fromLatin1(ToCp1251(password).toHex().toUpper()), CipherKeyText(key)};
    for (const QByteArray& b : {KeyBytes(key), sealed})
        forms << QString::fromLatin1(b.toHex().toUpper()) << StringDigits(b);
    return forms;
}

QString WithoutBlanks(QString s)
{
    return s.remove(QLatin1Char(' '));
}

// The sequence nibble of a frame to A00 as the view shows it.
QChar SeqNibble(const QString& frame)
{
    const QString hex = WithoutBlanks(frame);
    return hex.size() > 6 ? hex[6] : QChar();
}

} // namespace

class TestSecureExchange : public QObject {
    Q_OBJECT

private slots:
    void init() { ClearView(); }

    void readsAndWritesUnderThePassword()
    {
        TDriverFixture f;
        Protect(f.Engine);
        f.Engine.Device().SetRegister(QStringLiteral("565.-16.1"), vtInteger, {42});
        f.Engine.Device().SetRegister(QStringLiteral("507"), vtString, {QStringLiteral("АЗС")});
        QVERIFY(f.Driver.SetPassword(kPassword));
        QVERIFY(f.Driver.Secure());

        TRegRec read(*ParseRegAddrText(QStringLiteral("565.-16.1")), vtInteger);
        TRegRec name(507, vtString, QStringLiteral("АЗС №2")), back(507, vtString);
        const TBatchResult r = f.Run({ReadStep(QStringLiteral("Чтение"), read),
                                      Step(QStringLiteral("Запись"),
                                           [&](TKelvoDriver& d) { return d.Registers().WriteReg(name, "Запись"); }),
                                      ReadStep(QStringLiteral("Обратно"), back)});
        QCOMPARE(r.ErrText, QString());
        QCOMPARE(read.Value.Item(0).toInt(), 42);
        QCOMPARE(name.ErrText, QString());
        QCOMPARE(back.Value.Item(0).toString(), QStringLiteral("АЗС №2"));
        QCOMPARE(f.Engine.Device().Values(QStringLiteral("507")).value(0).toString(), QStringLiteral("АЗС №2"));
        // One session set-up; the session start and three requests under it,
        // each answer bringing the next session.
        QCOMPARE(f.Engine.Counters().SecureSessions, 1);
        QCOMPARE(f.Engine.Counters().SecureRequests, 4);

        // The set-up goes in plain: 99 without arguments to A00.
        QCOMPARE(SentFrames().value(0), SpacedHex(QByteArray::fromHex("D00700B99D569F")));
        // The view shows the inner request of the read, closed (end nibble,
        // padding to 6 modulo 8 and its CRC), right under the frame that
        // carries it, before the answer.
        const QStringList lines = ViewLines();
        const QString inner = QStringLiteral(" >> ") + SpacedHex(QByteArray::fromHex("1AE565ED0000C10E"));
        qsizetype at = -1;
        for (qsizetype i = 0; i < lines.size() && at < 0; ++i)
            if (lines[i].endsWith(inner))
                at = i;
        QVERIFY2(at > 0 && at + 1 < lines.size(), qPrintable(lines.join('\n')));
        QVERIFY2(lines[at - 1].mid(12).startsWith(QLatin1String(" >> D ")), qPrintable(lines[at - 1]));
        QVERIFY2(lines[at + 1].mid(12).startsWith(QLatin1String(" << D ")), qPrintable(lines[at + 1]));
        // ... and the inner answer in plain: the address and 42.
        QVERIFY2(ViewData(QStringLiteral("<<")).contains(SpacedHex(QByteArray::fromHex("1AE565EA42DD"))),
                 qPrintable(ViewLines().join('\n')));
    }

    void plainRequestToAProtectedController()
    {
        TDriverFixture f;
        Protect(f.Engine);
        TRegRec rec(565, vtInteger);
        const TBatchResult r = f.Run({ReadStep(QStringLiteral("Чтение"), rec)});
        QVERIFY2(r.ErrText.split(QStringLiteral("\r\n")).contains(
                     QStringLiteral("Устройство находится в защищенном режиме. Введите пароль")),
                 qPrintable(r.ErrText));
    }

    // One new session and one repeated request before the rejection's text.
    void rejectedTwice_data()
    {
        QTest::addColumn<bool>("wrongPassword");
        QTest::addColumn<QString>("text");
        // The second refusal's step message, then the text; the first one's
        // is cleared.
        QTest::newRow("7 wrong password") << true
                                          << QStringLiteral("На шаге \"Начало обмена\" произошла ошибка: 7\r\nПароль неверен");
        QTest::newRow("4 session never holds")
            << false
            << QStringLiteral("На шаге \"Начало обмена\" произошла ошибка: 4\r\n"
                              "Команда не может быть выполнена в данной ситуации");
    }
    void rejectedTwice()
    {
        QFETCH(bool, wrongPassword);
        QFETCH(QString, text);
        TDriverFixture f;
        Protect(f.Engine);
        f.Engine.Device().SetRegister(QStringLiteral("565"), vtInteger, {1});
        QVERIFY(f.Driver.SetPassword(wrongPassword ? QStringLiteral("4321") : kPassword));
        f.Engine.Faults().SetSecureSessionsLapse(!wrongPassword);
        TRegRec rec(565, vtInteger);
        const TBatchResult r = f.Run({ReadStep(QStringLiteral("Чтение"), rec)});
        QCOMPARE(r.ErrText, text);
        QCOMPARE(f.Engine.Counters().SecureSessions, 2);
        QCOMPARE(f.Engine.Counters().SecureRequests, 2);
    }

    // A controller that forgot the session once: a new set-up, the same
    // request again, and the batch never hears of it.
    void lapsedSessionIsSetUpAgain()
    {
        TDriverFixture f;
        Protect(f.Engine);
        f.Engine.Device().SetRegister(QStringLiteral("565"), vtInteger, {7});
        QVERIFY(f.Driver.SetPassword(kPassword));
        f.StartSession();
        f.Engine.Device().SetSecureSession(0);
        f.Engine.ResetCounters();
        ClearView();
        TRegRec rec(565, vtInteger);
        const TBatchResult r = f.Run({ReadStep(QStringLiteral("Чтение"), rec)});
        QCOMPARE(r.ErrText, QString());
        QCOMPARE(rec.Value.Item(0).toInt(), 7);
        QCOMPARE(f.Engine.Counters().SecureSessions, 1);
        QCOMPARE(f.Engine.Counters().SecureRequests, 2);
        // The retry goes out with a new sequence nibble; the set-up between
        // repeats the rejected request's.
        const QStringList frames = SentFrames();
        QCOMPARE(frames.size(), 3);
        QCOMPARE(SeqNibble(frames[1]), SeqNibble(frames[0]));
        QVERIFY(SeqNibble(frames[2]) != SeqNibble(frames[0]));
    }

    // The set-up repeats the nibble of the request before it and does not
    // advance the bit: the secure request after it has the next one.
    void setUpRepeatsThePreviousSequenceNibble()
    {
        TDriverFixture f;
        f.Engine.Device().SetCipherKey(KeyOf(kPassword)); // plain requests are taken too
        f.Engine.Device().SetRegister(QStringLiteral("565"), vtInteger, {3});
        TRegRec rec(565, vtInteger);
        QCOMPARE(f.Run({ReadStep(QStringLiteral("Чтение"), rec)}).ErrText, QString());
        QVERIFY(f.Driver.SetPassword(kPassword));
        QCOMPARE(f.Run({ReadStep(QStringLiteral("Чтение"), rec)}).ErrText, QString());
        const QStringList frames = SentFrames();
        // Session start (A), plain read (B), set-up (B again), secure read (A).
        QCOMPARE(frames.size(), 4);
        QCOMPARE(SeqNibble(frames[0]), QLatin1Char('A'));
        QCOMPARE(SeqNibble(frames[1]), QLatin1Char('B'));
        QCOMPARE(frames[2], SpacedHex(QByteArray::fromHex("D00700B99D569F")));
        QCOMPARE(SeqNibble(frames[3]), QLatin1Char('A'));
    }

    void innerAnswerWithWrongCrcCountsAsNone()
    {
        TDriverFixture f;
        Protect(f.Engine);
        f.Engine.Device().SetRegister(QStringLiteral("565"), vtInteger, {5});
        QVERIFY(f.Driver.SetPassword(kPassword));
        f.StartSession();
        f.Engine.Faults().BreakSealedAnswers(1);
        TRegRec rec(565, vtInteger);
        TBatchResult r = f.Run({ReadStep(QStringLiteral("Чтение"), rec)});
        QCOMPARE(r.ErrText, QStringLiteral("Нет связи с устройством"));
        QCOMPARE(rec.Value.Item(0).toInt(), 0);
        // The next request sets up a session of its own and is answered.
        const qint64 sessions = f.Engine.Counters().SecureSessions;
        r = f.Run({ReadStep(QStringLiteral("Чтение"), rec)});
        QCOMPARE(r.ErrText, QString());
        QCOMPARE(rec.Value.Item(0).toInt(), 5);
        QCOMPARE(f.Engine.Counters().SecureSessions, sessions + 1);
    }

    // Class 15 inside the envelope: the driver starts the session again and
    // repeats the step, as in plain mode.
    void lapseInsideTheEnvelope()
    {
        TDriverFixture f;
        Protect(f.Engine);
        f.Engine.Device().SetRegister(QStringLiteral("565"), vtInteger, {9});
        QVERIFY(f.Driver.SetPassword(kPassword));
        f.StartSession();
        f.Engine.Faults().SetSessionLapseEvery(1);
        TRegRec rec(565, vtInteger);
        bool lapsed = false;
        const TBatchResult r = f.Run({Step(QStringLiteral("Чтение"), [&](TKelvoDriver& d) {
            const bool ok = d.Registers().ReadReg(rec, QStringLiteral("Чтение"));
            lapsed |= !d.SessionIsStarted();
            f.Engine.Faults().SetSessionLapseEvery(0);
            return ok;
        })});
        QVERIFY(lapsed);
        QCOMPARE(r.ErrText, QString());
        QCOMPARE(rec.Value.Item(0).toInt(), 9);
    }

    // A busy controller is asked again with the same inner request, under
    // the session its last answer brought.
    void busyTableReadIsAskedAgain()
    {
        TDriverFixture f;
        Protect(f.Engine);
        f.Engine.Device().SetTableRecord(1, 0, {{vtInteger, 7}, {vtString, QStringLiteral("АИ-92")}});
        QVERIFY(f.Driver.SetPassword(kPassword));
        f.StartSession();
        f.Engine.ResetCounters();
        f.Engine.Faults().BusyTableReads(3);
        QList<TTableRec> recs{TTableRec(0, 2)};
        QString err;
        int read = -1;
        const TBatchResult r = f.Run({Step(QStringLiteral("Таблица"), [&](TKelvoDriver& d) {
            read = d.Commands().ReadTable(1, recs, QStringLiteral("Таблица"), err);
            return read == 1;
        })});
        QCOMPARE(r.ErrText, QString());
        QCOMPARE(err, QString());
        QCOMPARE(read, 1);
        QCOMPARE(recs[0].Fields[1].Value.Item(0).toString(), QStringLiteral("АИ-92"));
        QCOMPARE(f.Engine.Counters().SecureRequests, 4);
        QCOMPARE(f.Engine.Counters().SecureSessions, 0);
    }

    void noKeyCannotEncrypt()
    {
        TDriverFixture f;
        Protect(f.Engine);
        f.Driver.SetSecure(true); // secure without a password
        TRegRec rec(565, vtInteger);
        QCOMPARE(f.Run({ReadStep(QStringLiteral("Чтение"), rec)}).ErrText, QStringLiteral("Ошибка при шифровании пакета"));
        QVERIFY(!f.Driver.SetPassword(QStringLiteral("пароль\u4E2D"))); // no such character in the code page
        QVERIFY(f.Driver.SetPassword(QString()));
        QVERIFY(!f.Driver.Secure());
        QVERIFY(f.Driver.Crypt().HasNoKey());
    }

    void passwordChange_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("written") << false;
        QTest::newRow("refused") << true;
    }
    void passwordChange()
    {
        QFETCH(bool, refused);
        TDriverFixture f;
        Protect(f.Engine);
        f.Engine.Device().SetRegister(QStringLiteral("565"), vtInteger, {11});
        if (refused) {
            f.Engine.Device().SetRegister(QStringLiteral("499"), vtString, {QString()});
            f.Engine.Device().SetWriteError(QStringLiteral("499"), QStringLiteral("3"));
        }
        QVERIFY(f.Driver.SetPassword(kPassword));

        QString error;
        QVERIFY(!PrepareDevicePassword(f.Driver, QString(), error));
        QCOMPARE(error, QStringLiteral("Пароль не может быть пустым"));
        auto write = PrepareDevicePassword(f.Driver, QStringLiteral("5678"), error);
        QVERIFY(write);
        TBatchResult r = f.Run(TSteps{write.release()});
        QCOMPARE(r.ErrText.isEmpty(), !refused);
        FinishDevicePassword(f.Driver, r.ErrText.isEmpty());
        QCOMPARE(f.Engine.Device().CipherKey(), KeyOf(refused ? kPassword : QStringLiteral("5678")));

        // Both ends are on the same password either way.
        TRegRec rec(565, vtInteger);
        r = f.Run({ReadStep(QStringLiteral("Чтение"), rec)});
        QCOMPARE(r.ErrText, QString());
        QCOMPARE(rec.Value.Item(0).toInt(), 11);
    }

    // After a session with a password change, neither password nor any key
    // shows in the exchange log files or the view; the write of the
    // password register shows masked.
    void noSecretInLogOrView()
    {
        // A password that random hexadecimal (a session value, a cipher text,
        // a time stamp) cannot spell by chance, as "1234" can.
        const QString password = QStringLiteral("Вход-4321");
        QTemporaryDir dir;
        TDriverFixture f;
        Protect(f.Engine, password);
        f.Engine.Device().SetRegister(QStringLiteral("565"), vtInteger, {1});
        f.Canal->Log().SetBaseDir(dir.path());
        f.Canal->SetLogEnabled(true);
        QVERIFY(f.Driver.SetPassword(password));

        QString error;
        auto write = PrepareDevicePassword(f.Driver, QStringLiteral("Секрет-5678"), error);
        const TBatchResult changed = f.Run(TSteps{write.release()});
        QCOMPARE(changed.ErrText, QString());
        FinishDevicePassword(f.Driver, true);
        // The same change in plain mode, as over an unprotected link.
        f.Engine.Device().SetProtected(false);
        QVERIFY(f.Driver.SetPassword(QString()));
        write = PrepareDevicePassword(f.Driver, QStringLiteral("Другой-9012"), error);
        QCOMPARE(f.Run(TSteps{write.release()}).ErrText, QString());
        FinishDevicePassword(f.Driver, true);
        f.Canal->SetLogEnabled(false);

        QStringList texts = ViewLines();
        QDirIterator it(dir.path(), QDir::Files, QDirIterator::Subdirectories);
        int files = 0;
        while (it.hasNext()) {
            QFile file(it.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            texts << FromCp1251(file.readAll());
            ++files;
        }
        QVERIFY(files > 0);
        const QString all = texts.join(QLatin1Char('\n'));
        QStringList secrets = SecretForms(password, kDefaultMasterKey);
        secrets << SecretForms(QStringLiteral("Секрет-5678"), kDefaultMasterKey)
                << SecretForms(QStringLiteral("Другой-9012"), kDefaultMasterKey);
        for (const QString& secret : secrets) {
            QVERIFY2(!all.contains(secret, Qt::CaseInsensitive), qPrintable(secret));
            QVERIFY2(!WithoutBlanks(all).contains(secret, Qt::CaseInsensitive), qPrintable(secret));
        }
        // Masked, not missing: the plain write of register 499 and the inner
        // request of the secure one.
        int masked = 0;
        for (const QString& line : ViewData(QStringLiteral(">>")))
            masked += line.contains(QLatin1String("*****"));
        QCOMPARE(masked, 2);
        QVERIFY(all.count(QLatin1String("** ** **")) >= 1); // the log's byte pairs
    }

    void masterKeySetting_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("key");
        QTest::newRow("absent") << QVariant() << true << CipherKeyText(kDefaultMasterKey);
        QTest::newRow("set") << QVariant(QStringLiteral("0123456789abcdef")) << true
                             << QStringLiteral("0123456789ABCDEF");
        QTest::newRow("short") << QVariant(QStringLiteral("0123456789ABCDE")) << false << CipherKeyText(kDefaultMasterKey);
        QTest::newRow("not hex") << QVariant(QStringLiteral("0123456789ABCDEG")) << false
                                 << CipherKeyText(kDefaultMasterKey);
        QTest::newRow("zero") << QVariant(QStringLiteral("0000000000000000")) << false << CipherKeyText(kDefaultMasterKey);
    }
    void masterKeySetting()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, ok);
        QFETCH(QString, key);
        QTemporaryDir dir;
        QSettings settings(dir.filePath(QStringLiteral("s.ini")), QSettings::IniFormat);
        if (value.isValid())
            settings.setValue(kMasterKeySetting, value);
        TCipherKey read = kDefaultMasterKey;
        const QString error = ReadMasterKey(settings, read);
        QCOMPARE(error.isEmpty(), ok);
        QCOMPARE(CipherKeyText(read), key);
        if (!ok)
            QVERIFY(!error.contains(value.toString(), Qt::CaseInsensitive));
    }

    // The tool and a controller that share another master key agree.
    void masterKeyFromSettingsReachesTheCipher()
    {
        TDriverFixture f;
        TCipherKey master;
        QVERIFY(ParseCipherKey(QStringLiteral("0123456789ABCDEF"), master));
        TSimDeviceState state = f.Engine.Device().State();
        state.MasterKey = master;
        state.PasswordKey = KeyOf(kPassword, master);
        state.Protected = true;
        f.Engine.Device().Assign(state);
        f.Engine.Device().SetRegister(QStringLiteral("565"), vtInteger, {4});
        QTemporaryDir dir;
        QSettings settings(dir.filePath(QStringLiteral("s.ini")), QSettings::IniFormat);
        settings.setValue(kMasterKeySetting, QStringLiteral("0123456789ABCDEF"));
        QCOMPARE(f.Driver.LoadMasterKey(settings), QString());
        QVERIFY(f.Driver.SetPassword(kPassword));
        TRegRec rec(565, vtInteger);
        QCOMPARE(f.Run({ReadStep(QStringLiteral("Чтение"), rec)}).ErrText, QString());
        QCOMPARE(rec.Value.Item(0).toInt(), 4);
    }
};

QTEST_GUILESS_MAIN(TestSecureExchange)
#include "test_secure_exchange.moc"
