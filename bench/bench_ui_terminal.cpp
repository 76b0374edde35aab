// The terminal page while the exchange list grows: 100,000 lines added on a
// worker thread, as the driver adds them, until the page's list holds them
// all; then repainting the list scrolled to its end, and copying a selection
// of every line. The page keeps a count, not the lines, so appending must
// stay linear and a repaint must not depend on the number of lines.

#include "trace/exchange_view.h"
#include "ui/pages/exchange_list_model.h"
#include "ui/main/main_window.h"
#include "ui/widgets/message_boxes.h"
#include "ui/pages/terminal_page.h"

#include "offscreen_application.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <thread>

namespace {

constexpr int kLines = 100000;

struct TShownPage {
    TShownPage()
    {
        SetBoxHandler([](const TBoxRequest&) { return TBoxReply{}; });
        form.resize(960, 640);
        form.show();
        form.Pages()->setCurrentIndex(tsTerminal);
        page = qobject_cast<TTerminalPage*>(form.Page(tsTerminal));
        QApplication::processEvents();
    }
    // The application comes before the first widget.
    QApplication& app = OffscreenApplication();
    TForm1 form{nullptr, false};
    TTerminalPage* page = nullptr;
};

// A data line as the serial channel writes it for a 30-byte answer.
const QByteArray kFrame = QByteArray::fromHex("D01E00A1AE565EDDD98E0123456789ABCDEF0123456789ABCDEF0123456789");

void AddFromWorker(int count)
{
    std::thread([count] {
        for (int i = 0; i < count; ++i)
            AddViewLine(QStringLiteral("COM1 >>"), kFrame);
    }).join();
}

void BM_AppendLines(benchmark::State& state)
{
    TShownPage shown;
    for (auto _ : state) {
        ClearView();
        QApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        AddFromWorker(kLines);
        while (shown.page->Model()->rowCount() < kLines)
            QApplication::processEvents();
        shown.page->List()->viewport()->repaint();
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
    }
    state.counters["lines"] = kLines;
    state.counters["us_per_line"] =
        benchmark::Counter(double(kLines) * double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AppendLines)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The same lines without a page: what the exchange list itself costs, so
// that the page's share of BM_AppendLines shows.
void BM_AppendLinesNoPage(benchmark::State& state)
{
    OffscreenApplication();
    for (auto _ : state) {
        ClearView();
        QElapsedTimer timer;
        timer.start();
        AddFromWorker(kLines);
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
    }
    state.counters["lines"] = kLines;
}
BENCHMARK(BM_AppendLinesNoPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Lines arriving while the page is repainted between them, as a user sees a
// stream: the time per batch of 100 lines including the repaint.
void BM_StreamWithRepaint(benchmark::State& state)
{
    TShownPage shown;
    ClearView();
    AddFromWorker(kLines);
    while (shown.page->Model()->rowCount() < kLines)
        QApplication::processEvents();
    const TExchangeView& view = TExchangeView::Instance();
    // The list is full: from here on every new line drops the oldest, and the
    // page removes its row.
    const auto held = [&view] { return view.ViewLineCount() - view.ViewFirstLine(); };
    for (auto _ : state) {
        AddFromWorker(100);
        while (shown.page->Model()->rowCount() < held())
            QApplication::processEvents();
        shown.page->List()->viewport()->repaint();
    }
    state.counters["lines_total"] = held();
}
BENCHMARK(BM_StreamWithRepaint)->Unit(benchmark::kMicrosecond);

void BM_RepaintAtEnd(benchmark::State& state)
{
    TShownPage shown;
    ClearView();
    AddFromWorker(int(state.range(0)));
    while (shown.page->Model()->rowCount() < state.range(0))
        QApplication::processEvents();
    shown.page->List()->scrollToBottom();
    for (auto _ : state)
        shown.page->List()->viewport()->repaint();
}
BENCHMARK(BM_RepaintAtEnd)->Arg(1000)->Arg(kLines)->Unit(benchmark::kMicrosecond);

void BM_CopyAllSelected(benchmark::State& state)
{
    TShownPage shown;
    ClearView();
    AddFromWorker(kLines);
    while (shown.page->Model()->rowCount() < kLines)
        QApplication::processEvents();
    shown.page->List()->selectAll();
    for (auto _ : state)
        benchmark::DoNotOptimize(shown.page->SelectedText());
}
BENCHMARK(BM_CopyAllSelected)->Unit(benchmark::kMicrosecond);

} // namespace
