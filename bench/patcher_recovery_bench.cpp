// Crash recovery of a document of N "+ 1" boxes: its workspace entry after
// one edit, and reopening it from that entry (the file, then the edit log
// replayed), as the next start does after a crash. Compare the recovery with
// BM_OpenPatcherFile of the same N (patcher_load_bench): the log's replay
// should add little to the opening. Items are boxes.
#include "patcher_bench_support.h"

#include "model/document/jpatcher_workspace.h"
#include "model/undo/attr_edits.h"
#include "model/undo/jpatcher_editops.h"

#include "kiv_jbox.h"
#include "kiv_undo.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

namespace
{

using namespace kivbench;

struct Crashed {
    ScratchFolder folder{"kiv_recovery_bench_"};
    t_dictionary *entry = nullptr;
    std::string log, logname;
    explicit Crashed(long n)
    {
        start_model();
        undomanager_initclass();
        jpatchercontroller_initclass();
        jpatchercontroller_editops_init();
        folder.write(chain_file_name(n), chain_document(n, Layout::Indented));
        jpatchercontroller_seteditorlogspath(folder.id);
        t_object *p = jpatcher_load(chain_file_name(n).c_str(), folder.id, 0, nullptr);
        auto *c = p ? reinterpret_cast<t_jpatchercontroller *>(jpatcher_get_controller(p)) : nullptr;
        if (!c)
            return;
        // One edit: the first box moved, as a drag records it.
        t_object *box = jpatcher_get_firstobject(p);
        t_atom a;
        atom_setobj(&a, box);
        jpatchercontroller_begintransaction(c, "Move");
        jpatchercontroller_dosaveboxrects(c, nullptr, gensym("patching_rect"), 1, &a);
        t_rect r{};
        jbox_get_patching_rect(box, &r);
        r.x += 30;
        jbox_set_patching_rect(box, &r);
        jpatchercontroller_dosaveboxrects(c, c->command->dolist, gensym("patching_rect"), 1, &a);
        jpatchercontroller_endtransaction(c);
        undomanager_doupdatelogfile(c->undomanager);
        entry = dictionary_new();
        dictionary_appendsym(entry, gensym("filepath"), jpatcher_get_filepath(p));
        jpatcher_getkivworkspacedata_fun(p, entry);
        t_symbol *name = nullptr;
        dictionary_getsym(entry, gensym("logfilename"), &name);
        logname = name ? name->name : "";
        std::ifstream in(folder.dir / logname, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        log = s.str();
        object_free(p);
    }
    ~Crashed()
    {
        if (entry)
            object_free(entry);
    }
    // The log as the crash left it.
    void putBackLog() { std::ofstream(folder.dir / logname, std::ios::binary) << log; }
};

void BM_RecoverAfterCrash(benchmark::State &state)
{
    const long n = long(state.range(0));
    Crashed crashed(n);
    if (!crashed.entry || crashed.log.empty()) {
        state.SkipWithError("no edit log to recover");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        crashed.putBackLog();
        state.ResumeTiming();
        t_object *p = jpatcher_dorestorefromkivworkspace(crashed.entry);
        if (!p || !jpatcher_getdirty(p)) {
            state.SkipWithError("the edit was not recovered");
            break;
        }
        state.PauseTiming();
        object_free(p);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_RecoverAfterCrash)->Arg(20000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_OpenTheSameFile(benchmark::State &state)
{
    const long n = long(state.range(0));
    Crashed crashed(n);
    measure_opening(state, crashed.folder.id, n);
}
BENCHMARK(BM_OpenTheSameFile)->Arg(20000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// What the workspace writes for the document when an edit makes its first
// log (or a window changes): the entry of a patcher of n boxes.
void BM_WorkspaceEntry(benchmark::State &state)
{
    const long n = long(state.range(0));
    Crashed crashed(n);
    crashed.putBackLog();
    t_object *p = jpatcher_dorestorefromkivworkspace(crashed.entry);
    if (!p) {
        state.SkipWithError("no patcher");
        return;
    }
    for (auto _ : state) {
        t_dictionary *d = dictionary_new();
        jpatcher_getkivworkspacedata_fun(p, d);
        object_free(d);
    }
    object_free(p);
}
BENCHMARK(BM_WorkspaceEntry)->Arg(20000)->Unit(benchmark::kMicrosecond);

} // namespace
