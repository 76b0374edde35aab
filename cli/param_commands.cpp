// Subcommands of the parameter catalogue: listing it, reading every
// parameter from a controller, and writing the parameters a file lists.

#include "cli_command.h"
#include "console.h"
#include "link_options.h"
#include "selector_options.h"
#include "table_output.h"

#include "driver/kelvo_driver.h"
#include "model/param_catalogue.h"
#include "operations/register_actions.h"
#include "operations/write_all_plan.h"
#include "protocol/cp1251.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace {

// The register write command, for the texts of its error codes.
constexpr qint32 kWriteCommandCode = 2;

// A kind outside the known set is printed as its number.
QString KindName(quint8 kind)
{
    switch (kind) {
    case pkInteger: return QStringLiteral("integer");
    case pkReal: return QStringLiteral("real");
    case pkList: return QStringLiteral("list");
    case pkText: return QStringLiteral("text");
    case pkDateTime: return QStringLiteral("date-time");
    case pkInt64: return QStringLiteral("int64");
    }
    return QString::number(kind);
}

// Any access code other than read-only and write-only is shown as "rw".
QString AccessName(qint32 access)
{
    switch (access) {
    case paReadOnly: return QStringLiteral("ro");
    case paWriteOnly: return QStringLiteral("wo");
    default: return QStringLiteral("rw");
    }
}

// List choices are numbered from the parameter's MinValue: with MinValue 0 and the items "off",
// "on" the text is "0=off; 1=on". It is empty when there are no items.
QString ChoicesText(const TParam& p)
{
    QStringList parts;
    const qint64 min = p.MinValue.toLongLong();
    for (qsizetype i = 0; i < p.Items().size(); ++i)
        parts << QStringLiteral("%1=%2").arg(min + i).arg(p.Items()[i]);
    return parts.join(QStringLiteral("; "));
}

// Each row becomes an object keyed by the header; column 1, the group in the rows built here, is
// written as a JSON number, and text that is not a number gives 0. Each row needs at least as many
// cells as the header.
void PrintJson(const QStringList& header, const QList<QStringList>& rows)
{
    QJsonArray array;
    for (const QStringList& r : rows) {
        QJsonObject o;
        for (qsizetype c = 0; c < header.size(); ++c)
            o.insert(header[c], c == 1 ? QJsonValue(r[c].toInt()) : QJsonValue(r[c]));
        array.append(o);
    }
    PrintLine(QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented)).trimmed());
}

void PrintRows(TFormat format, const QStringList& header, const QList<QStringList>& rows)
{
    switch (format) {
    // The table form takes the header as its first row.
    case TFormat::Table: PrintTable(QList<QStringList>{header} + rows); break;
    case TFormat::Csv: PrintCsv(header, rows); break;
    case TFormat::Json: PrintJson(header, rows); break;
    }
}

// Only the built-in catalogue is listed; no link is opened and no positional argument is allowed.
int RunParams(const QStringList& argv)
{
    TCliArgs args(argv, {{QStringLiteral("format"), true}, {QStringLiteral("in-house"), false}});
    args.ExpectPositional(0, QStringLiteral("arguments"));
    const TFormat format = FormatOption(args);
    TParamList list;
    BuildMainCatalogue(list, InHouse(args));
    QList<QStringList> rows;
    for (int i = 0; i < list.Count(); ++i) {
        const TParam& p = *list.Items(i);
        rows << QStringList{p.Code, QString::number(p.Group), KindName(p.Kind), AccessName(p.Access), p.Name, ChoicesText(p)};
    }
    PrintRows(format, {QStringLiteral("code"), QStringLiteral("group"), QStringLiteral("kind"), QStringLiteral("access"),
                       QStringLiteral("name"), QStringLiteral("choices")},
              rows);
    return kExitOk;
}

