// The notification settings as values: the phone form both ways, the
// registers a read asks for, what its answers give (a phone or an event the
// controller does not answer), and what a write sends.

#include "model/notify_settings.h"
#include "protocol/exceptions.h"

#include <QtTest>

namespace {

// kPhoneCount phone registers, then 21 events with one register per recipient each.
constexpr int kRegs = kPhoneCount + 21 * kNotifyRecipients;

// Every register answered: phones 1..3 with 79160000000 + n - 1, every flag with 1.
TRegArray Answers(const TNotifySettings& s)
{
    // Starting from ReadRegs keeps each address and value type as a read gives them; clearing
    // ErrText marks every register as answered.
    TRegArray regs = s.ReadRegs();
    for (qsizetype i = 0; i < regs.size(); ++i) {
        // Phone i gets 79160000000 + i, so phone 2 reads 79160000001; each flag is the byte 1.
        regs[i].Value.SetSingle(i < kPhoneCount ? QVariant(qint64(79160000000LL + i)) : QVariant::fromValue(quint8(1)));
        regs[i].ErrText.clear();
    }
    return regs;
}

QStringList Texts(const TRegArray& regs)
{
    QStringList out;
    // Each register prints as its address text and its first value as an integer, e.g. "853=1".
    for (const TRegRec& r : regs)
        out << QStringLiteral("%1=%2").arg(RegAddrText(r.Addr)).arg(r.Value.Item(0).toLongLong());
    return out;
}

} // namespace

class TestNotifySettings : public QObject {
    Q_OBJECT

private slots:
    void phoneText_data()
    {
        QTest::addColumn<qint64>("number");
        QTest::addColumn<QString>("text");
        // The mask is 19 characters: up to four country digits right-aligned in blanks, then the
        // area code, then three, two and two digits. 79161234567 splits as 7, 916, 123, 45, 67.
        QTest::newRow("eleven digits") << qint64(79161234567) << "+   7(916)123-45-67";
        QTest::newRow("zero") << qint64(0) << "+   0(000)000-00-00";
        // Missing leading digits become zeros, and a zero country code still shows as "0".
        QTest::newRow("short, padded with 0") << qint64(1234567) << "+   0(000)123-45-67";
        // Fourteen digits fill the country field completely.
        QTest::newRow("fourteen digits") << qint64(12345678901234) << "+1234(567)890-12-34";
    }
    void phoneText()
    {
        QFETCH(qint64, number);
        QFETCH(QString, text);
        QCOMPARE(PhoneText(number), text);
        QCOMPARE(PhoneText(number).size(), 19);
        // Every formatted number parses back to itself.
        QCOMPARE(PhoneNumber(text), std::optional<qint64>(number));
    }

