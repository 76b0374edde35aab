// The secure-mode cipher: block cipher, password keys and packet sealing
// against known answers worked out by hand, the TCrypt state machine, and
// the closing and sizing of inner packets.

#include "nibbles.h"
#include "protocol/block_cipher.h"
#include "protocol/crypt.h"
#include "protocol/frame.h"
#include "protocol/kh_parser.h"
#include "protocol/secure_envelope.h"

#include <QRandomGenerator>
#include <QtTest>

namespace {

const TCipherKey kTestKey{0x01234567u, 0x89ABCDEFu};

QDateTime AtStamp(quint32 stamp)
{
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0)).addSecs(stamp);
}

// A cipher with the test key as master key, a password's key in force, a
// session and a clock that stands still.
TCrypt ReadyCrypt(const QString& password, quint32 session, quint32 stamp)
{
    TCrypt c(kTestKey);
    c.SetClock([stamp] { return AtStamp(stamp); });
    c.SetPassword(password);
    c.SetSession(session);
    return c;
}

QByteArray Counting(int n, int from = 1)
{
    QByteArray bytes;
    for (int i = 0; i < n; ++i)
        bytes.append(char(from + i));
    return bytes;
}

} // namespace

Q_DECLARE_METATYPE(TCipherBlock)
Q_DECLARE_METATYPE(TkhAddress)

class TestCrypt : public QObject {
    Q_OBJECT

private slots:
    void blockKnownAnswers_data()
    {
        QTest::addColumn<TCipherBlock>("plain");
        QTest::addColumn<TCipherBlock>("cipher");
        QTest::newRow("zero") << TCipherBlock{0, 0} << TCipherBlock{0x82A51D78u, 0x85F225C8u};
        QTest::newRow("1111/2222") << TCipherBlock{0x11111111u, 0x22222222u} << TCipherBlock{0xC1DFE9C6u, 0x78C1D113u};
    }
    void blockKnownAnswers()
    {
        QFETCH(TCipherBlock, plain);
        QFETCH(TCipherBlock, cipher);
        QCOMPARE(EncryptBlock(kTestKey, plain), cipher);
        QCOMPARE(DecryptBlock(kTestKey, cipher), plain);
    }

    void blockRoundTrips()
    {
        auto* rng = QRandomGenerator::global();
        for (int i = 0; i < 1000; ++i) {
            const TCipherKey key{rng->generate(), rng->generate()};
            const TCipherBlock block{rng->generate(), rng->generate()};
            QCOMPARE(DecryptBlock(key, EncryptBlock(key, block)), block);
        }
    }

    void passwordKeys()
    {
        QCOMPARE(PasswordKey("1234", kTestKey), (TCipherKey{0x93019BDDu, 0xAFA9F966u}));
        QVERIFY(PasswordKey(QByteArray(), kTestKey).IsZero());
        // Every group of 8 counts, and so does the master key.
        QVERIFY(PasswordKey("12345678A", kTestKey) != PasswordKey("12345678B", kTestKey));
        QVERIFY(PasswordKey("1234", kTestKey) != PasswordKey("1234", kDefaultMasterKey));

        TCrypt c(kTestKey);
        QVERIFY(c.HasNoKey());
        QVERIFY(c.SetPassword(QStringLiteral("1234")));
        QVERIFY(!c.HasNoKey());
        QVERIFY(c.SetPassword(QString()));
        QVERIFY(c.HasNoKey());
    }

    // The controller takes the password in its own code page: "пароль" must
    // give the key of its cp1251 bytes, and a character cp1251 lacks must not
    // quietly become another password.
    void passwordCodePage()
    {
        TCrypt c(kTestKey);
        c.SetSession(1);
        QVERIFY(c.SetPassword(QStringLiteral("пароль")));
        TCrypt same(kTestKey);
        same.SetSession(1);
        same.SetClock([] { return AtStamp(7); });
        c.SetClock([] { return AtStamp(7); });
        QVERIFY(same.SetPassword(QStringLiteral("пароль")));
        QCOMPARE(c.Encrypt(Counting(8)), same.Encrypt(Counting(8)));
        const QByteArray cp1251("\xEF\xE0\xF0\xEE\xEB\xFC");
        const QByteArray sealed = c.PrepareNewPassword(QStringLiteral("пароль"));
        const TCipherBlock key = DecryptBlock(kTestKey, BlockOf(sealed.constData()));
        QCOMPARE((TCipherKey{key.N1, key.N2}), PasswordKey(cp1251, kTestKey));

        QVERIFY(!c.SetPassword(QStringLiteral("pass\u20AC\u4E2D")));
        QVERIFY(c.PrepareNewPassword(QStringLiteral("\u4E2D")).isEmpty());
        // Nothing changed by the refusals.
        c.AdoptNewKey();
        QCOMPARE(c.Encrypt(Counting(8)), same.Encrypt(Counting(8)));
    }

