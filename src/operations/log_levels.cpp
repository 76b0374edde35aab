/*
 * Maps level names to numbers and back, and keeps the per-subsystem rows the logging window edits.
 * Load seeds each row's read and chosen level from the controller, and Choose and ApplyToAll
 * change chosen levels. WriteRegs turns the chosen ones into registers, and Written, called after
 * they were written, makes the read level match.
 */
#include "operations/log_levels.h"

#include "model/decimal_text.h"

namespace {

constexpr int kSubsystemField = 17;
constexpr qint32 kLevelRegister = 564;

} // namespace

QString LogLevelName(qint32 level)
{
    for (const TLogLevelName& n : kLogLevelNames)
        if (n.Level == level)
            return QString::fromLatin1(n.Name);
    return QString();
}

std::optional<qint32> ParseLogLevel(QStringView text)
{
    // Names match case-insensitively before any number is tried, so "DEBUG" gives 10; a bare "15"
    // passes as 15 and "-1" is refused.
    for (const TLogLevelName& n : kLogLevelNames)
        if (text.compare(QLatin1String(n.Name), Qt::CaseInsensitive) == 0)
            return n.Level;
    qint32 level = 0;
    if (!ParseInt32(text, level) || level < 0)
        return std::nullopt;
    return level;
}

TRegRec LogLevelReg(int subsystem, qint32 level)
{
    TRegAddress addr = DefaultRegAddress();
    addr[0] = kLevelRegister;
    addr[kSubsystemField] = subsystem;
    return TRegRec(addr, vtInteger, level);
}

void TLogLevels::Load(const QList<TLogSubsystem>& subsystems)
{
    m_rows.clear();
    for (const TLogSubsystem& s : subsystems)
        m_rows.append({s.Name, s.Level, s.Level});
}

QString TLogLevels::ShownName(int row) const
{
    const TLogLevelRow& r = m_rows[row];
    return r.Unsaved() ? r.Name + QLatin1Char('*') : r.Name;
}

QString TLogLevels::LevelText(int row) const
{
    const std::optional<qint32> level = m_rows[row].Chosen;
    return level ? LogLevelName(*level) : QString();
}

void TLogLevels::Choose(int row, qint32 level)
{
    m_rows[row].Chosen = level;
}

void TLogLevels::ApplyToAll(int row)
{
    const std::optional<qint32> level = m_rows[row].Chosen;
    for (TLogLevelRow& r : m_rows)
        r.Chosen = level;
}

void TLogLevels::Written()
{
    // Rows with nothing chosen keep their read level.
    for (TLogLevelRow& r : m_rows)
        if (r.Chosen)
            r.Read = r.Chosen;
}

TRegArray TLogLevels::WriteRegs() const
{
    TRegArray regs;
    for (int i = 0; i < Count(); ++i)
        if (m_rows[i].Chosen)
            regs << LogLevelReg(i + 1, *m_rows[i].Chosen);
    return regs;
}
