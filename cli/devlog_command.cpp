// The controller's own log saved to a file from the command line: the log's
// bytes as the controller keeps them (code page 1251, NUL bytes included),
// written whole or not at all.

#include "cli_command.h"
#include "console.h"
#include "link_options.h"
#include "progress_line.h"

#include "journals/local_db.h"
#include "journals/log_reader.h"

#include <limits>

namespace {

int RunSave(const TCliArgs& args)
{
    args.ExpectPositional(2, QStringLiteral("save FILE"));
    const QString path = args.Positional()[1];
    if (path.isEmpty())
        throw ECliError(QStringLiteral("the file name is empty"));
    // The reader counts KiB from the end as a negative 32-bit number.
    const qint64 lastKb = args.IntValue(QStringLiteral("last"), 0, 1, std::numeric_limits<qint32>::max());
    const auto link = OpenLink(args);
    TLocalDB db;
    TJournalProgress progress;
    QString err;
    {
        const TProgressLine line(progress);
        auto list = std::make_unique<TActionList>(&link->Driver(), QStringLiteral("Чтение лога устройства"));
        list->Add<TActionReadLog>(&db, &progress, false, qint32(-lastKb));
        err = link->RunBatch(std::move(list));
    }
    const QByteArray& log = db.DevLog();
    // A read that broke off before its first block has nothing to keep: the
    // file stays as it was.
    if (!err.isEmpty() && log.isEmpty())
        return ReportBatch(err);
    WriteOutputFile(path, log);
    PrintLine(QStringLiteral("Saved: %1 bytes to %2").arg(log.size()).arg(path));
    return ReportBatch(err);
}

int Run(const QStringList& argv)
{
    const TCliArgs args(argv, LinkOptions() << TCliOption{QStringLiteral("last"), true});
    const QString sub = args.Positional().value(0);
    if (sub == QLatin1String("save"))
        return RunSave(args);
    throw ECliError(sub.isEmpty() ? QStringLiteral("save FILE is needed")
                                  : QStringLiteral("unknown \"%1\": save FILE").arg(sub));
}

} // namespace

const TCliCommand kDevLogCommand{
    "devlog", "saves the controller's own log to a file",
    "Usage: kelvo-cli devlog save FILE [--last KB] (--port NAME | --sim) [LINK OPTIONS]\n\n"
    "Reads the controller's own log (all of it, or with --last only its last KB\n"
    "kilobytes) and writes its bytes into FILE as the controller keeps them (code\n"
    "page 1251). A file is replaced only once the whole log is in it; a device or a\n"
    "pipe is written in place.\n"
    "Exit codes: 0 saved; 1 the read broke off (what was read is saved, when there\n"
    "is any) or FILE could not be written; 2 bad arguments.\n",
    Run};
