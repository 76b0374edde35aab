// The pages "Журнал наливов", "Журнал событий" and "Измерения" and the two
// exports against the in-process simulator: what a read shows and says, a
// read that breaks off (the fills read stay, "Продолжить" finishes the
// events), the interval refused before any byte, the measurements taking the
// events' store and drawn as a history, the sorts, the in-house check of the numbers, and the HTML
// report and fill-state export written, refused and opened.

#include "ui_fixture.h"

#include "journals/event_types.h"
#include "journals/journal_text.h"
#include "journals/local_db.h"
#include "protocol/cp1251.h"
#include "sim/sim_journal_records.h"
#include "sim/sim_journals.h"
#include "ui/pages/events_page.h"
#include "ui/pages/fills_page.h"
#include "ui/pages/journal_view.h"
#include "ui/pages/levels_page.h"
#include "ui/pages/tank_history_chart.h"
#include "ui/widgets/file_opener.h"
#include "workbench/journal_book.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineSeries>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

namespace {

TPrivateFolders* g_folders = nullptr;

constexpr quint8 kLevelType = 13;

TSimJournalProfile Journal(qint32 fills, qint32 events)
{
    TSimJournalProfile p;
    p.Wallets = {0, 1, 2};
    p.FirstFillId = 1000;
    p.Fills.Count = fills;
    p.Fills.Seed = 21;
    p.Events.Count = events;
    p.Events.Seed = 4;
    return p;
}

// The main window on a controller with the journal given, its link open.
struct TPages {
    explicit TPages(TUiFixture& f, const TSimJournalProfile& journal) : F(f)
    {
        SetSimJournals(f.Engine.Device(), journal);
        f.OpenLink();
        f.Form->SetIdText(QStringLiteral("7401"));
        // A controller that falls silent is found out quickly.
        f.Driver().Channel()->SetTimeout(150);
        Fills = qobject_cast<TFillsPage*>(f.Form->Page(tsFills));
        Events = qobject_cast<TEventsPage*>(f.Form->Page(tsEvents));
        Levels = qobject_cast<TLevelsPage*>(f.Form->Page(tsLevels));
    }
    TJournalBook& Book() const { return F.Bench().Journals(); }
    void Click(QPushButton* button)
    {
        QVERIFY(button->isEnabled());
        button->click();
        QTRY_VERIFY(F.Bench().Idle());
    }
    void BreakAfter(qint64 records)
    {
        F.Engine.Device().WithJournals([records](TSimJournals& j) {
            j.Faults.BreakAfter = records;
            j.Faults.Served = 0;
        });
    }
    void Mend()
    {
        BreakAfter(-1);
        F.Engine.Faults().Clear();
    }
    QString Cell(QTableView* view, int row, int column) const
    {
        return view->model()->index(row, column).data().toString();
    }
    QStringList Column(QTableView* view, int column) const
    {
        QStringList texts;
        for (int row = 0; row < view->model()->rowCount(); ++row)
            texts << Cell(view, row, column);
        return texts;
    }

    TUiFixture& F;
    TFillsPage* Fills = nullptr;
    TEventsPage* Events = nullptr;
    TLevelsPage* Levels = nullptr;
};

// The events of the simulated journal other than measurements, or only they.
int SimEventCount(const TSimJournalProfile& p, bool levels)
{
    int n = 0;
    for (qint32 i = 0; i < p.Events.Count; ++i)
        n += (SimEventType(SimEventRecord(p, i)) == kLevelType) == levels;
    return n;
}

// Answers the next save dialog with the path, typed into its name field.
void SaveAs(const QString& path)
{
    OnNextDialog<QFileDialog>([path](QFileDialog* d) {
        d->selectFile(path);
        if (auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            name->setText(path);
        static_cast<QDialog*>(d)->accept();
    });
}

QByteArray Contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

} // namespace

class TJournalPagesTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QStringList m_opened;

private slots:
    void initTestCase()
    {
        g_folders = new TPrivateFolders;
        SetFileOpener([this](const QString& path) { m_opened << path; });
    }
    void cleanupTestCase()
    {
        SetFileOpener({});
        delete g_folders;
    }
    void init()
    {
        g_folders->ClearSettings();
        m_opened.clear();
    }

