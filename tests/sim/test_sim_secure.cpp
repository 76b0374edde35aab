// The simulated controller in protected mode: sessions, encrypted requests
// and answers, the envelope's refusals, the password change, and the
// profile's secure settings.

#include "secure_client.h"
#include "sim/sim_engine.h"
#include "sim/sim_error.h"
#include "sim/sim_profile.h"
#include "sim/sim_secure.h"

#include <QtTest>

namespace {

// The master key as two 32-bit words. The profile case shows the hex string "0123456789abcdef"
// reading into these same words.
const TCipherKey kMaster{0x01234567u, 0x89ABCDEFu};

// PasswordKey combines the password's Latin-1 bytes with the master key, and the client is built
// from the same pair.
TSimDeviceState ProtectedDevice(const QString& password = QStringLiteral("1234"))
{
    TSimDeviceState s;
    s.Name = QStringLiteral("AB");
    s.Id = 7;
    s.MasterKey = kMaster;
    s.PasswordKey = PasswordKey(password.toLatin1(), kMaster);
    s.Protected = true;
    return s;
}

// Command 1 with one register address is the read used throughout.
void ReadRegister(TkhParser& p, int reg)
{
    p.BeginCommand(1);
    p.AddRegAddr(RegAddressOf(reg));
}

// Sets up a session and returns its value.
quint32 Open(TSimEngine& engine, TSecureClient& client)
{
    // The session request goes out in the clear; the session value is taken from the client's
    // reading of the answer.
    const TSecureClient::TReply r = client.Read(engine.Handle(client.SessionRequest()).Answer);
    return r.Session;
}

// Skips the address argument and reads the integer after it; -1 stays when that argument is not an
// integer.
qint32 IntegerAfterAddress(TkhCommand& c)
{
    c.NextArg();
    qint32 v = -1;
    c.GetInteger(v);
    return v;
}

} // namespace

class TestSimSecure : public QObject {
    Q_OBJECT

private slots:
    // A protected controller refuses plain commands, but still says who it
    // is (controllers dialling in are identified that way) and still sets
    // up sessions.
    void plainRequestsRefused()
    {
        TSimEngine engine(ProtectedDevice());
        // 565 holds 5, so the plain read after protection is lifted has a known value.
        engine.Device().SetRegister(QStringLiteral("565"), vtInteger, {5});
        // Both commands in one plain request are refused one by one. The read's answer still names
        // its address before the code.
        const TAnswer read = ReadAnswer(engine.Handle(Request([](TkhParser& p) {
            ReadRegister(p, 565);
            p.BeginCommand(29);
            p.AddInteger(200);
        })).Answer);
        QCOMPARE(read.Count(), 2);
        QCOMPARE(NextAddressText(read[0]), QStringLiteral("565"));
        QCOMPARE(NextErrorCode(read[0]), QStringLiteral("16"));
        QCOMPARE(NextErrorCode(read[1]), QStringLiteral("16"));

        // The identification request gets its full answer, byte for byte, even while the device is
        // protected.
        QCOMPARE(engine.Handle(Hex("D0 07 00 A1 9D 5C 9F")).Answer, Hex("D0 12 07 A1 9B F1 67 06 A7 DD 75 C0"));
        TSecureClient client(kMaster, QStringLiteral("1234"));
        QVERIFY(Open(engine, client) != 0);

        // With protection off, the same plain read returns the stored 5.
        engine.Device().SetProtected(false);
        const TAnswer open = ReadAnswer(engine.Handle(ReadRequest(QStringLiteral("565"))).Answer);
        QCOMPARE(IntegerAfterAddress(open[0]), 5);
    }

