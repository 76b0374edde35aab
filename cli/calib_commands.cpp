// Calibration tables from the command line: read from a level gauge behind
// the controller, written to it from a file (resuming a write that stopped),
// converted between CSV and XML, and checked for points that do not rise.

#include "action_runner.h"
#include "cli_command.h"
#include "console.h"

#include "model/decimal_text.h"
#include "model/tarir_check.h"
#include "model/tarir_files.h"
#include "operations/module_list.h"
#include "operations/tarir_actions.h"
#include "operations/tarir_write_plan.h"

#include <memory>

namespace {

// Upper bound for every tank number parsed here; the lowest tank accepted is 1.
constexpr qint64 kMaxTank = 99999;

// Throws ECliError for a name that is neither .csv nor .xml. It is called before any file is read
// or any link is opened, so a bad name stops the command before work starts.
TTarirFormat FormatOf(const QString& path)
{
    const TTarirFormat format = TarirFormatOf(path);
    if (format == TTarirFormat::Unknown)
        throw ECliError(QStringLiteral("%1: unknown file type: the name must end in .csv or .xml").arg(path));
    return format;
}

// With several sensors in an XML file, --sensor picks one; without it, or
// naming none of them, the file is refused with the sensors it has.
TSensorChooser SensorOption(const TCliArgs& args, const QString& path)
{
    const bool given = args.Has(QStringLiteral("sensor"));
    const QString wanted = args.Value(QStringLiteral("sensor")).trimmed();
    // The flag is shared by every copy of the chooser. The first call hands back the --sensor
    // value. A second call means that value matched none of the file's sensors, so it throws and
    // lists the sensors the file has.
    auto asked = std::make_shared<bool>(false);
    return [given, wanted, asked, path](const QString& variants, qint32) -> std::optional<QString> {
        // Without --sensor, even the first call throws, because a file with several sensors needs
        // a choice.
        if (!given)
            throw ECliError(QStringLiteral("%1: several sensors (%2): choose one with --sensor N").arg(path, variants.trimmed()));
        if (*asked)
            throw ECliError(QStringLiteral("%1: no sensor %2, only %3").arg(path, wanted, variants.trimmed()));
        *asked = true;
        return wanted;
    };
}

// The whole table or an ECliError: a file that does not read whole gives
// nothing.
TTarirData ReadTable(const QString& path, const TCliArgs& args)
{
    // Errors from the readers become ECliError with the same message, so the caller gets the whole
    // table or an error and never part of one.
    try {
        if (FormatOf(path) == TTarirFormat::Csv)
            return ReadTarirCsv(path);
        // The chooser never cancels: it picks or throws.
        return ReadTarirXml(path, SensorOption(args, path)).value();
    } catch (const EKelvoException& e) {
        throw ECliError(e.Message());
    }
}

// The output format follows the file name, the same way it does for reading.
void WriteTable(const TTarirData& table, const QString& path)
{
    if (FormatOf(path) == TTarirFormat::Csv)
        WriteTarirCsv(table, path);
    else
        WriteTarirXml(table, path);
}

int RunConvert(const TCliArgs& args)
{
    // The count includes the subcommand word, so "convert IN OUT" is Positional()[0..2].
    args.ExpectPositional(3, QStringLiteral("convert IN OUT"));
    const QString in = args.Positional()[1];
    const QString out = args.Positional()[2];
    FormatOf(out); // before reading: a wrong name is found at once
    const TTarirData table = ReadTable(in, args);
    // A failed write is printed and returns kExitFailure. A failed read throws instead, out of
    // ReadTable.
    try {
        WriteTable(table, out);
    } catch (const EKelvoException& e) {
        PrintError(QStringLiteral("kelvo-cli calib: ") + e.Message());
        return kExitFailure;
    }
    PrintLine(QStringLiteral("Converted %1 points from %2 to %3").arg(table.size()).arg(in, out));
    return kExitOk;
}

// The batch's error text, empty when the table came.
QString ReadFromModule(const TCliArgs& args, quint64 id, qint32 tank, TTarirData& table)
{
    // A new link is opened for each read. The take callback copies Table while the action is still
    // alive, because the batch frees its actions when it ends.
    auto link = OpenLink(args);
    return RunAction<TActionModReadTarirData>(
        *link, QStringLiteral("Чтение таблицы тарировки"), [&table](TActionModReadTarirData& a) { table = a.Table; },
        tank, QStringLiteral("Чтение таблицы тарировки"), id);
}

int RunRead(const TCliArgs& args)
{
    args.ExpectPositional(3, QStringLiteral("read ID TANK"));
    // The module ID must be from 1 to kMaxModuleId, and the tank from 1 to kMaxTank. Both are
    // checked before anything goes on the line.
    const quint64 id = quint64(ParseCliInteger(args.Positional()[1], QStringLiteral("module ID"), 1, qint64(kMaxModuleId)));
    const auto tank = qint32(ParseCliInteger(args.Positional()[2], QStringLiteral("tank"), 1, kMaxTank));
    const QString out = args.Value(QStringLiteral("out"));
    // Only the name's format is checked here, so a wrong --out fails before the link opens.
    if (!out.isEmpty())
        FormatOf(out);
    TTarirData table;
    const QString err = ReadFromModule(args, id, tank, table);
    if (!err.isEmpty())
        return ReportBatch(err);
    // With no --out, each point is printed as its code and its value to four decimals with '.' as
    // the separator. An empty table prints one line saying so and still exits OK.
    if (out.isEmpty()) {
        if (table.isEmpty())
            PrintLine(QStringLiteral("Таблица тарировки пуста"));
        for (const TTarirPoint& p : table)
            PrintLine(QStringLiteral("%1 %2").arg(p.Code).arg(DecimalText(p.Value.Raw, 4, u'.')));
        return kExitOk;
    }
    // With --out, an empty table is an error rather than an empty file.
    if (table.isEmpty()) {
        PrintError(QStringLiteral("kelvo-cli calib: Нет данных для экспорта"));
        return kExitFailure;
    }
    try {
        WriteTable(table, out);
    } catch (const EKelvoException& e) {
        PrintError(QStringLiteral("kelvo-cli calib: ") + e.Message());
        return kExitFailure;
    }
    PrintLine(QStringLiteral("Saved %1 points to %2").arg(table.size()).arg(out));
    return kExitOk;
}

int RunWrite(const TCliArgs& args)
{
    args.ExpectPositional(4, QStringLiteral("write ID TANK FILE"));
    const quint64 id = quint64(ParseCliInteger(args.Positional()[1], QStringLiteral("module ID"), 1, qint64(kMaxModuleId)));
    const auto tank = qint32(ParseCliInteger(args.Positional()[2], QStringLiteral("tank"), 1, kMaxTank));
    const QString path = args.Positional()[3];
    // Nothing goes to the module from a file that did not read whole.
    const TTarirData table = ReadTable(path, args);
    // The table is refused before any link is opened when TarirWriteProblem reports something.
    const QString problem = TarirWriteProblem(table);
    if (!problem.isEmpty())
        throw ECliError(QStringLiteral("%1: %2").arg(path, problem));
    // --from-row is 1-based. It is also checked against the table's size, so the row it names
    // exists.
    const int from = int(args.IntValue(QStringLiteral("from-row"), 1, 1, kMaxTarirRows));
    if (from > table.size())
        throw ECliError(QStringLiteral("--from-row %1: %2 has %3 points").arg(from).arg(path).arg(table.size()));
    auto link = OpenLink(args);
    // Both values are zero-based and start at the requested row, so the resume hint still makes
    // sense if the callback never runs. The callback copies NextRow and StartRow from the action
    // once it has run.
    int next = from - 1;
    int start = from - 1;
    const QString err = RunAction<TActionModWriteTarirData>(
        *link, QStringLiteral("Запись таблицы тарировки"),
        [&next, &start](TActionModWriteTarirData& a) {
            next = a.NextRow;
            start = a.StartRow;
        },
        tank, QStringLiteral("Запись таблицы тарировки"), table, from - 1, id);
    // ReportBatch prints the batch error, but its exit code is replaced by kExitFailure. The
    // resume hint turns the zero-based next back into a row number: next 7 gives "--from-row 8".
    if (!err.isEmpty()) {
        ReportBatch(err);
        PrintError(QStringLiteral("kelvo-cli calib: stopped at row %1 of %2; resume with --from-row %1")
                       .arg(next + 1)
                       .arg(table.size()));
        return kExitFailure;
    }
    // What went out: a resumed write sends the rest, one that had to start
    // afresh the whole table.
    QString line = QStringLiteral("Written %1 points to tank %2").arg(next - start).arg(tank);
    // start > 0 means the module resumed at that row. For example, a 10-point table with start 4
    // and next 10 prints "Written 6 points ... (rows 5-10 of 10)". start 0 with from > 1 means the
    // module restarted from the first row.
    if (start > 0)
        line += QStringLiteral(" (rows %1-%2 of %3)").arg(start + 1).arg(next).arg(table.size());
    else if (from > 1)
        line += QStringLiteral(" (the module was not in write mode: the whole table)");
    PrintLine(line);
    return kExitOk;
}

// The point number is 1-based and the value is printed as in the read listing.
QString PointText(const TTarirData& table, qsizetype i)
{
    return QStringLiteral("point %1 (code %2, value %3)")
        .arg(i + 1)
        .arg(table[i].Code)
        .arg(DecimalText(table[i].Value.Raw, 4, u'.'));
}

// Exit 0 when the table rises throughout, 1 when it does not (or the module
// could not be read), 2 when there is nothing to check.
int RunCheck(const TCliArgs& args)
{
    // Either --module or --tank switches to module mode, and then both are required. Without them,
    // check takes a file.
    const bool fromModule = args.Has(QStringLiteral("module")) || args.Has(QStringLiteral("tank"));
    TTarirData table;
    QString source;
    if (fromModule) {
        // In module mode, "check" must be the only positional argument.
        args.ExpectPositional(1, QStringLiteral("check --module ID --tank N"));
        if (!args.Has(QStringLiteral("module")) || !args.Has(QStringLiteral("tank")))
            throw ECliError(QStringLiteral("check needs both --module ID and --tank N"));
        const quint64 id = quint64(ParseCliInteger(args.Value(QStringLiteral("module")), QStringLiteral("module ID"), 1, qint64(kMaxModuleId)));
        const auto tank = qint32(ParseCliInteger(args.Value(QStringLiteral("tank")), QStringLiteral("tank"), 1, kMaxTank));
        const QString err = ReadFromModule(args, id, tank, table);
        if (!err.isEmpty())
            return ReportBatch(err);
        source = QStringLiteral("tank %1 of module %2").arg(tank).arg(id);
    } else {
        args.ExpectPositional(2, QStringLiteral("check FILE"));
        source = args.Positional()[1];
        table = ReadTable(source, args);
    }
    // An empty table is bad input (exit 2), from a file or from a module alike.
    if (table.isEmpty()) {
        PrintError(QStringLiteral("kelvo-cli calib: %1: Таблица тарировки пуста").arg(source));
        return kExitBadInput;
    }
    // Each fault names the offending point and the earlier point it was compared with, and says
    // whether the code repeated or the value did not rise.
    const QList<TTarirFault> faults = TarirFaults(table);
    for (const TTarirFault& f : faults)
        PrintLine(QStringLiteral("%1: %2 after %3").arg(PointText(table, f.Point),
                                                          f.SameLevel ? QStringLiteral("the same code") : QStringLiteral("the value does not rise"),
                                                          PointText(table, f.Before)));
    // The singular is used only for a one-point table.
    if (faults.isEmpty()) {
        PrintLine(QStringLiteral("%1: %2 %3, rising throughout")
                      .arg(source)
                      .arg(table.size())
                      .arg(table.size() == 1 ? QStringLiteral("point") : QStringLiteral("points")));
        return kExitOk;
    }
    PrintLine(QStringLiteral("%1: %2").arg(source, TarirFaultsText(faults)));
    return kExitFailure;
}

int RunCalib(const QStringList& argv)
{
    // The calib options are added to the link options, so every subcommand accepts both sets.
    // Subcommands that do not use an option ignore it.
    const TCliArgs args(argv, LinkOptions() << TCliOption{QStringLiteral("sensor"), true}
                                            << TCliOption{QStringLiteral("out"), true}
                                            << TCliOption{QStringLiteral("from-row"), true}
                                            << TCliOption{QStringLiteral("module"), true}
                                            << TCliOption{QStringLiteral("tank"), true});
    // value(0) gives an empty string when there are no positional arguments, which leads to the
    // "is needed" error below.
    const QString sub = args.Positional().value(0);
    if (sub == QLatin1String("read"))
        return RunRead(args);
    if (sub == QLatin1String("write"))
        return RunWrite(args);
    if (sub == QLatin1String("convert"))
        return RunConvert(args);
    if (sub == QLatin1String("check"))
        return RunCheck(args);
    throw ECliError(sub.isEmpty() ? QStringLiteral("read ID TANK, write ID TANK FILE, convert IN OUT or check is needed")
                                  : QStringLiteral("unknown \"%1\": read ID TANK, write ID TANK FILE, convert IN OUT or check").arg(sub));
}

} // namespace

