/*
 * Reads the controller's event journal into the local store by one of two methods a probe chooses:
 * command 44, which walks events by number from the start kept in NextEventNumber, or, when the
 * controller does not know that command, command 6 over table rows. The interval read first
 * binary-searches the numbers that bound two dates, and the level read reuses the walk with filter
 * 13. m_start and m_read are members, so running Execute again after a lapsed session resumes
 * where the last event was stored.
 */
#include "journals/event_reader.h"

#include "driver/batched_requests.h"
#include "driver/kelvo_driver.h"
#include "journals/event_types.h"
#include "journals/journal_progress.h"
#include "journals/journal_requests.h"
#include "journals/local_db.h"
#include "protocol/error_meaning.h"
#include "protocol/exceptions.h"

#include <optional>
#include <vector>

namespace {

const QString kCountCaption = QStringLiteral("Запрос количества записей в журнале событий");
constexpr int kEventCommand = 44;
constexpr int kEventTable = 8;
constexpr int kEventCountRegister = 515;
// A larger count goes out as this many; the walk keeps asking with what is left until its own
// count is met.
constexpr qint64 kMaxPerRequest = 1000;
constexpr int kRecordsPerPacket = 4;
// The probe is sent again at once while the controller is not ready; the
// eleventh busy answer gives up.
constexpr int kProbes = 11;
constexpr int kRaisedTimeoutMs = 10000;
// Requests in a row that bring no new event (only "continue", or events
// already read): more than any journal needs, fewer than a controller that
// never stops would send.
constexpr int kMaxIdleRequests = 10000;

QString NextNumberError()
{
    return QStringLiteral("Ошибка при чтении событий (номер следующего события)");
}

bool IsMissing(const TKhCommandArg* arg)
{
    return !arg || arg->Kind() == TArgKind::Missed;
}

// The next-number argument: a number, or -1 when missed.
qint64 ReadNextNumber(TkhCommand& command)
{
    // This consumes the first argument, so the identifier read after it is the second.
    const TArgPtr arg = command.NextArg();
    if (IsMissing(arg.get()))
        return -1;
    qint64 v = 0;
    if (!command.GetInt64(arg.get(), v))
        throw EKelvoException(NextNumberError());
    return v;
}

} // namespace

TActionReadEvents::TActionReadEvents(TJournalProgress* progress, bool notify, qint32 count, QList<qint32> filter,
                                     TLocalDB* db)
    : TAction(QStringLiteral("Чтение журнала событий")), m_db(db), m_progress(progress), m_notify(notify),
      m_count(count), m_filter(std::move(filter))
{
}

bool TActionReadEvents::callBefore()
{
    const quint32 id = Driver()->DeviceId();
    QString header = QStringLiteral("ВЫГРУЗКА ЖУРНАЛА СОБЫТИЙ ");
    if (id != 0)
        header += QStringLiteral("(DevID: %1)").arg(id);
    m_db->ControllerNumber = id;
    m_db->WriteHeader(0, header);
    m_db->NextEventNumber = -1;
    return true;
}

bool TActionReadEvents::callAfter()
{
    if (m_notify) {
        // m_levels, set by the TActionReadLevels constructor, picks which of the store's
        // notifications is fired.
        if (m_levels)
            m_db->FireLevelsRead();
        else
            m_db->FireEventsRead();
    }
    m_db->WriteLine(QStringLiteral("=== end ==="));
    m_db->WriteLine(QString());
    return true;
}

void TActionReadEvents::Progress()
{
    if (!m_progress)
        return;
    // With a known total the report is a percentage capped at 100, e.g. 250 of 1000 read gives 25;
    // otherwise it is the count of events read.
    if (m_total > 0)
        m_progress->Post(TJournalProgress::npPercent, std::min<qint64>(100, m_read * 100 / m_total));
    else
        m_progress->Post(TJournalProgress::npCount, m_read);
}

TActionReadEvents::TMethod TActionReadEvents::Probe()
{
    TKelvoDriver& d = *Driver();
    TExchanger& x = d.Exchanger();
    d.LogComment(QStringLiteral("Проверка поддержки нового алгоритма"));
    // The probe asks for one event with the start missed; its answer decides the method, and a
    // lapsed session is checked before any answer code.
    for (int probe = 1;; ++probe) {
        TkhParser& p = x.BuildRequest(4);
        p.BeginCommand(kEventCommand);
        p.AddSkip(1);
        p.AddInteger(1);
        x.Exchange(Caption);
        if (!d.SessionIsStarted())
            return mdLapsed;
        QString code;
        if (x.CheckAnswer(code))
            return mdEventCommand;
        if (IsNotReadyCode(code)) {
            if (probe == kProbes)
                throw EKelvoException(QStringLiteral("Устройство не готово"));
            // A busy controller that then answers leaves no error behind.
            d.SetListError(QString());
            continue;
        }
        // An unknown command sends the read to the table method, and its error is cleared because
        // falling back is no failure of the batch.
        if (IsUnknownCommandCode(code)) {
            d.SetListError(QString());
            return mdTable;
        }
        return mdFailed;
    }
}

