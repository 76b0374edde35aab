#pragma once
// The event journal read into the store. TActionReadEvents reads all events,
// the last N, or on from a continuation number; TActionReadEventsEx the
// events of a date interval; TActionReadLevels the tank measurements
// (type 13). A probe finds out whether the controller answers the event
// command (44, events with their numbers and a type filter) or only the older
// table read (table 8).

#include "driver/action.h"

#include <QDate>
#include <QList>
#include <QSet>

class TJournalProgress;
class TKelvoDriver;
class TLocalDB;
class TkhCommand;

class TActionReadEvents : public TAction {
public:
    // count: the last count events, 0 for all. filter: type codes; the listed
    // types only, or all but them when the first is negative; empty: all.
    // progress, when given, gets the share read (npPercent) when the total is
    // known, else the count (npCount), after every answer.
    TActionReadEvents(TJournalProgress* progress, bool notify, qint32 count, QList<qint32> filter, TLocalDB* db);

    // The event number to start at (0 or less: none). The reader keeps it at
    // the number a later read continues from.
    void SetStartNumber(qint64 number) { m_start = number; }
    qint64 StartNumber() const { return m_start; }
    // Events this action stored.
    qint64 EventsRead() const { return m_read; }

    bool callBefore() override;
    bool Execute() override;
    bool callAfter() override;

protected:
    enum TMethod { mdEventCommand, mdTable, mdFailed, mdLapsed };
    // Finds out the method; mdFailed when the controller answered another
    // code (its message is in the batch's error text).
    TMethod Probe();
    // Events from the store's next event number on, walking back when count
    // is above 0 (count of them), forward otherwise; events numbered below
    // lowest end the read. False when the session lapsed.
    bool ReadByCommand(qint64 count, qint64 lowest = 0);
    bool ReadByTable();
    // The first event number whose date is not before day (a binary search
    // between the oldest and the newest event).
    qint64 FindFirstOnOrAfter(const QDate& day, bool& lapsed);
    void Progress();

    TLocalDB* m_db;
    TJournalProgress* m_progress;
    bool m_notify;
    qint32 m_count;
    QList<qint32> m_filter;
    qint64 m_start = 0;
    qint64 m_total = 0;
    qint64 m_read = 0;
    bool m_levels = false;
    // The numbers of the events in the store: none is stored twice.
    QSet<qint32> m_stored;

private:
    void BuildEventRequest(qint64 from, qint64 count, bool withFilter);
};

class TActionReadEventsEx : public TActionReadEvents {
public:
    // Only the dates count, not the times.
    TActionReadEventsEx(TJournalProgress* progress, const QDate& from, const QDate& to, QList<qint32> filter,
                        TLocalDB* db);
    bool Execute() override;

private:
    QDate m_from;
    QDate m_to;
};

class TActionReadLevels : public TActionReadEvents {
public:
    // count: the last count measurements, 0 for all.
    TActionReadLevels(TJournalProgress* progress, bool notify, qint32 count, TLocalDB* db);
    bool Execute() override;
};
