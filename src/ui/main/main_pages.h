#pragma once
// The pages of the main window, in the order it shows them. A page is a
// widget made here with the workbench it works through and the shared
// dialogs it opens.

#include <QString>

class QWidget;
class TfLineView;
class TfmPopup;
class TfParDesc;
class TWorkbench;

enum TPageIndex { tsConfig, tsParams, tsNotify, tsFills, tsEvents, tsLevels, tsTerminal, kPageCount };

// The dialogs the pages share with the rest of the window.
struct TPageDialogs {
    TfmPopup& ValueEditor;
    TfParDesc& Description;
    TfLineView& CommandView;
};

QString PageCaption(TPageIndex page);
// The page's widget, owned by the caller.
QWidget* CreatePage(TPageIndex page, TWorkbench& bench, const TPageDialogs& dialogs);