bool TActionReadEvents::Execute()
{
    TKelvoDriver& d = *Driver();
    switch (Probe()) {
    case mdLapsed:
    case mdFailed:
        return false;
    case mdTable:
        return ReadByTable();
    case mdEventCommand:
        break;
    }
    // The longer timeout covers the count read and the whole walk, as the object lives to the end
    // of Execute.
    const TRaisedTimeout raised(d.Channel(), kRaisedTimeoutMs);
    qint64 count = m_count;
    // A count of 0 asks for every event, so the total comes from register 515.
    if (count == 0) {
        TRegRec rec(kEventCountRegister, vtInteger);
        if (!d.Registers().ReadReg(rec, kCountCaption))
            return false;
        count = rec.Value.FirstAsInteger();
    }
    m_total = count;
    // After a lapsed session the action runs again from where it stopped.
    const qint64 left = count - m_read;
    if (left <= 0)
        return true;
    m_db->NextEventNumber = qint32(m_start);
    return ReadByCommand(left);
}

void TActionReadEvents::BuildEventRequest(qint64 from, qint64 count, bool withFilter)
{
    // Start and count, then the filter; a missed argument stands for none,
    // runs of them go as one with a count and trailing ones are left out.
    std::vector<std::optional<qint64>> args;
    // A start or count of 0 or less becomes a missed argument. E.g. from 0, count 2000 and filter
    // {-13, 5} give skip 1, 1000, 2, 13, 5; from 0 and count 0 without a filter give the bare
    // command.
    args.push_back(from > 0 ? std::optional<qint64>(from) : std::nullopt);
    args.push_back(count > 0 ? std::optional<qint64>(std::min(count, kMaxPerRequest)) : std::nullopt);
    if (withFilter && !m_filter.isEmpty()) {
        // A negative first filter entry sends 2 ahead of the types, otherwise 1; every type then
        // goes as its absolute value.
        args.push_back(m_filter.first() < 0 ? 2 : 1);
        for (qint32 t : m_filter)
            args.push_back(qAbs(qint64(t)));
    }
    while (!args.empty() && !args.back())
        args.pop_back();
    TkhParser& p = Driver()->Exchanger().BuildRequest(4);
    bool ok = p.BeginCommand(kEventCommand);
    for (size_t i = 0; ok && i < args.size();) {
        if (args[i]) {
            ok = p.AddInteger(*args[i++]);
            continue;
        }
        // A run of missed arguments, e.g. start and count both missed ahead of a filter, goes as
        // one skip carrying the run's length.
        int missed = 0;
        while (i < args.size() && !args[i]) {
            ++missed;
            ++i;
        }
        ok = p.AddSkip(missed);
    }
    if (!ok)
        throw EKelvoException(NoRoomText());
}

