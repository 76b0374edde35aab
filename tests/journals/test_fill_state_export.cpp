// The fill-state export's rules on a store of its own: fill states to the
// CSV file only, every other event to the text file with its number or,
// without one, its store position, both in the list's order; which fields
// are quoted; and the companion file's name.

#include "journals/event_order.h"
#include "journals/fill_state_export.h"
#include "journals/journal_text.h"
#include "journals/local_db.h"
#include "protocol/cp1251.h"
#include "protocol/exceptions.h"

#include <QtTest>

namespace {

// Only events of this type go to the CSV file; every other type goes to the text file.
constexpr quint8 kFillState = 14;
constexpr quint8 kCritError = 40; // its information text is its message
constexpr quint8 kFull80 = 8;

TEventRec Event(qint32 number, quint8 type, int hour)
{
    TEventRec e;
    e.Number = number;
    e.Type = type;
    e.Moment = PackMoment(QDateTime(QDate(2024, 3, 1), QTime(hour, 0)));
    return e;
}

// Hose 3, status "останов", no link, a litre totaliser of 12,5 and nothing else.
TEventRec FillState(qint32 number, int hour)
{
    TEventRec e = Event(number, kFillState, hour);
    e.Num = {3, 3, 0, 125000};
    // The four low bits mark the four values of Num as present, so every later CSV column prints
    // "-".
    e.Present = 0b1111;
    return e;
}

TEventRec Message(qint32 number, int hour, const QString& text)
{
    TEventRec e = Event(number, kCritError, hour);
    e.Text[0] = text;
    e.Present = 1;
    return e;
}

QStringList Lines(const QByteArray& bytes)
{
    // The text is decoded from CP1251 and split on CRLF, and the empty entry after the final CRLF
    // is dropped.
    QStringList lines = FromCp1251(bytes).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

class TestFillStateExport : public QObject {
    Q_OBJECT

private slots:
    void files()
    {
        TLocalDB db(m_dir.path());
        // The events are stored out of order. Event 6 appears only in the CSV file. Event 0 has no
        // number, so it prints as "3", its position in the store. The default order puts the
        // newest first (9, 7, 6 o'clock), and the message is quoted with its quotes doubled
        // because it holds ';' and '"'.
        db.AddEvent(Message(7, 9, QStringLiteral("Сбой \"ФР\"; код 5")));
        db.AddEvent(FillState(6, 8));
        db.AddEvent(Event(5, kFull80, 7));
        db.AddEvent(Event(0, kFull80, 6));
        TEventOrder order;
        order.Apply(db);
        const TFillStateFiles f = FillStateBytes(db, order);
        QCOMPARE(Lines(f.Csv), (QStringList{
                                   "Дата и время;Состояние;Наличие связи с ТРК;Литровый суммарник;"
                                   "Килограммовый суммарник;Мгновенная производительность;Плотность;Температура",
                                   "01.03.2024 08:00:00;останов;нет;12,50;-;-;-;-"}));
        QCOMPARE(Lines(f.Txt), (QStringList{"7;01.03.2024 09:00:00;Критическая ошибка;\"Сбой \"\"ФР\"\"; код 5\";",
                                            "5;01.03.2024 07:00:00;Заполнение 80%;;",
                                            "3;01.03.2024 06:00:00;Заполнение 80%;;"}));

        // Oldest first, as the list shows them after a click on the moment twice.
        order.Click(TEventOrder::ecMoment);
        order.Click(TEventOrder::ecMoment);
        order.Apply(db);
        const QStringList txt = Lines(FillStateBytes(db, order).Txt);
        QCOMPARE(txt.first(), QStringLiteral("3;01.03.2024 06:00:00;Заполнение 80%;;"));
        QCOMPARE(txt.last().left(2), QStringLiteral("7;"));
    }

    void emptyStore()
    {
        TLocalDB db(m_dir.path());
        TEventOrder order;
        order.Apply(db);
        const TFillStateFiles f = FillStateBytes(db, order);
        // An empty store still gives the CSV header line but an empty text file.
        QCOMPARE(Lines(f.Csv).size(), 1);
        QVERIFY(f.Txt.isEmpty());
    }

    void field_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("field");
        QTest::newRow("plain") << "карта FF" << "карта FF";
        QTest::newRow("empty") << "" << "";
        // Any of ';', '"', CR or LF makes the field quoted, and each quote inside it is doubled.
        QTest::newRow("separator") << "a;b" << "\"a;b\"";
        QTest::newRow("quote") << "say \"hi\"" << "\"say \"\"hi\"\"\"";
        QTest::newRow("line break") << "a\r\nb" << "\"a\r\nb\"";
        QTest::newRow("lone line feed") << "a\nb" << "\"a\nb\"";
    }
    void field()
    {
        QFETCH(QString, text);
        QFETCH(QString, field);
        QCOMPARE(FillStateField(text), field);
    }

    void companion_data()
    {
        QTest::addColumn<QString>("csv");
        QTest::addColumn<QString>("txt"); // empty: refused
        QTest::newRow("csv") << "/data/state.csv" << "/data/state.txt";
        QTest::newRow("no extension") << "/data/state" << "/data/state.txt";
        // Only the last dot of the file name counts as the extension, and a dot in a folder name
        // is never taken as one.
        QTest::newRow("two dots") << "/data/state.2024.csv" << "/data/state.2024.txt";
        QTest::newRow("dotted folder") << "/data.old/state" << "/data.old/state.txt";
        // A path that already ends in .txt would make the companion file the same file, so it
        // throws instead.
        QTest::newRow("itself") << "/data/state.txt" << "";
    }
    void companion()
    {
        QFETCH(QString, csv);
        QFETCH(QString, txt);
        if (txt.isEmpty())
            QVERIFY_THROWS_EXCEPTION(EKelvoException, FillStateTextPath(csv));
        else
            QCOMPARE(FillStateTextPath(csv), txt);
    }

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestFillStateExport)
#include "test_fill_state_export.moc"
