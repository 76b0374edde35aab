#include "ui/main/main_pages.h"

#include "ui/pages/config_page.h"
#include "ui/pages/notify_page.h"
#include "ui/pages/params_page.h"
#include "ui/pages/terminal_page.h"

#include <QFrame>

QString PageCaption(TPageIndex page)
{
    switch (page) {
    case tsConfig:
        return QStringLiteral("Конфигурация");
    case tsParams:
        return QStringLiteral("Параметры");
    case tsNotify:
        return QStringLiteral("Уведомления");
    case tsFills:
        return QStringLiteral("Журнал наливов");
    case tsEvents:
        return QStringLiteral("Журнал событий");
    case tsLevels:
        return QStringLiteral("Измерения");
    case tsTerminal:
        return QStringLiteral("Терминал");
    case kPageCount:
        break;
    }
    return {};
}

QWidget* CreatePage(TPageIndex page, TWorkbench& bench, const TPageDialogs& dialogs)
{
    switch (page) {
    case tsConfig:
        return new TConfigPage(bench);
    case tsParams:
        return new TParamsPage(bench, dialogs.ValueEditor, dialogs.Description);
    case tsNotify:
        return new TNotifyPage(bench);
    case tsTerminal:
        return new TTerminalPage(bench, dialogs.CommandView);
    default: {
        // The pages still to be built show an empty frame in their place.
        auto* frame = new QFrame;
        frame->setObjectName(QStringLiteral("ts%1").arg(int(page)));
        return frame;
    }
    }
}
