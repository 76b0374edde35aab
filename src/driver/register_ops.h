#pragma once
// Register reads and writes over the exchange: one at a time, or batched
// into as few requests as the packet size allows.

#include "driver/batched_requests.h"
#include "protocol/records.h"

#include <QString>
#include <QVariant>

class TExchanger;
class TkhCommand;

class TRegisterOps {
public:
    explicit TRegisterOps(TExchanger& exchanger) : m_x(exchanger) {}

    // Values under ValType into Value, or the answer's code into ErrText
    // (false). An answer that holds no value of that type fails too, with
    // its text in ErrText and in the batch's error text.
    bool ReadReg(TRegRec& rec, const QString& caption);
    // As ReadReg with every value read by its own kind; ValType gets the
    // kind found.
    bool ReadRegAnyType(TRegRec& rec, const QString& caption);
    // ReadReg on a temporary record: its code and first value.
    bool ReadRegValue(const TRegAddress& addr, quint8 type, const QString& caption, QString& errText, QVariant& value);
    // Per record its values or its code. With stopAtError the first code
    // ends the reading (false) and later records keep what they held. False
    // too when the session lapsed. progress says how far it got, also when
    // an exception ends it.
    bool ReadRegs(TRegArray& recs, const QString& caption, bool stopAtError, TBatchProgress* progress = nullptr);
    // The first value under ValType; the answer's code into ErrText (false).
    // A value the wire cannot carry raises its register's error.
    bool WriteReg(TRegRec& rec, const QString& caption);
    // Per record the code it was answered with, empty when written. Every
    // value is checked and packed before anything is sent; one the wire
    // cannot carry, or that fits no request, raises its register's error.
    // False when the session lapsed.
    bool WriteRegs(TRegArray& recs, const QString& caption, TBatchProgress* progress = nullptr);

private:
    bool ReadRegImpl(TRegRec& rec, const QString& caption, bool anyType);
    bool ReadFirstValue(TkhCommand& cmd, qint32 answeredReg, TRegRec& rec, bool anyType);
    void AppendValues(TkhCommand& cmd, TRegRec& rec, bool anyType);

    TExchanger& m_x;
};

// "Значение регистра R не может быть записано: why".
QString RegisterValueError(const TRegRec& rec, const QString& why);