// Sends command 44 requests until the controller marks the end, count new events are stored, or an
// identifier falls below lowest; each answer's next number becomes the following request's start.
bool TActionReadEvents::ReadByCommand(qint64 count, qint64 lowest)
{
    TKelvoDriver& d = *Driver();
    d.LogComment(QStringLiteral("Читаем журнал событий"));
    // A read that goes on from an earlier one must not store its events again.
    if (m_stored.isEmpty())
        for (int i = 0; i < m_db->EventCount(); ++i)
            m_stored.insert(m_db->Event(i)->Number);
    // Counting against readBefore means only events this call stores end it, so m_read from an
    // earlier run does not stop it early.
    const qint64 readBefore = m_read;
    int emptyAnswers = 0;
    int idle = 0;
    for (;;) {
        CheckAbort();
        const qint64 from = m_db->NextEventNumber;
        const qint64 read = m_read - readBefore;
        d.LogComment(QStringLiteral("Событие №%1").arg(from));
        BuildEventRequest(from, count > 0 ? count - read : 0, true);
        if (!SendJournalRequest(d, Caption, IsNotReadyCode))
            return false;

        int commands = 0;
        const qint64 storedBefore = m_read;
        while (auto cmd = d.Exchanger().Reader().NextCommand()) {
            ++commands;
            const qint64 next = ReadNextNumber(*cmd);
            const TArgPtr idArg = cmd->NextArg();
            // Without an identifier the command is a marker: 1 means the controller paused its
            // search and the walk goes on from the next number; anything else ends the read.
            if (IsMissing(idArg.get())) {
                qint32 marker = 0;
                if (!cmd->GetInteger(marker) || marker != 1) {
                    Progress();
                    return true; // no more events for this request
                }
                // The controller stopped looking: go on from its number.
                m_db->NextEventNumber = qint32(next);
                // Leaving the answer here ignores any commands after the marker; the outer loop
                // sends a new request starting at that number.
                break;
            }
            qint64 id = 0;
            if (!cmd->GetInt64(idArg.get(), id))
                throw EKelvoException(QStringLiteral("Ошибка при чтении событий (ID события)"));
            if (lowest > 0 && id < lowest) {
                Progress();
                return true; // the walk has left the interval
            }
            // E.g. identifier 57 with no next number: a counted walk goes on at 56, an uncounted
            // one at 58.
            const qint64 after = next >= 0 ? next : (count > 0 ? id - 1 : id + 1);
            m_db->NextEventNumber = qint32(after);
            // m_start follows the walk's position so that a rerun after a lapse resumes from here.
            m_start = after;
            TEventRec e;
            ParseEvent(*cmd, *m_db, e);
            e.Number = qint32(id);
            // An event already read is not stored again, and brings the read
            // no nearer its end.
            if (m_stored.contains(e.Number))
                continue;
            m_stored.insert(e.Number);
            m_db->AddEvent(e);
            ++m_read;
            // Walking back past the first event leaves nothing to ask for: a
            // request without a start would begin at the newest again.
            if ((count > 0 && m_read - readBefore >= count) || (count > 0 && after <= 0)) {
                Progress();
                return true;
            }
        }
        if (commands == 0) {
            if (++emptyAnswers > 1)
                throw EKelvoException(NoCommandText());
            continue;
        }
        emptyAnswers = 0;
        // A request that brought nothing new counts against the bound; one
        // that would only be asked again as it stands (the walk did not
        // move) would be answered alike for ever.
        idle = m_read == storedBefore ? idle + 1 : 0;
        // E.g. an answer holding only a marker 1 whose next number equals the request's start
        // throws at once; answers of events already stored are tolerated, while the walk moves, up
        // to kMaxIdleRequests requests in a row.
        if (idle > kMaxIdleRequests || (idle > 0 && m_db->NextEventNumber == from))
            throw EKelvoException(NextNumberError());
        Progress();
    }
}

bool TActionReadEvents::ReadByTable()
{
    TKelvoDriver& d = *Driver();
    TRegRec rec(kEventCountRegister, vtInteger);
    if (!d.Registers().ReadReg(rec, kCountCaption))
        return false;
    const qint64 records = rec.Value.FirstAsInteger();
    // The start number is an event's number, record + 1.
    qint64 next = m_start > 0 ? m_start - 1 : m_count == 0 ? 0 : std::max<qint64>(0, records - m_count);
    m_total = m_count > 0 ? m_count : records;
    d.LogComment(QStringLiteral("Читаем события"));
    int emptyAnswers = 0;
    while (next < records) {
        CheckAbort();
        const int n = int(std::min<qint64>(kRecordsPerPacket, records - next));
        d.LogComment(QStringLiteral("Событие №%1").arg(next));
        TkhParser& p = d.Exchanger().BuildRequest(4);
        for (int k = 0; k < n; ++k) {
            if (!p.BeginCommand(6) || !p.AddInteger(kEventTable) || !p.AddInteger(next + k))
                throw EKelvoException(NoRoomText());
        }
        // Set before sending, so if this send returns false a rerun asks for this packet's first
        // row again; each stored row then moves it on by one.
        m_start = next + 1;
        if (!SendJournalRequest(d, Caption, IsBusyCode))
            return false;
        int got = 0;
        // A short answer stores what came; next moves by got, so the rows not answered are asked
        // for in the next packet.
        while (got < n) {
            auto cmd = d.Exchanger().Reader().NextCommand();
            if (!cmd)
                break;
            TEventRec e;
            ParseEvent(*cmd, *m_db, e);
            e.Number = qint32(next + got + 1);
            m_db->AddEvent(e);
            ++m_read;
            ++got;
            m_start = next + got + 1;
        }
        if (got == 0) {
            if (++emptyAnswers > 1)
                throw EKelvoException(NoCommandText());
            continue;
        }
        emptyAnswers = 0;
        next += got;
        Progress();
    }
    return true;
}

