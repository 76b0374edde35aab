// The program: with exactly two arguments (a serial port and an image file)
// the unattended image mode, otherwise the windowed tool.

#include "build_stamp.h"
#include "guarded_application.h"

#include "channels/kelvo_canal.h"
#include "trace/kelvo_log.h"
#include "ui/dialogs/channel_dialog.h"
#include "ui/image/dev_image_window.h"
#include "ui/main/main_window.h"
#include "workbench/link_control.h"
#include "workbench/program_files.h"
#include "workbench/workbench.h"

#include <QFileInfo>

int main(int argc, char** argv)
{
    TGuardedApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Kelvo"));
    QCoreApplication::setApplicationName(QStringLiteral("Z740I"));

    // Qt has taken its own options out of argc by now, so two arguments are
    // the image mode's port and file; the program takes no options that could
    // be mistaken for them.
    if (argc == 3) {
        // No settings are read or written in this mode.
        TKelvoLog::SetDefaultBaseDir(ProgramFileDir());
        TfDevImage window(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]),
                          ProgramFilePath(QStringLiteral("Errors.ini")));
        window.show();
        app.exec();
        return window.ExitCode();
    }

    const TBuildInfo info = StampedBuildInfo();
    SetBuildInfo(info);
    SetProgramIdent(FormatProgramIdent(QFileInfo(QCoreApplication::applicationFilePath()).fileName(), info.Version,
                                       BuildTimeText(info.BuildTime), info.Revision));
    TKelvoLog::SetDefaultBaseDir(ProgramFileDir());

    TForm1 window;
    // The demo's simulated controller: a port named in the environment, never
    // by arguments (two of them would mean the image mode).
    const QString demoPort = qEnvironmentVariable("KELVO740_PORT");
    if (TKelvoCanal* canal = window.Bench().Link().Channel(); canal && !demoPort.isEmpty()) {
        canal->SetName(demoPort);
        window.PortDialog()->SetPortText(demoPort);
    }
    window.show();
    return app.exec();
}
