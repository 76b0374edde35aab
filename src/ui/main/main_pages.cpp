/*
 * Maps each main-window page index to its tab caption and to a newly created page widget. Every
 * page gets the workbench. The parameters page also gets the value editor and description dialogs,
 * the terminal page the command view, and the events page the in-house mode flag. kPageCount is
 * not a page: it yields an empty caption and a null widget.
 */
#include "ui/main/main_pages.h"

#include "model/param_catalogue.h"
#include "ui/pages/config_page.h"
#include "ui/pages/events_page.h"
#include "ui/pages/fills_page.h"
#include "ui/pages/levels_page.h"
#include "ui/pages/notify_page.h"
#include "ui/pages/params_page.h"
#include "ui/pages/terminal_page.h"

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
    case tsFills:
        return new TFillsPage(bench);
    case tsEvents:
        // InHouseMode() is read once, when the page is created.
        return new TEventsPage(bench, InHouseMode());
    case tsLevels:
        return new TLevelsPage(bench);
    case tsNotify:
        return new TNotifyPage(bench);
    case tsTerminal:
        return new TTerminalPage(bench, dialogs.CommandView);
    case kPageCount:
        break;
    }
    return nullptr;
}
