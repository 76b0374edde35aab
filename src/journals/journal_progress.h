#pragma once
// How a journal reader tells its window how far it has got: one notice per
// answer, sent from the driver thread and delivered on the thread the object
// lives on (the main thread), in the order sent. Connect with a context
// object of the main thread, so that Qt queues the calls.

#include <QObject>

class TJournalProgress : public QObject {
    Q_OBJECT
public:
    enum TNotice {
        npLogBytes = 101, // the device log text's length so far
        npPercent = 103,  // the share of the events read, when their total is known
        npCount = 104,    // the events (or fills) read so far
    };

    using QObject::QObject;

    // Driver thread.
    void Post(TNotice notice, qint64 value);

signals:
    void Notice(int notice, qint64 value);
};
