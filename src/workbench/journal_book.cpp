/*
 * Runs the journal reads as workbench batches and keeps the lists the pages show in step with the
 * two stores. Each read empties its list and signals before the batch starts. An end handler given
 * to RunBatchWithProgress then refills the list, signals again and reports on the status line;
 * when no batch starts, the list is refilled at once. Events and tank measurements share one
 * store, and m_eventsReading keeps event sorts off it during a read. A broken event read records
 * where it stopped, so that a continued read can resume from there.
 */
#include "workbench/journal_book.h"

#include "driver/action.h"
#include "journals/event_gaps.h"
#include "journals/event_reader.h"
#include "journals/fill_reader.h"
#include "journals/fill_state_export.h"
#include "journals/journal_warning.h"
#include "workbench/status_report.h"
#include "workbench/status_text.h"
#include "workbench/workbench.h"

#include <algorithm>

namespace {

// The open ends of an interval: the controller keeps years 2000 to 2255.
const QDate kFirstDay(2000, 1, 1);
const QDate kLastDay(2255, 12, 31);
// Every type but the tank measurements, which have a page of their own.
const QList<qint32> kNoMeasurements{-13};

} // namespace

TJournalBook::TJournalBook(TWorkbench& bench, QObject* parent) : QObject(parent), m_bench(bench) {}

void TJournalBook::SortFills(int column, bool ascending)
{
    m_fills.Sort(column, ascending);
    emit FillsChanged();
}

void TJournalBook::ReadFills()
{
    if (m_bench.RefusedWhileBusy())
        return;
    // The busy check is repeated inside the callback, because the state may have changed by the
    // time WithDeviceId calls it.
    m_bench.WithDeviceId([this] {
        if (m_bench.RefusedWhileBusy())
            return;
        auto batch = m_bench.NewBatch();
        batch->Add<TActionRead>(&m_fillStore, &m_progress);
        // The list is emptied while the driver writes m_fillStore; Reset in the end handler
        // rebuilds it from the store.
        m_fills.Clear();
        emit FillsChanged();
        const bool started = m_bench.RunBatchWithProgress(
            std::move(batch), QStringLiteral("Чтение журнала наливов..."), [this](const QString& errText) {
                // The fills stored before a failure are shown with it: the
                // controller may have moved its start past them.
                const TJournalOutcome outcome = SplitJournalWarning(errText);
                m_fills.Reset();
                emit FillsChanged();
                TStatusReport& status = m_bench.Status();
                // Order of the report: an error comes first, then an empty journal, then a warning
                // split from the error text, then plain success.
                if (!outcome.Error.isEmpty())
                    status.ShowError(kErrorPrefix + outcome.Error);
                else if (m_fills.Count() == 0)
                    status.ShowStatus(QStringLiteral("Нет новых наливов"));
                else if (!outcome.Warning.isEmpty())
                    status.ShowWarning(outcome.Warning);
                else
                    status.ShowStatus(QStringLiteral("Журнал наливов считан"));
            });
        // When no batch starts, the list is rebuilt from the store as it stands.
        if (!started) {
            m_fills.Reset();
            emit FillsChanged();
        }
    });
}

void TJournalBook::SortEvents(int column)
{
    m_events.Click(column);
    // While a read fills the store the list stays empty; the read's end
    // sorts by the column chosen.
    if (!m_eventsReading)
        m_events.Apply(m_eventStore);
    emit EventsChanged();
}

void TJournalBook::ReleaseEventStore(bool clear)
{
    m_eventsReading = true;
    m_events.Clear();
    m_levels.Clear();
    emit EventsChanged();
    emit LevelsChanged();
    // A continued read keeps the store, so the new events are added to those already read.
    if (clear)
        m_eventStore.Clear();
}

