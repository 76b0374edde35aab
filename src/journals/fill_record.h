#pragma once
// The fill journal's records as the controller's tables give them (table 2:
// wallets, table 7: fills), and what the fill reader makes of them before the
// store takes them.

#include "journals/local_db.h"
#include "protocol/records.h"

#include <QString>

constexpr int kWalletTable = 2;
constexpr int kFillTable = 7;

// A request for wallet record recNo: one required integer, the wallet's code.
TTableRec WalletTableRec(qint32 recNo);
// A request for fill record recNo: the fourteen fields with their types,
// the optional ones with their defaults.
TTableRec FillTableRec(qint32 recNo);

// A wallet record read back: its code.
qint32 WalletCodeOf(const TTableRec& rec);

// The text of a card field: a string as it is; a number in upper-case
// hexadecimal without leading zeros. A card of 0 (number or "0") is, with
// names, the cash name for fill type 0, the overfill name for type 3 and empty
// otherwise; without names it is empty.
QString FillCardText(const QVariant& value, bool withNames, qint32 fillType, const TLocalDB& db);

// A fill record read back, the card texts worked out. fillId is the record's
// identifier (-1 when the controller does not report them).
TFillInput FillInputOf(const TTableRec& rec, const QString& device, qint64 fillId, const TLocalDB& db);

// The caption of the controller on its fills: the device name and the
// identification number in brackets, or the number alone when the name is
// empty or is that number. No name at all (register 507 failed) counts as
// "Kelvo-740".
QString FillDeviceCaption(const QString* name, qint64 deviceId);

// The correction of the fill identifiers for a controller, from fix.ini:
// section "Dev_<id>", key "FirstFillID"; 0 without the file or the key.
qint64 FixDelta(const QString& fixIniPath, qint64 deviceId);
