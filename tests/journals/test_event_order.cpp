// The event list's order over the store - every column in both directions
// with its tie-break, clicks on the headers - and the in-house check of
// repeated and missing event numbers.

#include "journals/event_gaps.h"
#include "journals/event_order.h"
#include "journals/journal_text.h"
#include "journals/local_db.h"

#include <QtTest>

namespace {

constexpr quint8 kCritError = 40; // its information text is its message
constexpr quint8 kFull80 = 8;     // no fields, an empty text

// Every event is dated 1 March 2024 at the given hour; only a kCritError event gets the message as
// its first text with Present set to 1, so kFull80 events carry an empty text.
TEventRec Event(qint32 number, quint8 type, int hour, const QString& message = QString())
{
    TEventRec e;
    e.Number = number;
    e.Type = type;
    e.Moment = PackMoment(QDateTime(QDate(2024, 3, 1), QTime(hour, 0)));
    if (type == kCritError) {
        e.Text[0] = message;
        e.Present = 1;
    }
    return e;
}

// Positions 2 and 4 share their moment, as do the texts of 1 and 3 but for
// their letter case; position 2 has no number.
void Fill(TLocalDB& db)
{
    // Store positions: 0 is number 5 at 10h "beta", 1 is 3 at 12h "Alpha", 2 is unnumbered at 11h,
    // 3 is 4 at 9h "alpha", 4 is 1 at 11h.
    db.AddEvent(Event(5, kCritError, 10, QStringLiteral("beta")));
    db.AddEvent(Event(3, kCritError, 12, QStringLiteral("Alpha")));
    db.AddEvent(Event(0, kFull80, 11));
    db.AddEvent(Event(4, kCritError, 9, QStringLiteral("alpha")));
    db.AddEvent(Event(1, kFull80, 11));
}

// Maps each shown row to its store position, so the expected lists below read as store positions.
QList<int> Rows(const TEventOrder& order)
{
    QList<int> rows;
    for (int i = 0; i < order.Count(); ++i)
        rows << order.Position(i);
    return rows;
}

// Stores each number, duplicates and zeros included, as a kFull80 event at 6 o'clock, so only the
// numbers differ.
void Store(TLocalDB& db, const QList<qint32>& numbers)
{
    for (const qint32 n : numbers)
        db.AddEvent(Event(n, kFull80, 6));
}

} // namespace