// Binary search over event identifiers for the lowest one dated on or after day, one single-event
// request per step. E.g. oldest 1, newest 8, first event of the day 6: middles 4, 6, 5 set lower
// 5, upper 5, lower 6, and 6 is returned.
qint64 TActionReadEvents::FindFirstOnOrAfter(const QDate& day, bool& lapsed)
{
    TKelvoDriver& d = *Driver();
    TExchanger& x = d.Exchanger();
    lapsed = false;
    // The identifier and date of the events an answer brings, in order.
    auto events = [&x](int most) {
        QList<QPair<qint64, QDate>> out;
        while (out.size() < most) {
            auto cmd = x.Reader().NextCommand();
            if (!cmd)
                break;
            ReadNextNumber(*cmd);
            const TArgPtr idArg = cmd->NextArg();
            qint64 id = 0;
            // Commands without a readable identifier are dropped and do not count toward most.
            if (IsMissing(idArg.get()) || !cmd->GetInt64(idArg.get(), id))
                continue;
            if (!cmd->NextArg())
                throw EKelvoException(QStringLiteral("Ошибка при чтении событий (тип)"));
            QDateTime moment;
            if (!cmd->GetDateTime(moment))
                throw EKelvoException(QStringLiteral("Ошибка при чтении событий (дата)"));
            out.append({id, moment.date()});
        }
        return out;
    };

    d.LogComment(QStringLiteral("Выбор записей из журнала событий"));
    TkhParser& p = x.BuildRequest(4);
    if (!p.BeginCommand(kEventCommand) || !p.AddSkip(1) || !p.AddInteger(1) || !p.BeginCommand(kEventCommand) ||
        !p.AddInteger(1))
        throw EKelvoException(NoRoomText());
    // A failed send is reported through lapsed, so the caller can tell it from a result of 0.
    if (!SendJournalRequest(d, Caption, IsNotReadyCode)) {
        lapsed = true;
        return 0;
    }
    const auto ends = events(2);
    // The newest event, then the oldest.
    quint64 upper = ends.size() > 0 ? quint64(std::max<qint64>(0, ends[0].first)) : 0;
    quint64 lower = ends.size() > 1 ? quint64(std::max<qint64>(0, ends[1].first)) : 0;
    while (upper >= lower && upper != 0) {
        CheckAbort();
        // The bounds are unsigned, so a middle of 0 breaks the search rather than let middle - 1
        // wrap.
        const quint64 middle = (lower + upper) / 2;
        BuildEventRequest(qint64(middle), 1, false);
        if (!SendJournalRequest(d, Caption, IsNotReadyCode)) {
            lapsed = true;
            return 0;
        }
        const auto found = events(1);
        // No event there counts as one not earlier than the day.
        if (!found.isEmpty() && found[0].second < day)
            lower = middle + 1;
        else if (middle == 0)
            break;
        else
            upper = middle - 1;
    }
    return qint64(lower);
}

TActionReadEventsEx::TActionReadEventsEx(TJournalProgress* progress, const QDate& from, const QDate& to,
                                         QList<qint32> filter, TLocalDB* db)
    : TActionReadEvents(progress, false, 0, std::move(filter), db), m_from(from), m_to(to)
{
}

bool TActionReadEventsEx::Execute()
{
    TKelvoDriver& d = *Driver();
    switch (Probe()) {
    case mdLapsed:
    case mdFailed:
        return false;
    case mdTable:
        throw EKelvoException(
            QStringLiteral("Чтение журнала событий за указанный временной интервал для данного устройства не реализовано"));
    case mdEventCommand:
        break;
    }
    const TRaisedTimeout raised(d.Channel(), kRaisedTimeoutMs);
    bool lapsed = false;
    const qint64 first = FindFirstOnOrAfter(m_from, lapsed);
    if (lapsed)
        return false;
    const qint64 beyond = FindFirstOnOrAfter(m_to.addDays(1), lapsed);
    if (lapsed)
        return false;
    // E.g. first 40 and beyond 61 read events 60 back to 40, count 21; after a lapse with m_start
    // 50, the rerun reads 50 back to 40, count 11.
    qint64 start = beyond - 1;
    qint64 count = beyond - first;
    if (m_start > 0 && m_start < beyond) {
        start = m_start;
        count = m_start - first + 1;
    }
    if (count <= 0) {
        d.LogEvent(QStringLiteral("Нет записей для чтения"));
        return true;
    }
    d.LogComment(QStringLiteral("Вычитывание %1 записей, начиная с %2").arg(count).arg(first));
    m_db->NextEventNumber = qint32(start);
    m_total = count;
    return ReadByCommand(count, first);
}

TActionReadLevels::TActionReadLevels(TJournalProgress* progress, bool notify, qint32 count, TLocalDB* db)
    : TActionReadEvents(progress, notify, count, {13}, db)
{
    m_levels = true;
}

// Skips the probe and the count register; m_count 0 sends no count and reads until the controller
// ends the walk.
bool TActionReadLevels::Execute()
{
    m_db->NextEventNumber = qint32(m_start);
    m_total = m_count;
    const qint64 left = m_count > 0 ? m_count - m_read : 0;
    if (m_count > 0 && left <= 0)
        return true;
    return ReadByCommand(left);
}
