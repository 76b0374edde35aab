#pragma once
// The records of the simulated journals, made on demand: the same seed and
// position always give the same record, and a record given in the profile
// wins over the made one.

#include "sim/sim_journal_state.h"

// Fill record i (0 <= i < Fills.Count): the fourteen fields of table 7.
TSimRecord SimFillRecord(const TSimJournalProfile& p, qint32 i);

// Event i (0 <= i < Events.Count): type, moment, the type's fields. The made
// events come in the usual mix of every type the controller knows, plus now
// and then one of a type it has no name for; their moments keep the order.
TSimRecord SimEventRecord(const TSimJournalProfile& p, qint32 i);
// The event's type code (its first field).
qint32 SimEventType(const TSimRecord& event);

// The device log: its length and count bytes from offset (fewer at the end).
qint64 SimDevLogSize(const TSimJournalProfile& p);
QByteArray SimDevLogBytes(const TSimJournalProfile& p, qint64 offset, qint64 count);
