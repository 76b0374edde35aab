// errtext: the message a user reads for an error code.

#include "cli_args.h"
#include "cli_command.h"
#include "console.h"

#include "protocol/error_codes.h"

#include <QFileInfo>

#include <limits>

namespace {

// Requires one positional TEXT and reads the optional --cmd and --ini, then prints the message
// that a TErrorTexts object gives for the command and that text; every argument problem is thrown
// as ECliError.
int RunErrText(const QStringList& args)
{
    const TCliArgs a(args, {{QStringLiteral("cmd"), true}, {QStringLiteral("ini"), true}});
    a.ExpectPositional(1, QStringLiteral("one TEXT (quote it when it holds blanks)"));
    // The range is the whole of qint32, so the cast when printing loses nothing; without --cmd the
    // command is kUnknownCommand.
    const qint64 command = a.IntValue(QStringLiteral("cmd"), kUnknownCommand, std::numeric_limits<qint32>::min(),
                                      std::numeric_limits<qint32>::max());

    // Without --ini this default-constructed object is used as it is.
    TErrorTexts texts;
    if (a.Has(QStringLiteral("ini"))) {
        // The program runs without a missing Errors.ini; a file named on the
        // command line that cannot be read is a mistake worth reporting.
        const QString path = a.Value(QStringLiteral("ini"));
        const QFileInfo info(path);
        // The path is checked before loading, and loading is checked again through HasFile; both
        // failures give the same message.
        if (!info.isFile() || !info.isReadable())
            throw ECliError(QStringLiteral("--ini: cannot read \"%1\"").arg(path));
        texts = TErrorTexts::FromFile(path);
        if (!texts.HasFile())
            throw ECliError(QStringLiteral("--ini: cannot read \"%1\"").arg(path));
    }
    // The first positional argument is the TEXT that ExpectPositional asked for.
    PrintLine(texts.ErrorText(static_cast<qint32>(command), a.Positional().first()));
    return kExitOk;
}

} // namespace

const TCliCommand kErrTextCommand = {
    "errtext",
    "the message shown for an error code",
    R"USAGE(Usage: kelvo-cli errtext [--cmd N] [--ini FILE] TEXT

Prints the message the tool shows for TEXT, an error code such as 4.5 or a
text holding one. --cmd names the command that was answered (default -1,
not known), which enables the built-in texts (command 1 with code 5 gives
"Параметр не поддерживается"). --ini names an Errors.ini file (code page
1251, sections UserCodes, Codes, ExCodes); without it the code stays bare.

Example:
  kelvo-cli errtext --cmd 1 5
  Параметр не поддерживается
)USAGE",
    RunErrText,
};
