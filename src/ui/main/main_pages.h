#pragma once
// The pages of the main window, in the order it shows them. A page is a
// widget made here with the main window it works for; it takes the window's
// status reporting, batch runner and link signals from that window.

#include "ui/main/main_window.h"

QString PageCaption(TForm1::TPageIndex page);
// The page's widget, owned by the caller.
QWidget* CreatePage(TForm1::TPageIndex page, TForm1& main);
