// kelvo-cli: the command-line front end. Each subcommand is one entry of the
// table below; the dispatcher gives every one of them --help and the common
// handling of bad input (message on standard error, exit code 2).

#include "cli_args.h"
#include "cli_command.h"
#include "console.h"
#include "link_options.h"

#include "protocol/exceptions.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

// Both the help listing and the name lookup walk this table in order, so the order here is the
// order of ToolUsage's list, and with two equal names FindCommand returns the earlier one.
const TCliCommand* const kCommands[] = {
    &kFrameCommand,
    &kDecodeCommand,
    &kNibblesCommand,
    &kErrTextCommand,
    &kInfoCommand,
    &kReadCommand,
    &kWriteCommand,
    &kTermCommand,
    &kParamsCommand,
    &kReadAllCommand,
    &kWriteAllCommand,
    &kConfigCommand,
    &kModuleCommand,
    &kCalibCommand,
    &kPasswdCommand,
    &kJournalCommand,
    &kReportCommand,
    &kFuelsCommand,
    &kTransferCommand,
    &kLogParamsCommand,
    &kDevLogCommand,
    &kImageCommand,
};

// Each command's name is padded to 10 columns and followed by its summary; a longer name is not
// cut, so it only pushes its summary to the right.
QString ToolUsage()
{
    QString text = QStringLiteral("Usage: kelvo-cli COMMAND [OPTIONS] [ARGS...]\n"
                                  "       kelvo-cli COMMAND --help\n\n"
                                  "Commands:\n");
    for (const TCliCommand* c : kCommands)
        text += QStringLiteral("  %1 %2\n").arg(QString::fromUtf8(c->Name).leftJustified(10), QString::fromUtf8(c->Summary));
    text += QStringLiteral("\nExit codes: 0 success, 2 bad input (the reason goes to standard error), 1 other failures.");
    return text;
}

// An exact, case-sensitive match on the name; nullptr when no command has it.
const TCliCommand* FindCommand(const QString& name)
{
    for (const TCliCommand* c : kCommands)
        if (name == QLatin1String(c->Name))
            return c;
    return nullptr;
}

// The link options may stand before the subcommand, as in
// "kelvo-cli --sim read 507": they are taken as if they followed it.
QStringList LinkOptionsFirst(const QStringList& args)
{
    const QList<TCliOption> link = LinkOptions();
    qsizetype i = 0;
    // Only leading tokens of the form "--name" or "--name=value" are examined; a bare "--" ends
    // the scan because it is no longer than two characters.
    while (i < args.size() && args[i].startsWith(QLatin1String("--")) && args[i].size() > 2) {
        // The option name is the part before any '=': "--port=COM3" gives "port".
        const QString name = args[i].mid(2).section(QLatin1Char('='), 0, 0);
        const auto option =
            std::find_if(link.begin(), link.end(), [&name](const TCliOption& o) { return o.Name == name; });
        // The first token that is not a link option is taken as the subcommand.
        if (option == link.end())
            break;
        // An option that takes a value but has no '=' also consumes the next token: for "--port
        // COM3 read", i steps by 2 and lands on "read".
        i += option->TakesValue && !args[i].contains(QLatin1Char('=')) ? 2 : 1;
    }
    // With no leading link options, or when they use up every token (also when a trailing option
    // lacks its value and i passes the end), the list comes back unchanged and Dispatch sees an
    // option or nothing as the command.
    if (i == 0 || i >= args.size())
        return args;
    // ["--sim", "read", "507"] with i = 1 becomes ["read", "--sim", "507"]: the subcommand first,
    // then the moved options, then its own arguments.
    return QStringList{args[i]} + args.mid(0, i) + args.mid(i + 1);
}

int Dispatch(const QStringList& given)
{
    const QStringList args = LinkOptionsFirst(given);
    // No arguments at all is bad input: the usage goes to standard error, not to standard output
    // as it does for --help.
    if (args.isEmpty()) {
        PrintError(ToolUsage());
        return kExitBadInput;
    }
    if (args[0] == QLatin1String("--help") || args[0] == QLatin1String("-h") || args[0] == QLatin1String("help")) {
        PrintLine(ToolUsage());
        return kExitOk;
    }
    const TCliCommand* command = FindCommand(args[0]);
    if (!command) {
        PrintError(QStringLiteral("kelvo-cli: unknown command \"%1\"\n").arg(args[0]) + ToolUsage());
        return kExitBadInput;
    }
    const QStringList rest = args.mid(1);
    // A subcommand's help is its Usage text; the shared link-option text is appended only when
    // that usage mentions "[LINK OPTIONS]".
    if (WantsHelp(rest)) {
        QString usage = QString::fromUtf8(command->Usage).trimmed();
        if (usage.contains(QLatin1String("[LINK OPTIONS]")))
            usage += QStringLiteral("\n\n") + QString::fromUtf8(kLinkUsage).trimmed();
        PrintLine(usage);
        return kExitOk;
    }
    // Every error message is prefixed with the command name, e.g. "kelvo-cli read: ".
    const QString prefix = QStringLiteral("kelvo-cli %1: ").arg(args[0]);
    // ECliError and EKelvoException both mean bad input (exit 2) and any other std::exception
    // means a failure (exit 1); the specific handlers come before std::exception so that a
    // base-class handler cannot take their exceptions first. Exceptions of other types are not
    // caught here.
    try {
        return command->Run(rest);
    } catch (const ECliError& e) {
        PrintError(prefix + e.Message());
        return kExitBadInput;
    } catch (const EKelvoException& e) {
        PrintError(prefix + e.Message());
        return kExitBadInput;
    } catch (const std::exception& e) {
        PrintError(prefix + QString::fromUtf8(e.what()));
        return kExitFailure;
    }
}

} // namespace

int main(int argc, char* argv[])
{
    // The application object must exist before QCoreApplication::arguments() is called; mid(1)
    // drops the program name.
    QCoreApplication app(argc, argv);
    InitConsole();
    return Dispatch(QCoreApplication::arguments().mid(1));
}
