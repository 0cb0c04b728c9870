// Opening a document with 100 instances of one abstraction of 50 boxes (an
// inlet, a chain of 48 "+ #1" boxes, an outlet): the abstraction's file is
// read and parsed once per load, and each instance makes its own boxes.
// Items are the boxes made.
#include "patcher_bench_support.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{

using namespace kivbench;

// Writes an abstraction and a document using it into a scratch folder, then times loading that
// document by name. String helpers assemble both texts: one makes a box, one a cord, one the
// patcher around them. The files are written on first request and shared by later runs, outside
// the timed loop. Each pass loads the document, takes the difference in the parse count and frees
// it with the clock stopped.
constexpr long k_instances = 100;
constexpr long k_boxes = 50;

// The strings go into the JSON unescaped, so an id or text must hold no quote or backslash. An
// empty text leaves its key out.
std::string box(const std::string &id, const char *cls, const std::string &text, long x, long y)
{
    std::string s = "{ \"box\" : { \"kivclass\" : \"" + std::string(cls) + "\", \"id\" : \"" + id + "\"";
    if (!text.empty())
        s += ", \"text\" : \"" + text + "\"";
    return s + ", \"patching_rect\" : [ " + std::to_string(x) + ".0, " + std::to_string(y) +
           ".0, 40.0, 22.0 ] } }";
}

std::string line(const std::string &from, const std::string &to)
{
    return "{ \"patchline\" : { \"source\" : [ \"" + from + "\", 0 ], \"destination\" : [ \"" + to +
           "\", 0 ] } }";
}

std::string patcher(const std::string &boxes, const std::string &lines)
{
    return "{ \"patcher\" : { \"fileversion\" : 1, \"classnamespace\" : \"box\", \"rect\" : [ 0.0, 0.0, "
           "640.0, "
           "480.0 ], \"description\" : \"a benchmark document\", \"boxes\" : [ " +
           boxes + " ], \"lines\" : [ " + lines + " ] } }\n";
}

std::string abstraction()
{
    std::string boxes = box("in", "inlet", "", 20, 20), lines;
    std::string prev = "in";
    // Each box hangs from the one before it: the 48 boxes run from y 50 to y 1460, and the outlet
    // follows at 1500.
    for (long i = 1; i <= k_boxes - 2; i++) {
        const std::string id = "add-" + std::to_string(i);
        boxes += ", " + box(id, "newobj", "+ #1", 20, 20 + 30 * i);
        lines += (lines.empty() ? "" : ", ") + line(prev, id);
        prev = id;
    }
    boxes += ", " + box("out", "outlet", "", 20, 30 * k_boxes);
    // This separator is unconditional, so the loop must have added a cord already: k_boxes has to
    // be at least 3.
    lines += ", " + line(prev, "out");
    return patcher(boxes, lines);
}

std::string document()
{
    std::string boxes, lines;
    for (long i = 0; i < k_instances; i++) {
        const std::string id = "abs-" + std::to_string(i);
        // Ten instances to a row: number 37 stands at x 440, y 140, with 37 as its argument.
        boxes += (i ? ", " : "") +
                 box(id, "newobj", "benchadder " + std::to_string(i), 20 + 60 * (i % 10), 20 + 40 * (i / 10));
        if (i)
            lines += (i > 1 ? ", " : "") + line("abs-" + std::to_string(i - 1), id);
    }
    return patcher(boxes, lines);
}

struct Files {
    ScratchFolder folder{"kiv_abstraction_bench_"};
    Files()
    {
        start_model();
        folder.write("benchadder.kivpat", abstraction());
        folder.write("hundred.kivpat", document());
    }
};

Files &files()
{
    static Files f;
    return f;
}

void BM_OpenHundredAbstractions(benchmark::State &state)
{
    const short id = files().folder.id;
    long parses = 0;
    for (auto _ : state) {
        const long before = jpatcher_documentparses();
        t_object *x = static_cast<t_object *>(fileload("hundred.kivpat", id));
        if (!x) {
            state.SkipWithError("the document did not load");
            break;
        }
        parses = jpatcher_documentparses() - before;
        state.PauseTiming();
        object_free(x);
        state.ResumeTiming();
    }
    // The document and the abstraction: two parses per load.
    state.counters["parses_per_load"] = double(parses);
    // The extra one is the instance's own box: 100 * 51 = 5,100 items per load.
    state.SetItemsProcessed(state.iterations() * k_instances * (k_boxes + 1));
}
BENCHMARK(BM_OpenHundredAbstractions)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace
