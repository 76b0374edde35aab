// The controller's journals from the command line: fills, events, tank
// measurements and the device log, read into a store and written out as a
// table, CSV or JSON. A read that breaks half-way still writes what it got.

#include "cli_command.h"
#include "console.h"
#include "link_options.h"
#include "progress_line.h"
#include "table_output.h"

#include "journals/event_order.h"
#include "journals/event_reader.h"
#include "journals/event_types.h"
#include "journals/fill_reader.h"
#include "journals/fill_state_export.h"
#include "journals/journal_progress.h"
#include "journals/journal_text.h"
#include "journals/journal_warning.h"
#include "journals/local_db.h"
#include "journals/log_reader.h"
#include "protocol/cp1251.h"
#include "protocol/exceptions.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <cstdio>

namespace {

const char* const kUsage =
    "Usage: kelvo-cli journal fills  (--port NAME | --sim) [--format table|csv|json]\n"
    "       kelvo-cli journal events (--port NAME | --sim) [--last N | --from N | --since YYYY-MM-DD --until YYYY-MM-DD]\n"
    "                                [--exclude T,T | --only T,T] [--format table|csv|json | --fill-state FILE]\n"
    "       kelvo-cli journal levels (--port NAME | --sim) [--last N] [--from N] [--format table|csv|json]\n"
    "       kelvo-cli journal devlog (--port NAME | --sim) [--out FILE]\n"
    "\n"
    "Reads a journal of the controller and writes it to standard output.\n"
    "  fills   the fill journal: CSV columns record,fill_id,moment,wallet,card,card2,volume,mass,\n"
    "          totaliser,type,hose_address,side,hose,fuel,order_id,tank,device\n"
    "  events  the event journal (all, the last N, from event N on (with --last: N events from\n"
    "          there), or the days from --since to --until), all types or only / all but the\n"
    "          listed ones: CSV columns\n"
    "          number,moment,type,tag,name,info; JSON carries every field by name.\n"
    "          --fill-state FILE writes them as the window's fill-state export instead: the\n"
    "          fill states (type 14) to FILE, every other event to FILE with the extension .txt\n"
    "  levels  the tank measurements (events of type 13)\n"
    "  devlog  the controller's own log, as text (--out: its bytes into FILE)\n"
    "\n"
    "A read that takes longer than a second shows its progress on standard error.\n"
    "Exit codes: 0 read (a warning goes to standard error), 1 the read failed half-way: what was\n"
    "read is written all the same, and for events and levels standard error names the command\n"
    "that reads on (\"continue with --from N ...\");\n"
    "2 bad arguments.\n"
    "Link options: --port NAME, --baud N, --timeout MS, --echo, --sim [--profile FILE],\n"
    "--log DIR.\n";

// Every journal option takes a value. Which option fits which journal is checked later, in Run and
// RunEvents.
QList<TCliOption> Options()
{
    QList<TCliOption> o = LinkOptions();
    o << TCliOption{QStringLiteral("format"), true} << TCliOption{QStringLiteral("last"), true}
      << TCliOption{QStringLiteral("from"), true} << TCliOption{QStringLiteral("since"), true}
      << TCliOption{QStringLiteral("until"), true} << TCliOption{QStringLiteral("exclude"), true}
      << TCliOption{QStringLiteral("only"), true} << TCliOption{QStringLiteral("out"), true}
      << TCliOption{QStringLiteral("fill-state"), true};
    return o;
}

// Four decimals, trailing zeros dropped down to two, a point as separator.
QString PlainAmount(qint64 raw)
{
    // The raw value carries four implied decimals. The magnitude is taken in unsigned arithmetic
    // so that the most negative qint64 does not overflow when negated.
    const bool negative = raw < 0;
    const quint64 magnitude = negative ? quint64(0) - quint64(raw) : quint64(raw);
    // For example, raw 523500 gives "52.3500", raw 10000 gives "1.0000", and raw -5 gives
    // "-0.0005".
    QString text = QStringLiteral("%1%2.%3")
                       .arg(negative ? QStringLiteral("-") : QString())
                       .arg(magnitude / 10000)
                       .arg(magnitude % 10000, 4, 10, QLatin1Char('0'));
    // Zeros are chopped only while more than two digits follow the point: "52.3500" becomes
    // "52.35", and "1.0000" becomes "1.00".
    while (text.endsWith(QLatin1Char('0')) && text.indexOf(QLatin1Char('.')) < text.size() - 3)
        text.chop(1);
    return text;
}

QString Iso(const QDateTime& moment)
{
    return moment.toString(Qt::ISODate);
}

// Runs one reader; the batch's error text.
QString RunReader(TCliLink& link, std::unique_ptr<TAction> action)
{
    // The list takes its caption from the action and holds only that action; an empty returned
    // text means success.
    auto list = std::make_unique<TActionList>(&link.Driver(), action->Caption);
    list->Add(std::move(action));
    return link.RunBatch(std::move(list));
}

// A warning between "<EC>" and "</EC>" is a note, not a failure.
int Report(const QString& errText, const QString& onFailure = QString())
{
    // The warning is printed even when there is also an error. The exit code is kExitFailure
    // whatever ReportBatch returns, and the hint follows the batch error.
    TJournalOutcome outcome = SplitJournalWarning(errText);
    if (!outcome.Warning.isEmpty())
        PrintError(QStringLiteral("warning: ") + outcome.Warning.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    if (outcome.Error.isEmpty())
        return kExitOk;
    ReportBatch(outcome.Error);
    if (!onFailure.isEmpty())
        PrintError(onFailure);
    return kExitFailure;
}

// The output is printed even when the read failed part-way, so what was read is kept; Report
// afterwards decides the exit code.
int RunFills(const TCliArgs& args, TFormat format)
{
    const auto link = OpenLink(args);
    TLocalDB db;
    TJournalProgress progress;
    QString err;
    {
        // The progress line lives only within this block, so it is gone before any output starts.
        const TProgressLine line(progress);
        err = RunReader(*link, std::make_unique<TActionRead>(&db, &progress));
    }
    // There are 17 columns, in the same order as each row below; the JSON index sets refer to
    // these positions.
    const QStringList header = {"record",   "fill_id",   "moment", "wallet",       "card", "card2",
                                "volume",   "mass",      "totaliser", "type",      "hose_address", "side",
                                "hose",     "fuel",      "order_id",  "tank",      "device"};
    QList<QStringList> rows;
    for (int i = 0; i < db.FillCount(); ++i) {
        const TFillRec& f = *db.Fill(i);
        const TWalletRec* wallet = db.WalletOf(f);
        // A FillId of -1, a missing wallet and a fill without mass all give empty cells.
        rows << QStringList{QString::number(f.RecordNo),
                            f.FillId == -1 ? QString() : QString::number(f.FillId),
                            Iso(f.Moment),
                            wallet ? QString::number(wallet->Code) : QString(),
                            f.Card,
                            f.Card2,
                            PlainAmount(f.Volume.Raw),
                            f.HasMass() ? PlainAmount(f.Mass.Raw) : QString(),
                            PlainAmount(f.Totaliser.Raw),
                            QString::number(f.FillType),
                            QString::number(f.HoseAddr),
                            QString::number(f.Side),
                            QString::number(f.Hose),
                            QString::number(f.Fuel),
                            QString::number(f.OrderId),
                            QString::number(f.Tank),
                            f.Device};
    }
    if (format == TFormat::Json) {
        // Numbers as numbers, the empty fields as null; whole numbers stay
        // exact to 64 bits (a fill identifier may pass 2^53).
        static const QSet<int> texts = {2, 4, 5, 16};
        static const QSet<int> amounts = {6, 7, 8};
        QJsonArray array;
        for (const QStringList& r : rows) {
            QJsonObject o;
            for (qsizetype c = 0; c < header.size(); ++c) {
                QJsonValue v(r[c]);
                if (!texts.contains(int(c)))
                    v = r[c].isEmpty()                ? QJsonValue()
                        : amounts.contains(int(c)) ? QJsonValue(r[c].toDouble())
                                                   : QJsonValue(r[c].toLongLong());
                o.insert(header[c], v);
            }
            array.append(o);
        }
        PrintLine(QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented)).trimmed());
    } else if (format == TFormat::Csv) {
        PrintCsv(header, rows);
    } else {
        PrintTable(header, rows);
    }
    return Report(err);
}