    void packetKnownAnswer()
    {
        const QByteArray expected = Hex("82 17 6A EF B1 CC 5D 79 CC 8D 42 0F 4A");
        QCOMPARE(EncryptPacket(kTestKey, 0x12345678u, 0x0BADF00Du, Counting(13)), expected);
        QCOMPARE(DecryptPacket(kTestKey, 0x12345678u, 0x0BADF00Du, expected), Counting(13));

        // The cipher object stamps with its clock and encrypts under the
        // password's key.
        TCrypt c = ReadyCrypt(QStringLiteral("1234"), 0x0BADF00Du, 0x12345678u);
        const TCipherKey key = PasswordKey("1234", kTestKey);
        QCOMPARE(c.Encrypt(Counting(13)), EncryptPacket(key, 0x12345678u, 0x0BADF00Du, Counting(13)));
        QCOMPARE(c.Stamp(), 0x12345678u);
    }

    void roundTripsEveryLength()
    {
        TCrypt c = ReadyCrypt(QStringLiteral("1234"), 0x0BADF00Du, 0xE8D4A510u);
        auto* rng = QRandomGenerator::global();
        for (int n = 8; n <= 200; ++n) {
            QByteArray plain(n, '\0');
            for (char& b : plain)
                b = char(rng->bounded(256));
            const auto cipher = c.Encrypt(plain);
            QVERIFY2(cipher.has_value(), qPrintable(QString::number(n)));
            QCOMPARE(cipher->size(), n);
            QVERIFY(*cipher != plain);
            QCOMPARE(c.Stamp(), 0xE8D4A510u);
            QCOMPARE(c.Decrypt(*cipher), plain);
        }
    }

    // Each answer brings a new session: two requests within one second
    // share the stamp but not the key stream, and a packet decrypted under
    // the wrong session no longer carries a valid CRC.
    void sessionSeparatesPackets()
    {
        TkhParser inner;
        inner.Init(QByteArray(), TkhParser::pmInner, 80);
        inner.BeginCommand(1);
        inner.AddRegAddr(RegAddressOf(565));
        QVERIFY(inner.Finish(true));
        const QByteArray plain = inner.Bytes();

        TCrypt c = ReadyCrypt(QStringLiteral("1234"), 1000, 0xE8D4A510u);
        const QByteArray first = *c.Encrypt(plain);
        c.SetSession(1001);
        const QByteArray second = *c.Encrypt(plain);
        QCOMPARE(c.Stamp(), 0xE8D4A510u);
        QVERIFY(first != second);
        QVERIFY(first.right(8) != second.right(8));
        QCOMPARE(Crc16Modbus(*c.Decrypt(second)), quint16(0));
        QVERIFY(Crc16Modbus(*c.Decrypt(first)) != 0);
    }

