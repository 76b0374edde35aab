// Calls handed to the owner's thread run there, in the order posted, and die
// with the owner when it goes first.

#include "channels/owner_thread_call.h"

#include <QtTest>

#include <atomic>
#include <stdexcept>
#include <thread>

class TestOwnerThreadCall : public QObject {
    Q_OBJECT

private slots:
    void runsOnTheOwnersThreadInOrder()
    {
        QObject owner;
        auto* post = new TOwnerThreadCall(&owner);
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
        QVERIFY(order.isEmpty()); // nothing runs before the owner's loop turns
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
            auto* post = new TOwnerThreadCall(&owner);
            post->Post([&ran] { ran = true; });
        }
        QCoreApplication::processEvents();
        QVERIFY(!ran);
    }

    // The caller waits on another thread while the owner's loop serves it.
    void callWaitsForTheResult_data()
    {
        QTest::addColumn<bool>("throws");
        QTest::newRow("result") << false;
        QTest::newRow("exception") << true;
    }
    void callWaitsForTheResult()
    {
        QFETCH(bool, throws);
        TOwnerThreadCall call;
        std::atomic<bool> onOwner{false};
        std::atomic<int> outcome{0}; // 1 result, 2 exception
        std::thread other([&] {
            try {
                const bool result = call.Call([&] {
                    onOwner = QThread::currentThread() == call.thread();
                    if (throws)
                        throw std::runtime_error("hook");
                    return true;
                });
                outcome = result ? 1 : 0;
            } catch (const std::runtime_error&) {
                outcome = 2;
            }
        });
        QTRY_VERIFY(outcome != 0);
        other.join();
        QVERIFY(onOwner);
        QCOMPARE(int(outcome), throws ? 2 : 1);
        // On the owner's own thread it runs at once.
        QVERIFY(call.Call([] { return true; }));
    }

    void cancelledCallRunsNothing()
    {
        TOwnerThreadCall call;
        call.Cancel();
        bool ran = false;
        bool result = true;
        std::thread other([&] { result = call.Call([&ran] { return ran = true; }); });
        other.join();
        QCoreApplication::processEvents();
        QVERIFY(!result);
        QVERIFY(!ran);
    }
};

QTEST_GUILESS_MAIN(TestOwnerThreadCall)
#include "test_owner_thread_call.moc"