// The command's name, its one-line summary, the help text and RunCalib as the handler for its
// arguments.
const TCliCommand kCalibCommand{
    "calib", "calibration tables: read from a level gauge, write to it, convert and check files",
    "Usage: kelvo-cli calib read ID TANK [--out FILE] (--port NAME | --sim) [LINK OPTIONS]\n"
    "       kelvo-cli calib write ID TANK FILE [--from-row N] [--sensor N] (--port NAME | --sim) [LINK OPTIONS]\n"
    "       kelvo-cli calib convert IN OUT [--sensor N]\n"
    "       kelvo-cli calib check FILE [--sensor N]\n"
    "       kelvo-cli calib check --module ID --tank N (--port NAME | --sim) [LINK OPTIONS]\n\n"
    "read     reads the calibration table of gauge TANK from module ID (behind the\n"
    "         controller) and prints one \"code value\" line per point, or saves it\n"
    "         to FILE (.csv or .xml).\n"
    "write    writes the table in FILE to the module. Rows go in code order, three\n"
    "         to a request. A write that stops says at which row; the same command\n"
    "         with --from-row N resumes there while the module is still in write\n"
    "         mode (otherwise the whole table is written again).\n"
    "convert  reads the table in IN and writes it to OUT; the format of each\n"
    "         follows its name: .csv or .xml. No controller is needed.\n"
    "check    takes the table in FILE, or reads it from the module, and lists the\n"
    "         points where, in code order, the code repeats or the value does not\n"
    "         rise. Exit 0: rising throughout; 1: not (or the read failed); 2: bad\n"
    "         input or an empty table.\n"
    "--sensor N picks the sensor of an XML file that has several.\n\n"
    "CSV: one \"code,value\" line per point. XML: sensors of \"value\" elements\n"
    "with a \"code\" attribute and ten times the value as text. Both are code page\n"
    "1251 with CR LF line ends, and numbers use this workstation's decimal\n"
    "separator (the locale's: LC_NUMERIC, LC_ALL or LANG).\n",
    RunCalib};