    // Every fill the controller's card system made, in store order with its
    // row number; a header click sorts and renumbers, a second one turns the
    // order round.
    void fillsReadAndSorted()
    {
        TUiFixture f;
        const TSimJournalProfile journal = Journal(30, 0);
        TPages p(f, journal);
        QCOMPARE(p.Fills->List()->model()->headerData(6, Qt::Horizontal).toString(),
                 QStringLiteral("Сторона - рукав\n(адрес рукава)"));
        p.Click(p.Fills->ReadButton());
        QCOMPARE(f.Form->StatusText(), QStringLiteral("Журнал наливов считан"));

        QStringList moments;
        for (qint32 i = 0; i < journal.Fills.Count; ++i) {
            const TSimRecord rec = SimFillRecord(journal, i);
            if (rec[4].Value.toInt() != 1)
                moments << rec[0].Value.toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
        }
        QVERIFY(moments.size() > 1);
        QTableView* list = p.Fills->List();
        QCOMPARE(p.Column(list, TFillList::fcMoment), moments);
        QCOMPARE(p.Cell(list, 0, TFillList::fcNumber), QStringLiteral("1"));

        list->horizontalHeader()->sectionClicked(TFillList::fcMoment);
        QCOMPARE(p.Column(list, TFillList::fcMoment).constFirst(), moments.constFirst());
        list->horizontalHeader()->sectionClicked(TFillList::fcMoment);
        QCOMPARE(p.Column(list, TFillList::fcMoment).constFirst(), moments.constLast());
        QCOMPARE(p.Cell(list, 0, TFillList::fcNumber), QStringLiteral("1"));
        QCOMPARE(list->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    }

    // A controller that falls silent half-way: the fills stored before it
    // are shown, then the error.
    void fillsKeptAfterBrokenRead()
    {
        TUiFixture f;
        TPages p(f, Journal(40, 0));
        p.BreakAfter(6);
        p.Click(p.Fills->ReadButton());
        const int rows = p.Fills->List()->model()->rowCount();
        QVERIFY2(rows > 0 && rows < 40, qPrintable(QString::number(rows)));
        QVERIFY2(f.Form->StatusText().contains(QStringLiteral("Нет связи")), qPrintable(f.Form->StatusText()));
        QCOMPARE(f.Form->StatusColor(), QColor(Qt::red));
    }

    // An empty journal says so.
    void noFills()
    {
        TUiFixture f;
        TPages p(f, Journal(0, 0));
        p.Click(p.Fills->ReadButton());
        QCOMPARE(p.Fills->List()->model()->rowCount(), 0);
        QCOMPARE(f.Form->StatusText(), QStringLiteral("Нет новых наливов"));
    }

    // Every event but the measurements; a read that breaks off offers
    // "Продолжить", which reads the rest into the same list and goes away.
    void eventsContinuedAfterBreak()
    {
        TUiFixture f;
        const TSimJournalProfile journal = Journal(0, 60);
        TPages p(f, journal);
        QVERIFY(p.Events->IntervalChoice()->isChecked());
        QVERIFY(!p.Events->ContinueButton()->isVisibleTo(p.Events));
        p.Events->AllChoice()->setChecked(true);
        p.BreakAfter(12);
        p.Click(p.Events->ReadButton());
        const int first = p.Events->List()->model()->rowCount();
        QVERIFY2(first > 0 && first < SimEventCount(journal, false), qPrintable(QString::number(first)));
        QVERIFY(p.Events->ContinueButton()->isVisibleTo(p.Events));
        QCOMPARE(f.Form->StatusColor(), QColor(Qt::red));

        p.Mend();
        p.Click(p.Events->ContinueButton());
        QCOMPARE(p.Events->List()->model()->rowCount(), SimEventCount(journal, false));
        QVERIFY(!p.Events->ContinueButton()->isVisibleTo(p.Events));
        QCOMPARE(f.Form->StatusText(), QStringLiteral("Журнал событий считан"));
        const TLocalDB& store = p.Book().EventStore();
        QSet<qint32> numbers;
        for (int i = 0; i < store.EventCount(); ++i) {
            QVERIFY(store.Event(i)->Type != kLevelType);
            numbers << store.Event(i)->Number;
        }
        QCOMPARE(numbers.size(), store.EventCount());
    }

    // "по" before "с" is refused before any byte goes out; the list stays.
    void intervalEndBeforeStart()
    {
        TUiFixture f;
        TPages p(f, Journal(0, 20));
        p.Events->AllChoice()->setChecked(true);
        p.Click(p.Events->ReadButton());
        const int rows = p.Events->List()->model()->rowCount();
        QVERIFY(rows > 0);

        p.Events->IntervalChoice()->setChecked(true);
        p.Events->FromPicker()->setDateTime(QDateTime(QDate(2024, 3, 2), QTime(0, 0)));
        p.Events->ToPicker()->setDateTime(QDateTime(QDate(2024, 3, 1), QTime(23, 59)));
        const qint64 before = f.Engine.Counters().RequestsReceived;
        p.Events->ReadButton()->click();
        QCOMPARE(f.Boxes.Texts(), QStringList{QStringLiteral("Некорректно указан временной интервал")});
        QCOMPARE(f.Engine.Counters().RequestsReceived, before);
        QCOMPARE(p.Events->List()->model()->rowCount(), rows);

        // Without its "по" the interval is open at the end: the same read goes.
        p.Events->ToBox()->setChecked(false);
        p.Click(p.Events->ReadButton());
        QCOMPARE(f.Boxes.Texts().size(), 1);
    }

    // A header click sorts by that column in its first direction (moments
    // newest first), the next click turns it round; the measurement list's
    // own sort leaves the event list alone.
    void eventAndLevelSorts()
    {
        TUiFixture f;
        TPages p(f, Journal(0, 40));
        p.Events->AllChoice()->setChecked(true);
        p.Click(p.Events->ReadButton());
        QTableView* list = p.Events->List();
        // The simulator numbers its events in the order of their moments.
        list->horizontalHeader()->sectionClicked(TEventOrder::ecMoment);
        const QStringList newestFirst = p.Column(list, TEventOrder::ecNumber);
        QCOMPARE(newestFirst.constFirst(), QStringLiteral("40"));
        QCOMPARE(newestFirst.constLast(), QStringLiteral("1"));
        list->horizontalHeader()->sectionClicked(TEventOrder::ecMoment);
        QCOMPARE(p.Column(list, TEventOrder::ecNumber).constFirst(), QStringLiteral("1"));
        QCOMPARE(p.Book().Events().Column(), int(TEventOrder::ecMoment));

        p.Click(p.Levels->ReadButton());
        QTableView* levels = p.Levels->List();
        QVERIFY(levels->model()->rowCount() > 1);
        levels->horizontalHeader()->sectionClicked(TLevelList::lcId);
        levels->horizontalHeader()->sectionClicked(TLevelList::lcId);
        const QStringList ids = p.Column(levels, TLevelList::lcId);
        QVERIFY(ids.constFirst().toInt() > ids.constLast().toInt());
        QCOMPARE(p.Book().Events().Column(), int(TEventOrder::ecMoment));
        QVERIFY(p.Book().Events().SecondDirection());
    }

    // The measurements take the events' store: the event list empties and
    // "Продолжить" goes, so that a continued read never mixes the two.
    void levelsTakeTheEventStore()
    {
        TUiFixture f;
        const TSimJournalProfile journal = Journal(0, 80);
        TPages p(f, journal);
        p.Events->AllChoice()->setChecked(true);
        p.BreakAfter(10);
        p.Click(p.Events->ReadButton());
        QVERIFY(p.Events->ContinueButton()->isVisibleTo(p.Events));
        p.Mend();

        p.Levels->LastBox()->setChecked(false);
        p.Click(p.Levels->ReadButton());
        QCOMPARE(f.Form->StatusText(), QStringLiteral("Журнал измерений считан"));
        QCOMPARE(p.Events->List()->model()->rowCount(), 0);
        QVERIFY(!p.Events->ContinueButton()->isVisibleTo(p.Events));
        QCOMPARE(p.Levels->List()->model()->rowCount(), SimEventCount(journal, true));
        for (const QString& tank : p.Column(p.Levels->List(), TLevelList::lcTank))
            QVERIFY(!tank.isEmpty());
    }

    // The history shows once a read has succeeded: a level line and a
    // volume line per tank, each holding that tank's rows in time order;
    // when a row is chosen the other tanks' lines go pale.
    void levelHistory()
    {
        TUiFixture f;
        TPages p(f, Journal(0, 150));
        TTankHistoryChart* chart = p.Levels->Chart();
        QCOMPARE(chart->accessibleName(), QStringLiteral("История измерений"));
        p.Levels->LastBox()->setChecked(false);
        p.BreakAfter(0);
        p.Click(p.Levels->ReadButton());
        QVERIFY(f.Form->StatusText().startsWith(QStringLiteral("Ошибка")));
        QVERIFY(!chart->isVisibleTo(p.Levels));
        p.Mend();
        p.Click(p.Levels->ReadButton());
        QVERIFY(chart->isVisibleTo(p.Levels));

        // What the list shows, by tank: (moment, level) in list order.
        QTableView* list = p.Levels->List();
        QMap<qint64, QList<QPointF>> rows;
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            const QDateTime at = QDateTime::fromString(p.Cell(list, row, TLevelList::lcMoment), QStringLiteral("dd.MM.yyyy hh:mm:ss"));
            const QString level = p.Cell(list, row, TLevelList::lcLevel).replace(u',', u'.');
            rows[p.Cell(list, row, TLevelList::lcTank).toLongLong()].append(QPointF(double(PackMoment(at)), level.toDouble()));
        }
        QVERIFY(rows.size() > 1);
        QCOMPARE(chart->LevelLines().keys(), rows.keys());
        QCOMPARE(chart->VolumeLines().keys(), rows.keys());
        for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
            QList<QPointF> drawn = chart->LevelLines().value(it.key())->points();
            QCOMPARE(drawn.size(), it.value().size());
            QCOMPARE(chart->VolumeLines().value(it.key())->points().size(), it.value().size());
            for (qsizetype i = 1; i < drawn.size(); ++i)
                QVERIFY(drawn[i - 1].x() <= drawn[i].x());
            // The list shows two decimals; the line holds the level itself.
            for (QPointF& point : drawn)
                point.setY(std::round(point.y() * 100) / 100);
            for (const QPointF& shown : it.value())
                QVERIFY2(drawn.contains(shown), qPrintable(QStringLiteral("tank %1 lacks %2").arg(it.key()).arg(shown.x())));
        }

