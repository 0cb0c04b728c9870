// Editing operations over many boxes: copying N boxes joined by N cords to
// the clipboard, pasting them (one undoable step), aligning N selected boxes
// to the left, and retyping an object box with 100 cords. Items are boxes;
// twenty times the boxes should take about twenty times as long.
#include "patcher_bench_support.h"

#include "model/editing/clipboard.h"
#include "model/editing/clipboard_edits.h"
#include "model/editing/geometry.h"
#include "model/editing/textentry.h"
#include "model/undo/jpatcher_editops.h"
#include "model/document/jpatcher_paste.h"

#include "objects/objects.h"

#include "kiv_dictfiles.h"
#include "kiv_jbox.h"
#include "kiv_jnewobj.h"
#include "kiv_undo.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

using namespace kivbench;

// The class name given here is the one Edited passes to RingPatcher, so the two must change
// together. The callback adds what editing needs beyond a plain paste: undo, the patcher
// controller with its edit operations, and the clipboard.
void setup_once()
{
    start_paste_bench("kveditbenchbox", [] {
        undomanager_initclass();
        jpatchercontroller_initclass();
        jpatchercontroller_editops_init();
        clipboard_initclass();
    });
}

// Handing setup_once to the base ties the class setup to making the patcher, so the benchmarks
// built on Edited don't call it themselves.
struct Edited : RingPatcher {
    explicit Edited(long n) : RingPatcher(n, "kveditbenchbox", setup_once) {}
};

// Gathers the boxes as object atoms, the argument form the align and copy calls take. The atoms
// hold plain pointers, so they are good only while the patcher that owns the boxes lives.
std::vector<t_atom> all_boxes(t_jpatcher *x)
{
    std::vector<t_atom> out;
    // The callback captures nothing, so it can pass as a plain function pointer; the vector
    // reaches it through the last argument.
    linklist_funall(
        x->boxes,
        [](void *b, void *arg) -> t_atom_long {
            t_atom a;
            atom_setobj(&a, static_cast<t_object *>(b));
            static_cast<std::vector<t_atom> *>(arg)->push_back(a);
            return 0;
        },
        &out);
    return out;
}

void BM_AlignBoxes(benchmark::State &state)
{
    const long n = static_cast<long>(state.range(0));
    Edited e(n);
    std::vector<t_atom> all = all_boxes(e.x);
    // Two leading symbols, the rectangle attribute and the alignment, come before the boxes: 1000
    // boxes make 1002 atoms.
    std::vector<t_atom> av(all.size() + 2);
    atom_setsym(&av[0], sym("patching_rect"));
    atom_setsym(&av[1], sym("align_left"));
    std::copy(all.begin(), all.end(), av.begin() + 2);
    for (auto _ : state) {
        jpatchercontroller_alignboxes_specific_imp(e.c, sym("alignboxes_specific"), long(av.size()),
                                                   av.data());
        // The undo runs untimed and puts the boxes back, so the next pass has boxes to move again
        // instead of a column already aligned.
        state.PauseTiming();
        jpatchercontroller_undo(e.c);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_CopyBoxes(benchmark::State &state)
{
    const long n = static_cast<long>(state.range(0));
    Edited e(n);
    std::vector<t_atom> all = all_boxes(e.x);
    // After this error the loop below runs no pass, so no return is needed.
    if (long(all.size()) != n)
        state.SkipWithError("the patch has too few boxes");
    for (auto _ : state)
        if (jpatchercontroller_copyboxes(e.c, long(all.size()), all.data(), 0) != 0) {
            state.SkipWithError("the copy failed");
            break;
        }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_PasteBoxes(benchmark::State &state)
{
    const long n = static_cast<long>(state.range(0));
    Edited source(n);
    std::vector<t_atom> all = all_boxes(source.x);
    jpatchercontroller_copyboxes(source.c, long(all.size()), all.data(), 0);
    for (auto _ : state) {
        state.PauseTiming();
        // On the heap, so that the delete below falls inside the pause; a local would be destroyed
        // at the end of the pass, with the clock running again.
        Edited *target = new Edited(0);
        state.ResumeTiming();
        jpatchercontroller_paste(target->c);
        state.PauseTiming();
        // In a ring each box has one cord to the next, so 1000 boxes must arrive with 1000 cords.
        const bool whole = linklist_getsize(target->x->boxes) == n && linklist_getsize(target->x->lines) == n;
        delete target;
        if (!whole) {
            state.SkipWithError("the paste lost boxes or cords");
            break;
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// A box "+ 1" with 100 cords into its inlets and from its outlet, retyped
// to "* 2" and back, each one undoable step.
void BM_RetypeBoxWith100Cords(benchmark::State &state)
{
    setup_once();
    // The benchmark library may call this function several times; the static makes these class
    // registrations run once.
    static bool objects = [] {
        jnewobj_initclass();
        internals_initclass();
        qnew_init();
        return true;
    }();
    (void)objects;
    std::string json =
        R"({"boxes":[{"box":{"kivclass":"newobj","id":"P","text":"+ 1","patching_rect":[500,500,60,22]}})";
    for (int i = 0; i < 50; i++) {
        json += R"(,{"box":{"kivclass":"newobj","id":"s)" + std::to_string(i) +
                R"(","text":"t 1","patching_rect":[)" + std::to_string(i * 20) + R"(,0,40,22]}})";
        json += R"(,{"box":{"kivclass":"newobj","id":"d)" + std::to_string(i) +
                R"(","text":"+ 0","patching_rect":[)" + std::to_string(i * 20) + R"(,900,40,22]}})";
    }
    json += R"(],"lines":[)";
    // Each turn adds two cords, 100 in all. For i = 3, s3 feeds inlet 1 of P (3 % 2) and P feeds
    // d3; each inlet of P gets 25 cords.
    for (int i = 0; i < 50; i++) {
        json += std::string(i ? "," : "") + R"({"patchline":{"source":["s)" + std::to_string(i) +
                R"(",0],"destination":["P",)" + std::to_string(i % 2) + "]}}";
        json += R"(,{"patchline":{"source":["P",0],"destination":["d)" + std::to_string(i) + R"(",0]}})";
    }
    json += "]}";
    t_dictionary *doc = dictionary_fromjson(json.c_str());
    t_jpatcher *x = new_empty_patcher();
    jpatcher_pastefromdictionary(&x->ob, doc);
    t_jpatchercontroller *c = jpatchercontroller_new(&x->ob);
    x->controller = reinterpret_cast<t_object *>(c);
    if (linklist_getsize(x->lines) != 100)
        state.SkipWithError("the patch did not make 100 cords");
    const char *texts[2] = {"* 2", "+ 1"};
    int k = 0;
    for (auto _ : state) {
        // The box is named by its id here, not by a pointer as in the benchmarks above.
        t_atom a;
        atom_setsym(&a, sym("P"));
        jpatchercontroller_beginentertext(c, &a);
        k ^= 1;
        jpatchercontroller_entertext(c, &a, 0, texts[k]);
    }
    if (linklist_getsize(x->lines) != 100)
        state.SkipWithError("retyping lost cords");
    // Cleared before the controller is freed, so the patcher isn't torn down while pointing at a
    // dead one.
    x->controller = nullptr;
    jpatchercontroller_free(c);
    free_patcher(x);
    object_free(doc);
}

} // namespace

BENCHMARK(BM_AlignBoxes)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyBoxes)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PasteBoxes)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RetypeBoxWith100Cords)->Unit(benchmark::kMillisecond);