class TestEventOrder : public QObject {
    Q_OBJECT

private slots:
    // Store positions in the order of each column's first and second direction.
    void sort_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QList<int>>("first");
        QTest::addColumn<QList<int>>("second");
        // Numbers 1, then unnumbered position 2, then 3, 4, 5; the second direction reverses the
        // whole list.
        QTest::newRow("number, 0 by position") << int(TEventOrder::ecNumber) << QList<int>{4, 2, 1, 3, 0}
                                               << QList<int>{0, 3, 1, 2, 4};
        // Hours 12, 11, 11, 10, 9; positions 2 and 4 tie at 11 and keep store order in both
        // directions.
        QTest::newRow("moment, newest first") << int(TEventOrder::ecMoment) << QList<int>{1, 2, 4, 0, 3}
                                              << QList<int>{3, 0, 2, 4, 1};
        // Type 8 rows (2, 4) come before type 40 rows, which run newest first: 1 at 12h, 0 at 10h,
        // 3 at 9h; the second direction reverses both type and time but keeps 2 before 4.
        QTest::newRow("type, then newest") << int(TEventOrder::ecEvent) << QList<int>{2, 4, 1, 0, 3}
                                           << QList<int>{3, 0, 1, 2, 4};
        // The empty texts of positions 2 and 4 come first, then "Alpha" at 12h before "alpha" at
        // 9h because case is ignored and the newer leads, then "beta".
        QTest::newRow("text in any case, then newest") << int(TEventOrder::ecInfo) << QList<int>{2, 4, 1, 3, 0}
                                                       << QList<int>{0, 3, 1, 2, 4};
    }
    void sort()
    {
        QFETCH(int, column);
        QFETCH(QList<int>, first);
        QFETCH(QList<int>, second);
        TLocalDB db(m_dir.path());
        Fill(db);
        TEventOrder order;
        order.Click(column);
        order.Apply(db);
        QCOMPARE(Rows(order), first);
        order.Click(column);
        QVERIFY(order.SecondDirection());
        order.Apply(db);
        QCOMPARE(Rows(order), second);
    }

    void clicks()
    {
        TLocalDB db(m_dir.path());
        Fill(db);
        TEventOrder order;
        order.Apply(db);
        // Without a click the column is -1 and rows follow the store.
        QCOMPARE(order.Column(), -1);
        QCOMPARE(Rows(order), (QList<int>{0, 1, 2, 3, 4}));
        order.Click(TEventOrder::ecNumber);
        order.Click(TEventOrder::ecNumber);
        // Another column starts in its first direction.
        order.Click(TEventOrder::ecMoment);
        QCOMPARE(order.Column(), int(TEventOrder::ecMoment));
        QVERIFY(!order.SecondDirection());
        // A column the list does not have: store order.
        order.Click(TEventOrder::kColumnCount);
        order.Apply(db);
        QCOMPARE(Rows(order), (QList<int>{0, 1, 2, 3, 4}));
        // Applied again after a read, the sort covers what the read added.
        order.Click(TEventOrder::ecNumber);
        // The new event, number 2 at 1h, takes store position 5 and sorts between the unnumbered
        // position 2 and number 3.
        db.AddEvent(Event(2, kFull80, 1));
        order.Apply(db);
        QCOMPARE(Rows(order), (QList<int>{4, 2, 5, 1, 3, 0}));
        order.Unsort();
        order.Apply(db);
        QCOMPARE(Rows(order), (QList<int>{0, 1, 2, 3, 4, 5}));
    }

    void shownNumber()
    {
        TLocalDB db(m_dir.path());
        Fill(db);
        // Position 0 shows its own number 5; the unnumbered position 2 shows 3, the number stored
        // at position 1.
        QCOMPARE(EventShownNumber(db, 0), qint64(5));
        QCOMPARE(EventShownNumber(db, 2), qint64(3));
    }

    void gaps_data()
    {
        QTest::addColumn<QList<qint32>>("numbers");
        QTest::addColumn<QStringList>("lines");
        // A gap line is the number where counting resumes (6 then 9 gives 9), a repeat line is the
        // repeated number, an empty line separates the two sections, and an empty section gets no
        // heading.
        QTest::newRow("repeat and gap") << QList<qint32>{5, 5, 6, 9} << QStringList{"Повторы:", "5", "", "Пропуски:", "9"};
        QTest::newRow("unnumbered first") << QList<qint32>{0, 7, 8} << QStringList{"Пропуски:", "7"};
        QTest::newRow("in a row") << QList<qint32>{1, 2, 3} << QStringList{};
        QTest::newRow("none") << QList<qint32>{} << QStringList{};
        QTest::newRow("only unnumbered") << QList<qint32>{0, 0} << QStringList{};
        QTest::newRow("read backwards") << QList<qint32>{3, 2, 1} << QStringList{};
        // Read backwards, 12 to 8 skips 11 to 9, so 8 is a gap, and 8 twice is a repeat.
        QTest::newRow("read backwards, a gap") << QList<qint32>{13, 12, 8, 8, 7} << QStringList{"Повторы:", "8", "", "Пропуски:", "8"};
        // INT_MAX followed by INT_MIN counts as a gap, not as a step that wraps around.
        QTest::newRow("across the limits") << QList<qint32>{2147483647, -2147483647 - 1} << QStringList{"Пропуски:", "-2147483648"};
        // Zeros between numbers are passed over: 7, 0, 7 is a repeat of 7.
        QTest::newRow("unnumbered between") << QList<qint32>{7, 0, 7, 0, 9} << QStringList{"Повторы:", "7", "", "Пропуски:", "9"};
        // Each extra 3 is its own repeat line; 1 to 3 and 3 to 6 are two gaps.
        QTest::newRow("several") << QList<qint32>{1, 3, 3, 3, 6} << QStringList{"Повторы:", "3", "3", "", "Пропуски:", "3", "6"};
        // Counting up to INT_MAX raises no gap and no overflow.
        QTest::newRow("at the limit") << QList<qint32>{2147483645, 2147483646, 2147483647} << QStringList{};
        QTest::newRow("negative") << QList<qint32>{-5, -3} << QStringList{"Пропуски:", "-3"};
    }
    void gaps()
    {
        QFETCH(QList<qint32>, numbers);
        QFETCH(QStringList, lines);
        TLocalDB db(m_dir.path());
        Store(db, numbers);
        QCOMPARE(EventGapLines(FindEventGaps(db)), lines);
    }

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestEventOrder)
#include "test_event_order.moc"