    // Each answer brings a new session value, and the next request is
    // encrypted under it.
    void secureReadAndWrite()
    {
        TSimEngine engine(ProtectedDevice());
        engine.Device().SetRegister(QStringLiteral("565"), vtInteger, {5});
        TSecureClient client(kMaster, QStringLiteral("1234"));
        const quint32 first = Open(engine, client);
        // Session values are positive and fit in 31 bits, and the device keeps the current one.
        QVERIFY(first > 0 && first <= 0x7FFFFFFFu);
        QCOMPARE(engine.Device().SecureSession(), first);
        // The client must be given the session before it encrypts its first request.
        client.Crypt.SetSession(first);

        TSecureClient::TReply r = client.Read(engine.Handle(client.SecureRequest([](TkhParser& p) {
            p.BeginCommand(2);
            p.AddRegAddr(RegAddressOf(565));
            p.AddInteger(77);
        })).Answer);
        // Opened means the envelope was decrypted. The inner answer to a write carries the command
        // and address and no further argument.
        QVERIFY(r.Opened);
        QVERIFY(r.Session != first);
        QCOMPARE(r.Inner.Count(), 1);
        QCOMPARE(r.Inner[0].Code(), 2);
        QCOMPARE(NextAddressText(r.Inner[0]), QStringLiteral("565"));
        QVERIFY(!r.Inner[0].NextArg());

        const quint32 second = r.Session;
        // No SetSession comes before this request, so it relies on Read having taken the new
        // session from the last answer.
        r = client.Read(engine.Handle(client.SecureRequest([](TkhParser& p) { ReadRegister(p, 565); })).Answer);
        QVERIFY(r.Opened);
        QVERIFY(r.Session != second);
        QCOMPARE(IntegerAfterAddress(r.Inner[0]), 77);
        QCOMPARE(engine.Device().SecureSession(), r.Session);
    }

