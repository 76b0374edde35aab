// Inside an extension module: the inner requests it answers, on its own
// registers and calibration tables.

#include "sim/sim_module.h"

#include "protocol/command_args.h"
#include "protocol/exceptions.h"
#include "protocol/kh_command.h"
#include "protocol/kh_parser.h"
#include "sim/sim_commands.h"

namespace {

// Index field that holds the tank number of registers 685 and 686.
constexpr int kTankField = 16;
// The first two arguments of command 69: the table and the fields per row.
constexpr qint32 kTarirTable = 5;
constexpr qint32 kTarirFields = 2;
constexpr int kMaxRowsPerWrite = 3;

const QString kNotNow = QStringLiteral("4");
const QString kReadOnly = QStringLiteral("8");

// A default (unset) tank field counts as tank 1, so a 685 addressed with no tank reads and writes
// tank 1.
qint32 TankOf(const TRegAddress& addr)
{
    return IsDefaultComponent(addr[kTankField]) ? 1 : addr[kTankField];
}

bool IsTableRegister(qint32 code)
{
    return code == kSimTarirRowsReg || code == kSimTarirStateReg;
}

// The module's registers, with 685 and 686 of each tank taken from its
// table.
class TModuleRegisters : public TSimRegisterStore {
public:
    // Keeps a reference to the module, so an instance must not outlive it; SimModuleAnswer makes
    // one per request.
    explicit TModuleRegisters(TSimModule& module) : m_module(module) {}

    TSimRead Read(const TRegAddress& addr) const override
    {
        if (!IsTableRegister(addr[0]))
            return SimReadRegisterOf(m_module.Registers, addr);
        TSimRead r;
        // 685 answers RowCount and 686 answers State, never Rows.size(), so a profile can make the
        // reported count disagree with what command 70 sends.
        const auto tank = m_module.Tanks.constFind(TankOf(addr));
        if (tank == m_module.Tanks.cend()) {
            r.Error = kSimNotSupported;
            return r;
        }
        r.Type = vtInteger;
        r.Values = {addr[0] == kSimTarirRowsReg ? tank->RowCount : tank->State};
        return r;
    }

    QString CheckWrite(const TRegAddress& addr, quint8* type) const override
    {
        if (!IsTableRegister(addr[0]))
            return SimCheckWriteOf(m_module.Registers, addr, type);
        // An unknown tank is refused before the read-only check, so 686 of a missing tank also
        // answers kSimNotSupported.
        if (!m_module.Tanks.contains(TankOf(addr)))
            return kSimNotSupported;
        // The state follows the table: it cannot be set.
        if (addr[0] == kSimTarirStateReg)
            return kReadOnly;
        if (type)
            *type = vtInteger;
        return QString();
    }

