// Calls handed to the owner's thread run there, in the order posted, and die
// with the owner when it goes first.

#include "channels/owner_thread_call.h"

#include <QtTest>

#include <thread>

class TestOwnerThreadPost : public QObject {
    Q_OBJECT

private slots:
    void runsOnTheOwnersThreadInOrder()
    {
        QObject owner;
        auto* post = new TOwnerThreadPost(&owner);
        QList<int> order;
        QList<bool> onOwner;
        std::thread other([&] {
            for (int i = 0; i < 3; ++i)
                post->Post([&, i] {
                    order << i;
                    onOwner << (QThread::currentThread() == owner.thread());
                });
        });
        other.join();
        QVERIFY(order.isEmpty());  // nothing runs before the owner's loop turns
        QTRY_COMPARE(order, (QList<int>{0, 1, 2}));
        QCOMPARE(onOwner, (QList<bool>{true, true, true}));

        // A call posted once the queue was served gets an event of its own.
        post->Post([&] { order << 3; });
        QTRY_COMPARE(order.size(), 4);
    }

    void queuedCallsDieWithTheOwner()
    {
        bool ran = false;
        {
            QObject owner;
            auto* post = new TOwnerThreadPost(&owner);
            post->Post([&ran] { ran = true; });
        }
        QCoreApplication::processEvents();
        QVERIFY(!ran);
    }
};

QTEST_GUILESS_MAIN(TestOwnerThreadPost)
#include "test_owner_thread_call.moc"
