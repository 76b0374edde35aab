#pragma once
// What the simulated controller's journals hold, as plain values: the fill
// journal and its wallets, the event journal and the device log. Records are
// made on demand from a seed and their position (sim_journal_records.h), so
// a journal of a hundred thousand events costs nothing to set up; records
// given explicitly replace the made ones at their positions.

#include "sim/sim_values.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// A run of records made from a seed: record i happens at Start + i × Interval
// seconds plus a little that keeps the moments in order.
struct TSimRecordRun {
    qint32 Count = 0;
    quint64 Seed = 1;
    QDateTime Start = QDateTime(QDate(2024, 3, 1), QTime(6, 0));
    qint32 Interval = 300; // seconds
};

struct TSimJournalProfile {
    // Register 1: 0 when the journal is in working mode.
    qint32 State = 0;
    // Table 2 and register 2: the wallets' codes in order.
    QList<qint32> Wallets;
    // Register 632, the identifier of fill record 0; none: not answered.
    std::optional<qint64> FirstFillId;

    // Table 7 and register 7. A fill record's fields: moment, wallet, card,
    // volume, type, totaliser, hose address, side, hose, fuel, order ID, tank,
    // mass, second card.
    TSimRecordRun Fills;
    QMap<qint32, TSimRecord> FillRecords;

    // Register 515, command 44 and table 8. An event's fields: type, moment,
    // then the type's own. Event i has the identifier FirstEventId + i.
    TSimRecordRun Events;
    qint32 FirstEventId = 1;
    QMap<qint32, TSimRecord> EventRecords;
    // false: an old controller that answers command 44 with code 2.
    bool EventCommand = true;
    // Command 44 gives the number of the next event in every event it
    // sends; false leaves it out (the tool then counts on).
    bool NextNumbers = true;
    // Events command 44 looks at per request before it tells the tool to
    // continue with a new request (a filter that matches little).
    qint32 ScanLimit = 500;

    // Command 46: the log's bytes, given or made (Size bytes of lines).
    QByteArray LogText;
    qint32 LogSize = 0;
    quint64 LogSeed = 1;
    // Bytes per block of an answer.
    qint32 LogBlock = 96;

    // A fault from the start (TSimJournalFaults::BreakAfter); -1: none.
    qint64 BreakAfter = -1;
};

// Misbehaviour of the journals, set by tests.
struct TSimJournalFaults {
    // Journal records (fills, events, device log blocks) answered before the
    // controller falls silent for good; -1: never.
    qint64 BreakAfter = -1;
    qint64 Served = 0;
    // The next Busy journal commands (44, 46, table reads of 2, 7, 8) are
    // answered with BusyCode.
    qint32 Busy = 0;
    QString BusyCode = QStringLiteral("4");
    // The next n commands 44 get no answer command at all.
    qint32 EmptyEventAnswers = 0;
};

struct TSimJournals {
    TSimJournalProfile Profile;
    TSimJournalFaults Faults;
};