// Returns the event types to filter on, with an excluded type negated: "--exclude 3, 14" gives
// {-3, -14}, and "--only 13" gives {13}. With neither option the list is empty; each part is
// trimmed and must lie in 1..255.
QList<qint32> TypeList(const TCliArgs& args)
{
    const bool exclude = args.Has(QStringLiteral("exclude"));
    if (exclude && args.Has(QStringLiteral("only")))
        throw ECliError(QStringLiteral("give either --exclude or --only"));
    const QString name = exclude ? QStringLiteral("exclude") : QStringLiteral("only");
    if (!args.Has(name))
        return {};
    QList<qint32> types;
    for (const QString& part : args.Value(name).split(QLatin1Char(','))) {
        const qint32 t = qint32(ParseCliInteger(part.trimmed(), QStringLiteral("an event type"), 1, 255));
        types << (exclude ? -t : t);
    }
    return types;
}

// A reader that hands its continuation point over when it ends.
template <class T> class TKeepStart : public T {
public:
    // The start number is set before the batch runs the reader; without --from it is 0.
    template <class... Args>
    TKeepStart(std::shared_ptr<qint64> next, qint64 start, Args&&... args)
        : T(std::forward<Args>(args)...), m_next(std::move(next))
    {
        this->SetStartNumber(start);
    }
    // Copies the reader's current start number into the shared value before the base class
    // finishes, so the value outlives the reader.
    bool callAfter() override
    {
        *m_next = this->StartNumber();
        return T::callAfter();
    }

private:
    // The shared_ptr is also held by RunEvents, which reads it after the batch has released the
    // reader.
    std::shared_ptr<qint64> m_next;
};