int RunReadAll(const QStringList& argv)
{
    TCliArgs args(argv, LinkOptions() << SelectorOptions() << TCliOption{QStringLiteral("format"), true});
    args.ExpectPositional(0, QStringLiteral("arguments"));
    const TFormat format = FormatOption(args);
    const TSelectorTable selectors = SelectorsFrom(args);
    TParamList list;
    BuildMainCatalogue(list, InHouse(args));
    auto link = OpenLink(args);

    // The status texts are cleared before the batch, so every status printed comes from this run.
    list.ClearStatusTexts();
    auto batch = std::make_unique<TActionList>(&link->Driver(), QStringLiteral("Считать все"));
    batch->Add<TActionReadAllReg>(&list, TSelectionSet(), selectors);
    const QString err = link->RunBatch(std::move(batch));

    // After a failed exchange nothing was read: the error alone says so.
    bool anyRead = false;
    QList<QStringList> rows;
    // Rows stop at TSelectionSet::kSize positions even when the catalogue holds more.
    for (int i = 0; i < list.Count() && i < TSelectionSet::kSize; ++i) {
        const TParam& p = *list.Items(i);
        // A write-only parameter shows kStatusWriteOnly in place of a value it could never have.
        const QString text = p.Access == paWriteOnly ? kStatusWriteOnly : p.ValueText(0);
        // A single parameter holding a value is enough to print the table.
        anyRead = anyRead || p.Value.Count() > 0;
        QStringList row{p.Code, QString::number(p.Group), p.Name, text};
        // A table shows the status in place of the value; data formats keep it apart.
        if (format != TFormat::Table)
            row << p.StatusText;
        rows << row;
    }
    QStringList header{QStringLiteral("code"), QStringLiteral("group"), QStringLiteral("name"), QStringLiteral("value")};
    if (format != TFormat::Table)
        header << QStringLiteral("status");
    // With nothing read, only the batch outcome is printed, and it also sets the exit code when
    // the table was printed.
    if (anyRead)
        PrintRows(format, header, rows);
    return ReportBatch(err);
}

// What became of each register, kept when the batch frees the action:
// answered (empty: written, else the code), sent without an answer, or not
// sent at all. Also after a failure half-way, so that the user learns what
// was written.
struct TWriteOutcome {
    // The error text of each answered register, keyed by catalogue position; an empty text means
    // written.
    QMap<int, QString> Answers;
    // Positions sent in the request whose answer never came.
    QSet<int> Unanswered;
    // Whether any register went out at all; the result table depends on it.
    bool AnySent = false;
};

// A write-all action that copies its progress into a TWriteOutcome owned by the caller, which must
// outlive the batch run.
class TCliWriteAll : public TActionWriteAllReg {
public:
    TCliWriteAll(TParamList* list, const TSelectionSet& selection, const TSelectorTable& selectors,
                 TWriteOutcome* outcome)
        : TActionWriteAllReg(list, selection, selectors), m_outcome(outcome)
    {
    }
    // The outcome is reset first, then each position is classed by its index against the progress
    // counters. With 10 positions, Sent 6 and Answered 4: indexes 0..3 go into Answers, 4..5 into
    // Unanswered, and 6..9 are left out, which later reads as "not sent".
    bool callAfter() override
    {
        *m_outcome = TWriteOutcome();
        const TBatchProgress& p = Progress();
        for (qsizetype k = 0; k < Positions().size(); ++k) {
            if (k < p.Answered)
                m_outcome->Answers.insert(Positions()[k], Regs()[k].ErrText);
            else if (k < p.Sent)
                m_outcome->Unanswered.insert(Positions()[k]);
        }
        m_outcome->AnySent = p.Sent > 0;
        return true;
    }

private:
    // Not owned; written in callAfter.
    TWriteOutcome* m_outcome;
};

// One accepted file line: the catalogue position it names and the value text as the file gives it.
struct TWriteLine {
    int Position;
    QString Text;
};

