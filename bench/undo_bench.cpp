// Undoing and redoing the deletion of N boxes joined by N cords (each box to
// the next, the last back to the first) in one transaction. Items are boxes;
// twice the boxes should take about twice as long.
#include "patcher/model/attr_edits.h"
#include "patcher/model/jpatcher.h"
#include "patcher/model/jpatcher_editops.h"
#include "patcher/model/jpatcher_paste.h"

#include "kiv_jpatcher_api.h"
#include "kiv_undo.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

struct BenchBox {
    t_jbox b;
};
t_kivclass *s_benchbox = nullptr;

void *benchbox_new(t_symbol *, long argc, t_atom *argv)
{
    auto *x = static_cast<BenchBox *>(object_alloc(s_benchbox));
    if (!x)
        return nullptr;
    jbox_new(&x->b, JBOX_FLAG_DRAWFIRSTIN, argc, argv);
    x->b.heldobject = &x->b.ob;
    outlet_new(x, nullptr);
    jbox_ready(&x->b);
    return x;
}

void benchbox_free(BenchBox *x)
{
    jbox_free(&x->b);
}

template <class F> method as_method(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

void setup_once()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    jpatcher_initclass();
    jpatchline_initclass();
    jbogus_initclass();
    jpatcher_editing_init();
    undomanager_initclass();
    jpatchercontroller_initclass();
    jpatchercontroller_editops_init();
    s_benchbox = class_new("kvundobenchbox", as_method(benchbox_new), as_method(benchbox_free),
                           sizeof(BenchBox), nullptr, A_GIMME, 0);
    jbox_initclass(s_benchbox, 0);
    class_register(sym("box"), s_benchbox);
}

t_dictionary *make_document(long n)
{
    t_dictionary *patcher = dictionary_new();
    std::vector<t_atom> boxes(static_cast<size_t>(n)), lines(static_cast<size_t>(n));
    char id[64], next[64];
    for (long i = 0; i < n; i++) {
        snprintf(id, sizeof id, "obj-%ld", i + 1);
        t_dictionary *b = dictionary_new();
        dictionary_appendsym(b, sym("kivclass"), sym("kvundobenchbox"));
        dictionary_appendsym(b, sym("id"), sym(id));
        t_atom r[4];
        atom_setfloat(r, double(i % 100) * 50);
        atom_setfloat(r + 1, double(i / 100) * 30);
        atom_setfloat(r + 2, 40);
        atom_setfloat(r + 3, 20);
        dictionary_appendatoms(b, sym("patching_rect"), 4, r);
        t_dictionary *entry = dictionary_new();
        dictionary_appenddictionary(entry, sym("box"), reinterpret_cast<t_object *>(b));
        atom_setobj(&boxes[size_t(i)], entry);

        snprintf(next, sizeof next, "obj-%ld", (i + 1) % n + 1);
        t_dictionary *pl = dictionary_new();
        t_atom src[2], dst[2];
        atom_setsym(src, sym(id));
        atom_setlong(src + 1, 0);
        atom_setsym(dst, sym(next));
        atom_setlong(dst + 1, 0);
        dictionary_appendatoms(pl, sym("source"), 2, src);
        dictionary_appendatoms(pl, sym("destination"), 2, dst);
        t_dictionary *le = dictionary_new();
        dictionary_appenddictionary(le, sym("patchline"), reinterpret_cast<t_object *>(pl));
        atom_setobj(&lines[size_t(i)], le);
    }
    dictionary_appendatoms(patcher, sym("boxes"), n, boxes.data());
    dictionary_appendatoms(patcher, sym("lines"), n, lines.data());
    return patcher;
}

void BM_UndoRedoDeletion(benchmark::State &state)
{
    setup_once();
    const long n = static_cast<long>(state.range(0));
    t_dictionary *doc = make_document(n);
    auto *x = static_cast<t_jpatcher *>(object_alloc(s_jpatcher_class));
    jpatcher_initfields(x, nullptr);
    jpatcher_pastefromdictionary(&x->ob, doc);
    t_jpatchercontroller *c = jpatchercontroller_new(&x->ob);
    x->controller = reinterpret_cast<t_object *>(c);
    long count = 0;
    t_atom *all = nullptr;
    jpatcher_getboxes(&x->ob, &count, &all);
    jpatchercontroller_removeobjects(c, count, all);
    sysmem_freeptr(all);
    if (linklist_getsize(x->boxes) != 0)
        state.SkipWithError("the deletion left boxes");
    for (auto _ : state) {
        jpatchercontroller_undo(c);
        if (linklist_getsize(x->boxes) != n || linklist_getsize(x->lines) != n) {
            state.SkipWithError("undo lost boxes or cords");
            break;
        }
        jpatchercontroller_redo(c);
        if (linklist_getsize(x->boxes) != 0) {
            state.SkipWithError("redo left boxes");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * n);
    x->controller = nullptr;
    jpatchercontroller_free(c);
    while (linklist_getsize(x->lines) > 0)
        object_free(linklist_getindex(x->lines, 0));
    while (linklist_getsize(x->boxes) > 0)
        object_free(linklist_getindex(x->boxes, 0));
    object_free(x);
    sched_dequeue();
    object_free(doc);
}

} // namespace

BENCHMARK(BM_UndoRedoDeletion)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
