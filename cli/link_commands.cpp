// Subcommands that talk to a controller: device information, one register
// read or written, and a terminal line.

#include "cli_command.h"
#include "console.h"
#include "link_options.h"
#include "value_text.h"

#include "driver/call_action.h"
#include "driver/kelvo_driver.h"
#include "operations/terminal_action.h"
#include "operations/terminal_syntax.h"
#include "protocol/command_packing.h"
#include "protocol/value_encoding.h"
#include "protocol/exceptions.h"
#include "trace/exchange_view.h"

namespace {

// Wraps one callable body in a single-action list under the caption and runs it to its end through
// the link; the result is the list's error text, empty when the step succeeded.
QString RunStep(TCliLink& link, const QString& caption, TActionCall::TBody body)
{
    auto list = std::make_unique<TActionList>(&link.Driver(), caption);
    list->Add(std::make_unique<TActionCall>(caption, std::move(body)));
    return link.RunBatch(std::move(list));
}

TRegAddress AddressArg(const QString& text)
{
    // ParseRegAddrText yields an empty optional for text it cannot read as an address, such as the
    // help's "565.-16.1" with a part missing.
    const auto addr = ParseRegAddrText(text);
    if (!addr)
        throw ECliError(QStringLiteral("\"%1\" is not a register address").arg(text));
    return *addr;
}

// What the wire cannot carry is refused before the link is opened.
void CheckRegisterValue(const TRegRec& rec)
{
    // Only the first item of the value is checked. It must be writable under its type, and a
    // command record holding the address and that value must fit into an empty request of the
    // default packet size.
    const QString why = ValueWriteError(rec.Value.Item(0), rec.ValType);
    if (!why.isEmpty())
        throw ECliError(RegisterValueError(rec, why));
    TCmdRec write(2);
    write.Add(TValue::OfAddress(rec.Addr));
    write.Add(TValue::OfValue(rec.ValType, rec.Value.Item(0)));
    if (!FitsInEmptyRequest(write, TSession::kDefaultPacketSize))
        throw ECliError(RegisterValueError(rec, QStringLiteral("значение не помещается в пакет")));
}

void CheckTerminalLine(const QString& line)
{
    // A line that names no controller address is measured as if sent to the broadcast-answer
    // address.
    const TTerminalRequest request = ParseTerminalLine(line);
    const TkhAddress address = request.Address.value_or(TkhAddress::BroadcastAnswer());
    for (const TCmdRec& cmd : request.Commands) {
        for (const TValue& arg : cmd.Args) {
            // Register-address arguments are skipped by the value check, though they still count
            // in the size check below.
            if (arg.ValType == vtRegAddr)
                continue;
            const QString why = ValueWriteError(arg.Value.Item(0), arg.ValType);
            if (!why.isEmpty())
                throw ECliError(QStringLiteral("C%1: %2").arg(cmd.Cmd).arg(why));
        }
        if (!FitsInEmptyRequest(cmd, TSession::kDefaultPacketSize, address))
            throw ECliError(QStringLiteral("C%1: %2").arg(cmd.Cmd).arg(NoRoomText()));
    }
}

QString ValuesText(const TValueEx& values)
{
    QStringList parts;
    // A null item prints as "-", so every position keeps its place in the blank-separated output;
    // an empty value gives an empty line.
    for (const QVariant& v : values.Items())
        parts << (v.isNull() ? QStringLiteral("-") : ValueText(v));
    return parts.join(QLatin1Char(' '));
}

int RunInfo(const QStringList& argv)
{
    TCliArgs args(argv, LinkOptions());
    // info takes no positional arguments.
    args.ExpectPositional(0, QStringLiteral("arguments"));
    auto link = OpenLink(args);
    const QString caption = QStringLiteral("Информация об устройстве");
    QString name;
    qint64 id = 0;
    const QString err = RunStep(*link, caption, [&](TKelvoDriver& d) {
        // The name must come before the ID in the answer; a missing field becomes an
        // EKelvoException thrown from the body. name and id are captured by reference and printed
        // only when the step left no error text.
        const auto answer = d.Commands().Ask(TCmdRec(19), caption);
        if (!answer->GetString(name) || !answer->GetInt64(id))
            throw EKelvoException(QStringLiteral("Ответ не содержит названия и ID-номера устройства"));
        return true;
    });
    if (!err.isEmpty())
        return ReportBatch(err);
    PrintLine(QStringLiteral("Name: %1").arg(name));
    PrintLine(QStringLiteral("ID: %1").arg(id));
    return kExitOk;
}

int RunRead(const QStringList& argv)
{
    TCliArgs args(argv, LinkOptions() << TCliOption{QStringLiteral("type"), true});
    args.ExpectPositional(1, QStringLiteral("register address"));
    // The record starts with vtAnswerType; it is replaced only when --type is given.
    TRegRec rec(AddressArg(args.Positional()[0]), vtAnswerType);
    const bool anyType = !args.Has(QStringLiteral("type"));
    if (!anyType)
        rec.ValType = static_cast<quint8>(args.IntValue(QStringLiteral("type"), 0, 0, 7));
    auto link = OpenLink(args);
    const QString caption = QStringLiteral("Чтение регистра %1").arg(RegAddrText(rec.Addr));
    const QString err = RunStep(*link, caption, [&](TKelvoDriver& d) {
        // Without --type each value is read under its own kind; with it, under the given type.
        // Either read fills rec.Value, captured by reference, which is printed after the step.
        return anyType ? d.Registers().ReadRegAnyType(rec, caption) : d.Registers().ReadReg(rec, caption);
    });
    if (!err.isEmpty())
        return ReportBatch(err);
    PrintLine(ValuesText(rec.Value));
    return kExitOk;
}

int RunWrite(const QStringList& argv)
{
    TCliArgs args(argv, LinkOptions() << TCliOption{QStringLiteral("type"), true});
    args.ExpectPositional(2, QStringLiteral("register address and value"));
    if (!args.Has(QStringLiteral("type")))
        throw ECliError(QStringLiteral("--type N is needed"));
    // Writing allows type codes 0..12, but code 8 (vtRegAddr) is refused just below, leaving 0..7
    // and 9..12 as the help text states.
    const auto type = static_cast<quint8>(args.IntValue(QStringLiteral("type"), 0, 0, 12));
    if (type == vtRegAddr)
        throw ECliError(QStringLiteral("type 8 is no register value"));
    TRegRec rec(AddressArg(args.Positional()[0]), type, ParseValueText(type, args.Positional()[1]));
    // The value is parsed and checked before OpenLink, so bad input never opens a port or starts
    // listening.
    CheckRegisterValue(rec);
    auto link = OpenLink(args);
    const QString caption = QStringLiteral("Запись регистра %1").arg(RegAddrText(rec.Addr));
    const QString err = RunStep(*link, caption, [&](TKelvoDriver& d) { return d.Registers().WriteReg(rec, caption); });
    // A successful write prints nothing and exits with kExitOk.
    return ReportBatch(err);
}

int RunTerm(const QStringList& argv)
{
    TCliArgs args(argv, LinkOptions());
    if (args.Positional().isEmpty())
        throw ECliError(QStringLiteral("a terminal line is needed"));
    // All positional words are joined with single blanks, so an unquoted terminal line arrives as
    // one line.
    const QString line = args.Positional().join(QLatin1Char(' '));
    CheckTerminalLine(line);
    auto link = OpenLink(args);
    // The view is cleared right before the batch, so ViewLines then holds only this line's
    // exchanges.
    ClearView();
    auto list = std::make_unique<TActionList>(&link->Driver(), QStringLiteral("Терминал"));
    list->Add(std::make_unique<TActionTerminal>(line));
    const QString err = link->RunBatch(std::move(list));
    // The exchange view is printed even when the batch failed, before the error text.
    for (const QString& viewLine : ViewLines())
        PrintLine(viewLine);
    return ReportBatch(err);
}

} // namespace