    // The envelope's own refusals come as a code of command 99.
    void envelopeRefusals_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("session");
        QTest::addColumn<bool>("tamper");
        QTest::addColumn<QString>("code");
        QTest::newRow("wrong password") << "4321" << true << false << "7";
        QTest::newRow("no session") << "1234" << false << false << "4";
        QTest::newRow("bytes changed on the way") << "1234" << true << true << "7";
    }
    void envelopeRefusals()
    {
        QFETCH(QString, password);
        QFETCH(bool, session);
        QFETCH(bool, tamper);
        QFETCH(QString, code);
        TSimEngine engine(ProtectedDevice());
        engine.Device().SetRegister(QStringLiteral("565"), vtInteger, {5});
        TSecureClient client(kMaster, password);
        // Without a session the client uses 12345 and the device's session is cleared, so the two
        // cannot match.
        client.Crypt.SetSession(session ? Open(engine, client) : 12345);
        if (!session)
            engine.Device().SetSecureSession(0); // lapsed
        const QByteArray request = client.SecureRequest(
            [](TkhParser& p) {
                p.BeginCommand(2);
                p.AddRegAddr(RegAddressOf(565));
                p.AddInteger(77);
            },
            [tamper](QByteArray& cipher) {
                if (tamper)
                    cipher[0] = char(cipher[0] ^ 0x01);
            });
        const TSecureClient::TReply r = client.Read(engine.Handle(request).Answer);
        QCOMPARE(r.Error, code);
        // In every row the write is not carried out and 565 keeps 5.
        QCOMPARE(engine.Device().Values(QStringLiteral("565")), QVariantList{5});
    }

    void malformedEnvelope()
    {
        TSimEngine engine(ProtectedDevice());
        TSecureClient client(kMaster, QStringLiteral("1234"));
        client.Crypt.SetSession(Open(engine, client));
        // Command 99 is the envelope. With only the integer and no cipher it gets code 3; with a
        // 7-byte cipher it gets 7.
        const QByteArray noCipher = Request([](TkhParser& p) {
            p.BeginCommand(99);
            p.AddInteger(5);
        });
        QCOMPARE(client.Read(engine.Handle(noCipher).Answer).Error, QStringLiteral("3"));
        const QByteArray shortCipher = Request([](TkhParser& p) {
            p.BeginCommand(99);
            p.AddInteger(5);
            p.AddStringBytes("1234567");
        });
        QCOMPARE(client.Read(engine.Handle(shortCipher).Answer).Error, QStringLiteral("7"));
    }

    // An inner answer that would overflow the answer frame stops at the last
    // command that fits; the rest is neither answered nor carried out.
    void innerAnswerKeepsToTheFrame()
    {
        TSimEngine engine(ProtectedDevice());
        // Twenty string registers, each read and then written, make a request whose full answer
        // cannot fit one frame.
        for (int i = 0; i < 20; ++i)
            engine.Device().SetRegister(QString::number(9000 + i), vtString, {QStringLiteral("value %1").arg(i)});
        TSecureClient client(kMaster, QStringLiteral("1234"));
        client.Crypt.SetSession(Open(engine, client));
        const QByteArray request = client.SecureRequest([](TkhParser& p) {
            for (int i = 0; i < 20; ++i) {
                ReadRegister(p, 9000 + i);
                p.BeginCommand(2);
                p.AddRegAddr(RegAddressOf(9000 + i));
                p.AddString(QStringLiteral("new"));
            }
        });
        const TSimReply reply = engine.Handle(request);
        // The whole answer frame stays within 255 bytes.
        QVERIFY(reply.Answer.size() <= 255);
        const TSecureClient::TReply r = client.Read(reply.Answer);
        QVERIFY(r.Opened);
        QVERIFY(r.Inner.Count() > 2 && r.Inner.Count() < 40);
        // Commands alternate read then write, so half the answered count is the number of writes
        // done. With 7 answers, commands 0..6 are reads of 9000..9003 and writes of 9000..9002, so
        // 9002 reads "new" and 9003 keeps "value 3".
        const int writesAnswered = r.Inner.Count() / 2;
        QCOMPARE(engine.Device().Values(QString::number(9000 + writesAnswered - 1)), QVariantList{QStringLiteral("new")});
        QCOMPARE(engine.Device().Values(QString::number(9000 + writesAnswered)),
                 QVariantList{QStringLiteral("value %1").arg(writesAnswered)});
    }

    // Register 499 takes the new password's key sealed under the master key.
    // The answer still goes out under the old key; the next request needs
    // the new one.
    void passwordChange()
    {
        TSimEngine engine(ProtectedDevice());
        engine.Device().SetRegister(QStringLiteral("565"), vtInteger, {5});
        TSecureClient client(kMaster, QStringLiteral("1234"));
        client.Crypt.SetSession(Open(engine, client));

        // The new password's key is sealed under the master key before it is written to register
        // 499.
        const QByteArray sealed = client.Crypt.PrepareNewPassword(QStringLiteral("secret"));
        TSecureClient::TReply r = client.Read(engine.Handle(client.SecureRequest([&](TkhParser& p) {
            p.BeginCommand(2);
            p.AddRegAddr(RegAddressOf(499));
            p.AddStringBytes(sealed);
        })).Answer);
        QVERIFY(r.Opened);
        QCOMPARE(NextAddressText(r.Inner[0]), QStringLiteral("499"));
        QVERIFY(!r.Inner[0].NextArg());
        // The device switches key at once, though the client still read this answer under the old
        // key.
        QCOMPARE(engine.Device().CipherKey(), PasswordKey("secret", kMaster));

        TSecureClient old(kMaster, QStringLiteral("1234"));
        old.Crypt.SetSession(r.Session);
        // A client still on the old password is refused with code 7.
        QCOMPARE(old.Read(engine.Handle(old.SecureRequest([](TkhParser& p) { ReadRegister(p, 565); })).Answer).Error,
                 QStringLiteral("7"));

        // The client moves to the new key and opens a fresh session before reading.
        client.Crypt.AdoptNewKey();
        client.Crypt.SetSession(Open(engine, client));
        r = client.Read(engine.Handle(client.SecureRequest([](TkhParser& p) { ReadRegister(p, 565); })).Answer);
        QVERIFY(r.Opened);
        QCOMPARE(IntegerAfterAddress(r.Inner[0]), 5);
    }

    void passwordRegisterRefusals_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("7 bytes") << QByteArray("1234567");
        QTest::newRow("9 bytes") << QByteArray("123456789");
        // The sealed zero key: no password at all.
        QTest::newRow("zero key") << BlockBytes(EncryptBlock(kMaster, {0, 0}));
    }
    void passwordRegisterRefusals()
    {
        QFETCH(QByteArray, value);
        TSimDeviceState state = ProtectedDevice();
        // Protection is off, so register 499 can be written in a plain request.
        state.Protected = false;
        TSimEngine engine(state);
        const TAnswer a = ReadAnswer(engine.Handle(Request([&](TkhParser& p) {
            p.BeginCommand(2);
            p.AddRegAddr(RegAddressOf(499));
            p.AddStringBytes(value);
        })).Answer);
        QCOMPARE(NextAddressText(a[0]), QStringLiteral("499"));
        // Each refused value gets code 3, and the device key stays as it was.
        QCOMPARE(NextErrorCode(a[0]), QStringLiteral("3"));
        QCOMPARE(engine.Device().CipherKey(), state.PasswordKey);
        // Never read back.
        const TAnswer read = ReadAnswer(engine.Handle(ReadRequest(QStringLiteral("499"))).Answer);
        QCOMPARE(NextAddressText(read[0]), QStringLiteral("499"));
        // The read is refused with code 5 against the address.
        QCOMPARE(NextErrorCode(read[0]), QStringLiteral("5"));
    }

    // The controller's faults reach commands inside the envelope too.
    void faultsInsideEnvelope()
    {
        TSimEngine engine(ProtectedDevice());
        engine.Device().SetRegister(QStringLiteral("565"), vtInteger, {5});
        TSecureClient client(kMaster, QStringLiteral("1234"));
        client.Crypt.SetSession(Open(engine, client));
        // With the lapse set to every 1, the envelope still opens but the inner read gets code 15.
        engine.Faults().SetSessionLapseEvery(1);
        const TSecureClient::TReply r =
            client.Read(engine.Handle(client.SecureRequest([](TkhParser& p) { ReadRegister(p, 565); })).Answer);
        QVERIFY(r.Opened);
        QCOMPARE(NextAddressText(r.Inner[0]), QStringLiteral("565"));
        QCOMPARE(NextErrorCode(r.Inner[0]), QStringLiteral("15"));
    }

    void profile()
    {
        // The secure block gives the master key as 16 hex digits, the password in clear, and the
        // protected flag; the password is turned into its key while parsing.
        const TSimDeviceState s = ParseSimProfile(R"({"secure": {"masterKey": "0123456789abcdef",
            "password": "1234", "protected": true}})");
        QCOMPARE(s.MasterKey, kMaster);
        QCOMPARE(s.PasswordKey, (TCipherKey{0x93019BDDu, 0xAFA9F966u}));
        QVERIFY(s.Protected);

        // An empty profile falls back to kDefaultMasterKey, has no password key and is not
        // protected.
        const TSimDeviceState plain = ParseSimProfile("{}");
        QCOMPARE(plain.MasterKey, kDefaultMasterKey);
        QVERIFY(plain.PasswordKey.IsZero());
        QVERIFY(!plain.Protected);
    }

    void profileErrors_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("message");
        QTest::newRow("not an object") << QByteArray(R"({"secure": 1})") << "secure: expected an object";
        QTest::newRow("unknown key") << QByteArray(R"({"secure": {"pasword": "1"}})") << "unknown key \"pasword\"";
        QTest::newRow("short key") << QByteArray(R"({"secure": {"masterKey": "0123"}})")
                                   << "secure.masterKey: expected 16 hexadecimal digits";
        // The password cannot be encoded in the code page the reader wants; only the field path is
        // matched.
        QTest::newRow("password code page") << QByteArray(R"({"secure": {"password": "€中"}})") << "secure.password";
        QTest::newRow("protected") << QByteArray(R"({"secure": {"protected": "yes"}})") << "secure.protected";
    }
    void profileErrors()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, message);
        try {
            // The second argument labels the messages, so every error must start with "p.json: ".
            ParseSimProfile(json, QStringLiteral("p.json"));
            QFAIL("accepted");
        } catch (const ESimError& e) {
            QVERIFY2(e.Message().startsWith(QStringLiteral("p.json: ")), qPrintable(e.Message()));
            QVERIFY2(e.Message().contains(message), qPrintable(e.Message()));
        }
    }
};

QTEST_GUILESS_MAIN(TestSimSecure)
#include "test_sim_secure.moc"
