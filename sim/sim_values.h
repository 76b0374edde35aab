#pragma once
// Typed values as the simulated controller keeps them, and how they go into
// an answer and come out of a request.

#include "protocol/value_types.h"

#include <QList>
#include <QString>
#include <QVariant>

class TkhCommand;
class TkhParser;

// One typed value: a table field, or one element of a register's values.
struct TSimValue {
    quint8 Type = vtInteger;
    QVariant Value;

    friend bool operator==(const TSimValue& a, const TSimValue& b)
    {
        return a.Type == b.Type && a.Value == b.Value;
    }
};
using TSimRecord = QList<TSimValue>;

// The value types a register can hold: 0..7 and 9. Table fields may also be
// a skipped argument (10), which lets a record leave a field out.
bool IsRegisterValueType(int type);
bool IsFieldValueType(int type);

// The variant a value of that type is kept as: quint8, qint32, qint64,
// TCurrency, double, QDate, QDateTime, QString; a bit field as its "0"/"1"
// text; a skipped field as null. False when v cannot be taken as that type.
bool NormaliseSimValue(quint8 type, const QVariant& v, QVariant& out);

// Appends one value under its type (a date as three numbers, a date and time
// as six). False when it does not fit; the caller rolls the command back.
bool WriteSimValue(TkhParser& parser, quint8 type, const QVariant& value);

// Reads every argument left in the command under type into out. False on an
// argument that cannot be read under type (out then holds what came before).
bool ReadSimValues(TkhCommand& command, quint8 type, QVariantList& out);
