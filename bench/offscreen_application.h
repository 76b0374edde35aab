#pragma once
// The application the window benchmarks draw in: offscreen, made on first
// use and never destroyed, since at exit Qt's own statics (the input
// devices' list) are gone before a static application would be, and its
// teardown then crashed the run after its last figure.

#include <QApplication>

inline QApplication& OffscreenApplication()
{
    static int argc = 1;
    static char name[] = "kelvo_bench";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}