// Takes every line into the plan; the first line the plan leaves out
// stops the command before anything is sent.
QList<TWriteLine> ReadWriteFile(const QString& path, TParamList& list, TWriteAllPlan& plan)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ECliError(QStringLiteral("%1: cannot be read: %2").arg(path, file.errorString()));
    // The file is split on '\n' only; the trimmed() below also strips the '\r' of a CRLF line.
    const QStringList lines = DecodeTextFile(file.readAll()).split(QLatin1Char('\n'));
    QList<TWriteLine> out;
    QSet<int> seen;
    for (int n = 0; n < lines.size(); ++n) {
        const QString line = lines[n].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';')))
            continue;
        // Every refusal throws with the path and the 1-based line number, so the first bad line
        // ends the whole command.
        auto fail = [&](const QString& what) {
            throw ECliError(QStringLiteral("%1:%2: %3").arg(path).arg(n + 1).arg(what));
        };
        // The first '=' separates code from value, so "125=a=b" gives the code "125" and the value
        // "a=b".
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            fail(QStringLiteral("expected CODE=VALUE"));
        const QString code = line.left(eq).trimmed();
        const QString text = line.mid(eq + 1).trimmed();
        int pos = -1;
        // The first catalogue entry with that code is used.
        for (int i = 0; i < list.Count() && pos < 0; ++i)
            if (list.Items(i)->Code == code)
                pos = i;
        if (pos < 0)
            fail(QStringLiteral("no parameter has the code \"%1\" (see kelvo-cli params)").arg(code));
        // A parameter named on two lines is refused rather than written twice.
        if (seen.contains(pos))
            fail(QStringLiteral("parameter %1 is listed twice").arg(code));
        seen << pos;
        const TParam& p = *list.Items(pos);
        QString refusal;
        // Take records the value in the plan and answers with the reason it leaves the parameter
        // out, or None.
        switch (plan.Take(pos, text)) {
        case TWriteAllSkip::None:
            break;
        case TWriteAllSkip::ReadOnly:
            refusal = QStringLiteral("parameter %1 (%2) is read-only").arg(code, p.Name);
            break;
        case TWriteAllSkip::NotInWriteAll:
            refusal = QStringLiteral("parameter %1 (%2) is never written with the others; use kelvo-cli write").arg(code, p.Name);
            break;
        case TWriteAllSkip::NotOverTcp:
            refusal = QStringLiteral("parameter %1 (%2) is not written over a TCP link").arg(code, p.Name);
            break;
        case TWriteAllSkip::NoValue:
            refusal = QStringLiteral("\"%1\" is not a value of parameter %2 (%3, %4)").arg(text, code, p.Name, KindName(p.Kind));
            if (p.Kind == pkList)
                refusal += QStringLiteral("; choices: ") + p.Items().join(QStringLiteral(", "));
            break;
        case TWriteAllSkip::NotZero:
            refusal = QStringLiteral("parameter %1 (%2) takes only the value 0").arg(code, p.Name);
            break;
        case TWriteAllSkip::CannotSend:
            refusal = QStringLiteral("the value of parameter %1 (%2) cannot be sent: %3").arg(code, p.Name, plan.SendReason());
            break;
        }
        if (!refusal.isEmpty())
            fail(refusal);
        out << TWriteLine{pos, text};
    }
    // A file holding only blank and comment lines is bad input as well.
    if (out.isEmpty())
        throw ECliError(QStringLiteral("%1 lists no parameter").arg(path));
    return out;
}