        const int row = list->model()->rowCount() - 1;
        const qint64 tank = p.Cell(list, row, TLevelList::lcTank).toLongLong();
        list->setCurrentIndex(list->model()->index(row, 0));
        QCOMPARE(chart->Highlighted(), tank);
        // The other tanks go pale; each volume is paler than its level.
        const auto lightness = [](const QLineSeries* s) { return s->pen().color().lightness(); };
        const int chosen = lightness(chart->LevelLines().value(tank));
        QMap<qint64, int> faded;
        for (auto it = chart->LevelLines().cbegin(); it != chart->LevelLines().cend(); ++it) {
            if (it.key() != tank)
                QVERIFY(lightness(it.value()) > chosen);
            QVERIFY(lightness(chart->VolumeLines().value(it.key())) > lightness(it.value()));
            faded.insert(it.key(), lightness(it.value()));
        }
        // No row chosen, no tank pale.
        list->setCurrentIndex(QModelIndex());
        QCOMPARE(chart->Highlighted(), 0);
        for (auto it = chart->LevelLines().cbegin(); it != chart->LevelLines().cend(); ++it)
            QVERIFY(it.key() == tank ? lightness(it.value()) == chosen : lightness(it.value()) < faded.value(it.key()));
    }

    // In in-house mode the numbers the controller skipped are listed below
    // the list; elsewhere the box stays hidden.
    void diagnosticsInHouse()
    {
        TUiFixture f;
        TPages p(f, Journal(0, 4));
        // Identifiers 1, 2, 3, 4 answered as 7, 8, 12, 13; read newest first.
        f.Engine.SetHandler(44, [](TkhCommand& command, TSimDevice& device) {
            TSimAnswer answer = SimEventJournal(command, device);
            const auto renumber = [](TSimAnswer& a) {
                static const QHash<qint64, qint64> numbers{{1, 7}, {2, 8}, {3, 12}, {4, 13}};
                if (a.Args.size() > 2 && numbers.contains(a.Args[1].Value.toLongLong()))
                    a.Args[1].Value = numbers.value(a.Args[1].Value.toLongLong());
            };
            renumber(answer);
            for (TSimAnswer& more : answer.More)
                renumber(more);
            return answer;
        });
        TEventsPage inHouse(f.Bench(), true);
        p.Events->AllChoice()->setChecked(true);
        p.Click(p.Events->ReadButton());
        QCOMPARE(p.Events->List()->model()->rowCount(), SimEventCount(Journal(0, 4), false));
        QCOMPARE(inHouse.Diagnostics()->toPlainText(), QStringLiteral("Пропуски:\n8"));
        QVERIFY(!inHouse.Diagnostics()->isHidden());
        QVERIFY(p.Events->Diagnostics()->isHidden());
        // Ctrl+A selects every line, to be copied.
        QTest::keyClick(inHouse.Diagnostics(), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(inHouse.Diagnostics()->textCursor().selectedText(), QStringLiteral("Пропуски:\u20298"));
    }

    // The report holds the parameters and the fills shown, and opens; a
    // file that cannot be made is named with its reason and nothing opens.
    void htmlReport()
    {
        TUiFixture f;
        TPages p(f, Journal(12, 0));
        p.Click(p.Fills->ReadButton());
        const QString path = m_dir.filePath(QStringLiteral("report.html"));
        SaveAs(path);
        TriggerMenu(*f.Form, QStringLiteral("Экспорт табличных данных в HTML"));
        const QByteArray page = Contents(path);
        QVERIFY(page.startsWith("<html>\r\n"));
        QVERIFY(page.endsWith("</html>\r\n") || page.endsWith("</html>"));
        QVERIFY(page.contains(ToCp1251(QStringLiteral("<H2 ALIGN=\"center\">Параметры</H2>"))));
        QVERIFY(page.contains(ToCp1251(QStringLiteral("<H2 ALIGN=\"center\">Журнал наливов</H2>"))));
        QCOMPARE(m_opened, QStringList{path});

        // A folder cannot be made under a plain file.
        g_folders->WriteFile(QStringLiteral("plain"), "x");
        const QString bad = QDir(g_folders->Path()).filePath(QStringLiteral("plain/report.html"));
        SaveAs(bad);
        TriggerMenu(*f.Form, QStringLiteral("Экспорт данных в HTML"));
        QCOMPARE(f.Boxes.Requests.size(), 1);
        QVERIFY2(f.Boxes.Requests[0].Text.contains(QDir::toNativeSeparators(bad)), qPrintable(f.Boxes.Requests[0].Text));
        QCOMPARE(m_opened.size(), 1);
    }

    // The fill states to the CSV file, the other events to its companion;
    // opened only when the engineer says "Да".
    void fillStateExport()
    {
        TUiFixture f;
        TPages p(f, Journal(0, 50));
        p.Events->AllChoice()->setChecked(true);
        p.Click(p.Events->ReadButton());
        const QString csv = m_dir.filePath(QStringLiteral("states.csv"));
        SaveAs(csv);
        f.Boxes.Answer(false);
        TriggerMenu(*f.Form, QStringLiteral("Экспорт журнала событий (состояние налива)"));
        QCOMPARE(f.Boxes.Texts(), QStringList{QStringLiteral("Экспорт завершен. Открыть файл?")});
        QVERIFY(m_opened.isEmpty());
        const QByteArray states = Contents(csv);
        const QByteArray others = Contents(m_dir.filePath(QStringLiteral("states.txt")));
        const int events = p.Events->List()->model()->rowCount();
        QCOMPARE(states.count("\r\n") - 1 + others.count("\r\n"), qsizetype(events));

        const QString again = m_dir.filePath(QStringLiteral("again.csv"));
        SaveAs(again);
        f.Boxes.Answer(true);
        TriggerMenu(*f.Form, QStringLiteral("Экспорт журнала событий (состояние налива)"));
        QCOMPARE(m_opened, QStringList{again});
    }

    // With the driver busy every read button is refused and changes nothing.
    void busyDriver()
    {
        TUiFixture f;
        TPages p(f, Journal(5, 20));
        p.Events->AllChoice()->setChecked(true);
        p.Click(p.Events->ReadButton());
        const int events = p.Events->List()->model()->rowCount();
        THeldBatch held(f.Bench());
        for (QPushButton* b : {p.Fills->ReadButton(), p.Events->ReadButton(), p.Levels->ReadButton()}) {
            b->click();
            QCOMPARE(f.Form->StatusText(), QStringLiteral("Драйвер занят"));
        }
        QCOMPARE(p.Events->List()->model()->rowCount(), events);
        held.Release();
        QTRY_VERIFY(f.Bench().Idle());
    }

    // Buttons that talk to the controller wait for the link.
    void buttonsFollowTheLink()
    {
        TUiFixture f;
        auto* fills = qobject_cast<TFillsPage*>(f.Form->Page(tsFills));
        auto* events = qobject_cast<TEventsPage*>(f.Form->Page(tsEvents));
        auto* levels = qobject_cast<TLevelsPage*>(f.Form->Page(tsLevels));
        for (QPushButton* b : {fills->ReadButton(), events->ReadButton(), levels->ReadButton()})
            QVERIFY(!b->isEnabled());
        f.OpenLink();
        for (QPushButton* b : {fills->ReadButton(), events->ReadButton(), levels->ReadButton()})
            QVERIFY(b->isEnabled());
    }
};

QTEST_MAIN(TJournalPagesTest)
#include "test_journal_pages.moc"
