// Saving a document of N parameter boxes with its hub's "parameters"
// against the same document whose boxes are no parameters; the hub's own
// share of the save alone, and the restore of names for re-created boxes.

#include "param_bench_support.h"
#include "patcher_bench_support.h"

#include "model/document/jpatcher_write.h"

#include <string>

namespace
{

// Two generated documents of 10,000 boxes, one with parameters and one without, are written to a
// scratch folder, loaded once and shared by the benchmarks here. documents() does this on first
// use and keeps both patchers until the process ends. The saving benchmarks write a patcher or its
// hub into a fresh dictionary each iteration, and BM_RestoreNames feeds the hub's own saved
// dictionary back to it. None of them may change the patchers lastingly, as the next one measures
// the same objects.
std::string document(long n, bool parameters)
{
    std::string s = R"({ "patcher" : { "fileversion" : 1, "boxes" : [ )";
    for (long i = 0; i < n; ++i) {
        if (i)
            s += ", ";
        // Box i = 0 gets the id obj-1, the top edge 10 and, with parameters, the name p0.
        s += R"({ "box" : { "id" : "obj-)" + std::to_string(i + 1) +
             R"(", "kivclass" : "newobj", "text" : "paramknob", "numinlets" : 1, "numoutlets" : 0, )" +
             R"("patching_rect" : [ 10.0, )" + std::to_string(10 + i) + R"(.0, 60.0, 22.0 ])";
        if (parameters)
            s +=
                R"(, "saved_object_attributes" : { "parameter_enable" : 1 }, "saved_attribute_attributes" : { "valueof" : { "parameter_longname" : "p)" +
                std::to_string(i) + R"(", "parameter_type" : 0, "parameter_invisible" : 0 } })";
        s += " } }";
    }
    s += " ], \"lines\" : [ ] } }";
    return s;
}

struct Documents {
    // As the first member it exists before the constructor writes to it, and it is removed only
    // after the destructor body has freed the patchers.
    kivbench::ScratchFolder folder{"kiv_param_doc_bench_"};
    t_object *with = nullptr, *without = nullptr;
    Documents()
    {
        // Both start-ups must precede the loads, since the boxes name the paramknob class that
        // parambench::start brings up.
        kivbench::start_model();
        parambench::start();
        // The first write sets folder.id, which the loads below depend on.
        folder.write("with.kivpat", document(10000, true));
        folder.write("without.kivpat", document(10000, false));
        with = jpatcher_load("with.kivpat", folder.id, 0, nullptr);
        without = jpatcher_load("without.kivpat", folder.id, 0, nullptr);
        // The program's loadbang walk registers the parameters; the bare
        // model leaves it to its caller.
        if (with)
            jpatcher_loadbang_parameter(with);
    }
    ~Documents()
    {
        // A document that failed to load stays null and is skipped here.
        if (with)
            object_free(with);
        if (without)
            object_free(without);
    }
};

Documents &documents()
{
    static Documents d;
    return d;
}

void save(benchmark::State &state, t_object *x)
{
    if (!x) {
        state.SkipWithError("the document did not load");
        return;
    }
    for (auto _ : state) {
        t_dictionary *d = dictionary_new();
        jpatcher_appendtodictionary(x, d);
        // Only creating and filling the dictionary is timed; freeing it is not.
        state.PauseTiming();
        object_free(d);
        state.ResumeTiming();
    }
    // The factor must stay equal to the box count passed to document(), so that items are boxes.
    state.SetItemsProcessed(state.iterations() * 10000);
}

void BM_SaveWithParameters(benchmark::State &state)
{
    save(state, documents().with);
}
BENCHMARK(BM_SaveWithParameters)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_SaveWithoutParameters(benchmark::State &state)
{
    save(state, documents().without);
}
BENCHMARK(BM_SaveWithoutParameters)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The hub's own share of the save above: its "parameters" written into the
// patcher's dictionary, which the document's save does once.
void BM_HubSave(benchmark::State &state)
{
    t_object *x = documents().with;
    t_object *hub = x ? parameter_get_hub_for_patcher(x, 0) : nullptr;
    if (!hub) {
        state.SkipWithError("no hub");
        return;
    }
    for (auto _ : state) {
        t_dictionary *d = dictionary_new();
        object_method(hub, gensym("appendtodictionary"), d);
        state.PauseTiming();
        object_free(d);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_HubSave)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The names a loaded document keeps for its re-created boxes, handed back
// box by box.
void BM_RestoreNames(benchmark::State &state)
{
    t_object *x = documents().with;
    t_object *hub = x ? parameter_get_hub_for_patcher(x, 0) : nullptr;
    if (!hub) {
        t_object *box = x ? jpatcher_get_firstobject(x) : nullptr;
        t_object *obj = box ? jbox_get_object(box) : nullptr;
        // The message tells whether the first box holds an object and whether that object has a
        // parameter, which separates a failed load from a missing registration.
        std::string why =
            std::string("no hub; first object ") + (obj ? object_classname(obj)->name : "none") +
            (obj && object_parameter_getparameter(obj) ? " has a parameter" : " has no parameter");
        state.SkipWithError(why.c_str());
        return;
    }
    t_dictionary *saved = dictionary_new();
    object_method(hub, gensym("appendtodictionary"), saved);
    t_object *params = nullptr;
    // params is used as part of saved and is not freed separately, so saved has to outlive the
    // loop and the key list.
    dictionary_getobject(saved, gensym("parameters"), &params);
    long n = 0;
    t_symbol **keys = nullptr;
    dictionary_getkeys(reinterpret_cast<t_dictionary *>(params), &n, &keys);
    for (auto _ : state) {
        // The restore is timed with the lookups, so one item is a name put back and then fetched
        // by its key.
        object_method(hub, gensym("restorefromdictionary"), params);
        for (long i = 0; i < n; ++i) {
            t_dictionary *ov = nullptr;
            auto *arr =
                static_cast<t_object *>(object_method(hub, gensym("getcachedvalsforboxpath"), keys[i], &ov));
            // The returned array is the caller's to free and may be null; ov is only received.
            if (arr)
                object_free(arr);
        }
    }
    // Items are the names actually saved, not an assumed 10,000.
    state.SetItemsProcessed(state.iterations() * n);
    dictionary_freekeys(reinterpret_cast<t_dictionary *>(params), n, keys);
    object_free(saved);
}
BENCHMARK(BM_RestoreNames)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace
