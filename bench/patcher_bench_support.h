// What the patcher benchmarks share: the model's start-up, the generated
// documents of N boxes and N cords they measure, and a scratch folder for
// the files they open. Each benchmark keeps its own measured work.
#pragma once

#include "kiv.h"

#include "objects/objects.h"
#include "model/patcher/jpatcher.h"
#include "model/document/jpatcher_paste.h"
#include "model/document/patcher_load.h"

#include "kiv_jpatcher_api.h"
#include "kiv_undo.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace kivbench
{

namespace fs = std::filesystem;

inline t_symbol *sym(const char *s)
{
    return gensym(s);
}

template <class F> method as_method(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

// The patcher model with the built-in objects and the file loader, as the
// benchmarks that open files need it.
inline void start_model()
{
    jpatcher_api_init();
    internals_initclass();
    patcher_load_init();
}

// ---- Documents as dictionaries, pasted without the object classes ----

// A box with one outlet and nothing else, so a paste measures the model.
struct BenchBox {
    t_jbox b;
};

inline t_kivclass *&bench_box_class()
{
    static t_kivclass *c = nullptr;
    return c;
}

inline void *benchbox_new(t_symbol *, long argc, t_atom *argv)
{
    auto *x = static_cast<BenchBox *>(object_alloc(bench_box_class()));
    if (!x)
        return nullptr;
    jbox_new(&x->b, JBOX_FLAG_DRAWFIRSTIN, argc, argv);
    x->b.heldobject = &x->b.ob;
    outlet_new(x, nullptr);
    jbox_ready(&x->b);
    return x;
}

inline void benchbox_free(BenchBox *x)
{
    jbox_free(&x->b);
}

// The patcher, cord and placeholder classes and the editing hooks, without
// the built-in objects.
inline void start_paste_model()
{
    jpatcher_initclass();
    jpatchline_initclass();
    jbogus_initclass();
    jpatcher_editing_init();
}

// The bench box, registered under `classname` in the box namespace.
inline void register_bench_box(const char *classname)
{
    bench_box_class() = class_new(classname, as_method(benchbox_new), as_method(benchbox_free),
                                  sizeof(BenchBox), nullptr, A_GIMME, 0);
    jbox_initclass(bench_box_class(), 0);
    class_register(sym("box"), bench_box_class());
}

// Both of the above, once for the process; `more` sets up what a benchmark
// needs besides, before the box is registered.
inline void start_paste_bench(const char *classname, void (*more)() = nullptr)
{
    static bool done = false;
    if (done)
        return;
    done = true;
    start_paste_model();
    if (more)
        more();
    register_bench_box(classname);
}

// N boxes of `classname`, each with a cord to the next (the last one back to
// the first), so boxes and cords grow together.
inline t_dictionary *make_ring_dictionary(long n, const char *classname)
{
    t_dictionary *patcher = dictionary_new();
    std::vector<t_atom> boxes(static_cast<size_t>(n)), lines(static_cast<size_t>(n));
    char id[64], next[64];
    for (long i = 0; i < n; i++) {
        snprintf(id, sizeof id, "obj-%ld", i + 1);
        t_dictionary *b = dictionary_new();
        dictionary_appendsym(b, sym("kivclass"), sym(classname));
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

// An empty patcher of the model, not opened from a file.
inline t_jpatcher *new_empty_patcher()
{
    auto *x = static_cast<t_jpatcher *>(object_alloc(s_jpatcher_class));
    jpatcher_initfields(x, nullptr);
    return x;
}

// Cords, then boxes front to back (each is then first in its list), then the
// patcher, and the deferred work their freeing queued.
inline void free_patcher(t_jpatcher *x)
{
    while (linklist_getsize(x->lines) > 0)
        object_free(linklist_getindex(x->lines, 0));
    while (linklist_getsize(x->boxes) > 0)
        object_free(linklist_getindex(x->boxes, 0));
    object_free(x);
    sched_dequeue();
}

// A ring of n boxes of the class and their cords in a patcher with its
// editing controller, freed in order when the bench ends; `setup` starts
// the classes the bench needs first.
struct RingPatcher {
    RingPatcher(long boxes, const char *classname, void (*setup)()) : n(boxes)
    {
        setup();
        doc = make_ring_dictionary(n, classname);
        x = new_empty_patcher();
        jpatcher_pastefromdictionary(&x->ob, doc);
        c = jpatchercontroller_new(&x->ob);
        x->controller = reinterpret_cast<t_object *>(c);
    }
    ~RingPatcher()
    {
        x->controller = nullptr;
        jpatchercontroller_free(c);
        free_patcher(x);
        object_free(doc);
    }
    RingPatcher(const RingPatcher &) = delete;
    RingPatcher &operator=(const RingPatcher &) = delete;
    long n;
    t_dictionary *doc = nullptr;
    t_jpatcher *x = nullptr;
    t_jpatchercontroller *c = nullptr;
};

// ---- Documents as files of "+ 1" object boxes ----

// How the file's text is laid out: as the file writer indents it, or one
// box or cord to a line.
enum class Layout { Indented, Compact };

// N "+ 1" object boxes and N cords: a chain from each box to the next, and
// the remaining cords from random boxes to the right inlets of others.
inline std::string chain_document(long n, Layout layout)
{
    const bool indented = layout == Layout::Indented;
    std::string s = "{\n\t\"patcher\" : \t{\n\t\t\"fileversion\" : 1,\n\t\t\"classnamespace\" : \"box\",\n"
                    "\t\t\"rect\" : [ 0.0, 0.0, 640.0, 480.0 ],\n\t\t\"boxes\" : [ ";
    char buf[512];
    for (long i = n; i >= 1; i--) {
        std::snprintf(
            buf, sizeof buf,
            indented ? "%s\t\t\t{\n\t\t\t\t\"box\" : \t\t\t\t{\n\t\t\t\t\t\"kivclass\" : \"newobj\",\n"
                       "\t\t\t\t\t\"text\" : \"+ 1\",\n\t\t\t\t\t\"patching_rect\" : [ %ld.0, %ld.0, 29.5, "
                       "22.0 ],\n"
                       "\t\t\t\t\t\"id\" : \"obj-%ld\",\n\t\t\t\t\t\"numinlets\" : "
                       "2,\n\t\t\t\t\t\"numoutlets\" : 1,\n"
                       "\t\t\t\t\t\"outlettype\" : [ \"int\" ]\n\t\t\t\t}\n\n\t\t\t}\n"
                     : "%s{ \"box\" : { \"kivclass\" : \"newobj\", \"text\" : \"+ 1\", \"patching_rect\" : [ "
                       "%ld.0, "
                       "%ld.0, 29.5, 22.0 ], \"id\" : \"obj-%ld\", \"numinlets\" : 2, \"numoutlets\" : 1, "
                       "\"outlettype\" : [ \"int\" ] } }\n",
            i == n ? "" : ", ", (i % 100) * 40, (i / 100) * 30, i);
        s += buf;
    }
    s += " ],\n\t\t\"lines\" : [ ";
    std::mt19937 rng(12345);
    std::uniform_int_distribution<long> pick(1, n);
    for (long c = 0; c < n; c++) {
        long from = c + 1, to = c + 2, inlet = 0;
        if (c >= n - 1) {
            from = pick(rng);
            do
                to = pick(rng);
            while (to == from && n > 1);
            inlet = 1;
        }
        std::snprintf(buf, sizeof buf,
                      indented
                          ? "%s\t\t\t{\n\t\t\t\t\"patchline\" : \t\t\t\t{\n\t\t\t\t\t\"destination\" : [ "
                            "\"obj-%ld\", %ld ],\n"
                            "\t\t\t\t\t\"source\" : [ \"obj-%ld\", 0 ]\n\t\t\t\t}\n\n\t\t\t}\n"
                          : "%s{ \"patchline\" : { \"destination\" : [ \"obj-%ld\", %ld ], \"source\" : [ "
                            "\"obj-%ld\", 0 ] } }\n",
                      c ? ", " : "", to, inlet, from);
        s += buf;
    }
    s += " ]\n\t}\n\n}\n";
    return s;
}

// A scratch folder of this process, removed with it, and the path id the
// loader knows it by.
struct ScratchFolder {
    fs::path dir;
    short id = 0;
    explicit ScratchFolder(const std::string &prefix)
    {
        dir = fs::temp_directory_path() / (prefix + std::to_string(getpid()));
        fs::create_directories(dir);
    }
    ~ScratchFolder() { fs::remove_all(dir); }
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;

    // Writes `text` as the file `name`; the first file written names the
    // folder's path id.
    void write(const std::string &name, const std::string &text)
    {
        std::ofstream(dir / name, std::ios::binary) << text;
        if (!id) {
            char leaf[MAX_FILENAME_CHARS];
            int16_t path = 0;
            path_frompathname((dir / name).c_str(), &path, leaf);
            id = path;
        }
    }
};

inline std::string chain_file_name(long n)
{
    return "chain" + std::to_string(n) + ".kivpat";
}

// Opens the chain file of n boxes once an iteration; freeing what it opened
// is not timed. Items are boxes.
inline void measure_opening(benchmark::State &state, short id, long n)
{
    const std::string name = chain_file_name(n);
    for (auto _ : state) {
        t_object *x = jpatcher_load(name.c_str(), id, 0, nullptr);
        if (!x) {
            state.SkipWithError("the patcher did not load");
            break;
        }
        state.PauseTiming();
        object_free(x);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

} // namespace kivbench
