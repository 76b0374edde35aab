/*
 * Reads the controller's logging subsystems in two runs. Names come from register 565 over up to
 * 255 values of field 17, then levels from 564 over as many values as names came back. Levels fill
 * Subsystems by position and stay empty when the second run gives none.
 */
#include "operations/log_params_action.h"

#include "driver/kelvo_driver.h"
#include "operations/register_actions.h"
#include "protocol/exceptions.h"

namespace {

constexpr int kLogTypeField = 17;
constexpr int kMaxSubsystems = 255;

} // namespace

TActionReadLogParams::TActionReadLogParams(const QString& caption) : TAction(caption) {}

bool TActionReadLogParams::Execute()
{
    TKelvoDriver& d = *Driver();
    Subsystems.clear();
    try {
        // A run that ends at its first register (an error code) means no
        // subsystems: no error. A failure of the link still is one.
        TRegArray names;
        const bool anyNames =
            ReadRegRun(d, names, Caption, kMaxSubsystems, kLogTypeField, vtString, QStringLiteral("565.-16.1"));
        // The trailing error code of a run has served to end it, so its text is not left as the
        // batch's error.
        d.SetListError(QString());
        if (!anyNames)
            return true;
        for (const TRegRec& r : names)
            Subsystems.append({r.Value.ItemText(0), std::nullopt});
        TRegArray levels;
        const bool anyLevels =
            ReadRegRun(d, levels, Caption, int(names.size()), kLogTypeField, vtInteger, QStringLiteral("564.-16.1"));
        d.SetListError(QString());
        if (!anyLevels)
            return true;
        // Levels are paired with names by position, so runs of different length raise an error and
        // every level stays empty.
        if (levels.size() != names.size())
            throw EKelvoException(QStringLiteral("Несовпадение количества подсистем и уровней"));
        for (qsizetype i = 0; i < levels.size(); ++i)
            Subsystems[i].Level = levels[i].Value.FirstAsInteger();
    } catch (const std::exception& e) {
        d.SetListError(ExceptionText(e));
    }
    return true;
}
