// The workbench without a window: a status interface of the test's own, the
// driver on the in-process simulator. Reading the configuration goes on to
// the work that needed it once the driver is free, asking first; a batch
// refused while another runs says so.

#include "driver/kelvo_driver.h"
#include "model/known_registers.h"
#include "operations/register_actions.h"
#include "sim/sim_canal.h"
#include "sim/sim_engine.h"
#include "sim/sim_profile.h"
#include "workbench/link_control.h"
#include "workbench/program_files.h"
#include "workbench/status_report.h"
#include "workbench/workbench.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Records what the workbench reports and answers its questions.
struct TRecordedStatus : TStatusReport {
    void ShowStatus(const QString& text, bool) override { Lines << text; }
    void ShowLinkState(const QString& text, bool up) override { Link = up ? text : QStringLiteral("down: ") + text; }
    void ShowError(const QString& text, bool) override { Lines << QStringLiteral("error: ") + text; }
    void ShowWarning(const QString& text, bool) override { Lines << QStringLiteral("warning: ") + text; }
    void ShowWarningBox(const QString& text) override { Lines << QStringLiteral("box: ") + text; }
    bool Confirm(const QString& question) override
    {
        Questions << question;
        return Answer;
    }
    // Nothing modal here: the batch goes on by itself.
    void ShowProgress(const QString& text) override { Progress << text; }
    void HideProgress() override { }

    QStringList Lines;
    QStringList Questions;
    QStringList Progress;
    QString Link;
    bool Answer = true;
};

} // namespace

class TestWorkbench : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
        SetProgramFileDir(m_dir.path());
    }

    void configurationReadBeforeTheWork()
    {
        TRecordedStatus status;
        TSimEngine engine(DefaultSimProfile());
        TWorkbench bench(status);
        bench.Driver().SetChannel(std::make_unique<TSimCanal>(engine));
        bench.Link().Channel()->Open();

        bool ran = false;
        status.Answer = false;
        bench.EnsureConfigRead([&ran] { ran = true; });
        QCOMPARE(status.Questions, QStringList{QStringLiteral("Конфигурация устройства не считана. Считать ее сейчас?")});
        QVERIFY(!ran);
        QCOMPARE(engine.Counters().RequestsReceived, qint64(0));

        status.Answer = true;
        bench.EnsureConfigRead([&] {
            // The work comes once the driver is free for it.
            QVERIFY(!bench.Driver().IsBusy());
            ran = true;
        });
        QTRY_VERIFY(ran);
        QVERIFY(bench.Idle());
        QCOMPARE(bench.IdText(), QStringLiteral("7401")); // the ID first
        QCOMPARE(bench.Conf().DeviceId, 7401);
        QCOMPARE(status.Progress,
                 (QStringList{QStringLiteral("Считывание ID-номера..."), QStringLiteral("Считывание конфигурации...")}));
        QCOMPARE(status.Lines, (QStringList{QStringLiteral("ID-номер считан"), QStringLiteral("Конфигурация считана")}));
    }

    void secondBatchRefused()
    {
        TRecordedStatus status;
        TSimEngine engine(DefaultSimProfile());
        TWorkbench bench(status);
        bench.Driver().SetChannel(std::make_unique<TSimCanal>(engine));
        engine.Faults().SetDelay(200);
        bool ended = false;
        auto first = bench.NewBatch();
        first->Add<TActionReadReg>(GroupRegAddress(kRegDeviceId, pgDevice, 1), QString(), amCurrent, vtInt64);
        QVERIFY(bench.RunBatch(std::move(first), [&ended](const QString&) { ended = true; }));
        QVERIFY(!bench.RunBatch(bench.NewBatch(), {}));
        QVERIFY(bench.RefusedWhileBusy());
        QCOMPARE(status.Lines, (QStringList{QStringLiteral("warning: Драйвер занят"), QStringLiteral("warning: Драйвер занят")}));
        QTRY_VERIFY(ended);
        QTRY_VERIFY(bench.Idle());
    }
};

QTEST_GUILESS_MAIN(TestWorkbench)
#include "test_workbench.moc"
