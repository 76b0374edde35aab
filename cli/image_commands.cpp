// Configuration images from the command line: save a controller's settings
// into an image, compare a controller with an image, and apply an image as
// the unattended image mode does, without waiting for anyone.

#include "action_runner.h"
#include "cli_command.h"
#include "console.h"
#include "link_options.h"

#include "model/dev_image_file.h"
#include "model/image_params.h"
#include "model/param_catalogue.h"
#include "operations/dev_image_run.h"
#include "operations/image_compare.h"

#include <QEventLoop>

namespace {

// The same caption names both the batch and the read action.
const QString kReadCaption = QStringLiteral("Считывание образа");

// Maps each state to its word in the State column; a value outside the switch gives an empty cell.
QString StateText(TImageState state)
{
    switch (state) {
    case TImageState::Same: return QStringLiteral("same");
    case TImageState::Differs: return QStringLiteral("differs");
    case TImageState::Unsupported: return QStringLiteral("not supported");
    case TImageState::Unread: return QStringLiteral("not read");
    }
    return QString();
}

// The file before anything else: a bad one is bad input and is refused
// before the link is opened.
TDevImage ImageFile(const TCliArgs& args)
{
    // p[0] is the subcommand that RunImage dispatched on; exactly one file name must follow it.
    const QStringList& p = args.Positional();
    if (p.size() != 2)
        throw ECliError(QStringLiteral("\"%1\" needs one file name").arg(p[0]));
    return ReadDevImage(p[1]);
}

// The controller's side of the groups; the batch's error text.
QString ReadDevice(TCliLink& link, const QList<TImageGroup>& groups, TDeviceImageRead& out)
{
    // The groups and the caption are passed on to the action's constructor, and the lambda copies
    // its result into out.
    return RunAction<TActionReadDeviceImage>(
        link, kReadCaption, [&out](TActionReadDeviceImage& a) { out = a.Result; }, groups, kReadCaption);
}

// Prints the rows (only those that differ when asked) and a summary on
// standard error; the exit code.
int ReportDiff(const QString& path, const TImageDiff& diff, bool differencesOnly)
{
    // A refusal means the image does not fit this controller at all, so no rows are printed and
    // the exit is a failure.
    if (!diff.Refusal.isEmpty()) {
        PrintError(QStringLiteral("%1 cannot be applied to this controller: %2").arg(path, diff.Refusal));
        return kExitFailure;
    }
    QList<QStringList> rows{{QStringLiteral("Item"), QStringLiteral("Name"), QStringLiteral("Controller"),
                             QStringLiteral("Image"), QStringLiteral("State")}};
    // With differencesOnly, Same and Unsupported rows are dropped; Differs and Unread rows stay,
    // because both count as a disagreement.
    for (const TImageDiffRow& r : diff.Rows)
        if (!differencesOnly || r.State == TImageState::Differs || r.State == TImageState::Unread)
            rows << QStringList{r.Item, r.Name, r.Device, r.Image, StateText(r.State)};
    // When every row is filtered out, only the header is left, and nothing goes to standard
    // output.
    if (rows.size() > 1)
        PrintTable(rows);
    // The summary goes to standard error, so standard output holds only the table; for example,
    // "img.xml: 3 of 40 items differ or could not be read".
    const int n = diff.Differences();
    PrintError(n == 0 ? QStringLiteral("%1: the controller agrees with the image").arg(path)
                      : QStringLiteral("%1: %2 of %3 items differ or could not be read").arg(path).arg(n).arg(diff.Rows.size()));
    return n == 0 ? kExitOk : kExitFailure;
}

// Builds the main catalogue and derives the image groups from it before the link is opened. It
// then reads the controller's values for those groups, captures them into an image and writes the
// file. A read error ends at ReportBatch before any file is touched.
int RunSave(const TCliArgs& args)
{
    const QStringList& p = args.Positional();
    if (p.size() != 2)
        throw ECliError(QStringLiteral("\"save\" needs one file name"));
    const QString path = p[1];
    TParamList catalogue;
    BuildMainCatalogue(catalogue);
    const QList<TImageGroup> groups = CatalogueImageGroups(catalogue);
    auto link = OpenLink(args);
    TDeviceImageRead device;
    const QString err = ReadDevice(*link, groups, device);
    if (!err.isEmpty())
        return ReportBatch(err);
    QStringList leftOut;
    // CaptureDeviceImage fills leftOut with a line for each item that stays out of the image; each
    // line goes to standard error.
    const TDevImage image = CaptureDeviceImage(groups, device, leftOut);
    for (const QString& line : leftOut)
        PrintError(QStringLiteral("left out: ") + line);
    try {
        WriteDevImage(image, path);
    } catch (const EKelvoException& e) {
        // A failed write becomes an output failure, which is kept apart from bad arguments.
        throw ECliOutputFailure(e.Message());
    }
    // The parameter count is summed over all groups of the captured image.
    int pars = 0;
    for (const TImageGroup& g : image.Groups)
        pars += int(g.Pars.size());
    PrintLine(QStringLiteral("Saved %1: %2 sides, %3 parameters").arg(path).arg(image.Config.Sides.size()).arg(pars));
    return kExitOk;
}

int RunDiff(const TCliArgs& args)
{
    // The image file is read before the link is opened, and only the groups that the image holds
    // are read from the controller.
    const TDevImage image = ImageFile(args);
    auto link = OpenLink(args);
    TDeviceImageRead device;
    const QString err = ReadDevice(*link, image.Groups, device);
    if (!err.isEmpty())
        return ReportBatch(err);
    return ReportDiff(args.Positional()[1], DiffDeviceImage(image, device), args.Has(QStringLiteral("differences")));
}

// Drives TDevImageRun through a local event loop. Each step label goes to standard error, and
// Finished records the outcome and quits the loop. With --verify, the image's groups are read back
// and compared after a successful run.
int RunApply(const TCliArgs& args)
{
    const TDevImage image = ImageFile(args);
    const QString path = args.Positional()[1];
    auto link = OpenLink(args);
    TDevImageRun run(link->Driver());
    bool ok = false;
    QString message;
    QEventLoop loop;
    QObject::connect(&run, &TDevImageRun::StepStarted, [](const QString& label) { PrintError(label); });
    QObject::connect(&run, &TDevImageRun::Finished, &loop, [&](bool done, const QString& text) {
        ok = done;
        message = text;
        loop.quit();
    });
    run.Start(image);
    // Every exchange of the run ends within the link's time-out, and so does the run.
    if (run.Running())
        loop.exec();
    if (!ok) {
        // The run's CRLF line ends are turned into plain newlines for the console.
        PrintError(QString(message).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        return kExitFailure;
    }
    int unsupported = 0;
    // A register with an error text counts as not supported; every other register counts as
    // written.
    for (const TRegRec& r : run.Params())
        unsupported += !r.ErrText.isEmpty();
    PrintLine(QStringLiteral("Applied %1: %2 sides, %3 parameter registers written, %4 not supported")
                  .arg(path)
                  .arg(run.Merged().sideCount)
                  .arg(run.Params().size() - unsupported)
                  .arg(unsupported));
    if (!args.Has(QStringLiteral("verify")))
        return kExitOk;
    TDeviceImageRead device;
    const QString err = ReadDevice(*link, image.Groups, device);
    if (!err.isEmpty())
        return ReportBatch(err);
    // The verification shows only the rows that differ or could not be read, and its exit code is
    // the command's.
    return ReportDiff(path, DiffDeviceImage(image, device), true);
}

int RunImage(const QStringList& argv)
{
    const TCliArgs args(argv, LinkOptions() << TCliOption{QStringLiteral("verify"), false}
                                            << TCliOption{QStringLiteral("differences"), false});
    const QString sub = args.Positional().value(0);
    // Options that belong to another subcommand are refused before any dispatch, so a stray
    // --verify never goes unnoticed.
    if (args.Has(QStringLiteral("verify")) && sub != QLatin1String("apply"))
        throw ECliError(QStringLiteral("--verify goes with apply"));
    if (args.Has(QStringLiteral("differences")) && sub != QLatin1String("diff"))
        throw ECliError(QStringLiteral("--differences goes with diff"));
    if (sub == QLatin1String("save"))
        return RunSave(args);
    if (sub == QLatin1String("diff"))
        return RunDiff(args);
    if (sub == QLatin1String("apply"))
        return RunApply(args);
    throw ECliError(sub.isEmpty() ? QStringLiteral("save FILE, diff FILE or apply FILE is needed")
                                  : QStringLiteral("unknown \"%1\": save FILE, diff FILE or apply FILE").arg(sub));
}

} // namespace

const TCliCommand kImageCommand{
    "image", "configuration images: save a controller's, compare, apply one",
    "Usage: kelvo-cli image save FILE [LINK OPTIONS]\n"
    "       kelvo-cli image diff FILE [--differences] [LINK OPTIONS]\n"
    "       kelvo-cli image apply FILE [--verify] [LINK OPTIONS]\n\n"
    "save   reads the configuration and every parameter of the catalogue that is a\n"
    "       setting and writes them to FILE as an image (XML, code page 1251).\n"
    "       Left out: read-only and write-only parameters, the clock, the shift,\n"
    "       protected mode, counters and alarms reset with 0, and passwords. A side,\n"
    "       hose or protocol parameter goes in with the value all sides, hoses or\n"
    "       protocols share, as an image gives one value to all of them; one they\n"
    "       disagree on is left out, and standard error says so.\n"
    "diff   reads the controller and prints, for the configuration and for every\n"
    "       parameter register the image writes, what the controller has and what\n"
    "       the image would write (--differences: only what differs). Exit code 0\n"
    "       when they agree, 1 when they differ or the image does not fit the\n"
    "       controller, 2 for a file that cannot be read.\n"
    "apply  writes the image as the unattended image mode of kelvo740 does: the\n"
    "       configuration merged with the controller's (its side and hose counts\n"
    "       and fuels stay), then the parameters by group; a parameter the\n"
    "       controller does not support is passed over. The steps go to standard\n"
    "       error. --verify reads every written register back and fails on any\n"
    "       difference. Exit code 0 when all was written, 1 otherwise, 2 for a file\n"
    "       that cannot be read (then nothing is sent).\n",
    RunImage};
