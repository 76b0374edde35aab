// The arbitrary request of the extension-device window: the address texts
// it takes and refuses, and the write record it builds from a value text
// under the type of the last read of the same register.

#include "operations/module_random.h"
#include "protocol/exceptions.h"

#include <QtTest>

namespace {

// The message raised, or empty when nothing was.
template <class F>
QString Raised(F f)
{
    // Runs f and returns the message of any EKelvoException it throws, or an empty string.
    // Exceptions of other types propagate and fail the test.
    try {
        f();
    } catch (const EKelvoException& e) {
        return e.Message();
    }
    return QString();
}

} // namespace

class TestModuleRandom : public QObject {
    Q_OBJECT

private slots:
    // A skip ".-N" stands for N fields of 1, e.g. "620.-15.2" shows as 620, fifteen 1s, then 2. An
    // address has at most 31 components ("1.-29.7" fills the last), each up to 99999. "620.-30.5"
    // and "620.-31" would need 32 components and are refused.
    void address_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("addr"); // empty: refused
        QTest::newRow("register alone") << "367" << "367";
        QTest::newRow("gauge 2") << "620.-15.2" << (QStringList{"620"} + QStringList(15, QStringLiteral("1")) << "2").join(u'.');
        QTest::newRow("fields written out") << "721.1.1.5" << "721.1.1.5";
        QTest::newRow("last field") << "1.-29.7" << (QStringList(30, QStringLiteral("1")) << "7").join(u'.');
        QTest::newRow("31 components") << QStringList(31, QStringLiteral("2")).join(u'.')
                                       << QStringList(31, QStringLiteral("2")).join(u'.');
        QTest::newRow("largest component") << "99999" << "99999";
        QTest::newRow("component too large") << "100000" << "";
        QTest::newRow("skip beyond the 31 fields") << "620.-31" << "";
        QTest::newRow("skip to past the last field") << "620.-30.5" << "";
        QTest::newRow("32 components") << QStringList(32, QStringLiteral("2")).join(u'.') << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("empty part") << "620..2" << "";
        QTest::newRow("letters") << "abc" << "";
        // The most negative int is refused like any other bad text, not parsed as a skip.
        QTest::newRow("integer limit") << "-2147483648" << "";
    }
    void address()
    {
        QFETCH(QString, text);
        QFETCH(QString, addr);
        QString shown;
        // The address is shown inside the lambda, so a refused text leaves shown empty and only
        // err set.
        const QString err = Raised([&] { shown = RegAddrText(ModuleAddressFromText(text)); });
        if (addr.isEmpty()) {
            // Every refusal raises the same message, with the text quoted exactly as given.
            QCOMPARE(err, QStringLiteral("Указан некорректный адрес регистра (%1)").arg(text));
        } else {
            QCOMPARE(err, QString());
            QCOMPARE(shown, addr);
        }
    }

    // The record takes its type from the last read, which must be of the same address. A read of
    // another register or another gauge, or no read at all, gets the same refusal. A bad address
    // is reported before a missing read.
    void write_data()
    {
        QTest::addColumn<QString>("addrText");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("readAt"); // empty: nothing read
        QTest::addColumn<int>("readType");
        QTest::addColumn<QVariant>("written"); // invalid: refused
        QTest::addColumn<QString>("err");
        QTest::newRow("real with comma") << "620.-15.2" << "1,25" << "620.-15.2" << int(vtReal) << QVariant(1.25) << "";
        // Spaces around a number are dropped, while a text value (the row below) keeps its leading
        // space.
        QTest::newRow("real with point") << "620" << " -0.5 " << "620" << int(vtReal) << QVariant(-0.5) << "";
        // This spelled-out address, with a 0 field and a -1 skip, must count as the same address
        // as the read at 620.-15.2.
        QTest::newRow("same register written out") << (QStringList{"620", "0"} + QStringList(13, QStringLiteral("1")) << "-1" << "2").join(u'.') << "3"
                                                   << "620.-15.2" << int(vtReal) << QVariant(3.0) << "";
        QTest::newRow("text as typed") << "507" << " Станция 1" << "507" << int(vtString) << QVariant(" Станция 1")
                                       << "";
        QTest::newRow("not a number") << "620" << "1,2.3" << "620" << int(vtReal) << QVariant()
                                      << "Введено некорректное число";
        // 1e999 overflows a double, so it is refused like malformed text.
        QTest::newRow("infinity") << "620" << "1e999" << "620" << int(vtReal) << QVariant()
                                  << "Введено некорректное число";
        QTest::newRow("other type") << "125" << "1" << "125" << int(vtDateTime) << QVariant()
                                    << "Неподдерживаемый тип параметра (6)";
        QTest::newRow("nothing read") << "620" << "1" << "" << int(vtReal) << QVariant()
                                      << "Считайте параметр перед записью";
        QTest::newRow("another register read") << "621" << "1" << "620" << int(vtReal) << QVariant()
                                               << "Считайте параметр перед записью";
        QTest::newRow("another gauge read") << "620.-15.3" << "1" << "620.-15.2" << int(vtReal) << QVariant()
                                            << "Считайте параметр перед записью";
        QTest::newRow("bad address first") << "x" << "1" << "" << int(vtReal) << QVariant()
                                           << "Указан некорректный адрес регистра (x)";
    }
    void write()
    {
        QFETCH(QString, addrText);
        QFETCH(QString, value);
        QFETCH(QString, readAt);
        QFETCH(int, readType);
        QFETCH(QVariant, written);
        QFETCH(QString, err);
        std::optional<TModuleRandomRead> last;
        if (!readAt.isEmpty())
            last = TModuleRandomRead{*ParseRegAddrText(readAt), quint8(readType)};
        TRegRec rec;
        // The message must equal err, which is empty when the record should be built.
        QCOMPARE(Raised([&] { rec = ModuleRandomWriteRec(addrText, value, last); }), err);
        if (!written.isValid())
            return;
        QCOMPARE(rec.ValType, quint8(readType));
        // Every accepted record has address mode 4 and exactly one value element, typed as the
        // read was.
        QCOMPARE(rec.AddrMode, quint8(4));
        QCOMPARE(rec.Value.Count(), 1);
        QCOMPARE(rec.Value.Item(0), written);
        QCOMPARE(RegAddrText(rec.Addr), RegAddrText(*ParseRegAddrText(addrText)));
    }
};

QTEST_GUILESS_MAIN(TestModuleRandom)
#include "test_module_random.moc"
