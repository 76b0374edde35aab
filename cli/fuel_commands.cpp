// The controller's fuel types from the command line: shown as a table, CSV
// or JSON, and written back from the CSV form.

#include "action_runner.h"
#include "cli_command.h"
#include "console.h"

#include "model/decimal_text.h"
#include "model/fuels_check.h"
#include "model/fuels_text.h"
#include "operations/fuel_actions.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Formats the raw fixed-point price with four decimals and a point, whatever the price format
// says.
QString Price(const TFuelInfo& f)
{
    return DecimalText(f.Price.Raw, 4, u'.');
}

void PrintTable(const TFuelsInfo& fuels)
{
    // Only the last two decimal digits are shown, zero-padded: a format of 2 prints "02", and 102
    // prints "02" as well.
    PrintLine(QStringLiteral("Price format: %1").arg(fuels.PriceFormat % 100, 2, 10, QLatin1Char('0')));
    PrintLine(QStringLiteral("Fuels: %1").arg(fuels.Count()));
    // An empty list prints only the two header lines and no table.
    if (fuels.Count() == 0)
        return;
    // The header is the first row, so it counts toward the column widths and is padded like the
    // data.
    QList<QStringList> rows{{"No.", "Code", "Price", "Name"}};
    for (int i = 0; i < fuels.Count(); ++i) {
        const TFuelInfo& f = fuels.Fuels[i];
        rows << QStringList{QString::number(i + 1), QString::number(f.Code), Price(f), f.Name};
    }
    // Each width is the longest cell of its column, header included.
    QList<qsizetype> widths(4, 0);
    for (const QStringList& row : rows)
        for (int c = 0; c < 4; ++c)
            widths[c] = qMax(widths[c], row[c].size());
    for (const QStringList& row : rows) {
        QStringList cells;
        for (int c = 0; c < 4; ++c)
            cells << (c < 3 ? row[c].leftJustified(widths[c]) : row[c]);
        PrintLine(cells.join(QStringLiteral("  ")));
    }
}

void PrintJson(const TFuelsInfo& fuels)
{
    QJsonArray list;
    for (const TFuelInfo& f : fuels.Fuels)
        list.append(QJsonObject{{"code", f.Code}, {"price", f.Price.ToDouble()}, {"name", f.Name}});
    const QJsonObject top{{"priceFormat", fuels.PriceFormat}, {"fuels", list}};
    PrintLine(QString::fromUtf8(QJsonDocument(top).toJson(QJsonDocument::Indented)).trimmed());
}

// The format is checked before the link is opened, so a misspelt format sends nothing to the
// controller.
int RunShow(const TCliArgs& args)
{
    args.ExpectPositional(1, QStringLiteral("show"));
    const QString format = args.Value(QStringLiteral("format"), QStringLiteral("table"));
    if (format != QLatin1String("table") && format != QLatin1String("csv") && format != QLatin1String("json"))
        throw ECliError(QStringLiteral("--format is table, csv or json, not \"%1\"").arg(format));
    auto link = OpenLink(args);
    TFuelsInfo fuels;
    // The lambda copies the fuel list out of the action before the batch releases it.
    const QString err = RunAction<TActionFuelsRead>(*link, QStringLiteral("Чтение видов топлива"),
                                                    [&fuels](TActionFuelsRead& a) { fuels = a.Fuels; });
    // A refused register leaves its fuel as 0: nothing is shown then.
    if (!err.isEmpty())
        return ReportBatch(err);
    if (format == QLatin1String("csv"))
        PrintLine(FuelsCsvText(fuels).chopped(1));
    else if (format == QLatin1String("json"))
        PrintJson(fuels);
    else
        PrintTable(fuels);
    return kExitOk;
}

// The file is read, parsed and checked whole before the link is opened, so any bad input ends with
// ECliError and nothing is sent.
int RunWriteFile(const TCliArgs& args)
{
    args.ExpectPositional(2, QStringLiteral("write FILE"));
    const QString path = args.Positional()[1];
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ECliError(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    // A fuel list is a few lines: anything large is not one.
    const QByteArray bytes = file.read(1 << 20);
    // At most 1 << 20 = 1048576 bytes are read, and any byte left over after that refuses the
    // file.
    if (!file.atEnd())
        throw ECliError(QStringLiteral("%1: larger than 1 MB, not a fuel list").arg(path));
    TFuelsInfo fuels;
    try {
        // A parse error becomes an ECliError prefixed with the path, so it counts as bad input.
        fuels = ParseFuelsCsvBytes(bytes);
    } catch (const EFuelsTextError& e) {
        throw ECliError(QStringLiteral("%1: %2").arg(path, e.Message()));
    }
    // A non-empty reason means the list parsed but cannot be written as it stands.
    if (const QString why = FuelsWriteError(fuels); !why.isEmpty())
        throw ECliError(QStringLiteral("%1: %2").arg(path, why));
    auto link = OpenLink(args);
    auto list = std::make_unique<TActionList>(&link->Driver(), QStringLiteral("Запись видов топлива"));
    list->Add<TActionFuelsWrite>(fuels);
    const QString err = link->RunBatch(std::move(list));
    if (!err.isEmpty())
        return ReportBatch(err);
    PrintLine(QStringLiteral("Written: %1 fuels from %2").arg(fuels.Count()).arg(path));
    return kExitOk;
}

int RunFuels(const QStringList& argv)
{
    // --format is accepted for both subcommands; write does not read it.
    const TCliArgs args(argv, LinkOptions() << TCliOption{QStringLiteral("format"), true});
    const QString sub = args.Positional().value(0);
    if (sub == QLatin1String("show"))
        return RunShow(args);
    if (sub == QLatin1String("write"))
        return RunWriteFile(args);
    throw ECliError(sub.isEmpty() ? QStringLiteral("show or write FILE is needed")
                                  : QStringLiteral("unknown \"%1\": show or write FILE").arg(sub));
}

} // namespace

const TCliCommand kFuelsCommand{
    "fuels", "fuel types and prices: show them, write them from a file",
    "Usage: kelvo-cli fuels show [--format table|csv|json] (--port NAME | --sim) [LINK OPTIONS]\n"
    "       kelvo-cli fuels write FILE (--port NAME | --sim) [LINK OPTIONS]\n\n"
    "show   reads the price format and the fuel types (code, price, name).\n"
    "write  writes the list in FILE, in the form \"fuels show --format csv\" prints:\n\n"
    "         price_format,2\n"
    "         code,price,name\n"
    "         92,52.35,АИ-92\n\n"
    "       Prices use \".\" and at most four decimals; a name with a comma is quoted.\n"
    "       The file is UTF-8 or code page 1251; a file that does not read whole is\n"
    "       refused with its line and reason, and nothing is written.\n",
    RunFuels};
