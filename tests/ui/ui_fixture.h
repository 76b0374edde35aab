#pragma once
// What the window tests share: settings and program files in a private
// folder, the message boxes answered through their seam, a main window whose
// driver talks to the in-process simulator, a way to act on the next modal
// dialog without ever waiting on it for good, the menu items by text, and a
// batch that holds the driver busy.

#include "driver/call_action.h"
#include "driver/kelvo_driver.h"
#include "sim/sim_canal.h"
#include "sim/sim_engine.h"
#include "sim/sim_profile.h"
#include "ui/main/main_window.h"
#include "ui/widgets/message_boxes.h"
#include "ui/dialogs/channel_dialog.h"
#include "workbench/link_control.h"
#include "workbench/program_files.h"
#include "workbench/program_settings.h"
#include "workbench/workbench.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <functional>
#include <memory>

// Records every box and answers it from a queue; an unqueued box gets "OK",
// "Нет" or "Отмена".
class TBoxScript {
public:
    TBoxScript()
    {
        SetBoxHandler([this](const TBoxRequest& request) {
            Requests << request;
            if (!m_replies.isEmpty())
                return m_replies.takeFirst();
            return TBoxReply{request.Kind == TBoxRequest::bkWarning || request.Kind == TBoxRequest::bkInfo, {}};
        });
    }
    ~TBoxScript() { SetBoxHandler({}); }

    void Answer(bool accepted, const QString& text = QString()) { m_replies << TBoxReply{accepted, text}; }
    QStringList Texts() const
    {
        QStringList texts;
        for (const TBoxRequest& r : Requests)
            texts << r.Text;
        return texts;
    }

    QList<TBoxRequest> Requests;

private:
    QList<TBoxReply> m_replies;
};

// Settings under QSettings("Kelvo", "Z740I") and the program's files, both in
// one temporary folder for the whole test executable.
class TPrivateFolders {
public:
    TPrivateFolders()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
        SetProgramFileDir(m_dir.path());
    }
    QString Path() const { return m_dir.path(); }
    QString SettingsFile() const { return m_dir.filePath(QStringLiteral("Kelvo/Z740I.conf")); }
    void ClearSettings() const { QFile::remove(SettingsFile()); }
    void WriteFile(const QString& name, const QByteArray& bytes) const
    {
        QFile f(m_dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

private:
    QTemporaryDir m_dir;
};

// A main window on the default simulated controller. The simulator's channel
// replaces the serial one and is opened like a port named "SIM".
class TUiFixture {
public:
    TUiFixture()
        : Engine(DefaultSimProfile())
    {
        Form = std::make_unique<TForm1>(nullptr, false);
        Bench().Driver().SetChannel(std::make_unique<TSimCanal>(Engine));
        Form->SetStatusClearInterval(200);
    }

    TWorkbench& Bench() const { return Form->Bench(); }
    TKelvoDriver& Driver() const { return Form->Bench().Driver(); }

    void OpenLink()
    {
        Form->PortDialog()->SetPortText(QStringLiteral("SIM"));
        Form->PortDialog()->ChooseClicked();
        QVERIFY(Bench().LinkOpen());
    }

    TBoxScript Boxes;
    TSimEngine Engine;
    std::unique_ptr<TForm1> Form;
};

// Runs act on the next modal dialog of type T once it shows, then closes it
// if act left it open. Gives up after guardMs: the caller's check then fails.
template <class T> void OnNextDialog(std::function<void(T*)> act, int guardMs = 5000)
{
    auto* timer = new QTimer;
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act, started, guardMs] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(dialog);
            if (dialog->isVisible())
                dialog->reject();
        } else if (started->elapsed() > guardMs) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

// The window's enabled menu or toolbar item with the text; null when none.
inline QAction* EnabledAction(QWidget& window, const QString& text)
{
    for (QAction* a : window.findChildren<QAction*>())
        if (a->text() == text && a->isEnabled())
            return a;
    return nullptr;
}

// Triggers the enabled item with the text; fails the test when there is none.
inline void TriggerMenu(QWidget& window, const QString& text)
{
    QAction* a = EnabledAction(window, text);
    QVERIFY2(a, qPrintable(QStringLiteral("no enabled menu item ") + text));
    a->trigger();
}

// Checks or unchecks the window's check item with the text.
inline void SetMenuChecked(QWidget& window, const QString& text, bool on)
{
    for (QAction* a : window.findChildren<QAction*>())
        if (a->text() == text)
            a->setChecked(on);
}

// A batch that holds the driver until released, or for 30 s at most.
class THeldBatch {
public:
    explicit THeldBatch(TWorkbench& bench)
    {
        auto batch = bench.NewBatch();
        batch->Add(std::make_unique<TActionCall>(QStringLiteral("Ожидание"), [release = m_release](TKelvoDriver&) {
            const QDeadlineTimer limit(30000);
            while (!*release && !limit.hasExpired())
                QThread::msleep(1);
            return true;
        }));
        QVERIFY(bench.RunBatch(std::move(batch), {}));
    }
    ~THeldBatch() { Release(); }
    void Release() { *m_release = true; }

private:
    std::shared_ptr<std::atomic<bool>> m_release = std::make_shared<std::atomic<bool>>(false);
};
