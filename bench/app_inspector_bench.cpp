// The inspector on a selection of 1,000 "+ 1" boxes: made (the common box and
// object attributes, categories, basic rows and the first view) and freed;
// and one typed value reaching every box of a one-box inspector as one
// undoable step, the box's component repainting. Without a display.
#include "view_bench_support.h"

#include "kiv_jbox.h"
#include "ui/dataview/inspector.h"

#include <vector>

namespace
{

std::vector<t_object *> boxes_of(t_object *patcher, long n)
{
    std::vector<t_object *> boxes;
    for (t_object *b = jpatcher_get_firstobject(patcher); b && long(boxes.size()) < n; b = jbox_get_nextobject(b))
        boxes.push_back(b);
    return boxes;
}

void BM_InspectorOpen(benchmark::State &state)
{
    kivbench::start_view_layer_headless();
    PatcherComponent *c = kivbench::grid_canvas(2000);
    std::vector<t_object *> boxes = boxes_of(c->patcher, state.range(0));
    t_objectlist *list = objectlist_new(long(boxes.size()), boxes.data());
    long rows = 0;
    for (auto _ : state) {
        t_jinspector *x = jinspector_new(list, nullptr);
        rows = jinspector_rowcount(x);
        object_free(x);
    }
    objectlist_free(list);
    state.counters["rows"] = double(rows);
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_InspectorOpen)->Arg(1)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_InspectorEdit(benchmark::State &state)
{
    kivbench::start_view_layer_headless();
    PatcherComponent *c = kivbench::grid_canvas(2000);
    t_object *box = jpatcher_get_firstobject(c->patcher);
    t_objectlist *list = objectlist_new(1, &box);
    t_jinspector *x = jinspector_new(list, nullptr);
    objectlist_free(list);
    t_attreditor *row = jinspector_getrow(x, gensym("patching_rect"));
    long step = 0;
    for (auto _ : state) {
        const char *text = step++ % 2 ? "2. 2. 28. 18." : "4. 2. 28. 18.";
        jinspector_value_settext(x, row, text);
    }
    object_free(x);
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_InspectorEdit)->Unit(benchmark::kMicrosecond);

} // namespace
