// Calibration tables from the command line: converting a table file between
// CSV and XML.

#include "cli_args.h"
#include "cli_command.h"
#include "console.h"

#include "model/tarir_files.h"

#include <memory>

namespace {

const QList<TCliOption> kCalibOptions{{QStringLiteral("sensor"), true}};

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
    auto asked = std::make_shared<bool>(false);
    return [given, wanted, asked, path](const QString& variants, qint32) -> std::optional<QString> {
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
    try {
        if (FormatOf(path) == TTarirFormat::Csv)
            return ReadTarirCsv(path);
        // The chooser never cancels: it picks or throws.
        return ReadTarirXml(path, SensorOption(args, path)).value();
    } catch (const EKelvoException& e) {
        throw ECliError(e.Message());
    }
}

int RunConvert(const TCliArgs& args)
{
    args.ExpectPositional(3, QStringLiteral("convert IN OUT"));
    const QString in = args.Positional()[1];
    const QString out = args.Positional()[2];
    FormatOf(out); // before reading: a wrong name is found at once
    const TTarirData table = ReadTable(in, args);
    try {
        if (FormatOf(out) == TTarirFormat::Csv)
            WriteTarirCsv(table, out);
        else
            WriteTarirXml(table, out);
    } catch (const EKelvoException& e) {
        PrintError(QStringLiteral("kelvo-cli calib: ") + e.Message());
        return kExitFailure;
    }
    PrintLine(QStringLiteral("Converted %1 points from %2 to %3").arg(table.size()).arg(in, out));
    return kExitOk;
}

int RunCalib(const QStringList& argv)
{
    const TCliArgs args(argv, kCalibOptions);
    const QString sub = args.Positional().value(0);
    if (sub == QLatin1String("convert"))
        return RunConvert(args);
    throw ECliError(sub.isEmpty() ? QStringLiteral("convert IN OUT is needed")
                                  : QStringLiteral("unknown \"%1\": convert IN OUT").arg(sub));
}

} // namespace

const TCliCommand kCalibCommand{
    "calib", "calibration tables: convert a table file between CSV and XML",
    "Usage: kelvo-cli calib convert IN OUT [--sensor N]\n\n"
    "convert  reads the calibration table in IN and writes it to OUT; the format of\n"
    "         each follows its name: .csv or .xml. No controller is needed.\n"
    "         --sensor N picks the sensor of an XML file that has several.\n\n"
    "CSV: one \"code,value\" line per point. XML: sensors of \"value\" elements\n"
    "with a \"code\" attribute and ten times the value as text. Both are code page\n"
    "1251 with CR LF line ends, and numbers use this workstation's decimal\n"
    "separator (the locale's: LC_NUMERIC, LC_ALL or LANG).\n",
    RunCalib};
