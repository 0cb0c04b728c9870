// The console view over a store of 100 to 100,000 rows: one row appended and
// shown, the whole store filtered by a text and by a pattern, and the list
// scrolled a page and painted.
#include "kiv.h"
#include "toolkit_bench_support.h"

#include "kernel/console/kivwindow.h"
#include "console/EventViewerComponent.h"
#include "console/EventViewerModel.h"

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <memory>

namespace
{

// Fills a console with numbered rows, drains its queue and puts a model and a view over it, for
// benchmarks that append, filter and scroll. New rows pass from the console to the model and then
// to the view, so the refresh calls must follow that order. Each run builds its own store, while
// the queue size is set outside any console and is put back to the default at the end.
struct Store {
    explicit Store(int rows)
    {
        kivbench::keep_toolkit();
        postqueue_setqueuesize(rows + 2);
        console = kivwindow_new();
        char text[96];
        for (int i = 0; i < rows; ++i) {
            // 7919 shares no factor with 1000, so each value from 0 to 999 turns up once per 1,000
            // rows.
            std::snprintf(text, sizeof(text), "row %d of the console, value %d", i, (i * 7919) % 1000);
            kivwindow_poststring(console, nullptr, i % 10 == 0 ? 1 : 0, 7, text);
        }
        while (kivwindow_qfn(console) > 0) {
        }
        model = std::make_unique<KivWindowEventViewerModel>(console, nullptr);
        view = std::make_unique<EventViewerComponent>(model.get());
        view->setSize(600, 800);
    }
    ~Store()
    {
        // Members are destroyed only after this body, so the view and then the model are dropped
        // by hand before the console beneath them is freed.
        view.reset();
        model.reset();
        object_free(console);
        postqueue_setqueuesize(POSTQUEUE_DEFAULT_SIZE);
    }
    t_kivwindow *console = nullptr;
    std::unique_ptr<KivWindowEventViewerModel> model;
    std::unique_ptr<EventViewerComponent> view;
};

void BM_ConsoleViewAppend(benchmark::State &state)
{
    Store s(int(state.range(0)));
    char text[] = "one more row";
    long n = 0;
    for (auto _ : state) {
        kivwindow_poststring(s.console, nullptr, 0, 7, text);
        kivwindow_qfn(s.console);
        s.model->addNewRows();
        s.view->refresh();
        s.view->scrollToEnd();
        if (++n == 1000) {
            // Keep the store at its size: take the appended rows away again.
            state.PauseTiming();
            // With no filter set, the last n shown rows are the appended ones. A store of 100 thus
            // swings between 100 and 1,100 rows.
            std::vector<Postrow *> extra(s.model->shownRows().end() - n, s.model->shownRows().end());
            kivwindow_delete(s.console, extra);
            s.model->storeChanged();
            s.view->refreshAll();
            n = 0;
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_ConsoleViewAppend)->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000);

void BM_ConsoleViewFilter(benchmark::State &state)
{
    Store s(100000);
    const bool pattern = state.range(0) != 0;
    int i = 0;
    for (auto _ : state) {
        // A different filter each time, so that every run refilters.
        s.model->setTextFilter(pattern ? (++i % 2 ? "/value 9[0-9]+$/" : "/value 1[0-9]+$/")
                                       : (++i % 2 ? "value 99" : "value 11"));
        s.view->refreshAll();
        benchmark::DoNotOptimize(s.model->shownRows().size());
    }
    state.SetLabel(pattern ? "pattern" : "text");
}
BENCHMARK(BM_ConsoleViewFilter)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ConsoleViewScroll(benchmark::State &state)
{
    Store s(100000);
    juce::Image image(juce::Image::ARGB, 600, 800, true);
    juce::Viewport &vp = s.view->getList().getViewport();
    int y = 0;
    for (auto _ : state) {
        // Steps one page and wraps; the floor of 1 keeps the remainder defined when the list is no
        // taller than a page.
        y = (y + 800) % std::max(1, vp.getViewedComponent()->getHeight() - 800);
        vp.setViewPosition(0, y);
        juce::Graphics g(image);
        s.view->paintEntireComponent(g, false);
    }
}
BENCHMARK(BM_ConsoleViewScroll)->Unit(benchmark::kMillisecond);

} // namespace
