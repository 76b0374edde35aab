#pragma once
// The logging levels of the controller's subsystems as the logging
// parameters window and kelvo-cli edit them: the level names, the level read
// and the level chosen per subsystem with the "*" of an unsaved choice, and
// the registers that write the choices (564 with the subsystem in index
// field 17).

#include "operations/log_params_action.h"
#include "protocol/records.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

inline QString LogParamsReadCaption() { return QStringLiteral("Чтение параметров логирования"); }
inline QString LogParamsWriteCaption() { return QStringLiteral("Запись параметров логирования"); }

// The named levels in the order the level menu lists them.
struct TLogLevelName {
    qint32 Level;
    const char* Name;
};
inline constexpr TLogLevelName kLogLevelNames[] = {
    {0, "all"}, {10, "debug"}, {20, "message"}, {30, "warning"}, {40, "error"}};

// Empty for a level without a name.
QString LogLevelName(qint32 level);
// A level's name or a whole number 0..2^31-1; none for anything else.
std::optional<qint32> ParseLogLevel(QStringView text);

// Register 564 of subsystem n (1-based) with the level, value type 1.
TRegRec LogLevelReg(int subsystem, qint32 level);

struct TLogLevelRow {
    QString Name;
    std::optional<qint32> Read;   // none: the controller gave no level
    std::optional<qint32> Chosen; // none: nothing chosen, nothing to write
    bool Unsaved() const { return Chosen != Read; }
};

class TLogLevels {
public:
    // The subsystems as read, in the controller's order: row i is subsystem i + 1.
    void Load(const QList<TLogSubsystem>& subsystems);
    void Clear() { m_rows.clear(); }
    int Count() const { return int(m_rows.size()); }
    const TLogLevelRow& Row(int row) const { return m_rows[row]; }

    // The name, with a trailing "*" while the chosen level is not written.
    QString ShownName(int row) const;
    // The chosen level's name; empty for a level without one.
    QString LevelText(int row) const;

    void Choose(int row, qint32 level);
    // Every row takes the level chosen for this one.
    void ApplyToAll(int row);
    // The choices were written: the controller now holds them.
    void Written();

    // One register per row with a chosen level.
    TRegArray WriteRegs() const;

private:
    QList<TLogLevelRow> m_rows;
};
