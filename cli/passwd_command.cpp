// kelvo-cli passwd: changes the controller's encryption password. The new
// password never appears on the command line: it is read from standard
// input, twice when a person types it.

#include "cli_command.h"
#include "console.h"
#include "link_options.h"
#include "secret_input.h"

#include "operations/device_password.h"

namespace {

QString NewPassword()
{
    // An empty password is refused before anything is sent.
    const QString password = ReadSecretLine(QStringLiteral("Новый пароль: "));
    if (password.isEmpty())
        throw ECliError(QStringLiteral("Пароль не может быть пустым"));
    // The second entry is asked for only when standard input is a terminal; piped input supplies
    // one line.
    if (StdinIsTerminal() && ReadSecretLine(QStringLiteral("Повторите пароль: ")) != password)
        throw ECliError(QStringLiteral("Пароли не совпадают"));
    return password;
}

int RunPasswd(const QStringList& argv)
{
    TCliArgs args(argv, LinkOptions());
    args.ExpectPositional(0, QStringLiteral("arguments"));
    auto link = OpenLink(args);
    // The master key is loaded before the password is asked for.
    link->LoadMasterKey();
    const QString password = NewPassword();
    QString error;
    // When the write cannot be prepared, a null action and a filled error come back, reported as
    // bad input.
    auto write = PrepareDevicePassword(link->Driver(), password, error);
    if (!write)
        throw ECliError(error);
    auto list = std::make_unique<TActionList>(&link->Driver(), QStringLiteral("Смена пароля"));
    list->Add(std::move(write));
    const QString err = link->RunBatch(std::move(list));
    // The outcome is passed to FinishDevicePassword after both success and failure, before the
    // error is reported.
    FinishDevicePassword(link->Driver(), err.isEmpty());
    if (!err.isEmpty())
        return ReportBatch(err);
    PrintLine(QStringLiteral("Пароль установлен"));
    return kExitOk;
}

} // namespace

const TCliCommand kPasswdCommand{
    "passwd", "change the controller's encryption password",
    "Usage: kelvo-cli passwd (--port NAME | --listen ADDR:PORT | --sim) [--password OLD] [LINK OPTIONS]\n\n"
    "Reads the new password from standard input (without echo, and twice, when it\n"
    "is a terminal) and writes it to the controller, sealed under the device master\n"
    "key (setting Secure/MasterKey). With --password the change goes in secure mode\n"
    "under the old password; \"--password -\" reads the old one first.\n",
    RunPasswd};
