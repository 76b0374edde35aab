/*
 * Reads a controller's image in two steps: the configuration through the base read, then one batch
 * of every register the image's groups expand to on that configuration. Wanted, Read and Targets
 * share one order, so entry k of Read answers entry k of Wanted. Execute returns false whenever
 * the session is not started after either step.
 */
#include "operations/image_read_action.h"

#include "driver/kelvo_driver.h"
#include "operations/register_actions.h"

TActionReadDeviceImage::TActionReadDeviceImage(QList<TImageGroup> groups, const QString& caption)
    : TActionReadConf(TConfRec(), caption), m_groups(std::move(groups))
{
}

bool TActionReadDeviceImage::Execute()
{
    Result = TDeviceImageRead();
    TKelvoDriver& driver = *Driver();
    // A lapsed session runs the whole action again.
    if (!TActionReadConf::Execute() || !driver.ListError().isEmpty() || !driver.SessionIsStarted())
        return false;
    Result.Conf = Conf;
    Result.Protocols = int(ProtocolNames.size());
    Result.ProjectVariant = ProjectVariant;
    Result.Wanted = ImageRegs(m_groups, ImageIndexes(Conf, Result.Protocols), &Result.Targets);
    Result.Read = Result.Wanted;
    // Read starts as value-less copies of Wanted, so a record past Answered holds no value rather
    // than the image's.
    for (TRegRec& r : Result.Read)
        r.Value.Clear();
    TBatchProgress progress;
    try {
        const bool done = driver.Registers().ReadRegs(Result.Read, Caption, false, &progress);
        Result.Answered = progress.Answered;
        if (!driver.SessionIsStarted())
            return false;
        driver.SetListError(QString());
        return done;
    } catch (const std::exception& e) {
        Result.Answered = progress.Answered;
        driver.SetListError(ExceptionText(e));
        return false;
    }
}
