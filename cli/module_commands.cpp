// The extension modules behind the controller: the list it keeps of them
// (register 617), and their registers, read and written through it
// (command 64).

#include "action_runner.h"
#include "cli_command.h"
#include "console.h"
#include "table_output.h"
#include "value_text.h"

#include "model/module_catalogue.h"
#include "operations/module_actions.h"
#include "operations/module_list.h"
#include "operations/register_actions.h"

namespace {

// The accepted range, 1 to kMaxModuleId, is checked by ParseCliInteger.
quint64 ModuleIdArg(const QString& text)
{
    return quint64(ParseCliInteger(text, QStringLiteral("module ID"), 1, qint64(kMaxModuleId)));
}

// An address that ParseRegAddrText cannot take becomes an ECliError, which Dispatch reports with
// exit code 2.
TRegAddress AddressArg(const QString& text)
{
    const auto addr = ParseRegAddrText(text);
    if (!addr)
        throw ECliError(QStringLiteral("\"%1\" is not a register address").arg(text));
    return *addr;
}

// The record's failure as the extension-device window shows it: the
// message of a code for command 64, or the controller's status text.
int ReportRecord(TCliLink& link, const QString& batchErr, const QString& recErr)
{
    // A batch-level error takes precedence and its exit code comes from ReportBatch; otherwise an
    // empty record error means success.
    if (!batchErr.isEmpty())
        return ReportBatch(batchErr);
    if (recErr.isEmpty())
        return kExitOk;
    // The record's code is turned into text as an answer to command 64.
    PrintError(QStringLiteral("kelvo-cli module: ") + link.Driver().ErrorText(64, recErr));
    return kExitFailure;
}

// The modules as the extension-device window lists them. No module at all
// is an error there, and so here: the first slot's message, exit code 1.
int RunList(const TCliArgs& args)
{
    // The word "list" is itself the one positional argument allowed.
    args.ExpectPositional(1, QStringLiteral("list"));
    auto link = OpenLink(args);
    TRegArray slotRegs;
    // The read error is not thrown here; it is handed to TakeModuleList, which folds it into the
    // list's Error together with whatever slot registers arrived.
    const QString err = RunAction<TActionReadRegs>(
        *link, kModuleListCaption, [&slotRegs](TActionReadRegs& a) { slotRegs = a.Regs; }, ModuleListRegs(),
        kModuleListCaption);
    const TModuleList list = TakeModuleList(slotRegs, err, link->Driver());
    QList<QStringList> rows;
    for (const TModuleEntry& m : std::as_const(list.Entries))
        rows << QStringList{QString::number(m.Slot), QString::number(m.Id), QString::number(m.Type),
                            ModuleTypeName(m.Type)};
    // Entries and an error can come together: the table is printed first, then the error, and the
    // exit code is still 1.
    if (!rows.isEmpty())
        PrintTable({QStringLiteral("Slot"), QStringLiteral("ID"), QStringLiteral("Type"), QStringLiteral("Module")},
                   rows);
    if (list.Error.isEmpty())
        return kExitOk;
    PrintError(QStringLiteral("kelvo-cli module: ") + list.Error);
    return kExitFailure;
}

int RunRead(const TCliArgs& args)
{
    // Both arguments are parsed before OpenLink, so a bad ID or address fails without opening a
    // link.
    args.ExpectPositional(3, QStringLiteral("read ID ADDR"));
    const quint64 id = ModuleIdArg(args.Positional()[1]);
    const TRegAddress addr = AddressArg(args.Positional()[2]);
    auto link = OpenLink(args);
    TRegRec rec;
    const QString err = RunAction<TActionReadModReg>(
        *link, QStringLiteral("Чтение параметра модуля расширения"), [&rec](TActionReadModReg& a) { rec = a.Reg; },
        addr, QString(), QVariant(), id);
    const int code = ReportRecord(*link, err, rec.ErrText);
    if (code != kExitOk)
        return code;
    QStringList values;
    // The value may hold several items; each null item prints as "-", and the items are joined by
    // spaces on one line.
    for (const QVariant& v : rec.Value.Items())
        values << (v.isNull() ? QStringLiteral("-") : ValueText(v));
    PrintLine(values.join(u' '));
    return kExitOk;
}

int RunWrite(const TCliArgs& args)
{
    args.ExpectPositional(4, QStringLiteral("write ID ADDR VALUE"));
    const quint64 id = ModuleIdArg(args.Positional()[1]);
    // --type defaults to vtReal and must lie between vtByte and vtString, the 0..7 range that the
    // usage text gives.
    const auto type = quint8(args.IntValue(QStringLiteral("type"), vtReal, vtByte, vtString));
    // VALUE is parsed under the chosen type before the link opens, so a value that does not parse
    // sends nothing.
    TRegRec rec(AddressArg(args.Positional()[2]), type, ParseValueText(type, args.Positional()[3]));
    auto link = OpenLink(args);
    QString recErr;
    const QString err = RunAction<TActionWriteModReg>(
        *link, QStringLiteral("Запись параметра модуля расширения"),
        [&recErr](TActionWriteModReg& a) { recErr = a.Reg.ErrText; }, rec, QString(), QVariant(), id);
    const int code = ReportRecord(*link, err, recErr);
    if (code == kExitOk)
        PrintLine(QStringLiteral("Written"));
    return code;
}

int RunModule(const QStringList& argv)
{
    // --type is in the option set for every subcommand, so list and read accept it and never use
    // it.
    const TCliArgs args(argv, LinkOptions() << TCliOption{QStringLiteral("type"), true});
    const QString sub = args.Positional().value(0);
    if (sub == QLatin1String("list"))
        return RunList(args);
    if (sub == QLatin1String("read"))
        return RunRead(args);
    if (sub == QLatin1String("write"))
        return RunWrite(args);
    // A missing or unknown subcommand is an ECliError, which Dispatch reports with exit code 2.
    throw ECliError(sub.isEmpty() ? QStringLiteral("list, read ID ADDR or write ID ADDR VALUE is needed")
                                  : QStringLiteral("unknown \"%1\": list, read ID ADDR or write ID ADDR VALUE").arg(sub));
}

} // namespace

const TCliCommand kModuleCommand{
    "module", "list the extension modules behind the controller, read or write their registers",
    "Usage: kelvo-cli module list (--port NAME | --sim) [LINK OPTIONS]\n"
    "       kelvo-cli module read ID ADDR (--port NAME | --sim) [LINK OPTIONS]\n"
    "       kelvo-cli module write ID ADDR VALUE [--type N] (--port NAME | --sim) [LINK OPTIONS]\n\n"
    "list prints the modules the controller lists in register 617: slot, ID,\n"
    "type and name (\"Kelvo-550\" is a level-gauge interface, \"Серия Kelvo-540\"\n"
    "a touch keyboard); with none it says why and exits with 1.\n"
    "ID is the module's identification number (as list shows it), ADDR a\n"
    "register address (\"620.-15.2\": register 620 of gauge 2). read prints the\n"
    "values as the module sends them; write sends VALUE under value type N\n"
    "(0..7; default 4, a real number).\n"
    "The controller forwards the request and is asked for the module's answer\n"
    "until it comes, at most for the link's time-out.\n",
    RunModule};
