#pragma once
// The extension modules the controller sees, as it lists them in register
// 617: one slot per value of index field 3 (1..16), each answering the
// module's ID and type, or an error code when the slot is empty. One read
// of the sixteen registers (TActionReadRegs) fetches the list.

#include "protocol/records.h"

#include <QList>
#include <QString>

class TKelvoDriver;

constexpr qint32 kModuleListRegister = 617;
constexpr int kModuleListSlots = 16;
// A module ID travels as one number of at most 15 digits.
constexpr quint64 kMaxModuleId = 999999999999999ULL;
inline const QString kModuleListCaption = QStringLiteral("Чтение списка дополнительных устройств");

struct TModuleEntry {
    int Slot = 0;
    quint64 Id = 0;
    qint32 Type = 0;

    // "ID: 100000000001 (Kelvo-550)".
    QString Text() const;
};

struct TModuleList {
    QList<TModuleEntry> Entries;
    // What to show as an error, empty when nothing: the batch's failure
    // (entries read before it stay listed), or, when no slot named a module,
    // the first slot's error as the message of command 1.
    QString Error;
};

// The sixteen slots. Their values are read by their own kind (value type
// 13) and checked here, so that one slot answering garbage costs that slot
// and not the list (read as integers, a text would end the whole read).
TRegArray ModuleListRegs();
// The list from the slots as the read left them. A slot whose answer is
// not an ID of 1..999999999999999 and a 32-bit type is skipped like an
// empty one, with a message of its own.
TModuleList TakeModuleList(const TRegArray& slotRegs, const QString& batchError, const TKelvoDriver& driver);
