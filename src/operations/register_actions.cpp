/*
 * Provides register actions for the driver's batch. They cover single reads and writes, the
 * catalogue-wide read and write over a TParamList, reads and writes of whole record arrays, and
 * reading a run of registers indexed 1..count in one address field. Actions build their records in
 * Execute, hand them to the driver's register channel, and turn codes into status texts or the
 * batch's list error. When the session is no longer started after a batch call, an action returns
 * false without taking results, because the driver runs it again. The catalogue read stores its
 * results in Execute and applies them to the list only in callAfter.
 */
#include "operations/register_actions.h"

#include "driver/kelvo_driver.h"
#include "protocol/error_meaning.h"
#include "protocol/exceptions.h"

namespace {

constexpr qint32 kCmdReadReg = 1;
constexpr qint32 kCmdWriteReg = 2;

const QString kReadRegCaption = QStringLiteral("Чтение регистра");
const QString kWriteRegCaption = QStringLiteral("Запись параметра");
const QString kReadAllCaption = QStringLiteral("Чтение регистров");
const QString kWriteAllCaption = QStringLiteral("Запись регистров");

// Not supported and temporarily unavailable are states of a register, not
// failures of a read.
bool IsNoReadFailure(const QString& code)
{
    return IsUnsupportedCode(code) || IsUnavailableCode(code);
}

} // namespace

QString ExceptionText(const std::exception& e)
{
    // An EKelvoException gives its own message; any other exception's what() is taken in the local
    // 8-bit encoding.
    if (const auto* k = dynamic_cast<const EKelvoException*>(&e))
        return k->Message();
    return QString::fromLocal8Bit(e.what());
}

TSelectionSet::TSelectionSet(std::initializer_list<int> positions)
{
    for (int p : positions)
        Include(p);
}

void TSelectionSet::Include(int position)
{
    // Positions outside 0..kSize-1 are ignored without notice.
    if (position >= 0 && position < kSize)
        m_bits.set(static_cast<size_t>(position));
}

bool TSelectionSet::Covers(int position) const
{
    if (position < 0 || position >= kSize)
        return false;
    // An empty set covers every valid position, so a catalogue action with no selection takes all
    // parameters.
    return m_bits.none() || m_bits.test(static_cast<size_t>(position));
}

TRegAddress GroupRegAddress(qint32 code, int group, qint32 number)
{
    TRegAddress addr = DefaultRegAddress();
    addr[0] = code;
    // A group whose address position is 0 has no index field, so only the register code is set.
    if (const int pos = GroupAddressPosition(group))
        addr[static_cast<size_t>(pos)] = number;
    return addr;
}

TRegAddress ParamRegAddress(const TParam& param, const TSelectorTable& selectors)
{
    TRegAddress addr = DefaultRegAddress();
    addr[0] = param.FirstRegister();
    const int pos = GroupAddressPosition(param.Group);
    // A selector of 1 or less leaves the field at its default; for example, selector 3 for a hose
    // parameter puts 3 at the hose position.
    if (pos && selectors[param.Group] > 1)
        addr[static_cast<size_t>(pos)] = selectors[param.Group];
    return addr;
}

// --- single register

TActionReadReg::TActionReadReg(const TRegAddress& addr, const QString& caption, TAddrMode addrMode, quint8 valType,
                               TParam* param)
    : TAction(caption.isEmpty() ? kReadRegCaption : caption),
      Reg(addr, param ? param->KindCode() : valType),
      Param(param)
{
    Reg.AddrMode = addrMode;
}

bool TActionReadReg::ReadOne()
{
    // TActionReadAnyReg replaces this step with ReadRegAnyType; the rest of Execute stays shared.
    return Driver()->Registers().ReadReg(Reg, Caption);
}

bool TActionReadReg::Execute()
{
    // A run after a lapsed session starts afresh.
    Reg.ErrText.clear();
    if (ReadOne())
        return true;
    if (Reg.ErrText.isEmpty()) {
        // The answer held no value of the register's type: without a code
        // nobody would learn that the read failed.
        throw EKelvoException(QStringLiteral("Ошибка при парсинге значения регистра %1").arg(Reg.Addr[0]));
    }
    // Unsupported and unavailable codes become the batch's list error here; other codes do not set
    // it here.
    if (IsUnsupportedCode(Reg.ErrText) || IsUnavailableCode(Reg.ErrText))
        Driver()->SetListError(Reg.ErrText);
    return false;
}

bool TActionReadAnyReg::ReadOne()
{
    return Driver()->Registers().ReadRegAnyType(Reg, Caption);
}

TActionWriteReg::TActionWriteReg(qint32 reg, const QString& caption, quint8 valType, const QVariant& value)
    : TAction(caption.isEmpty() ? kWriteRegCaption : caption), Reg(reg, valType, value), Param(nullptr)
{
}

TActionWriteReg::TActionWriteReg(const TRegAddress& addr, quint8 valType, TParam* param, const QVariant& value)
    : TAction(kWriteRegCaption), Reg(addr, param ? param->KindCode() : valType, value), Param(param)
{
}