    void encryptRefuses()
    {
        TCrypt noKey(kTestKey);
        noKey.SetSession(5);
        QVERIFY(!noKey.Encrypt(Counting(8)));
        QVERIFY(!noKey.Decrypt(Counting(8)));

        TCrypt emptyPassword = ReadyCrypt(QString(), 5, 1);
        QVERIFY(!emptyPassword.CanCrypt());
        QVERIFY(!emptyPassword.Encrypt(Counting(8)));

        TCrypt noSession = ReadyCrypt(QStringLiteral("1234"), 0, 1);
        QVERIFY(noSession.NeedsSession());
        QVERIFY(!noSession.Encrypt(Counting(8)));

        TCrypt ready = ReadyCrypt(QStringLiteral("1234"), 5, 1);
        QVERIFY(ready.CanCrypt());
        QVERIFY(!ready.Encrypt(Counting(7)));
        QVERIFY(!ready.Decrypt(Counting(7)));
        QCOMPARE(ready.Stamp(), 0u); // a refused packet is not stamped
        QVERIFY(!EncryptPacket(kTestKey, 1, 1, QByteArray()));

        ready.ClearKey();
        QVERIFY(ready.HasNoKey());
        QVERIFY(!ready.NeedsSession()); // clearing the key keeps the session
        ready.SetPassword(QStringLiteral("1234"));
        QVERIFY(ready.Encrypt(Counting(8)));
        ready.ResetSession();
        QCOMPARE(ready.Stamp(), 0u);
        QVERIFY(ready.NeedsSession());
    }

    // A new password is pending until the controller has taken it.
    void passwordChange()
    {
        const quint32 stamp = 100;
        TCrypt c = ReadyCrypt(QStringLiteral("old"), 9, stamp);
        TCrypt oldKey = ReadyCrypt(QStringLiteral("old"), 9, stamp);
        TCrypt newKey = ReadyCrypt(QStringLiteral("new"), 9, stamp);
        const QByteArray plain = Counting(16);

        const QByteArray sealed = c.PrepareNewPassword(QStringLiteral("new"));
        QCOMPARE(sealed.size(), 8);
        const TCipherBlock opened = DecryptBlock(kTestKey, BlockOf(sealed.constData()));
        QCOMPARE((TCipherKey{opened.N1, opened.N2}), PasswordKey("new", kTestKey));
        QCOMPARE(c.Encrypt(plain), oldKey.Encrypt(plain));

        c.DiscardNewKey();
        c.AdoptNewKey();
        QCOMPARE(c.Encrypt(plain), oldKey.Encrypt(plain));

        c.PrepareNewPassword(QStringLiteral("new"));
        c.AdoptNewKey();
        QCOMPARE(c.Encrypt(plain), newKey.Encrypt(plain));
    }

    void stamps_data()
    {
        QTest::addColumn<QDateTime>("local");
        QTest::addColumn<quint32>("stamp");
        QTest::newRow("epoch") << QDateTime(QDate(1899, 12, 30), QTime(0, 0)) << 0u;
        QTest::newRow("1900") << QDateTime(QDate(1900, 1, 1), QTime(0, 0, 1)) << 2u * 86400 + 1;
        QTest::newRow("2024") << QDateTime(QDate(2024, 5, 17), QTime(13, 45, 30)) << quint32(45429ll * 86400 + 49530);
        QTest::newRow("wraps") << QDateTime(QDate(2036, 2, 5), QTime(6, 28, 16)) << 0u;
    }
    void stamps()
    {
        QFETCH(QDateTime, local);
        QFETCH(quint32, stamp);
        QCOMPARE(CryptStampOf(local), stamp);
    }