// Each command entry holds its name, a one-line summary, its help text and the function that runs
// it with the arguments.
const TCliCommand kInfoCommand{
    "info", "device name and ID of the controller (command 19)",
    "Usage: kelvo-cli info (--port NAME | --sim) [LINK OPTIONS]\n\n"
    "Prints the controller's name and device ID.\n",
    RunInfo};

const TCliCommand kReadCommand{
    "read", "read one register",
    "Usage: kelvo-cli read ADDR [--type N] (--port NAME | --sim) [LINK OPTIONS]\n\n"
    "Reads register ADDR (\"565.-16.1\") and prints its values separated by blanks.\n"
    "Without --type every value is read by its own kind; --type 0..7 reads under that\n"
    "value type code.\n",
    RunRead};

const TCliCommand kWriteCommand{
    "write", "write one register",
    "Usage: kelvo-cli write ADDR VALUE --type N (--port NAME | --sim) [LINK OPTIONS]\n\n"
    "Writes VALUE under value type code N (0..7, 9..12) into register ADDR.\n"
    "Dates are dd.MM.yyyy or \"dd.MM.yyyy hh:mm:ss\", decimals use \".\".\n",
    RunWrite};

const TCliCommand kTermCommand{
    "term", "send a terminal line and show every exchange",
    "Usage: kelvo-cli term \"LINE\" (--port NAME | --sim) [LINK OPTIONS]\n\n"
    "Sends the line in the terminal's syntax (see README) and prints the exchange\n"
    "view: every request and answer with its time and the spaced bytes.\n",
    RunTerm};
