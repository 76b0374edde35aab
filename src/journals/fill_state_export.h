#pragma once
// The fill-state export of the event journal: a CSV file of the fill-state
// events (type 14) and a companion text file of every other event, both in
// the event list's order, code page 1251 with CR LF. Plain value code; the
// caller writes the pair with SaveWholeFiles.
//
// Fields are separated by ";"; a field that holds ";", a quote or a line
// break (a card, a controller's message) is quoted, quotes doubled.

#include <QByteArray>
#include <QString>

class TEventOrder;
class TLocalDB;

struct TFillStateFiles {
    QByteArray Csv;
    QByteArray Txt;
};

// Events in the order's rows; the order must be applied to this store.
// Throws EKelvoException for a text code page 1251 cannot hold.
TFillStateFiles FillStateBytes(const TLocalDB& db, const TEventOrder& order);

// The companion's path: the CSV path with the extension ".txt". Throws
// EKelvoException when that is the CSV path itself.
QString FillStateTextPath(const QString& csvPath);

// A field as the export writes it.
QString FillStateField(const QString& text);

// Writes the pair: the CSV file at csvPath and its companion beside it, both
// whole or neither (SaveWholeFiles). Throws EKelvoException naming the path
// and the reason.
void SaveFillState(const TLocalDB& db, const TEventOrder& order, const QString& csvPath);
