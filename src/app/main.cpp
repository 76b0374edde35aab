// The program: with exactly two arguments (a serial port and an image file)
// the unattended image mode, otherwise the windowed tool.

#include "trace/kelvo_log.h"
#include "ui/main_window.h"
#include "ui/program_files.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Kelvo"));
    QCoreApplication::setApplicationName(QStringLiteral("Z740I"));

    // Qt has taken its own options out of argc by now, so two arguments are
    // the image mode's port and file; the program takes no options that could
    // be mistaken for them.
    if (argc == 3) {
        std::fputs("kelvo740: the image mode (PORT IMAGE-FILE) is not available in this build\n", stderr);
        return 1;
    }

    TKelvoLog::SetDefaultBaseDir(ProgramFileDir());
    TForm1 window;
    window.show();
    return app.exec();
}
