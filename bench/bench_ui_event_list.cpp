// The event page's list over 100,000 events of the usual mix, rendered
// offscreen: a header click (sort by the column and repaint the list),
// repainting the list scrolled to its end, and what the list costs in memory
// above the store. Goals: the sort and its repaint under 150 ms for every
// column and direction, the repaint under 5 ms, under 16 bytes per row.

#include "journals/event_order.h"
#include "ui/pages/journal_models.h"
#include "ui/pages/journal_view.h"

#include "sim_event_store.h"

#include "offscreen_application.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <malloc.h>

namespace {

constexpr int kEvents = 100000;

// The list as the page shows it, at the main window's usual size.
struct TShownList {
    // filled false: the list shown without rows.
    explicit TShownList(const TLocalDB& store, bool filled = true)
        : model(store, order), view(&model, QStringLiteral("Журнал событий"))
    {
        view.resize(940, 480);
        view.show();
        if (filled)
            order.Apply(store);
        model.Refresh();
        QApplication::processEvents();
    }
    QApplication& app = OffscreenApplication();
    TEventOrder order;
    TEventListModel model;
    TJournalView view;
};

size_t HeapInUse()
{
    return mallinfo2().uordblks;
}

// Column in range(0); range(1) 1: the second click on it.
void BM_HeaderClick(benchmark::State& state)
{
    const TLocalDB& store = SimEventStore(kEvents);
    TShownList shown(store);
    const int column = int(state.range(0));
    for (auto _ : state) {
        shown.order.Unsort();
        shown.order.Click(column);
        if (state.range(1) == 1)
            shown.order.Click(column);
        shown.order.Apply(store);
        shown.model.Refresh();
        shown.view.viewport()->repaint();
    }
    state.counters["rows"] = shown.model.rowCount();
}
BENCHMARK(BM_HeaderClick)
    ->ArgsProduct({{TEventOrder::ecNumber, TEventOrder::ecMoment, TEventOrder::ecEvent, TEventOrder::ecInfo}, {0, 1}})
    ->ArgNames({"column", "second"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_RepaintAtEnd(benchmark::State& state)
{
    const TLocalDB& store = SimEventStore(kEvents);
    TShownList shown(store);
    shown.view.scrollToBottom();
    QApplication::processEvents();
    for (auto _ : state)
        shown.view.viewport()->repaint();
    state.counters["rows"] = shown.model.rowCount();
}
BENCHMARK(BM_RepaintAtEnd)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The heap the rows take above the store: the list shown empty, then with
// every event (the order's index, the view's and its header's share per row).
void BM_BytesPerRow(benchmark::State& state)
{
    const TLocalDB& store = SimEventStore(kEvents);
    OffscreenApplication();
    double perRow = 0;
    for (auto _ : state) {
        TShownList shown(store, false);
        shown.view.viewport()->repaint();
        const size_t empty = HeapInUse();
        shown.order.Apply(store);
        shown.model.Refresh();
        shown.view.scrollToBottom();
        shown.view.viewport()->repaint();
        perRow = (double(HeapInUse()) - double(empty)) / kEvents;
    }
    state.counters["bytes_per_row"] = perRow;
}
BENCHMARK(BM_BytesPerRow)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
