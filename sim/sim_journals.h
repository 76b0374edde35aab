#pragma once
// The simulated controller's journals: what it answers about them and how
// tests and profiles set them up. The content is in sim_journal_state.h, the
// made records in sim_journal_records.h; sim/README.md describes the wire.

#include "sim/sim_answer.h"
#include "sim/sim_device.h"

#include <QJsonValue>

class TkhCommand;

// The journals' registers: 1 (state), 2 (wallets), 7 (fills), 515 (events)
// and 632 (first fill identifier; removed when none).
enum TSimJournalRegister : qint32 {
    sjState = 1,
    sjWalletCount = 2,
    sjFillCount = 7,
    sjEventCount = 515,
    sjFirstFillId = 632,
};
constexpr qint32 kSimWalletTable = 2;
constexpr qint32 kSimFillTable = 7;
constexpr qint32 kSimEventTable = 8;
// The most events command 44 hands out for one request.
constexpr qint32 kSimMaxEventsAsked = 1000;
// Register 632 is 64-bit on the wire: room is left for the records after it.
constexpr qint64 kSimMaxFirstFillId = 9000000000000000000LL;

// Replaces the journals' content (the faults stay) and lays the counts out
// onto the registers.
void SetSimJournals(TSimDevice& device, const TSimJournalProfile& profile);
TSimJournalProfile SimJournalsOf(TSimDevice& device);

// --- faults
// After n more journal records (fills, events, device-log blocks) the
// controller falls silent; -1 never. Clear the engine's faults to revive it.
void SimBreakJournalsAfter(TSimDevice& device, qint64 n);
// The next n journal commands are answered with code.
void SimBusyJournals(TSimDevice& device, qint32 n, const QString& code = QStringLiteral("4"));
// The next n commands 44 get no answer command at all.
void SimEmptyEventAnswers(TSimDevice& device, qint32 n);

// --- the commands
// 44 [start] [count] [mode type...]: events from start (missed: the newest
// when a count is given, else the oldest), walking back towards older events
// when a count is given and forward otherwise, keeping to the filter (mode 1:
// only the types, 2: all but them). Each answer command: next number (missed
// when left out), identifier, type, moment, fields; "next, missed, 1" tells
// the tool to continue from next; "missed, missed, 0" says there is no more.
TSimAnswer SimEventJournal(TkhCommand& command, TSimDevice& device);
// 46 offset: blocks "offset, bytes" from the offset (negative: from the end)
// while the frame has room; "missed" when there is no more.
TSimAnswer SimDeviceLog(TkhCommand& command, TSimDevice& device);
// 6 table record: tables 2, 7 and 8 from the journals (unless the device has
// a generic table of that number); every other table as SimReadTable.
TSimAnswer SimJournalReadTable(TkhCommand& command, TSimDevice& device);

// The profile's "journals" object laid onto state. Throws ESimError
// "origin: journals.where: what".
void ApplySimJournalProfile(const QJsonValue& value, const QString& origin, TSimDeviceState& state);
