// The preset box over a patcher of 1,000 number boxes: recalling one slot
// (every box's value sent back to it, each record's object checked against
// the document's live objects first), and storing it.
#include "kiv.h"

#include "kiv_jpatcher_api.h"
#include "model/document/patcher_load.h"
#include "objects/objects.h"
#include "tests/support/preset_fixtures.h"
#include "ui/windows/presetbox.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{

struct Document {
    explicit Document(int boxes)
    {
        static bool up = [] {
            jpatcher_api_init();
            internals_initclass();
            patcher_load_init();
            jpreset_initclass();
            presettest::num_class();
            return true;
        }();
        (void)up;
        std::string text = R"({ "patcher": { "fileversion": 1, "rect": [0, 0, 800, 600], "boxes": [)";
        for (int i = 0; i < boxes; ++i)
            text += R"({ "box": { "kivclass": "presetnum", "id": "obj-)" + std::to_string(i + 1) +
                    R"(", "patching_rect": [)" + std::to_string(10 + (i % 20) * 60) + ", " +
                    std::to_string(10 + (i / 20) * 30) + R"(, 50, 22] } },)";
        text +=
            R"({ "box": { "kivclass": "preset", "id": "obj-preset", "patching_rect": [0, 0, 100, 40] } } ], "lines": [] } })";
        patcher = lowload_jpatcher_frombuffer(text.c_str(), long(text.size()));
        preset = patcher ? jpatcher_getboxfromid(patcher, gensym("obj-preset")) : nullptr;
    }
    ~Document()
    {
        if (patcher)
            object_free(patcher);
    }
    t_object *patcher = nullptr, *preset = nullptr;
};

void BM_PresetRecall(benchmark::State &state)
{
    Document d(int(state.range(0)));
    if (!d.preset) {
        state.SkipWithError("no preset box");
        return;
    }
    object_method_long(d.preset, gensym("store"), 1, nullptr);
    long count = 0;
    jpreset_slotatoms(d.preset, 1, &count);
    if (count != state.range(0) * 5)
        state.SkipWithError("the slot does not hold one record per box");
    for (auto _ : state)
        object_method_long(d.preset, gensym("int"), 1, nullptr);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PresetRecall)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_PresetStore(benchmark::State &state)
{
    Document d(int(state.range(0)));
    if (!d.preset) {
        state.SkipWithError("no preset box");
        return;
    }
    for (auto _ : state)
        object_method_long(d.preset, gensym("store"), 1, nullptr);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PresetStore)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace
