// kelvo740-screenshots DIR: renders every window of the program, filled from
// the simulated controller, into DIR as PNG files, so that they can be looked
// at as a user sees them. Settings and files go to a temporary folder.

#include "driver/kelvo_driver.h"
#include "model/dev_image_file.h"
#include "operations/dev_image_run.h"
#include "trace/kelvo_log.h"
#include "sim/sim_canal.h"
#include "sim/sim_engine.h"
#include "sim/sim_profile.h"
#include "ui/dialogs/about_box.h"
#include "workbench/build_info.h"
#include "workbench/link_control.h"
#include "workbench/workbench.h"
#include "ui/dialogs/com_settings_dialog.h"
#include "ui/pages/conf_grid.h"
#include "ui/image/dev_image_window.h"
#include "ui/pages/conf_grid_model.h"
#include "ui/pages/config_page.h"
#include "ui/pages/events_page.h"
#include "ui/pages/fills_page.h"
#include "ui/pages/levels_page.h"
#include "ui/dialogs/control_speed_dialog.h"
#include "ui/dialogs/command_view.h"
#include "ui/main/main_pages.h"
#include "ui/main/main_window.h"
#include "ui/widgets/message_boxes.h"
#include "ui/dialogs/transfer_mode_dialog.h"
#include "ui/dialogs/param_description.h"
#include "ui/pages/notify_page.h"
#include "ui/pages/params_page.h"
#include "ui/dialogs/channel_dialog.h"
#include "workbench/program_files.h"
#include "ui/widgets/progress_box.h"
#include "ui/service/arbitrary_param_window.h"
#include "ui/service/module_window.h"
#include "ui/service/device_log_window.h"
#include "ui/service/fuel_setup_window.h"
#include "ui/service/log_params_window.h"
#include "ui/pages/terminal_page.h"
#include "ui/dialogs/tcp_settings_dialog.h"
#include "channels/tcp_canal.h"
#include "channels/tcp_client.h"
#include "sim/sim_tcp_dialer.h"
#include "ui/dialogs/value_editor.h"

#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>
#include <QSpinBox>
#include <QStringEncoder>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

// Name becomes the PNG file name. Prepare returns null when the window never reached its state,
// and main counts that as a failure.
struct TShot {
    QString Name;
    // Puts the window into the state to show and returns it (shown).
    std::function<QWidget*()> Prepare;
};

// A fixed five passes, not "until empty". Events posted while handling others, such as layouts and
// repaints, get a few rounds to run before a grab.
void Settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// grab renders the widget as it is on screen into a pixmap. The result is false when the PNG
// cannot be written.
bool Save(QWidget* widget, const QString& path)
{
    Settle();
    return widget->grab().save(path);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The QApplication is built first so Qt sees its own arguments. Exit 2 for wrong usage.
    if (argc != 2) {
        std::fputs("usage: kelvo740-screenshots OUTPUT-DIR\n", stderr);
        return 2;
    }
    // As an engineer in Russia sees them, whatever this machine's locale.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    const QString outDir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(outDir);
    // The temporary folder is deleted when main returns. Pointing both settings and program files
    // at it keeps the run away from the user's own settings and files.
    QTemporaryDir home;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path());
    SetProgramFileDir(home.path());
    {
        // The providers file is placed in the program folder before any window exists. Its text is
        // encoded to windows-1251, not written as UTF-8.
        QFile providers(home.filePath(QStringLiteral("Providers.ini")));
        providers.open(QIODevice::WriteOnly);
        QStringEncoder cp1251("windows-1251");
        providers.write(cp1251.encode(QStringLiteral("[MTS]\r\nName=МТС\r\nGate=internet.mts.example\r\n"
                                                     "[Beeline]\r\nName=Билайн\r\nGate=internet.beeline.example\r\n")));
    }
    // The build time is the moment of the run, in UTC.
    TBuildInfo info;
    info.Version = QStringLiteral(KELVO_VERSION);
    info.BuildTime = QDateTime::currentDateTimeUtc();
    SetBuildInfo(info);
    // The boxes are shown by hand below; a stray one must not block the run.
    SetBoxHandler([](const TBoxRequest& r) { return TBoxReply{r.Kind != TBoxRequest::bkInput, {}}; });

    TSimEngine engine(DefaultSimProfile());
    TForm1 form(nullptr, false);
    form.Bench().Driver().SetChannel(std::make_unique<TSimCanal>(engine));
    form.resize(960, 640);
    form.show();
    // The link opens the way a user opens it: the port text "SIM" chosen in the port dialog, which
    // uses the simulator channel set just above.
    form.PortDialog()->SetPortText(QStringLiteral("SIM"));
    form.PortDialog()->ChooseClicked();
    form.Bench().ReportLinkState();
    form.Bench().ReadDeviceId();
    form.Bench().ReadConfig();
    Settle();

    // The pages as an engineer leaves them: every parameter read, one hose
    // address changed, a few commands typed in the terminal.
    const auto idle = [&form] {
        while (form.Bench().Driver().IsBusy())
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        Settle();
    };
    qobject_cast<TParamsPage*>(form.Page(tsParams))->ReadAll();
    idle();
    qobject_cast<TNotifyPage*>(form.Page(tsNotify))->ReadAll();
    idle();
    TConfGrid* grid = qobject_cast<TConfigPage*>(form.Page(tsConfig))->Grid();
    // Row 1 is the grid's second row, and colFirstHose + 1 its second hose column. Its address
    // becomes 7 only in the model; nothing is written to the controller.
    grid->GridModel()->setData(grid->GridModel()->index(1, TConfGridModel::colFirstHose + 1), 7, TConfGridModel::AddrRole);
    auto* terminal = qobject_cast<TTerminalPage*>(form.Page(tsTerminal));
    // Each command is sent and waited for before the next, so none meets a busy driver.
    for (const char* line : {"C1 R127", "C1 R507 R124.2", "C19"}) {
        terminal->CommandEdit()->setText(QString::fromLatin1(line));
        terminal->Send();
        idle();
    }
    // Typed but never sent, so the shot shows it waiting in the command line.
    terminal->CommandEdit()->setText(QStringLiteral("C1 R125"));
    // The fill journal, and every event; the measurements are read when
    // their page is shot, since they take the events' store.
    qobject_cast<TFillsPage*>(form.Page(tsFills))->ReadButton()->click();
    idle();
    auto* events = qobject_cast<TEventsPage*>(form.Page(tsEvents));
    events->AllChoice()->setChecked(true);
    events->ReadButton()->click();
    idle();

    const auto dialog = [](QDialog* d) {
        d->show();
        return d;
    };
    QList<TShot> shots;
    // One shot per main page, named main-1 to main-N by page index plus one.
    for (int i = 0; i < kPageCount; ++i)
        shots << TShot{QStringLiteral("main-%1").arg(i + 1), [&form, &idle, i] {
                           // Only the levels page reads on its own turn; the other pages show what
                           // was read before the loop.
                           if (i == tsLevels) {
                               qobject_cast<TLevelsPage*>(form.Page(tsLevels))->ReadButton()->click();
                               idle();
                           }
                           form.Pages()->setCurrentIndex(i);
                           // The form itself is returned. The loop at the end never hides it, so
                           // it stays up behind every later shot.
                           return static_cast<QWidget*>(&form);
                       }};
    shots << TShot{QStringLiteral("arbitrary-parameter"), [&] {
                       TfRandPar* w = form.RandParWindow();
                       // Parameter 124 of hose 2 is read. "54,20" then waits in the write field
                       // with a comma as the decimal sign, matching the Russian locale set at
                       // start.
                       w->eCode->setText(QStringLiteral("124"));
                       w->SetBelonging(TfRandPar::bHose);
                       w->Numbers[TfRandPar::bHose]->setValue(2);
                       w->Read();
                       idle();
                       w->eWriteValue->setText(QStringLiteral("54,20"));
                       w->show();
                       return static_cast<QWidget*>(w);
                   }};
    // The extension-device window reads the module list as it shows.
    const auto modules = [&form, &idle](QWidget* page) {
        TfModExt* w = form.ModulesWindow();
        w->show();
        idle();
        w->Pages->setCurrentWidget(page);
        return w;
    };
    shots << TShot{QStringLiteral("modules-params"), [&] {
                       TfModExt* w = modules(form.ModulesWindow()->tsParams);
                       w->ReadAll();
                       idle();
                       return static_cast<QWidget*>(w);
                   }};
    shots << TShot{QStringLiteral("modules-table"), [&] {
                       TfModExt* w = modules(form.ModulesWindow()->tsCaliber);
                       // The simulator's table with a falling point, red on the curve.
                       w->seNum2->setValue(3);
                       w->ReadTable();
                       idle();
                       return static_cast<QWidget*>(w);
                   }};
    shots << TShot{QStringLiteral("modules-random"), [&] {
                       TfModExt* w = modules(form.ModulesWindow()->tsRandom);
                       w->eParCode->setText(QStringLiteral("620.-15.2"));
                       w->RandRead();
                       idle();
                       return static_cast<QWidget*>(w);
                   }};
    shots << TShot{QStringLiteral("fuel-types"), [&] {
                       // Found by type among the form's children.
                       auto* w = form.findChild<TfFuelSetup*>();
                       w->show();
                       w->Read();
                       idle();
                       return static_cast<QWidget*>(w);
                   }};
    shots << TShot{QStringLiteral("device-log"), [&] {
                       auto* w = form.findChild<Tf740Log*>();
                       w->show();
                       // A count of 2, then the read starts. idle returns once the driver is free.
                       w->seCount->setValue(2);
                       w->ReadOrStop();
                       idle();
                       return static_cast<QWidget*>(w);
                   }};
    shots << TShot{QStringLiteral("logging-parameters"), [&] {
                       auto* w = form.findChild<TfLogParams*>();
                       w->show();
                       // The read starts once the window is up.
                       Settle();
                       idle();
                       // One choice not yet written, to show its mark.
                       w->OpenLevelMenu(1, w->mapToGlobal(QPoint(20, 20)));
                       w->LevelActions[4]->trigger();
                       w->PopupMenu1->close();
                       return static_cast<QWidget*>(w);
                   }};
    shots << TShot{QStringLiteral("channel-dialog"), [&] { return dialog(form.PortDialog()); }};
    shots << TShot{QStringLiteral("com-settings"), [&] {
                       // Parented to the form, so the form deletes it. After its shot it is only
                       // hidden.
                       auto* d = new TfComSettings(&form);
                       d->Fill(TComPortSettings(), false);
                       return dialog(d);
                   }};
    shots << TShot{QStringLiteral("tcp-settings"), [&] {
                       auto* d = new TfTCPSett(&form);
                       // Listening on all addresses at port 7400, passed as text the way the
                       // dialog holds it.
                       d->Fill(QStringLiteral("0.0.0.0"), QStringLiteral("7400"));
                       return dialog(d);
                   }};
    shots << TShot{QStringLiteral("control-speed"), [&] { return dialog(new TfBaudRate(&form)); }};
    // Six editor pages, each with the caption of a parameter that uses it. The shot names come
    // from the enum value plus one, not from the list position.
    const QList<QPair<TfmPopup::TPage, QString>> editorPages{{TfmPopup::tsInt, QStringLiteral("Тайм-аут возврата, с")},
                                                             {TfmPopup::tsDateTime, QStringLiteral("Системные дата и время")},
                                                             {TfmPopup::tsList, QStringLiteral("Печать квитанции")},
                                                             {TfmPopup::ts496, QStringLiteral("Строка подключения провайдера")},
                                                             {TfmPopup::ts497, QStringLiteral("IP-адрес и порт сервера")},
                                                             {TfmPopup::tsMask, QStringLiteral("Формат цены колонки")}};
    for (const auto& [page, caption] : editorPages)
        shots << TShot{QStringLiteral("value-editor-%1").arg(int(page) + 1), [&form, page, caption, dialog] {
                           auto* d = new TfmPopup(&form);
                           d->SetPage(page);
                           d->setWindowTitle(caption);
                           // Every field is filled whatever the page, so each page shows content.
                           // The fixed date keeps the shot the same from run to run.
                           d->SetItems({QStringLiteral("после заправки"), QStringLiteral("до заправки"),
                                        QStringLiteral("по выбору")});
                           d->Edit1()->setText(QStringLiteral("180"));
                           d->Gate()->setText(QStringLiteral("internet.example.ru"));
                           d->Login()->setText(QStringLiteral("azs"));
                           d->Server()->setText(QStringLiteral("192.168.1.10"));
                           d->ServerPort()->setText(QStringLiteral("7400"));
                           d->MaskEdit1()->setText(QStringLiteral("2-2"));
                           d->SetDateTime(QDateTime(QDate(2016, 3, 1), QTime(14, 5, 9)));
                           d->SetDescription(QStringLiteral("Допустимые значения: 0-900 с\nПо умолчанию: 180 с"));
                           return dialog(d);
                       }};
    shots << TShot{QStringLiteral("param-description"), [&] {
                       form.ParamDescription()->ShowDescription(QStringLiteral("445"));
                       return static_cast<QWidget*>(form.ParamDescription());
                   }};
    shots << TShot{QStringLiteral("command-view"), [&] {
                       form.LineView()->ShowLine(QStringLiteral("12:00:00:015 SIM << C1 R507 BF493515353647409"));
                       return static_cast<QWidget*>(form.LineView());
                   }};
    // Two shots of the same dialog: Prepare(false) shows the entering text, Prepare(true) the
    // leaving one.
    for (bool leaving : {false, true})
        shots << TShot{leaving ? QStringLiteral("transfer-mode-leave") : QStringLiteral("transfer-mode-enter"), [&form, leaving, dialog] {
                           form.OverModeDialog()->Prepare(leaving);
                           return dialog(form.OverModeDialog());
                       }};
    shots << TShot{QStringLiteral("about"), [&] {
                       // Opened with the details already expanded.
                       TAboutBox* box = ShowAbout(&form);
                       box->ToggleDetails();
                       return static_cast<QWidget*>(box);
                   }};
    // Made directly by CreateBox and only shown, so the box handler set at start never answers
    // these three.
    shots << TShot{QStringLiteral("input-box"), [&] {
                       return dialog(CreateBox({TBoxRequest::bkInput,
                                                QStringLiteral("Введите пароль для установления защищенного соединения или оставьте "
                                                               "поле пустым для отправки команд в открытом режиме"),
                                                QStringLiteral("Ввод пароля"), QStringLiteral("**********"), true},
                                               &form));
                   }};
    shots << TShot{QStringLiteral("question-box"), [&] {
                       return dialog(CreateBox({TBoxRequest::bkYesNo,
                                                QStringLiteral("Конфигурация устройства не считана. Считать ее сейчас?"), {}, {}, false},
                                               &form));
                   }};
    shots << TShot{QStringLiteral("warning-box"), [&] {
                       return dialog(CreateBox({TBoxRequest::bkWarning,
                                                QStringLiteral("Недопустимая комбинация параметров \"Данные\" и \"Стоп биты\""), {}, {}, false},
                                               &form));
                   }};
    shots << TShot{QStringLiteral("progress-box"), [&] {
                       // The box saves itself from a timer at 50 ms, between setting the detail at
                       // 0 ms and hiding at 100 ms. shown stays null, and the shot counts as a
                       // failure, unless that timer fired before ShowProgress returned.
                       auto& box = ProgressBox();
                       QTimer::singleShot(0, &box, [&box] { box.SetDetail(QStringLiteral("Считано: 40 %")); });
                       QTimer::singleShot(100, &box, [&box] { box.HideProgress(); });
                       QWidget* shown = nullptr;
                       QTimer::singleShot(50, &box, [&box, &shown] {
                           // The directory is taken from the program's arguments, the same one as
                           // outDir.
                           box.grab().save(QStringLiteral("%1/progress-box.png").arg(QCoreApplication::arguments().at(1)));
                           shown = &box;
                       });
                       box.ShowProgress(QStringLiteral("Считывание параметров..."));
                       return shown;
                   }};
    // The image mode's window with a controller of its own: while it writes
    // the parameters (answers slowed down to catch it there), and ended by an
    // image with more sides than the controller has.
    TSimEngine imageEngine(DefaultSimProfile());
    TSimEngine refusingEngine(DefaultSimProfile());
    std::unique_ptr<TfDevImage> imageRunning;
    std::unique_ptr<TfDevImage> imageFailed;
    // Builds an image with the given number of sides, each with two hoses. For 3 sides: side 1 has
    // hoses 1–2, side 2 hoses 3–4, side 3 hoses 5–6. There is one group with parameter 127 set to
    // 5. The image is written as XML into the temporary folder and the window is opened on it. It
    // waits up to 10 s for ready and returns null on timeout.
    const auto imageWindow = [&home](std::unique_ptr<TfDevImage>& window, TSimEngine& sim, int sides,
                                     const std::function<bool(TfDevImage&)>& ready) -> QWidget* {
        TDevImage image;
        image.Config.allowSideAddr = true;
        for (int s = 0; s < sides; ++s)
            image.Config.Sides << TImageSide{quint8(s + 1), {TConfHoseRec{quint8(2 * s + 1), 0, 0, true},
                                                             TConfHoseRec{quint8(2 * s + 2), 0, 0, true}}};
        image.Groups = {TImageGroup{0, GroupCaption(0), {TImagePar{127, QString(), 2, qint64(5)}}}};
        const QString path = home.filePath(QStringLiteral("image-%1.xml").arg(sides));
        WriteDevImage(image, path);
        // The window's log goes to the temporary folder as well.
        TKelvoLog::SetDefaultBaseDir(home.path());
        // The port name is only a label. The channel is swapped for the simulator before show, so
        // the run talks to the simulator.
        window = std::make_unique<TfDevImage>(QStringLiteral("/dev/ttyUSB0"), path);
        window->Driver()->SetChannel(std::make_unique<TSimCanal>(sim));
        window->show();
        QDeadlineTimer deadline(10000);
        while (!ready(*window) && !deadline.hasExpired())
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        return ready(*window) ? window.get() : nullptr;
    };
    shots << TShot{QStringLiteral("image-running"), [&] {
                       // 400 ms per answer keeps the window on the writing-parameters step long
                       // enough for ready to see it.
                       imageEngine.Faults().SetDelay(400);
                       return imageWindow(imageRunning, imageEngine, 2, [](TfDevImage& w) {
                           return w.LabelText() == TDevImageRun::kWritingParams;
                       });
                   }};
    shots << TShot{QStringLiteral("image-error"), [&] {
                       return imageWindow(imageFailed, refusingEngine, 3, [](TfDevImage& w) { return w.Ended(); });
                   }};
    // Last, as it replaces the simulator's channel: two controllers dialled
    // in to the TCP server, the first one current.
    TSimEngine second(DefaultSimProfile());
    // A different ID and name make the two clients tell apart in the dialog's list.
    second.Device().SetId(7402);
    second.Device().SetName(QStringLiteral("АЗС-2"));
    TSimTcpDialer firstDialer(engine);
    TSimTcpDialer secondDialer(second);
    shots << TShot{QStringLiteral("channel-dialog-tcp"), [&]() -> QWidget* {
                       // Switching to TCP through the dialog replaces the simulator channel for
                       // the main form, which is why this shot and main-tcp come last.
                       form.PortDialog()->SetLinkType(TLinkControl::ltTcp);
                       TKelvoTCPCanal* canal = form.Bench().Link().TcpChannel();
                       canal->SetAddress(QStringLiteral("127.0.0.1"));
                       // Port 0 lets the system pick a free port. Port() is read after listening
                       // starts and passed to both dialers.
                       canal->SetPort(0);
                       if (!canal->SetListening(true))
                           return nullptr;
                       firstDialer.Start(QStringLiteral("127.0.0.1"), canal->Port());
                       secondDialer.Start(QStringLiteral("127.0.0.1"), canal->Port());
                       // Counts clients that have reported a non-zero ID.
                       const auto identified = [canal] {
                           int n = 0;
                           for (const TClientListItem& item : canal->Clients())
                               n += item.Client && item.Client->Info().ID() != 0;
                           return n;
                       };
                       QDeadlineTimer deadline(5000);
                       // Waits up to 5 s in 50 ms slices. On timeout the dialog is still shot,
                       // with fewer identified clients.
                       while (identified() < 2 && !deadline.hasExpired())
                           QApplication::processEvents(QEventLoop::AllEvents, 50);
                       // Refreshes the link state so the status shows the TCP link before the
                       // shot.
                       form.Bench().ReportLinkState();
                       return dialog(form.PortDialog());
                   }};
    shots << TShot{QStringLiteral("main-tcp"), [&] {
                       form.Pages()->setCurrentIndex(tsConfig);
                       return static_cast<QWidget*>(&form);
                   }};

    int failures = 0;
    // Shots run in list order; later ones rely on the state earlier ones left.
    for (const TShot& shot : shots) {
        QWidget* w = shot.Prepare();
        if (!w) {
            ++failures;
            continue;
        }
        const QString path = QStringLiteral("%1/%2.png").arg(outDir, shot.Name);
        // The progress box already saved itself from its timer, so Save is skipped for it.
        if (shot.Name != QStringLiteral("progress-box") && !Save(w, path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            ++failures;
        }
        // Every window except the form is hidden after its shot, so it cannot cover the next one.
        if (w != &form)
            w->hide();
        // The path is printed even when the save failed; the failure count decides the exit code.
        std::printf("%s\n", qPrintable(path));
    }
    // Exit 1 when any shot failed to prepare or save.
    return failures == 0 ? 0 : 1;
}