QDate DateOption(const TCliArgs& args, const QString& name)
{
    // The text must match the yyyy-MM-dd pattern exactly, or the date is invalid and refused.
    const QDate d = QDate::fromString(args.Value(name), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        throw ECliError(QStringLiteral("--%1 wants a date YYYY-MM-DD, not \"%2\"").arg(name, args.Value(name)));
    return d;
}

// A null value becomes JSON null, and an amount goes through PlainAmount to a double. A moment
// becomes ISO text, a string stays text, and any other type is read as a 64-bit integer.
QJsonValue JsonOf(const QVariant& v)
{
    if (v.isNull())
        return QJsonValue();
    if (v.metaType() == QMetaType::fromType<TCurrency>())
        return QJsonValue(PlainAmount(v.value<TCurrency>().Raw).toDouble());
    if (v.metaType() == QMetaType::fromType<QDateTime>())
        return Iso(v.toDateTime());
    if (v.metaType() == QMetaType::fromType<QString>())
        return v.toString();
    return QJsonValue(v.toLongLong());
}

// JSON carries, besides the six columns, a "fields" object from EventFieldValues, and an "error"
// key only for an event that failed to parse. Table and CSV carry the six columns.
void PrintEvents(const TLocalDB& db, TFormat format)
{
    if (format == TFormat::Json) {
        QJsonArray array;
        for (int i = 0; i < db.EventCount(); ++i) {
            const TEventRec& e = *db.Event(i);
            QJsonObject fields;
            for (const TEventFieldValue& f : EventFieldValues(e))
                fields.insert(f.Key, JsonOf(f.Value));
            QJsonObject o{{"number", e.Number},
                          {"moment", Iso(UnpackMoment(e.Moment))},
                          {"type", e.Type},
                          {"tag", EventTag(e).trimmed()},
                          {"name", EventName(e)},
                          {"info", EventInfo(e)},
                          {"fields", fields}};
            if (!EventParseError(e).isEmpty())
                o.insert(QStringLiteral("error"), EventParseError(e));
            array.append(o);
        }
        PrintLine(QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented)).trimmed());
        return;
    }
    QList<QStringList> rows;
    for (int i = 0; i < db.EventCount(); ++i) {
        const TEventRec& e = *db.Event(i);
        rows << QStringList{QString::number(e.Number), Iso(UnpackMoment(e.Moment)), QString::number(e.Type),
                            EventTag(e).trimmed(), EventName(e), EventInfo(e)};
    }
    const QStringList header = {"number", "moment", "type", "tag", "name", "info"};
    if (format == TFormat::Csv)
        PrintCsv(header, rows);
    else
        PrintTable(header, rows);
}

// In store order, the order the events were read in.
void WriteFillState(const TLocalDB& db, const QString& path)
{
    // The order object is built from the store before it is saved; a failed save becomes an output
    // failure.
    TEventOrder order;
    order.Apply(db);
    try {
        SaveFillState(db, order, path);
    } catch (const EKelvoException& e) {
        throw ECliOutputFailure(e.Message());
    }
}

// The command that reads on from where a broken read stopped: from the
// next event, the rest of the count, the same days and types.
QString ContinueHint(const TCliArgs& args, qint64 next, qint64 left)
{
    // For example, with --last 100, 40 events read and the next event 541, the hint is "continue
    // with --from 541 --last 60". Without --last, count is 0, so left is not positive and no
    // --last is added.
    QString hint = QStringLiteral("continue with --from %1").arg(next);
    if (args.Has(QStringLiteral("last")) && left > 0)
        hint += QStringLiteral(" --last %1").arg(left);
    for (const char* option : {"since", "until", "exclude", "only"}) {
        const QString name = QString::fromLatin1(option);
        if (args.Has(name))
            hint += QStringLiteral(" --%1 %2").arg(name, args.Value(name));
    }
    return hint;
}

