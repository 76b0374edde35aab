#include "ui/main/main_pages.h"

#include "ui/pages/config_page.h"
#include "ui/pages/params_page.h"
#include "ui/pages/terminal_page.h"

#include <QFrame>

QString PageCaption(TForm1::TPageIndex page)
{
    switch (page) {
    case TForm1::tsConfig:
        return QStringLiteral("Конфигурация");
    case TForm1::tsParams:
        return QStringLiteral("Параметры");
    case TForm1::tsNotify:
        return QStringLiteral("Уведомления");
    case TForm1::tsFills:
        return QStringLiteral("Журнал наливов");
    case TForm1::tsEvents:
        return QStringLiteral("Журнал событий");
    case TForm1::tsLevels:
        return QStringLiteral("Измерения");
    case TForm1::tsTerminal:
        return QStringLiteral("Терминал");
    case TForm1::kPageCount:
        break;
    }
    return {};
}

QWidget* CreatePage(TForm1::TPageIndex page, TForm1& main)
{
    switch (page) {
    case TForm1::tsConfig:
        return new TConfigPage(main);
    case TForm1::tsParams:
        return new TParamsPage(main);
    case TForm1::tsTerminal:
        return new TTerminalPage(main);
    default:
        // The pages still to be built show an empty frame in their place.
        Q_UNUSED(main);
        auto* frame = new QFrame;
        frame->setObjectName(QStringLiteral("ts%1").arg(int(page)));
        return frame;
    }
}
