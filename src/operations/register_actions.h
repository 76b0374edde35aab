#pragma once
// Reading and writing registers: one at a time, a selection from a parameter
// catalogue, a caller's register array, and a run of registers that differ in
// one index field. Code 5 (not supported) and 4.5 (temporarily unavailable)
// are statuses of a parameter here, not failures of the batch.

#include "driver/action.h"
#include "driver/batched_requests.h"
#include "operations/first_refusal.h"
#include "protocol/records.h"
#include "model/param.h"

#include <QList>
#include <array>
#include <bitset>
#include <exception>

class TKelvoDriver;

// The window's current number per parameter group (side, hose address,
// protocol, tank, terminal side ...), indexed by group.
using TSelectorTable = std::array<qint32, kGroupCount>;

// Catalogue positions 0..255; an empty set stands for every entry. Entries
// at position 256 and beyond are never covered.
class TSelectionSet {
public:
    static constexpr int kSize = 256;

    TSelectionSet() = default;
    TSelectionSet(std::initializer_list<int> positions);
    // Positions outside 0..255 are ignored.
    void Include(int position);
    bool IsEmpty() const { return m_bits.none(); }
    bool Covers(int position) const;

private:
    std::bitset<kSize> m_bits;
};

// The code followed by thirty fields of 1; the group's address position gets
// the number whatever it is (groups without a position add nothing).
TRegAddress GroupRegAddress(qint32 code, int group, qint32 number);
// The entry's first register followed by thirty fields of 1; the group's
// address position gets the selector's number when it is above 1.
TRegAddress ParamRegAddress(const TParam& param, const TSelectorTable& selectors);

class TActionReadReg : public TAction {
public:
    // With a catalogue entry the value type is the entry's KindCode.
    // No caption: "Чтение регистра".
    TActionReadReg(const TRegAddress& addr, const QString& caption, TAddrMode addrMode, quint8 valType,
                   TParam* param = nullptr);
    // Not supported or temporarily unavailable: the batch's error text becomes
    // exactly that code, for the window to show as the parameter's status.
    bool Execute() override;

    TRegRec Reg;
    TParam* const Param; // not owned

protected:
    virtual bool ReadOne();
};

// Reads every value by its own type; ValType gets the type found.
class TActionReadAnyReg : public TActionReadReg {
public:
    using TActionReadReg::TActionReadReg;

protected:
    bool ReadOne() override;
};

class TActionWriteReg : public TAction {
public:
    // A register number alone: every index field 0. No caption: "Запись параметра".
    TActionWriteReg(qint32 reg, const QString& caption, quint8 valType, const QVariant& value);
    // With a catalogue entry the value type is the entry's KindCode.
    TActionWriteReg(const TRegAddress& addr, quint8 valType, TParam* param, const QVariant& value);
    bool Execute() override;

    TRegRec Reg;
    TParam* const Param; // not owned
};

// The catalogue outlives the batch, and the driver thread only reads the
// entries' definitions: values and statuses are stored into the entries by
// callAfter on the main thread, where the window reads them.
class TActionReadAllReg : public TAction {
public:
    TActionReadAllReg(TParamList* list, const TSelectionSet& selection, const TSelectorTable& selectors);
    bool Execute() override;
    bool callAfter() override;
    // What callAfter does, for a caller that runs Execute itself.
    void ApplyResults();

    // The positions read, with the register each was read into.
    const QList<int>& Positions() const { return m_positions; }
    const TRegArray& Regs() const { return m_regs; }

private:
    struct TResult {
        int Position;
        TValueEx Value;
        QString StatusText; // empty: leave the entry's as it is
    };
    // The results of the first count registers, and the first code that is
    // an error of its entry.
    TFirstRefusal TakeResults(int count);

    TParamList* m_list;
    TSelectionSet m_selection;
    TSelectorTable m_selectors;
    QList<int> m_positions;
    TRegArray m_regs;
    QList<TResult> m_results;
};

// Code 8 (and 8.x) is no failure here. The entries' values are read on the
// driver thread: the window leaves them alone while the batch runs.
class TActionWriteAllReg : public TAction {
public:
    TActionWriteAllReg(TParamList* list, const TSelectionSet& selection, const TSelectorTable& selectors);
    bool Execute() override;

    // The positions written, with each register's answer (ErrText), and how
    // many of them went out and were answered, also after a failure.
    const QList<int>& Positions() const { return m_positions; }
    const TRegArray& Regs() const { return m_regs; }
    const TBatchProgress& Progress() const { return m_progress; }

private:
    TParamList* m_list;
    TSelectionSet m_selection;
    TSelectorTable m_selectors;
    QList<int> m_positions;
    TRegArray m_regs;
    TBatchProgress m_progress;
};

// Copies of the caller's records start with ErrText = the text of their value;
// the exchange replaces it for every register the device answers.
TRegArray CopiedRegs(const TRegArray& regs);

class TActionReadRegs : public TAction {
public:
    TActionReadRegs(const TRegArray& regs, const QString& caption);
    bool Execute() override;

    TRegArray Regs;
};

class TActionWriteRegs : public TAction {
public:
    TActionWriteRegs(const TRegArray& regs, bool ignoreUnsupported, const QString& caption);
    bool Execute() override;

    TRegArray Regs;
    const bool IgnoreUnsupported;
    // How many registers went out and were answered, also after a failure:
    // the codes of the others are not the device's.
    TBatchProgress Progress;
};

// Reads base address with the field at position (1..30) set to 1, 2, ...
// count, stopping at the first register that answers an error code, and
// leaves in target the registers read before it (before a lost link too).
// The caller keeps target untouched until the batch has ended.
// The run itself, for actions that read one inside their own step: fresh
// records from the base address with the varying field set to 1..count,
// read with stop at error, cut to those read before the first code. A
// trailing code 5 leaves no error text. Raises what the exchange raises;
// target then holds the run answered before the failure (none without
// progress).
bool ReadRegRun(TKelvoDriver& driver, TRegArray& target, const QString& caption, int count, int position,
                quint8 valType, const QString& baseAddr, TBatchProgress* progress = nullptr);

// The message of an exception, as actions put it into the batch's error text.
QString ExceptionText(const std::exception& e);

class TActionReadRegList : public TAction {
public:
    TActionReadRegList(TRegArray& target, const QString& caption, int count, int position, quint8 valType,
                       const QString& baseAddr);
    // True when at least one register was read.
    bool Execute() override;

private:
    // Keeps the records before the first error among the first answered.

    TRegArray& m_target;
    int m_count;
    int m_position;
    quint8 m_valType;
    QString m_baseAddr;
};
