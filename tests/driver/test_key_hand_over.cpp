// The cipher key passes from the main thread to the driver's worker only
// between batches: while one runs, every change of it is refused, and keys
// changed between batches are the ones the next batch encrypts with (run
// under the thread sanitizer too).

#include "driver_fixture.h"

#include "driver/secure_settings.h"
#include "operations/device_password.h"
#include "protocol/cp1251.h"
#include "protocol/crypt.h"
#include "protocol/exceptions.h"

#include <atomic>

namespace {

TCipherKey KeyOf(const QString& password)
{
    return PasswordKey(ToCp1251(password), kDefaultMasterKey);
}

} // namespace

class TKeyHandOverTest : public QObject {
    Q_OBJECT

private slots:
    void keyChangesRefusedWhileBusy()
    {
        TDriverFixture f;
        f.StartSession();
        auto release = std::make_shared<std::atomic<bool>>(false);
        auto list = std::make_unique<TActionList>(&f.Driver);
        list->Add(std::unique_ptr<TAction>(Step(QStringLiteral("Ожидание"), [release](TKelvoDriver&) {
            const QDeadlineTimer limit(30000);
            while (!*release && !limit.hasExpired())
                QThread::msleep(1);
            return true;
        })));
        f.Driver.Run(std::move(list));
        QVERIFY(f.Driver.IsBusy());

        QVERIFY_THROWS_EXCEPTION(EDriverBusy, f.Driver.SetPassword(QStringLiteral("1234")));
        QVERIFY_THROWS_EXCEPTION(EDriverBusy, f.Driver.SetPassword(QString()));
        QVERIFY_THROWS_EXCEPTION(EDriverBusy, f.Driver.SetSecure(true));
        QString error;
        QVERIFY(!PrepareDevicePassword(f.Driver, QStringLiteral("новый"), error));
        QCOMPARE(error, QStringLiteral("Драйвер занят"));
        QVERIFY(!f.Driver.HasKey());
        QVERIFY(!f.Driver.Secure());

        *release = true;
        QVERIFY(f.Driver.WaitIdle(kBatchLimitMs));
        QVERIFY(f.Driver.SetPassword(QStringLiteral("1234")));
        QVERIFY(f.Driver.HasKey());
    }

    // The controller's password changes between batches as the tool's does:
    // each batch reads under the key set just before it.
    void keysSetBetweenBatches()
    {
        TDriverFixture f;
        f.Engine.Device().SetRegister(QStringLiteral("507"), vtString, {QStringLiteral("АЗС")});
        f.Engine.Device().SetProtected(true);
        for (int i = 0; i < 20; ++i) {
            const QString password = QString::number(1000 + i);
            f.Engine.Device().SetCipherKey(KeyOf(password));
            QVERIFY(f.Driver.SetPassword(password));
            TRegRec name(507, vtString);
            const TBatchResult r = f.Run({ReadStep(QStringLiteral("Чтение"), name)});
            QCOMPARE(r.ErrText, QString());
            QCOMPARE(name.Value.Item(0).toString(), QStringLiteral("АЗС"));
        }
    }
};

QTEST_GUILESS_MAIN(TKeyHandOverTest)
#include "test_key_hand_over.moc"