bool TActionWriteReg::Execute()
{
    // Cleared so that a code from an earlier run does not survive a successful rerun.
    Reg.ErrText.clear();
    return Driver()->Registers().WriteReg(Reg, Caption);
}

// --- catalogue

TActionReadAllReg::TActionReadAllReg(TParamList* list, const TSelectionSet& selection, const TSelectorTable& selectors)
    : TAction(kReadAllCaption), m_list(list), m_selection(selection), m_selectors(selectors)
{
}

bool TActionReadAllReg::Execute()
{
    // Everything is rebuilt on each run, since a lapsed session runs the action again.
    m_positions.clear();
    m_regs.clear();
    m_results.clear();
    TKelvoDriver& driver = *Driver();
    TBatchProgress progress;
    try {
        for (int i = 0; i < m_list->Count(); ++i) {
            const TParam* p = m_list->Items(i);
            // Write-only parameters are never read; m_positions keeps each record's list index so
            // results map back to it.
            if (!m_selection.Covers(i) || p->Access == paWriteOnly)
                continue;
            m_regs << TRegRec(ParamRegAddress(*p, m_selectors), p->KindCode());
            m_positions << i;
        }
        driver.Registers().ReadRegs(m_regs, Caption, false, &progress);
        // The session lapsed (code 15): the driver starts a new one and runs
        // this action again, so these answers are no results.
        if (!driver.SessionIsStarted())
            return false;
        // After a full batch every record is taken, and the first refusal TakeResults noted goes
        // to Restore with command 1, the register read.
        TakeResults(int(m_regs.size())).Restore(driver, Caption, kCmdReadReg);
        return true;
    } catch (const std::exception& e) {
        // What was read before the failure still goes into the catalogue.
        m_results.clear();
        // Only the first progress.Answered records were answered, so only those become results;
        // the rest would show values never read.
        TakeResults(progress.Answered);
        driver.SetListError(ExceptionText(e));
        return false;
    }
}

TFirstRefusal TActionReadAllReg::TakeResults(int count)
{
    TKelvoDriver& driver = *Driver();
    TFirstRefusal refusal(IsNoReadFailure);
    for (int k = 0; k < count; ++k) {
        const QString& code = m_regs[k].ErrText;
        TResult result{m_positions[k], m_regs[k].Value, QString()};
        if (!code.isEmpty()) {
            // An unsupported or unavailable code gives its status constant and clears the list
            // error; any other code X gives "Ошибка: код X".
            if (IsUnsupportedCode(code)) {
                result.StatusText = kStatusUnsupported;
                driver.SetListError(QString());
            } else if (IsUnavailableCode(code)) {
                result.StatusText = kStatusUnavailable;
                driver.SetListError(QString());
            } else {
                result.StatusText = QStringLiteral("Ошибка: код ") + code;
            }
            refusal.Note(code);
        }
        m_results << result;
    }
    return refusal;
}

bool TActionReadAllReg::callAfter()
{
    // Parameters are changed only here, not in Execute.
    ApplyResults();
    return true;
}

void TActionReadAllReg::ApplyResults()
{
    for (const TResult& r : m_results) {
        TParam* p = m_list->Items(r.Position);
        // A null item is skipped.
        if (!p)
            continue;
        p->Value = r.Value;
        // An empty status leaves the parameter's earlier status in place.
        if (!r.StatusText.isEmpty())
            p->StatusText = r.StatusText;
    }
    m_results.clear();
}

TActionWriteAllReg::TActionWriteAllReg(TParamList* list, const TSelectionSet& selection,
                                       const TSelectorTable& selectors)
    : TAction(kWriteAllCaption), m_list(list), m_selection(selection), m_selectors(selectors)
{
}

bool TActionWriteAllReg::Execute()
{
    m_positions.clear();
    m_regs.clear();
    // Progress is reset on each run, so a rerun counts from zero.
    m_progress = TBatchProgress();
    TKelvoDriver& driver = *Driver();
    try {
        for (int i = 0; i < m_list->Count(); ++i) {
            const TParam* p = m_list->Items(i);
            if (!m_selection.Covers(i) || p->Access == paReadOnly)
                continue;
            const QVariant first = p->Value.Item(0);
            // Parameters with no first value, or whose first value prints empty, are not written.
            if (first.isNull() || TValueEx{first}.ItemText(0).isEmpty())
                continue;
            TRegRec rec(ParamRegAddress(*p, m_selectors), p->KindCode());
            rec.Value = p->Value;
            m_regs << rec;
            m_positions << i;
        }
        const bool result = driver.Registers().WriteRegs(m_regs, Caption, &m_progress);
        if (!driver.SessionIsStarted())
            return false;
        // The walk stops at the first refusal: a code 8 after it must not
        // clear its message.
        TFirstRefusal refusal(CountsAsWrittenCode);
        for (const TRegRec& reg : m_regs) {
            // Note returns true at the refusal that ends the walk; coded records before it clear
            // the list error.
            if (refusal.Note(reg.ErrText))
                break;
            if (!reg.ErrText.isEmpty())
                driver.SetListError(QString());
        }
        refusal.Restore(driver, Caption, kCmdWriteReg);
        return result;
    } catch (const std::exception& e) {
        driver.SetListError(ExceptionText(e));
        return false;
    }
}

