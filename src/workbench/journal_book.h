#pragma once
// The journals the main window's pages show, without a widget: the fills
// read last, the events or tank measurements read last, the event list's
// order, where a broken event read goes on, and the in-house check of the
// event numbers. Fills and events are kept in two stores, so that reading
// one journal never takes the records from under the other's list.
//
// A store is the driver's while a read into it runs: the lists over it are
// emptied (the Changed signals) before the batch starts and filled again
// once it has ended.

#include "journals/event_order.h"
#include "journals/fill_list.h"
#include "journals/journal_progress.h"
#include "journals/level_list.h"
#include "journals/local_db.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>

class TWorkbench;

class TJournalBook : public QObject {
    Q_OBJECT
public:
    enum TEventChoice { ecAll, ecInterval, ecLast };
    struct TEventQuery {
        TEventChoice Choice = ecAll;
        // An invalid moment leaves that end of the interval open.
        QDateTime From;
        QDateTime To;
        qint32 Count = 50;
    };

    explicit TJournalBook(TWorkbench& bench, QObject* parent = nullptr);

    // The readers' progress notices, for the progress box.
    TJournalProgress& Progress() { return m_progress; }

    // --- fills
    const TFillList& Fills() const { return m_fills; }
    void SortFills(int column, bool ascending);
    // "Считать журнал" of the fill page, after the device ID.
    void ReadFills();

    // --- events
    const TLocalDB& EventStore() const { return m_eventStore; }
    const TEventOrder& Events() const { return m_events; }
    // A header click on the event list.
    void SortEvents(int column);
    // A fresh read empties the store first; a continued one goes on where
    // the last read broke off. An interval whose end comes before its start
    // is refused with a warning box and nothing is read.
    void ReadEvents(const TEventQuery& query, bool continued);
    // "Продолжить" is offered: the last read broke off after storing events.
    bool CanContinue() const { return m_canContinue; }
    // The in-house check of the numbers in the store ("Повторы:", "Пропуски:").
    const QStringList& GapLines() const { return m_gapLines; }
    // The fill-state export of the events in the list's order: the CSV file
    // and its companion, whole or not at all. Throws EKelvoException naming
    // the path and the reason.
    void SaveFillState(const QString& csvPath) const;

    // --- tank measurements; they share the event store
    const TLevelList& Levels() const { return m_levels; }
    void SortLevels(int column, bool ascending);
    // count: the last count measurements, 0 for all.
    void ReadLevels(qint32 count);

signals:
    void FillsChanged();
    void EventsChanged();
    void LevelsChanged();
    // A read of the measurements has ended; its list is filled.
    void LevelsReadEnded(bool succeeded);
    void ContinueChanged(bool shown);

private:
    // Empties the lists over the event store before a read into it.
    void ReleaseEventStore(bool clear);
    void EventsRead(const QString& errText, qint64 continueAt);
    void SetContinue(bool shown);

    TWorkbench& m_bench;
    TJournalProgress m_progress;
    TLocalDB m_fillStore;
    TLocalDB m_eventStore;
    TFillList m_fills{m_fillStore};
    TEventOrder m_events;
    TLevelList m_levels;
    qint64 m_continueAt = 0;
    TEventQuery m_lastQuery;
    bool m_canContinue = false;
    // A read into the event store runs: the driver's thread writes it.
    bool m_eventsReading = false;
    QStringList m_gapLines;
};
