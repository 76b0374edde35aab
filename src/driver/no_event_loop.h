#pragma once
// The event dispatcher of a thread that never runs an event loop (the
// driver's). Qt gives every thread one; the default one is woken, through a
// system call, each time an object there posts an event or a socket
// notifier is switched, and the serial port switches its notifiers with
// every read and write. Nothing here would ever deliver those events, so
// this one takes them and does nothing.

#include <QAbstractEventDispatcher>

class TNoEventLoop : public QAbstractEventDispatcher {
public:
    using QAbstractEventDispatcher::QAbstractEventDispatcher;

    bool processEvents(QEventLoop::ProcessEventsFlags) override { return false; }
    void registerSocketNotifier(QSocketNotifier*) override { }
    void unregisterSocketNotifier(QSocketNotifier*) override { }
    void registerTimer(int, qint64, Qt::TimerType, QObject*) override { }
    bool unregisterTimer(int) override { return false; }
    bool unregisterTimers(QObject*) override { return false; }
    QList<TimerInfo> registeredTimers(QObject*) const override { return {}; }
    int remainingTime(int) override { return -1; }
    void wakeUp() override { }
    void interrupt() override { }
};