    // A row count written to 685 starts a new table of that many rows:
    // write mode until its last row arrives.
    void ApplyWrite(const TRegAddress& addr, const QVariantList& values) override
    {
        if (!IsTableRegister(addr[0])) {
            SimApplyWriteTo(m_module.Registers, addr, values);
            return;
        }
        TSimTarirTank& tank = m_module.Tanks[TankOf(addr)];
        // The old rows are dropped and replaced by RowCount default points; writing 4 leaves State
        // 0 until rows 1..4 arrive through 69, while writing 0 gives an empty, finished table with
        // State 1 at once.
        tank.RowCount = values.value(0).toInt();
        tank.Rows = TTarirData(tank.RowCount);
        tank.State = tank.RowCount == 0 ? 1 : 0;
    }

private:
    TSimModule& m_module;
};

TSimAnswer Refused(const TkhCommand& command, const QString& code)
{
    return TSimAnswer(command.Code()).Add(TSimArg::OfError(code));
}

// 2, with the row count of 685 kept within what a table may hold.
TSimAnswer WriteRegister(TkhCommand& command, TModuleRegisters& regs)
{
    const TArgPtr first = command.PeekArg();
    if (first && first->Kind() == TArgKind::RegAddr &&
        static_cast<const TkhRegAddr*>(first.get())->Addr[0] == kSimTarirRowsReg) {
        // The copy reads the value without moving the original's argument position, so
        // SimWriteRegister still sees the whole command; a value that is not an integer is left
        // for SimWriteRegister to answer.
        TkhCommand probe = command;
        probe.NextArg();
        qint32 rows = 0;
        // A write of 10001 or -1 to 685 answers the address with kSimBadArgument and changes
        // nothing.
        if (probe.GetInteger(rows) && (rows < 0 || rows > kSimMaxTarirRows)) {
            TSimAnswer answer(command.Code());
            answer.Add(TSimArg::OfAddress(static_cast<const TkhRegAddr*>(first.get())->Addr));
            return answer.Add(TSimArg::OfError(kSimBadArgument));
        }
    }
    return SimWriteRegister(command, regs);
}

// 69: 5, 2, tank, first row (1-based), then one to three rows of code and
// value. Only in write mode, and only within the row count.
TSimAnswer WriteRows(TkhCommand& command, TSimModule& module)
{
    qint32 table = 0;
    qint32 fields = 0;
    qint32 tankNo = 0;
    qint32 first = 0;
    // Table 5 with 2 fields per row is checked before the tank and the first row number are read.
    if (!command.GetInteger(table) || !command.GetInteger(fields) || table != kTarirTable || fields != kTarirFields ||
        !command.GetInteger(tankNo) || !command.GetInteger(first))
        return Refused(command, kSimBadArgument);
    const auto tank = module.Tanks.constFind(tankNo);
    if (tank == module.Tanks.cend())
        return Refused(command, kSimNotSupported);
    if (tank->State != 0)
        return Refused(command, kNotNow);
    TTarirData rows;
    // Each row is a code followed by a currency value; a trailing code with no value fails
    // GetCurrency and refuses the whole command.
    while (const TArgPtr arg = command.NextArg()) {
        TTarirPoint p;
        if (!command.GetInteger(arg.get(), p.Code) || !command.GetCurrency(p.Value))
            return Refused(command, kSimBadArgument);
        rows.append(p);
    }
    // first - 1 + rows.size() is the 1-based number of the last row written: with RowCount 4,
    // first 3 and two rows it is 4 and fits, while first 4 with two rows gives 5 and is refused.
    if (rows.isEmpty() || rows.size() > kMaxRowsPerWrite || first < 1 || first - 1 + rows.size() > tank->RowCount)
        return Refused(command, kSimBadArgument);
    // With RefuseRowsFrom 3, a write of rows 1-2 is accepted but any write whose last row is 3 or
    // later answers 4.
    if (module.RefuseRowsFrom > 0 && first - 1 + rows.size() >= module.RefuseRowsFrom)
        return Refused(command, kNotNow);
    TSimAnswer answer(command.Code());
    // The change waits in Commit, which SimModuleAnswer runs only after the answer has been
    // written, so an answer that does not fit changes nothing; writing the last row sets State 1
    // and ends write mode.
    answer.Commit = [&module, tankNo, first, rows] {
        TSimTarirTank& t = module.Tanks[tankNo];
        for (qsizetype i = 0; i < rows.size(); ++i)
            t.Rows[first - 1 + i] = rows[i];
        if (first - 1 + rows.size() == t.RowCount)
            t.State = 1;
    };
    return answer;
}

TSimAnswer RowsAnswer(int code, const TSimModule& module, const TTarirData& rows, qint32 first, int count)
{
    // Outside 3..12 and 2..6 the first two arguments still report the configured numbers, but the
    // rows are laid out at 3 and 2. FirstCodeAt 5 with RowStep 3 gives the arguments 5, 3, first,
    // first, and then code, value, 0 for each row.
    const bool laidOut = module.FirstCodeAt >= 3 && module.FirstCodeAt <= 12 && module.RowStep >= 2 && module.RowStep <= 6;
    const int at = laidOut ? module.FirstCodeAt : 3;
    const int step = laidOut ? module.RowStep : 2;
    TSimAnswer answer(code);
    answer.Add(TSimArg::Of(vtInteger, module.FirstCodeAt));
    answer.Add(TSimArg::Of(vtInteger, module.RowStep));
    // The positions from 3 up to the first code are filled with the first row number.
    for (int i = 3; i < at; ++i)
        answer.Add(TSimArg::Of(vtInteger, first));
    for (int i = 0; i < count; ++i) {
        const TTarirPoint& p = rows[first - 1 + i];
        answer.Add(module.GarbageRows ? TSimArg::Of(vtString, QString::number(p.Code)) : TSimArg::Of(vtInteger, p.Code));
        answer.Add(TSimArg::Of(vtCurrency, QVariant::fromValue(p.Value)));
        for (int f = 2; f < step; ++f)
            answer.Add(TSimArg::Of(vtInteger, 0));
    }
    return answer;
}

bool FitsAnswer(const TSimAnswer& answer)
{
    TkhParser p;
    // The answer is checked alone against the same limit SimModuleAnswer gives its output parser.
    p.Init(QByteArray(), TkhParser::pmInner, 2 * kSimModuleAnswerBytes);
    return WriteSimAnswer(p, answer) && p.FinishInner();
}

// 70: tank, first row (1-based). As many rows from there as the answer
// holds; none past the last row.
TSimAnswer ReadRows(TkhCommand& command, const TSimModule& module)
{
    qint32 tankNo = 0;
    qint32 first = 0;
    if (!command.GetInteger(tankNo) || !command.GetInteger(first))
        return Refused(command, kSimBadArgument);
    const auto tank = module.Tanks.constFind(tankNo);
    if (tank == module.Tanks.cend())
        return Refused(command, kSimNotSupported);
    if (tank->State == 0)
        return Refused(command, kNotNow);
    if (first < 1)
        return Refused(command, kSimBadArgument);
    // When first lies past the last row, no rows are left; the count comes from Rows.size(), not
    // RowCount.
    const int left = int(qMax<qsizetype>(0, tank->Rows.size() - (first - 1)));
    // Drops one row at a time until the answer fits, and count 0 is returned as it stands, so the
    // loop ends. With 10 rows, first 9 and RowsPerAnswer 8, left is 2, so at most rows 9 and 10
    // are sent.
    for (int count = qMin(qMax(module.RowsPerAnswer, 0), left);; --count) {
        TSimAnswer answer = RowsAnswer(command.Code(), module, tank->Rows, first, count);
        if (count == 0 || FitsAnswer(answer))
            return answer;
    }
}

TSimAnswer Answer(TkhCommand& command, TSimModule& module, TModuleRegisters& regs)
{
    switch (command.Code()) {
    case 1:
        return SimReadRegister(command, regs);
    case 2:
        return WriteRegister(command, regs);
    case kSimTarirWriteCmd:
        return WriteRows(command, module);
    case kSimTarirReadCmd:
        return ReadRows(command, module);
    default:
        // Any other command code is refused with "2".
        return Refused(command, QStringLiteral("2"));
    }
}

} // namespace

QByteArray SimModuleAnswer(TSimModule& module, const QByteArray& request)
{
    TkhParser reader;
    reader.Init(request, TkhParser::pmInner, 2 * kSimModuleRequestBytes);
    reader.SetPositioned();
    TkhParser out;
    out.Init(QByteArray(), TkhParser::pmInner, 2 * kSimModuleAnswerBytes);
    TModuleRegisters regs(module);
    // Commands are answered in order, and each Commit runs before the next command, so a 70 later
    // in the same request sees rows written by an earlier 69.
    while (auto command = reader.NextCommand()) {
        TSimAnswer answer;
        try {
            answer = Answer(*command, module, regs);
        } catch (const EKelvoException&) {
            // An argument of no known kind.
            answer = Refused(*command, kSimBadArgument);
        }
        // An answer that does not fit is rolled back and ends the request: later commands get no
        // answer and this command's Commit is skipped.
        if (!WriteSimAnswer(out, answer)) {
            out.RollbackCommand();
            break;
        }
        if (answer.Commit)
            answer.Commit();
    }
    out.FinishInner();
    return out.Bytes();
}
