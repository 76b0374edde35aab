#pragma once
// The windowed program's application: an exception that a handler lets out
// of an event reaches the engineer in a warning box instead of ending the
// program. The handlers catch what they expect themselves; this is the
// last stand for what they do not.

#include <QApplication>

class TGuardedApplication : public QApplication {
    Q_OBJECT
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override;
};
