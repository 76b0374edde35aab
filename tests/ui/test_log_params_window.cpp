// "Параметры логирования" against the in-process simulator: read on every
// showing, levels chosen from the menu with their "*" marks, "Применить ко
// всем", the write request byte for byte, and an empty list that sends nothing.

#include "ui_fixture.h"

#include "sim/sim_logging.h"
#include "ui/service/log_params_window.h"

#include <QMenu>
#include <QPushButton>
#include <QTreeView>

namespace {

TPrivateFolders* g_folders = nullptr;

enum { kAll, kDebug, kMessage, kWarning, kError };

struct TWindow {
    // Opened from the menu, which reads the list.
    explicit TWindow(TUiFixture& f, const QList<TSimLogSubsystem>& subsystems) : F(f)
    {
        SetSimLogging(f.Engine.Device(), subsystems);
        f.OpenLink();
        f.Form->SetIdText(QStringLiteral("7401"));
        TriggerMenu(*f.Form, QStringLiteral("Параметры логирования"));
        W = f.Form->findChild<TfLogParams*>();
        QTRY_COMPARE(W->StatusText(), QStringLiteral("Параметры считаны"));
    }
    void Choose(int row, int level)
    {
        W->OpenLevelMenu(row, W->mapToGlobal(QPoint(10, 10)));
        W->LevelActions[level]->trigger();
        W->PopupMenu1->close();
    }
    void ApplyToAll(int row)
    {
        W->OpenLevelMenu(row, W->mapToGlobal(QPoint(10, 10)));
        W->N2->trigger();
        W->PopupMenu1->close();
    }
    QStringList Column(int column) const
    {
        QStringList texts;
        const QAbstractItemModel* m = W->ListView1->model();
        for (int row = 0; row < m->rowCount(); ++row)
            texts << m->data(m->index(row, column)).toString();
        return texts;
    }

    TUiFixture& F;
    TfLogParams* W = nullptr;
};

const QList<TSimLogSubsystem> kTwo{{"Обмен", 10}, {"ТРК", 40}};

} // namespace

class TLogParamsWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { g_folders = new TPrivateFolders; }
    void cleanupTestCase() { delete g_folders; }
    void init() { g_folders->ClearSettings(); }

    void readOnShowing()
    {
        TUiFixture f;
        TWindow w(f, {{"Обмен", 10}, {"ТРК", 40}, {"Уровнемеры", 25}});
        QVERIFY(!w.W->isModal());
        QCOMPARE(w.Column(0), (QStringList{"Обмен", "ТРК", "Уровнемеры"}));
        QCOMPARE(w.Column(1), (QStringList{"debug", "error", ""}));
        QCOMPARE(w.W->ListView1->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Подсистема"));
        // Showing again reads again: an unwritten choice goes.
        w.Choose(0, kError);
        SetSimLogging(f.Engine.Device(), {{"Обмен", 20}});
        w.W->hide();
        TriggerMenu(*f.Form, QStringLiteral("Параметры логирования"));
        QTRY_COMPARE(w.Column(0), QStringList{"Обмен"});
        QCOMPARE(w.Column(1), QStringList{"message"});
    }

    // The "*" follows the difference from the level read; never doubled.
    void marks()
    {
        TUiFixture f;
        TWindow w(f, kTwo);
        w.Choose(0, kDebug);
        QCOMPARE(w.Column(0), (QStringList{"Обмен", "ТРК"}));
        w.Choose(0, kError);
        w.Choose(0, kWarning);
        QCOMPARE(w.Column(0), (QStringList{"Обмен*", "ТРК"}));
        QCOMPARE(w.Column(1), (QStringList{"warning", "error"}));
        w.Choose(0, kDebug);
        QCOMPARE(w.Column(0), (QStringList{"Обмен", "ТРК"}));
    }

    // The level of the row the menu was opened on goes to every row; the
    // rows read with another level are marked.
    void applyToAll()
    {
        TUiFixture f;
        TWindow w(f, {{"Обмен", 10}, {"ТРК", 40}, {"Уровнемеры", 10}});
        w.ApplyToAll(0);
        QCOMPARE(w.Column(0), (QStringList{"Обмен", "ТРК*", "Уровнемеры"}));
        QCOMPARE(w.Column(1), (QStringList{"debug", "debug", "debug"}));
    }

    // One request to controller 7401, a 564 write per subsystem; the marks
    // go, the controller holds the levels.
    void writeAll()
    {
        TUiFixture f;
        TWindow w(f, kTwo);
        w.Choose(0, kWarning);
        f.Engine.ResetCounters();
        w.W->Button2->click();
        QTRY_COMPARE(w.W->StatusText(), QStringLiteral("Параметры записаны"));
        QCOMPARE(f.Engine.Counters().RequestsReceived, qint64(1));
        QCOMPARE(f.Engine.Counters().LastRequest.toHex(' '),
                 QByteArray("d0 21 07 40 1b 2a e5 64 ea 30 c0 2a e5 64 e1 6f 2e a4 0d 14 a9"));
        QCOMPARE(w.Column(0), (QStringList{"Обмен", "ТРК"}));
        QCOMPARE(f.Engine.Device().Values(QStringLiteral("564.-16.1")), QVariantList{30});
        QCOMPARE(f.Engine.Device().Values(QStringLiteral("564.-16.2")), QVariantList{40});
    }

    void emptyListSendsNothing()
    {
        TUiFixture f;
        TWindow w(f, {});
        QCOMPARE(w.W->ListView1->model()->rowCount(), 0);
        f.Engine.ResetCounters();
        w.W->Button2->click();
        QTest::qWait(50);
        QCOMPARE(f.Engine.Counters().RequestsReceived, qint64(0));
    }

    // A failed read empties the list and says why in the status bar.
    void readFails()
    {
        TUiFixture f;
        TWindow w(f, kTwo);
        f.Driver().Channel()->SetTimeout(100);
        f.Engine.Faults().SetSilent(true);
        w.W->Button1->click();
        QTRY_COMPARE(w.W->StatusText(), QStringLiteral("Нет связи с устройством"));
        QCOMPARE(w.W->ListView1->model()->rowCount(), 0);
    }

    void busyDriver()
    {
        TUiFixture f;
        TWindow w(f, kTwo);
        w.Choose(1, kDebug);
        {
            THeldBatch held(f.Bench());
            w.W->Button2->click();
            w.W->Button1->click();
        }
        QCOMPARE(f.Boxes.Texts(), (QStringList{"Драйвер занят", "Драйвер занят"}));
        QTRY_VERIFY(!f.Driver().IsBusy());
        QCOMPARE(w.Column(0), (QStringList{"Обмен", "ТРК*"}));
    }
};

QTEST_MAIN(TLogParamsWindowTest)
#include "test_log_params_window.moc"