// Every argument check comes before the link is opened. The levels flag reuses this path with the
// level reader, which takes only --last and --from.
int RunEvents(const TCliArgs& args, TFormat format, bool levels)
{
    const bool last = args.Has(QStringLiteral("last"));
    const bool since = args.Has(QStringLiteral("since"));
    // --since and --until must be given together or not at all.
    if (since != args.Has(QStringLiteral("until")))
        throw ECliError(QStringLiteral("--since and --until go together"));
    if (last && since)
        throw ECliError(QStringLiteral("--last does not go with --since/--until"));
    if (levels && (since || args.Has(QStringLiteral("exclude")) || args.Has(QStringLiteral("only"))))
        throw ECliError(QStringLiteral("levels takes --last and --from only"));
    const bool fillState = args.Has(QStringLiteral("fill-state"));
    if (fillState && args.Has(QStringLiteral("format")))
        throw ECliError(QStringLiteral("give either --format or --fill-state"));
    if (fillState)
        FillStateTextPath(args.Value(QStringLiteral("fill-state"))); // a bad name is refused before the read
    // A count of 0 means no --last was given.
    const qint32 count = qint32(args.IntValue(QStringLiteral("last"), 0, 1, INT32_MAX));
    const qint64 start = args.IntValue(QStringLiteral("from"), 0, 1, INT32_MAX);
    const QList<qint32> types = TypeList(args);
    QDate first;
    QDate lastDay;
    if (since) {
        first = DateOption(args, QStringLiteral("since"));
        lastDay = DateOption(args, QStringLiteral("until"));
        // Equal dates are allowed and select a single day.
        if (lastDay < first)
            throw ECliError(QStringLiteral("--until comes before --since"));
    }

    const auto link = OpenLink(args);
    TLocalDB db;
    TJournalProgress progress;
    // The batch frees the reader: its continuation point is kept on the way.
    auto next = std::make_shared<qint64>(0);
    std::unique_ptr<TAction> action;
    // Every reader gets the same start. The level reader takes no type filter, and the dated
    // reader takes the two dates in place of a count.
    if (levels)
        action = std::make_unique<TKeepStart<TActionReadLevels>>(next, start, &progress, false, count, &db);
    else if (since)
        action = std::make_unique<TKeepStart<TActionReadEventsEx>>(next, start, &progress, first, lastDay, types, &db);
    else
        action = std::make_unique<TKeepStart<TActionReadEvents>>(next, start, &progress, false, count, types, &db);
    QString err;
    {
        const TProgressLine line(progress);
        err = RunReader(*link, std::move(action));
    }
    // Output is written whether or not the read failed, so a broken read still leaves what it
    // read.
    if (fillState)
        WriteFillState(db, args.Value(QStringLiteral("fill-state")));
    else
        PrintEvents(db, format);
    // The hint is offered only once the reader has handed over a continuation point; the remaining
    // count is the requested count less the events already stored.
    return Report(err, *next <= 0 ? QString() : ContinueHint(args, *next, count - db.EventCount()));
}

int RunDevLog(const TCliArgs& args)
{
    const auto link = OpenLink(args);
    TLocalDB db;
    TJournalProgress progress;
    QString err;
    {
        const TProgressLine line(progress);
        // The log is read whole, with no limit by size.
        err = RunReader(*link, std::make_unique<TActionReadLog>(&db, &progress, false, 0));
    }
    // With --out, the raw bytes are written unchanged; otherwise they are decoded from code page
    // 1251 and printed as UTF-8.
    if (args.Has(QStringLiteral("out")))
        WriteOutputFile(args.Value(QStringLiteral("out")), db.DevLog());
    else
        PrintBytes(FromCp1251(db.DevLog()).toUtf8());
    return Report(err);
}

int Run(const QStringList& argv)
{
    const TCliArgs args(argv, Options());
    // Exactly one journal must be named; extra positional arguments are refused.
    if (args.Positional().size() != 1)
        throw ECliError(QStringLiteral("name one journal: fills, events, levels or devlog"));
    const QString what = args.Positional().first();
    // The format is parsed for every journal, including devlog, which does not use it.
    const TFormat format = FormatOption(args);
    if (args.Has(QStringLiteral("fill-state")) && what != QLatin1String("events"))
        throw ECliError(QStringLiteral("--fill-state goes with events only"));
    if (what == QLatin1String("fills"))
        return RunFills(args, format);
    if (what == QLatin1String("events"))
        return RunEvents(args, format, false);
    if (what == QLatin1String("levels"))
        return RunEvents(args, format, true);
    if (what == QLatin1String("devlog"))
        return RunDevLog(args);
    throw ECliError(QStringLiteral("no journal \"%1\": fills, events, levels or devlog").arg(what));
}

} // namespace

const TCliCommand kJournalCommand = {"journal", "reads the fills, events, tank measurements or device log",
                                     kUsage, Run};