int RunWriteAll(const QStringList& argv)
{
    TCliArgs args(argv, LinkOptions() << SelectorOptions());
    args.ExpectPositional(1, QStringLiteral("file"));
    const TSelectorTable selectors = SelectorsFrom(args);
    TParamList list;
    BuildMainCatalogue(list, InHouse(args));
    // The plan also knows whether --listen was given, since some parameters are not written over a
    // TCP link.
    TWriteAllPlan plan(list, selectors, args.Has(QStringLiteral("listen")));
    // The file is read and every line checked before OpenLink, so a wrong line means no connection
    // and nothing sent.
    const QList<TWriteLine> lines = ReadWriteFile(args.Positional()[0], list, plan);
    auto link = OpenLink(args);

    TWriteOutcome outcome;
    auto batch = std::make_unique<TActionList>(&link->Driver(), QStringLiteral("Записать все"));
    // The plan's selection limits the action to the parameters the file accepted; the outcome is
    // filled in through the pointer.
    batch->Add<TCliWriteAll>(&list, plan.Selection(), selectors, &outcome);
    const QString err = link->RunBatch(std::move(batch));

    QList<QStringList> rows;
    for (const TWriteLine& l : lines) {
        const TParam& p = *list.Items(l.Position);
        // Positions the outcome never mentions read as "not sent"; an answer recorded below
        // overrides either default.
        QString answer = outcome.Unanswered.contains(l.Position) ? QStringLiteral("sent, no answer")
                                                                 : QStringLiteral("not sent");
        if (outcome.Answers.contains(l.Position)) {
            const QString code = outcome.Answers.value(l.Position);
            // When ErrorText gives back the bare code, only the code is shown, e.g. "code 8";
            // otherwise the code is followed by its text.
            const QString message = link->Driver().ErrorText(kWriteCommandCode, code);
            if (code.isEmpty())
                answer = QStringLiteral("written");
            else if (message == code)
                answer = QStringLiteral("code ") + code;
            else
                answer = QStringLiteral("code %1: %2").arg(code, message);
        }
        rows << QStringList{p.Code, p.Name, l.Text, answer};
    }
    // The table is printed only when something went out, so a failure before sending leaves only
    // the error.
    if (outcome.AnySent)
        PrintTable(QList<QStringList>{{QStringLiteral("code"), QStringLiteral("name"), QStringLiteral("value"),
                                      QStringLiteral("answer")}} +
                   rows);
    // The exit code depends only on the batch error; the controller's codes for single registers
    // appear in the table and do not change it.
    return ReportBatch(err);
}

} // namespace

const TCliCommand kParamsCommand{
    "params", "the parameter catalogue",
    "Usage: kelvo-cli params [--format table|csv|json] [--in-house]\n\n"
    "Lists the main window's parameter catalogue: code (register), group, kind,\n"
    "access (rw, ro, wo), name and, for lists, the choices as value=text.\n"
    "Groups: 0 device, 1 side, 2 hose, 3 protocol, 5 bill acceptor, 6 tank,\n"
    "7 payment post, 8 payment system. --in-house adds the diagnostic entries\n"
    "(\"*** \") that in-house mode shows.\n",
    RunParams};

const TCliCommand kReadAllCommand{
    "read-all", "read every parameter of the catalogue",
    "Usage: kelvo-cli read-all (--port NAME | --sim) [--side N] [--hose N] [--protocol N]\n"
    "                          [--tank N] [--terminal N] [--format table|csv|json]\n"
    "                          [--in-house] [LINK OPTIONS]\n\n"
    "Reads every readable parameter in as few requests as the packet size allows and\n"
    "prints its value as the parameters page shows it, or its status\n"
    "(\"< не поддерживается >\", \"< временно недоступен >\", \"Ошибка: код N\").\n"
    "Selectors (default 1): --side side number, --hose hose address (numbered\n"
    "through the whole device, side by side), --protocol protocol number,\n"
    "--tank tank number, --terminal terminal side (1 or 2).\n",
    RunReadAll};

const TCliCommand kWriteAllCommand{
    "write-all", "write the parameters a file lists",
    "Usage: kelvo-cli write-all FILE (--port NAME | --sim) [--side N] [--hose N]\n"
    "                           [--protocol N] [--tank N] [--terminal N] [--in-house]\n"
    "                           [LINK OPTIONS]\n\n"
    "FILE holds lines CODE=VALUE (UTF-8 or code page 1251; blank lines and lines\n"
    "starting with # or ; are skipped). VALUE is typed as the parameters page shows\n"
    "it: list choices by their text, dash formats as 2-2, decimals with \",\" or \".\",\n"
    "dates in the system's date and time format. Nothing is sent when a line is\n"
    "wrong. The clock (125) is never written this way, and the loss counters and\n"
    "leak figures (640, 643, 650-653, 656) take only 0. Prints what the controller\n"
    "answered for each parameter; code 8 (refused) does not fail the command.\n"
    "Selectors as for read-all.\n",
    RunWriteAll};