    void phoneNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("number"); // -1: not a number
        // A two-digit country typed into the mask gives 47 followed by 9161234567.
        QTest::newRow("typed in the mask") << "+  47(916)123-45-67" << qint64(479161234567);
        // Trailing blanks of a partly typed mask are dropped, leaving 791612.
        QTest::newRow("partly typed") << "+   7(916)12 -  -  " << qint64(791612);
        QTest::newRow("blank mask") << "+    (   )   -  -  " << qint64(-1);
        // A blank between digits means the text is not a number.
        QTest::newRow("blank inside") << "+   7(9 6)123-45-67" << qint64(-1);
        QTest::newRow("empty") << "" << qint64(-1);
        QTest::newRow("letters") << "+   7(abc)123-45-67" << qint64(-1);
        // Only the mask's own separators are removed, so an extra dash is refused.
        QTest::newRow("third dash stays") << "+   7(916)123-45-6-7" << qint64(-1);
        // Digits that overflow qint64 give nullopt, while the largest qint64, written without the
        // mask, is accepted.
        QTest::newRow("beyond 64 bits") << "+99999999999999999999" << qint64(-1);
        QTest::newRow("largest") << "+9223372036854775807" << qint64(9223372036854775807LL);
    }
    void phoneNumber()
    {
        QFETCH(QString, text);
        QFETCH(qint64, number);
        QCOMPARE(PhoneNumber(text), number < 0 ? std::nullopt : std::optional<qint64>(number));
    }

    // Phones 1..3, then per event its four recipients in address position 9.
    void readRegs()
    {
        const TNotifySettings s;
        const TRegArray regs = s.ReadRegs();
        // Phones come first, then each event's recipients.
        QCOMPARE(regs.size(), kRegs);
        QCOMPARE(s.Events.first().Caption, QStringLiteral("Включение устройства"));
        QCOMPARE(s.Events.last().Register, 873);
        // Phone 3 is register 531 with the phone index in the ninth position after it; phones are
        // 64-bit integers.
        QCOMPARE(RegAddrText(regs[2].Addr), QStringLiteral("531.1.1.1.1.1.1.1.1.3"));
        QCOMPARE(regs[2].ValType, quint8(vtInt64));
        // The first recipient of the first event prints as a bare 532, while the second carries
        // its number 2.
        QCOMPARE(RegAddrText(regs[3].Addr), QStringLiteral("532"));
        QCOMPARE(RegAddrText(regs[4].Addr), QStringLiteral("532.1.1.1.1.1.1.1.1.2"));
        // Index 7 is 3 phones plus 4 recipients, i.e. the first recipient of the second event:
        // register 853, a byte.
        QCOMPARE(RegAddrText(regs[7].Addr), QStringLiteral("853"));
        QCOMPARE(regs[7].ValType, quint8(vtByte));
        QCOMPARE(RegAddrText(regs[kRegs - 1].Addr), QStringLiteral("873.1.1.1.1.1.1.1.1.4"));
    }

    // Phone 3 and every recipient of the first event unanswered.
    void takeAnswers()
    {
        TNotifySettings s;
        TRegArray regs = Answers(s);
        // Any nonempty ErrText marks the register as unanswered.
        regs[2].ErrText = QStringLiteral("5");
        for (int r = 0; r < kNotifyRecipients; ++r)
            regs[kPhoneCount + r].ErrText = QStringLiteral("5");
        // Index 3 + 4 + 1 is the second recipient of the second event, here answered with 0.
        regs[kPhoneCount + kNotifyRecipients + 1].Value.SetSingle(QVariant::fromValue(quint8(0)));
        s.TakeAnswers(regs);
        QVERIFY(s.Loaded);
        // Leaving phone 3 unanswered disables it.
        QCOMPARE(s.PhoneEnabled, (std::array<bool, 3>{true, true, false}));
        QCOMPARE(s.Phones[1], QStringLiteral("+   7(916)000-00-01"));
        // An event where none of the recipients answered is unsupported.
        QVERIFY(!s.Events[0].Supported());
        QCOMPARE(s.Events[1].Flags, (std::array<quint8, 4>{1, 0, 1, 1}));

        // Phone 3 and the first event are left out.
        const QStringList written = Texts(s.WriteRegs());
        // Two phones plus the 20 supported events times their recipients.
        QCOMPARE(written.size(), 2 + 20 * kNotifyRecipients);
        // Phone numbers go back as integers. Event flags follow the phones and start at register
        // 853, since event 532 is left out.
        QCOMPARE(written.mid(0, 4), (QStringList{"531=79160000000", "531.1.1.1.1.1.1.1.1.2=79160000001", "853=1",
                                                 "853.1.1.1.1.1.1.1.1.2=0"}));
    }

    // A flag the controller answers with another value is shown unchecked
    // and written only once toggled.
    void otherFlagValue()
    {
        TNotifySettings s;
        TRegArray regs = Answers(s);
        // The first recipient of the first event answers 7, which is neither on nor off.
        regs[kPhoneCount].Value.SetSingle(QVariant::fromValue(quint8(7)));
        s.TakeAnswers(regs);
        QCOMPARE(s.Events[0].Flags[0], quint8(7));
        // The odd value is kept as it is and is not written.
        QVERIFY(!Texts(s.WriteRegs()).contains(QStringLiteral("532=7")));
        // From any value but on, Toggle moves to kFlagOn and returns true; from on it moves to
        // kFlagOff.
        QVERIFY(s.Toggle(0, 0));
        QCOMPARE(s.Events[0].Flags[0], kFlagOn);
        QVERIFY(s.Toggle(0, 0));
        QCOMPARE(s.Events[0].Flags[0], kFlagOff);
    }

    void unsupportedFlagDoesNotToggle()
    {
        TNotifySettings s;
        s.Events[3].Flags[2] = kFlagUnsupported;
        // Toggle refuses an unsupported flag and leaves it as it is.
        QVERIFY(!s.Toggle(3, 2));
        QCOMPARE(s.Events[3].Flags[2], kFlagUnsupported);
    }

    // Answers that do not fit change nothing.
    void badAnswers_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("too few") << 0;
        QTest::newRow("phone not a number") << 1;
        QTest::newRow("flag above 255") << 2;
    }
    void badAnswers()
    {
        QFETCH(int, kind);
        TNotifySettings s;
        TRegArray regs = Answers(s);
        // Kind 0 drops the last register, kind 1 makes phone 1 a string, and kind 2 puts 300 into
        // a byte flag.
        if (kind == 0)
            regs.removeLast();
        else if (kind == 1)
            regs[0].Value.SetSingle(QStringLiteral("x"));
        else
            regs[kPhoneCount].Value.SetSingle(300);
        QVERIFY_THROWS_EXCEPTION(EKelvoException, s.TakeAnswers(regs));
        // The second call only reads the message. A failed TakeAnswers changes nothing, so calling
        // it again sees the same state.
        try {
            s.TakeAnswers(regs);
        } catch (const EKelvoException& e) {
            QCOMPARE(e.Message(), QStringLiteral("Ошибка при разборе ответа"));
        }
        // Nothing from the partly valid answers is kept: the settings are not loaded, no phone is
        // enabled, and the flags are still kFlagOff.
        QVERIFY(!s.Loaded);
        QCOMPARE(s.PhoneEnabled, (std::array<bool, 3>{}));
        QCOMPARE(s.Events[0].Flags[0], kFlagOff);
    }

    void phoneThatIsNotANumber()
    {
        TNotifySettings s;
        s.TakeAnswers(Answers(s));
        s.Phones[1] = QStringLiteral("+    (   )   -  -  ");
        // A blank mask does not parse, so WriteRegs throws. The message numbers the phone from 1
        // and quotes its text.
        QVERIFY_THROWS_EXCEPTION(EKelvoException, s.WriteRegs());
        try {
            s.WriteRegs();
        } catch (const EKelvoException& e) {
            QCOMPARE(e.Message(), QStringLiteral("Тел. 2: \"+    (   )   -  -  \" - не номер телефона"));
        }
    }
};

QTEST_GUILESS_MAIN(TestNotifySettings)
#include "test_notify_settings.moc"
