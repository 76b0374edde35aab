// kelvo-cli report: the HTML report of a controller without the window -
// its configuration, every parameter of the catalogue and the fill journal,
// written by the code the window's export uses.

#include "action_runner.h"
#include "cli_command.h"
#include "console.h"
#include "link_options.h"
#include "selector_options.h"

#include "journals/fill_list.h"
#include "journals/fill_reader.h"
#include "journals/journal_warning.h"
#include "journals/local_db.h"
#include "model/param_catalogue.h"
#include "model/param_report_table.h"
#include "operations/conf_actions.h"
#include "operations/register_actions.h"
#include "protocol/exceptions.h"

#include <optional>

namespace {

// The help text registered with the command below; its exit codes are the values Run returns.
const char* const kUsage =
    "Usage: kelvo-cli report FILE (--port NAME | --sim) [--side N] [--hose N] [--protocol N]\n"
    "                             [--tank N] [--terminal N] [--in-house] [LINK OPTIONS]\n"
    "\n"
    "Reads the controller's configuration, every parameter of the catalogue (for the side, hose,\n"
    "protocol, tank and terminal side the options name, 1 when left out) and the fill journal,\n"
    "and writes them as an HTML page in code page 1251 to FILE. The file is replaced only once\n"
    "the new one is written whole.\n"
    "\n"
    "A part that cannot be read is left out and named on standard error; the report holds what\n"
    "was read. Exit codes: 0 all read and written, 1 a part could not be read (nothing is\n"
    "written when no part could) or the file could not be written, 2 bad arguments.\n";

// What the parameters list shows after a read-all.
QString ShownValue(const TParam& p)
{
    // A write-only parameter has no value to read back, so the status text stands in for it; every
    // other parameter shows its value text at index 0.
    return p.Access == paWriteOnly ? kStatusWriteOnly : p.ValueText(0);
}

// The three reads run in a fixed order over one link: configuration, then every catalogue
// parameter in one batch, then the fill journal. Each failure is collected rather than thrown, so
// the later parts are still tried and the report holds whatever did arrive.
int Run(const QStringList& argv)
{
    const TCliArgs args(argv, LinkOptions() << SelectorOptions());
    args.ExpectPositional(1, QStringLiteral("the report's file"));
    const QString path = args.Positional().first();
    const TSelectorTable selectors = SelectorsFrom(args);
    TParamList params;
    // The catalogue is built before the link opens so that the read-all batch fills these entries
    // in place; InHouse decides whether the in-house entries are added.
    BuildMainCatalogue(params, InHouse(args));
    const auto link = OpenLink(args);

    QStringList failures;
    std::optional<TConfRec> conf;
    // RunAction gives an error text, empty on success; the callback copies the record that was
    // read into conf.
    const QString confErr = RunAction<TActionReadConf>(
        *link, QStringLiteral("Считать конфигурацию"), [&conf](TActionReadConf& a) { conf = a.Conf; }, TConfRec(),
        QStringLiteral("Чтение конфигурации"));
    if (!confErr.isEmpty()) {
        // A record set before the failure is dropped, so the report is written without a
        // configuration rather than with a partly read one.
        conf.reset();
        failures << QStringLiteral("configuration: ") + confErr.trimmed();
    }

    auto batch = std::make_unique<TActionList>(&link->Driver(), QStringLiteral("Считать все"));
    batch->Add<TActionReadAllReg>(&params, TSelectionSet(), selectors);
    const QString paramsErr = link->RunBatch(std::move(batch));
    if (!paramsErr.isEmpty())
        failures << QStringLiteral("parameters: ") + paramsErr.trimmed();

    TLocalDB db;
    // The journal outcome is split in two. The warning is printed but does not change the exit
    // code, while the error counts as a failure.
    TJournalOutcome fillsRead = SplitJournalWarning(
        RunAction<TActionRead>(*link, QStringLiteral("Считать журнал"), [](TActionRead&) {}, &db, nullptr));
    if (!fillsRead.Warning.isEmpty())
        PrintError(QStringLiteral("warning: fill journal: ") +
                   fillsRead.Warning.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    if (!fillsRead.Error.isEmpty())
        failures << QStringLiteral("fill journal: ") + fillsRead.Error;

    for (const QString& f : failures)
        PrintError(f);
    // Nothing is written only when all three parts failed and not one fill arrived. For example,
    // if configuration and parameters failed but five fills were read, the report is written with
    // those fills and the exit code is 1.
    if (!confErr.isEmpty() && !paramsErr.isEmpty() && !fillsRead.Error.isEmpty() && db.FillCount() == 0) {
        PrintError(QStringLiteral("nothing could be read: no report written"));
        return kExitFailure;
    }

    // The fills read before a failure are shown, as in the window.
    TFillList fills(db);
    fills.Reset();
    const TParamReportTable paramTable(params, ShownValue);
    std::vector<const TReportTable*> tables{&paramTable};
    // The fill table is added only when it has rows, so an empty journal adds no table.
    if (fills.Count() > 0)
        tables.push_back(&fills);
    try {
        SaveHtmlReport(path, conf ? &*conf : nullptr, tables);
    } catch (const EKelvoException& e) {
        // A save failure is rethrown as ECliOutputFailure with the same message, apart from the
        // read failures counted above.
        throw ECliOutputFailure(e.Message());
    }
    // The exit code is 0 only when no part was listed as failed; a journal warning alone still
    // gives 0.
    return failures.isEmpty() ? kExitOk : kExitFailure;
}

} // namespace

const TCliCommand kReportCommand = {"report", "writes the HTML report of a controller (configuration, parameters, fills)",
                                    kUsage, Run};
