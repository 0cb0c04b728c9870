// Laying out 10 KB of markup into a markup view: parsing, the hypertext's
// pieces and links, and the text layout to the view's width.
#include "kiv.h"
#include "toolkit_bench_support.h"

#include "docs/view/MarkupComponent.h"
#include "docs/view/layout.h"

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

namespace
{

// Appends whole sentences until the text holds at least 10,240 bytes. The size is tested before
// each addition, so the text may run over by part of one sentence but never stops inside a tag.
std::string markup_10k()
{
    std::string text;
    for (int i = 0; text.size() < 10 * 1024; ++i)
        text += "The <b>object</b> number " + std::to_string(i) +
                " sends <i>a message</i> to <a href=\"open " + std::to_string(i) +
                "\">its outlet</a> and <font size=\"14\" color=\"#204080\">waits</font>.<br/>";
    return text;
}

void BM_MarkupLayout10KB(benchmark::State &state)
{
    kivbench::keep_toolkit();
    layout_initclass();
    const std::string text = markup_10k();
    MarkupComponent view(nullptr, true);
    view.setSize(500, 300);
    t_jrgba black{0, 0, 0, 1}, blue{0, 0, 1, 1};
    // Each pass builds a new layout object on the same view, which is declared outside the loop
    // and so outlives them all. The font, link style and colours are set before the text is handed
    // over and parsed.
    for (auto _ : state) {
        auto *x = static_cast<t_object *>(object_new(gensym("nobox"), gensym("layout")));
        object_method(x, gensym("setcomponent"), &view);
        object_method(x, gensym("setinitialfont"), gensym("DejaVu Sans"), t_atom_long(12), &black);
        object_method(x, gensym("setlinkstyle"), t_atom_long(0), t_atom_long(1), &blue);
        object_method(x, gensym("initparsing"), const_cast<char *>(text.c_str()), nullptr);
        benchmark::DoNotOptimize(object_method(x, gensym("parse")));
        // The layout is reached through the view here, so this depends on the "setcomponent" call
        // above.
        view.getLayout()->relayout();
        object_free(x);
    }
    // Counts the real length of the text, which can be slightly more than 10 KB.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MarkupLayout10KB)->Unit(benchmark::kMillisecond);

} // namespace