void TJournalBook::ReadEvents(const TEventQuery& asked, bool continued)
{
    // Only a fresh interval read with both ends set is checked; a continued read reuses
    // m_lastQuery, which passed this check the first time.
    if (asked.Choice == ecInterval && !continued && asked.From.isValid() && asked.To.isValid() && asked.To < asked.From) {
        m_bench.Status().ShowWarningBox(QStringLiteral("Некорректно указан временной интервал"));
        return;
    }
    // Asking to continue when nothing is offered is ignored without a message.
    if ((continued && !m_canContinue) || m_bench.RefusedWhileBusy())
        return;
    // A continued read goes on with what was asked the first time.
    const TEventQuery query = continued ? m_lastQuery : asked;
    std::unique_ptr<TActionReadEvents> read;
    switch (query.Choice) {
    case ecInterval:
        // Open ends become the first and last days the controller keeps; only dates are passed, so
        // the times of day are dropped.
        read = std::make_unique<TActionReadEventsEx>(&m_progress, query.From.isValid() ? query.From.date() : kFirstDay,
                                                     query.To.isValid() ? query.To.date() : kLastDay, kNoMeasurements,
                                                     &m_eventStore);
        break;
    case ecLast: {
        // Continued: the rest of the count.
        const qint32 count = continued ? std::max(1, query.Count - m_eventStore.EventCount()) : query.Count;
        read = std::make_unique<TActionReadEvents>(&m_progress, false, count, kNoMeasurements, &m_eventStore);
        break;
    }
    case ecAll:
        read = std::make_unique<TActionReadEvents>(&m_progress, false, 0, kNoMeasurements, &m_eventStore);
        break;
    }
    // A continued read starts at the number where the broken read stopped; a fresh read withdraws
    // the offer before the store is emptied.
    if (continued)
        read->SetStartNumber(m_continueAt);
    else
        SetContinue(false);
    m_lastQuery = query;
    ReleaseEventStore(!continued);

    // The raw pointer is kept for the end handler, which reads the number the action reached; from
    // here the batch owns the action.
    TActionReadEvents* action = read.get();
    auto batch = m_bench.NewBatch();
    batch->Add(std::move(read));
    // When no batch starts, the end is handled at once with no error and the old continue point,
    // so the lists are filled again.
    if (!m_bench.RunBatchWithProgress(std::move(batch), QStringLiteral("Чтение журнала событий..."),
                                      [this, action](const QString& errText) { EventsRead(errText, action->StartNumber()); }))
        EventsRead(QString(), m_continueAt);
}

void TJournalBook::EventsRead(const QString& errText, qint64 continueAt)
{
    m_eventsReading = false;
    // Stored on every end, but used only once SetContinue offers a continued read.
    m_continueAt = continueAt;
    // The whole store is checked again: a continued read adds to it.
    m_gapLines = EventGapLines(FindEventGaps(m_eventStore));
    m_events.Apply(m_eventStore);
    emit EventsChanged();

    const TJournalOutcome outcome = SplitJournalWarning(errText);
    const bool any = m_eventStore.EventCount() > 0;
    TStatusReport& status = m_bench.Status();
    if (!outcome.Error.isEmpty()) {
        status.ShowError(outcome.Error);
        // Continuing is offered only when the store holds events and the action reported a start
        // number above 0.
        SetContinue(any && continueAt > 0);
        return;
    }
    // Any read that ends without an error withdraws the offer, even one that ends with a warning.
    SetContinue(false);
    if (!outcome.Warning.isEmpty())
        status.ShowWarning(outcome.Warning);
    else if (any)
        status.ShowStatus(QStringLiteral("Журнал событий считан"));
    else
        status.ShowWarning(QStringLiteral("Нет записей, удовлетворяющих запросу"));
}

void TJournalBook::SetContinue(bool shown)
{
    // ContinueChanged fires only when the offer really changes.
    if (shown == m_canContinue)
        return;
    m_canContinue = shown;
    emit ContinueChanged(shown);
}

void TJournalBook::SaveFillState(const QString& csvPath) const
{
    ::SaveFillState(m_eventStore, m_events, csvPath);
}

void TJournalBook::SortLevels(int column, bool ascending)
{
    m_levels.Sort(m_eventStore, column, ascending);
    emit LevelsChanged();
}

void TJournalBook::ReadLevels(qint32 count)
{
    if (m_bench.RefusedWhileBusy())
        return;
    // The measurements take the event store: what "Продолжить" would go on
    // with is gone.
    SetContinue(false);
    // The gap lines describe events; the measurements replace the events in the store, so the
    // lines are dropped.
    m_gapLines.clear();
    ReleaseEventStore(true);
    auto batch = m_bench.NewBatch();
    batch->Add<TActionReadLevels>(&m_progress, false, count, &m_eventStore);
    const bool started = m_bench.RunBatchWithProgress(std::move(batch), QStringLiteral("Чтение журнала измерений..."),
                                 [this](const QString& errText) {
                                     // Cleared before the list is rebuilt, so header clicks on the
                                     // event list sort the store again.
                                     m_eventsReading = false;
                                     m_levels.Reset(m_eventStore);
                                     emit LevelsChanged();
                                     // Error text made only of whitespace counts as success; no
                                     // warning is split off here, unlike in the event read.
                                     const QString error = errText.trimmed();
                                     emit LevelsReadEnded(error.isEmpty());
                                     if (!error.isEmpty())
                                         m_bench.Status().ShowError(kErrorPrefix + error);
                                     else
                                         m_bench.Status().ShowStatus(QStringLiteral("Журнал измерений считан"));
                                 });
    // When no batch starts, the lists emptied above stay empty and only the flag is cleared.
    if (!started)
        m_eventsReading = false;
}
