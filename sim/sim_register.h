#pragma once
// Registers as the simulated controller and its extension modules keep
// them: typed values with the error codes reads and writes answer, and what
// the register commands need of whatever holds them.

#include "protocol/register_address.h"
#include "sim/sim_values.h"

#include <QMap>
#include <QString>
#include <QVariantList>

struct TSimRegister {
    TRegAddress Addr = DefaultRegAddress();
    quint8 Type = vtInteger;
    QVariantList Values;
    // Empty: reads answer the values. Otherwise the error code every read
    // answers ("5" not supported, "4.5" temporarily unavailable, ...).
    QString Status;
    // Empty: writes are taken. Otherwise the code every write answers.
    QString WriteError;
    // Reads answer "5", as for a register the controller does not report;
    // writes are taken.
    bool WriteOnly = false;
    // Above 0: the longest text a write may bring (characters, one byte each
    // in code page 1251); a longer one is refused with "3".
    int MaxChars = 0;
};

// One key per register: default components (anything below 2) all count as
// 1, so an address read off the wire, one parsed from "452.-8.3" and one
// built from a register number alone find the same register.
QString SimRegKey(const TRegAddress& addr);

// An error code the wire can carry ("5", "4.5"), in its canonical text, or
// empty when the text is not one: a first component below 2 cannot be sent.
QString CanonicalErrorCode(const QString& text);

// What a read of a register gives: an error code, or the values and their type.
struct TSimRead {
    QString Error;
    quint8 Type = vtInteger;
    QVariantList Values;
};

// Reads, checks and carries out register writes for the register commands:
// the controller itself, or a module behind it.
class TSimRegisterStore {
public:
    virtual ~TSimRegisterStore() = default;
    // A register the store lacks is not supported ("5").
    virtual TSimRead Read(const TRegAddress& addr) const = 0;
    // The error code a write is refused with, or empty and *type set to the
    // type its values are read under.
    virtual QString CheckWrite(const TRegAddress& addr, quint8* type) const = 0;
    // Above 0: the longest text the register takes.
    virtual int MaxChars(const TRegAddress&) const { return 0; }
    // Written values replace the leading values, so that writing the first
    // value of a multi-value register keeps the others.
    virtual void ApplyWrite(const TRegAddress& addr, const QVariantList& values) = 0;
};

using TSimRegisters = QMap<QString, TSimRegister>; // by SimRegKey

// The register commands on a plain set of registers.
TSimRead SimReadRegisterOf(const TSimRegisters& regs, const TRegAddress& addr);
QString SimCheckWriteOf(const TSimRegisters& regs, const TRegAddress& addr, quint8* type);
int SimMaxCharsOf(const TSimRegisters& regs, const TRegAddress& addr);
void SimApplyWriteTo(TSimRegisters& regs, const TRegAddress& addr, const QVariantList& values);

// Throws ESimError naming the text when it is not a register address.
TRegAddress SimRegAddress(const QString& text);
// Checks and normalises a register (address, type, values, codes) for the
// model; throws ESimError with what is wrong.
TSimRegister CheckedSimRegister(const TSimRegister& reg);