    void masterKeyText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<quint32>("k0");
        QTest::addColumn<quint32>("k1");
        QTest::newRow("upper") << "0123456789ABCDEF" << true << 0x01234567u << 0x89ABCDEFu;
        QTest::newRow("lower, blanks") << "  fedcba9876543210 " << true << 0xFEDCBA98u << 0x76543210u;
        QTest::newRow("zero") << "0000000000000000" << true << 0u << 0u;
        QTest::newRow("15 digits") << "0123456789ABCDE" << false << 0u << 0u;
        QTest::newRow("17 digits") << "0123456789ABCDEF0" << false << 0u << 0u;
        QTest::newRow("0x") << "0x23456789ABCDEF" << false << 0u << 0u;
        QTest::newRow("sign") << "+1234567-9ABCDEF" << false << 0u << 0u;
        QTest::newRow("inner blank") << "01234567 9ABCDEF" << false << 0u << 0u;
        QTest::newRow("not hex") << "0123456789ABCDEG" << false << 0u << 0u;
        QTest::newRow("other digits") << QString::fromUtf8("\u0661123456789ABCDEF").left(16) << false << 0u << 0u;
        QTest::newRow("empty") << "" << false << 0u << 0u;
    }
    void masterKeyText()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(quint32, k0);
        QFETCH(quint32, k1);
        TCipherKey key{7, 7};
        QCOMPARE(ParseCipherKey(text, key), ok);
        if (!ok) {
            QCOMPARE(key, (TCipherKey{7, 7}));
            return;
        }
        QCOMPARE(key, (TCipherKey{k0, k1}));
        QCOMPARE(CipherKeyText(key), text.trimmed().toUpper());
    }

    // Closed inner packets fill whole cipher blocks: end nibbles, zero bytes
    // up to 6 modulo 8, then the CRC over all of it.
    void innerPacketSealing_data()
    {
        QTest::addColumn<int>("digits");
        QTest::addColumn<QByteArray>("sealed");
        // Command 19 and its end nibbles make 2 bytes; 6 bytes stay without
        // padding; 7 bytes need a second block.
        QTest::newRow("2 bytes") << 0 << Hex("19 DD 00 00 00 00 EE 01");
        QTest::newRow("5 bytes") << 6 << Hex("19 12 34 56 DD 00 0D 61");
        QTest::newRow("6 bytes") << 8 << Hex("19 12 34 56 78 DD B6 68");
        QTest::newRow("7 bytes") << 10 << Hex("19 12 34 56 78 90 DD 00 00 00 00 00 00 00 C7 0E");
    }
    void innerPacketSealing()
    {
        QFETCH(int, digits);
        QFETCH(QByteArray, sealed);
        TkhParser p;
        p.Init(QByteArray(), TkhParser::pmInner, 80);
        QVERIFY(p.BeginCommand(19));
        QVERIFY(p.AddHexDigits(QStringLiteral("1234567890").left(digits)));
        QVERIFY(p.Finish(true));
        QCOMPARE(p.Bytes(), sealed);
        QCOMPARE(Crc16Modbus(sealed), quint16(0));
    }

    // However full the inner builder gets, its closed packet goes into
    // command 99 with the largest stamp, for every packet size and address.
    void innerCapacityFitsEnvelope_data()
    {
        QTest::addColumn<TkhAddress>("address");
        QTest::newRow("A00") << TkhAddress::BroadcastAnswer();
        QTest::newRow("network") << TkhAddress::Network(1234567890);
        QTest::newRow("device ID") << TkhAddress::DeviceId(7401);
        QTest::newRow("longest") << TkhAddress::DeviceId(4294967295ull, 999);
    }
    void innerCapacityFitsEnvelope()
    {
        QFETCH(TkhAddress, address);
        const TCipherKey key{1, 2};
        int largest = 0;
        for (int packetSize = 16; packetSize <= 200; ++packetSize) {
            TkhParser outer;
            outer.Init(QByteArray(), TkhParser::pmFrame, 2 * packetSize);
            QVERIFY(outer.WriteAddress(address));
            outer.WriteSeq(true);
            const int size = SecureInnerSize(outer.Room());
            if (size == 0)
                continue;
            for (int fill : {0, 1, 2}) {
                TkhParser inner;
                inner.Init(QByteArray(), TkhParser::pmInner, size);
                QVERIFY(inner.BeginCommand(1));
                QVERIFY(inner.AddHexDigits(QString(std::max(0, inner.Room() - fill), QLatin1Char('1'))));
                QVERIFY(inner.Finish(true));
                const QByteArray cipher = *EncryptPacket(key, 0xFFFFFFFFu, 1, inner.Bytes());
                outer.SaveState();
                QVERIFY(outer.BeginCommand(99));
                QVERIFY(outer.AddInteger(0xFFFFFFFFll));
                QVERIFY2(outer.AddStringBytes(cipher),
                         qPrintable(QStringLiteral("packet size %1, inner %2").arg(packetSize).arg(cipher.size())));
                QVERIFY(outer.Finish());
                QVERIFY(outer.Bytes().size() <= packetSize);
                outer.RestoreState();
            }
            largest = std::max(largest, size);
        }
        // Not so careful that it wastes the packet: at 200 bytes the sealed
        // inner packet (the builder's bytes and the CRC) gets at least 136.
        QVERIFY(largest / 2 + 2 >= 136);
    }
};

QTEST_GUILESS_MAIN(TestCrypt)
#include "test_crypt.moc"