// --- arrays

TRegArray CopiedRegs(const TRegArray& regs)
{
    // Each copy is rebuilt from the source's address, type, mode and value, so the action holds
    // records of its own apart from the caller's array.
    TRegArray out;
    out.reserve(regs.size());
    for (const TRegRec& r : regs) {
        TRegRec c(r.Addr, r.ValType);
        c.AddrMode = r.AddrMode;
        c.Value = r.Value;
        c.ErrText = r.Value.JoinText();
        out << c;
    }
    return out;
}

TActionReadRegs::TActionReadRegs(const TRegArray& regs, const QString& caption)
    : TAction(caption), Regs(CopiedRegs(regs))
{
}

bool TActionReadRegs::Execute()
{
    TKelvoDriver& driver = *Driver();
    try {
        driver.Registers().ReadRegs(Regs, Caption, false);
        const QString err = driver.ListError();
        // A list error that mentions an unsupported code is dropped, and the read still counts as
        // done.
        if (MentionsUnsupported(err))
            driver.SetListError(QString());
        // Returns true whatever the records' codes are; only an exception makes it fail.
        return true;
    } catch (const std::exception& e) {
        driver.SetListError(ExceptionText(e));
        return false;
    }
}

TActionWriteRegs::TActionWriteRegs(const TRegArray& regs, bool ignoreUnsupported, const QString& caption)
    : TAction(caption), Regs(CopiedRegs(regs)), IgnoreUnsupported(ignoreUnsupported)
{
}

bool TActionWriteRegs::Execute()
{
    TKelvoDriver& driver = *Driver();
    try {
        Progress = TBatchProgress();
        const bool result = driver.Registers().WriteRegs(Regs, Caption, &Progress);
        // With IgnoreUnsupported set, a list error ending in an unsupported code is cleared, but
        // result is still returned as WriteRegs gave it.
        if (IgnoreUnsupported && EndsWithUnsupported(driver.ListError()))
            driver.SetListError(QString());
        return result;
    } catch (const std::exception& e) {
        driver.SetListError(ExceptionText(e));
        return false;
    }
}

TActionReadRegList::TActionReadRegList(TRegArray& target, const QString& caption, int count, int position,
                                       quint8 valType, const QString& baseAddr)
    : TAction(caption), m_target(target), m_count(count), m_position(position), m_valType(valType),
      m_baseAddr(baseAddr)
{
}

bool ReadRegRun(TKelvoDriver& driver, TRegArray& target, const QString& caption, int count, int position,
                quint8 valType, const QString& baseAddr, TBatchProgress* progress)
{
    target.clear();
    const auto base = ParseRegAddrText(baseAddr);
    // Position must be an index field, 1..kAddrComponents-1, since field 0 holds the register
    // code.
    if (!base || position < 1 || position >= kAddrComponents)
        throw EKelvoException(QStringLiteral("Некорректный адрес регистра: ") + baseAddr);
    // For example, base "565.-16.1" with position 17 and count 3 gives three records whose field
    // 17 is 1, 2 and 3.
    for (int i = 1; i <= count; ++i) {
        TRegRec rec(*base, valType);
        rec.Addr[static_cast<size_t>(position)] = i;
        target << rec;
    }
    const auto cutToRun = [&target](qsizetype answered) {
        qsizetype run = 0;
        // The run ends at the first coded record or at the answered count, whichever comes first:
        // records 1 and 2 read and record 3 coded leave two.
        while (run < answered && run < target.size() && target[run].ErrText.isEmpty())
            ++run;
        target.resize(run);
    };
    try {
        driver.Registers().ReadRegs(target, caption, true, progress);
    } catch (...) {
        // The registers answered before the failure are a run read; those
        // never answered would pass for registers read as 0.
        cutToRun(progress ? progress->Answered : 0);
        // Rethrown so the caller still sees the failure, with target already cut to the run.
        throw;
    }
    // An unsupported code at the end of the run marks where the run stops, not a failure.
    if (EndsWithUnsupported(driver.ListError()))
        driver.SetListError(QString());
    cutToRun(target.size());
    // True when at least one register before the first code was read.
    return !target.isEmpty();
}

bool TActionReadRegList::Execute()
{
    TKelvoDriver& driver = *Driver();
    TBatchProgress progress;
    try {
        // The run fills m_target, which is the caller's array held by reference.
        return ReadRegRun(driver, m_target, Caption, m_count, m_position, m_valType, m_baseAddr, &progress);
    } catch (const std::exception& e) {
        driver.SetListError(ExceptionText(e));
        return false;
    }
}

