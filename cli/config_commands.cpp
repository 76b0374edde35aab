// The dispenser configuration from the command line: shown as a table,
// saved to its text form, and written back from it.

#include "cli_command.h"
#include "console.h"
#include "link_options.h"
#include "table_output.h"

#include "model/conf_text.h"
#include "operations/conf_actions.h"

#include <QFile>

namespace {

const QString kReadCaption = QStringLiteral("Считывание конфигурации");
const QString kWriteCaption = QStringLiteral("Сохранение конфигурации");

// The read's result is copied out of the action so that it outlives the batch that frees the
// action.
struct TDeviceConf {
    TConfRec Conf;
    QStringList Protocols;
    qint32 Variant = 0;
};

// The batch frees its actions when it ends: the results are taken on the
// main thread right after the read.
class TCliReadConf : public TActionReadConf {
public:
    explicit TCliReadConf(std::shared_ptr<TDeviceConf> out) : TActionReadConf(TConfRec(), kReadCaption), m_out(std::move(out)) {}
    // m_out is the same shared record ReadDeviceConf holds, so what the read left in Conf,
    // ProtocolNames and ProjectVariant stays reachable after this action is freed.
    bool callAfter() override
    {
        *m_out = {Conf, ProtocolNames, ProjectVariant};
        return true;
    }

private:
    std::shared_ptr<TDeviceConf> m_out;
};

// The registers a configuration write sent and what became of each, taken
// on the main thread before the batch frees the action.
struct TConfWritten {
    TRegArray Regs;
    TBatchProgress Progress;
};

class TCliWriteConf : public TActionWriteConf {
public:
    TCliWriteConf(const TConfRec& conf, std::shared_ptr<TConfWritten> out)
        : TActionWriteConf(conf, kWriteCaption), m_out(std::move(out))
    {
    }
    // Regs and Progress are copied into the record RunWriteFile shares, so PrintWriteOutcome can
    // still read them after the batch.
    bool callAfter() override
    {
        *m_out = {Regs, Progress};
        return true;
    }

private:
    std::shared_ptr<TConfWritten> m_out;
};

// Registers count as sent in Regs order: the first Answered got an answer, those up to Sent got
// none, and the rest were never sent. With 5 registers, Sent 3 and Answered 2, rows 1–2 show their
// answer, row 3 "sent, no answer" and rows 4–5 "not sent".
void PrintWriteOutcome(const TConfWritten& w, const TKelvoDriver& driver)
{
    // Nothing went out, so no register changed and no table is printed.
    if (w.Progress.Sent == 0)
        return;
    QList<QStringList> rows;
    rows << QStringList{QStringLiteral("Register"), QStringLiteral("Value"), QStringLiteral("Answer")};
    for (int k = 0; k < w.Regs.size(); ++k) {
        const TRegRec& r = w.Regs[k];
        QString answer = QStringLiteral("not sent");
        if (k < w.Progress.Answered) {
            const QString message = driver.ErrorText(2, r.ErrText);
            // An empty ErrText means the register was written. When the driver has no text beyond
            // the code itself, only "code X" is shown so that the code is not repeated.
            answer = r.ErrText.isEmpty()        ? QStringLiteral("written")
                     : message == r.ErrText ? QStringLiteral("code ") + r.ErrText
                                            : QStringLiteral("code %1: %2").arg(r.ErrText, message);
        } else if (k < w.Progress.Sent) {
            answer = QStringLiteral("sent, no answer");
        }
        rows << QStringList{RegAddrText(r.Addr), r.Value.JoinText(), answer};
    }
    PrintTable(rows);
}

// The batch's error text; empty when the configuration was read.
QString ReadDeviceConf(TCliLink& link, TDeviceConf& out)
{
    auto result = std::make_shared<TDeviceConf>();
    auto list = std::make_unique<TActionList>(&link.Driver(), kReadCaption);
    list->Add<TCliReadConf>(result);
    const QString err = link.RunBatch(std::move(list));
    // out is copied even when err is non-empty, so callers check err before trusting it.
    out = *result;
    return err;
}

QString YesNo(bool on)
{
    return on ? QStringLiteral("yes") : QStringLiteral("no");
}

void PrintConf(const TDeviceConf& device)
{
    const TConfRec& c = device.Conf;
    // Side addresses show "not reported" rather than "no" when the controller lacks them.
    PrintLine(QStringLiteral("Sides: %1   Tanks: %2   Side addresses: %3   Project variant: %4")
                  .arg(c.sideCount)
                  .arg(c.TankCount)
                  .arg(c.allowSideAddr ? QStringLiteral("yes") : QStringLiteral("not reported"))
                  .arg(device.Variant));
    QStringList names;
    for (const QString& name : device.Protocols)
        names << (name.isEmpty() ? QStringLiteral("\"\"") : name);
    PrintLine(QStringLiteral("Protocols: %1").arg(names.join(QStringLiteral("; "))));
    if (c.sideCount == 0)
        return;
    PrintLine(QString());

    QList<QStringList> rows;
    rows << QStringList{"Side", "Addr", "Hose", "No.", "Addr", "Fuel", "Tank", "In use"};
    const QString none = QStringLiteral("-");
    // Sides beyond kMaxSides and hoses beyond kMaxSideHoses are not listed, whatever the counts
    // say.
    for (int s = 1; s <= qMin<int>(c.sideCount, kMaxSides); ++s) {
        const TConfSideRec& side = c.Sides[size_t(s - 1)];
        const QString sideAddr = c.allowSideAddr ? QString::number(side.addr) : none;
        // A side without hoses still gets a short row of side number and address, so it stays
        // visible.
        if (side.nozzleCnt == 0)
            rows << QStringList{QString::number(s), sideAddr, none};
        for (int h = 1; h <= qMin<int>(side.nozzleCnt, kMaxSideHoses); ++h) {
            const TConfHoseRec& hose = side.Nozzles[size_t(h - 1)];
            rows << QStringList{QString::number(s),
                                sideAddr,
                                QString::number(h),
                                QString::number(HoseAddress(c, s, h)),
                                QString::number(hose.addr),
                                FuelShortName(hose.fuel),
                                c.TankCount > 0 ? QString::number(hose.Tank) : none,
                                YesNo(hose.active)};
        }
    }
    PrintTable(rows.first(), rows.mid(1));
}


QString CheckText(const TConfRec& conf)
{
    QString message;
    // Validate fills message only on failure, and the line shows either "passed" or that reason.
    return Validate(conf, message) ? QStringLiteral("Check: passed") : QStringLiteral("Check: ") + message;
}

// The file's configuration must have the controller's shape: the tool never
// changes side, hose or tank counts, and with other hose counts every hose
// register would land on another hose.
QString ShapeMismatch(const TConfRec& file, const TConfRec& device)
{
    // Reports only the first difference, checked in order: sides, hoses per side, tanks, side
    // addresses. Empty means the shapes match. The hose loop can use device.sideCount because the
    // side counts are equal by then.
    if (file.sideCount != device.sideCount)
        return QStringLiteral("the file has %1 sides, the controller %2").arg(file.sideCount).arg(device.sideCount);
    for (int s = 0; s < device.sideCount; ++s) {
        const int inFile = file.Sides[size_t(s)].nozzleCnt;
        const int inDevice = device.Sides[size_t(s)].nozzleCnt;
        if (inFile != inDevice)
            return QStringLiteral("side %1 has %2 hoses in the file, %3 on the controller").arg(s + 1).arg(inFile).arg(inDevice);
    }
    if (file.TankCount != device.TankCount)
        return QStringLiteral("the file has %1 tanks, the controller %2").arg(file.TankCount).arg(device.TankCount);
    // Side addresses are compared only when there are sides to carry them.
    if (device.sideCount > 0 && file.allowSideAddr != device.allowSideAddr)
        return device.allowSideAddr
                   ? QStringLiteral("the controller has side addresses: give every side line an \"addr\"")
                   : QStringLiteral("the controller does not report side addresses: remove \"addr\" from the side lines");
    return QString();
}

void ExpectFile(const TCliArgs& args, bool wanted)
{
    const QStringList& p = args.Positional();
    // p[0] is the subcommand RunConfig already matched, so p is never empty here.
    if (wanted && p.size() != 2)
        throw ECliError(QStringLiteral("\"%1\" needs one file name").arg(p[0]));
    // With wanted false, a size other than 1 means at least 2, so p[1] exists.
    if (!wanted && p.size() != 1)
        throw ECliError(QStringLiteral("\"%1\" takes no argument, got \"%2\"").arg(p[0], p[1]));
}

int RunShow(const TCliArgs& args)
{
    ExpectFile(args, false);
    auto link = OpenLink(args);
    TDeviceConf device;
    const QString err = ReadDeviceConf(*link, device);
    // A failed read goes to ReportBatch, and its exit code is returned.
    if (!err.isEmpty())
        return ReportBatch(err);
    PrintConf(device);
    PrintLine(QString());
    PrintLine(CheckText(device.Conf));
    return kExitOk;
}

int RunSave(const TCliArgs& args)
{
    // The file argument is checked before OpenLink, so a missing name fails with exit code 2
    // without opening a link.
    ExpectFile(args, true);
    const QString path = args.Positional()[1];
    auto link = OpenLink(args);
    TDeviceConf device;
    const QString err = ReadDeviceConf(*link, device);
    if (!err.isEmpty())
        return ReportBatch(err);
    // CheckText only prints, so a configuration that fails the check is still saved.
    WriteOutputFile(path, ConfTextBytes(device.Conf));
    PrintLine(QStringLiteral("Saved %1 sides to %2").arg(device.Conf.sideCount).arg(path));
    PrintLine(CheckText(device.Conf));
    return kExitOk;
}

int RunWriteFile(const TCliArgs& args)
{
    // Reading, parsing and validating the file all happen before OpenLink, so a bad file exits
    // with 2 and never opens the link.
    ExpectFile(args, true);
    const QString path = args.Positional()[1];
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ECliError(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    TConfRec conf;
    try {
        conf = ParseConfTextBytes(file.readAll());
    } catch (const EConfTextError& e) {
        throw ECliError(QStringLiteral("%1: %2").arg(path, e.Message()));
    }
    QString message;
    if (!Validate(conf, message))
        throw ECliError(QStringLiteral("%1 is not written: %2").arg(path, message));

    auto link = OpenLink(args);
    TDeviceConf device;
    // The controller's configuration is read first, only to compare shapes against the file.
    const QString readErr = ReadDeviceConf(*link, device);
    if (!readErr.isEmpty())
        return ReportBatch(readErr);
    const QString mismatch = ShapeMismatch(conf, device.Conf);
    if (!mismatch.isEmpty()) {
        PrintError(QStringLiteral("kelvo-cli config: %1 is not written: %2").arg(path, mismatch));
        // A shape mismatch is reported as a failure with exit code 1, not as bad input.
        return kExitFailure;
    }
    // The shape check already made these equal when there are sides, so copying matters only with
    // zero sides.
    conf.allowSideAddr = device.Conf.allowSideAddr;
    // Cleared because the hose counts were just checked against the controller.
    conf.nozzleCountChange = false;

    auto written = std::make_shared<TConfWritten>();
    auto list = std::make_unique<TActionList>(&link->Driver(), kWriteCaption);
    list->Add<TCliWriteConf>(conf, written);
    const QString err = link->RunBatch(std::move(list));
    if (!err.isEmpty()) {
        // Some registers may be written already: the user must know which.
        PrintWriteOutcome(*written, link->Driver());
        return ReportBatch(err);
    }
    PrintLine(QStringLiteral("Written: %1 sides from %2").arg(conf.sideCount).arg(path));
    return kExitOk;
}

int RunConfig(const QStringList& argv)
{
    const TCliArgs args(argv, LinkOptions());
    // value(0) gives an empty string when no word follows, which selects the "is needed" message.
    const QString sub = args.Positional().value(0);
    if (sub == QLatin1String("show"))
        return RunShow(args);
    if (sub == QLatin1String("save"))
        return RunSave(args);
    if (sub == QLatin1String("write"))
        return RunWriteFile(args);
    // All three subcommands share LinkOptions, so an unknown option is rejected before the
    // subcommand is even looked at.
    throw ECliError(sub.isEmpty() ? QStringLiteral("show, save FILE or write FILE is needed")
                                  : QStringLiteral("unknown \"%1\": show, save FILE or write FILE").arg(sub));
}

} // namespace

const TCliCommand kConfigCommand{
    "config", "dispenser configuration: show it, save it to a file, write a file",
    "Usage: kelvo-cli config show (--port NAME | --sim) [LINK OPTIONS]\n"
    "       kelvo-cli config save FILE (--port NAME | --sim) [LINK OPTIONS]\n"
    "       kelvo-cli config write FILE (--port NAME | --sim) [LINK OPTIONS]\n\n"
    "show   reads the sides, hoses, addresses, fuels and tanks and prints them as a\n"
    "       table with the result of the check (duplicate addresses, fuels per tank).\n"
    "save   reads the configuration and saves it to FILE in its text form.\n"
    "write  checks FILE and writes it to the controller. A configuration that fails\n"
    "       the check is not written, and the message says why. The file must have\n"
    "       the controller's side, hose and tank counts: the tool never changes them.\n\n"
    "The text form is described in the README (\"Dispenser configuration files\").\n"
    "Link options: --port NAME, --baud N, --timeout MS, --echo, --sim [--profile FILE],\n"
    "--log DIR.\n",
    RunConfig};
