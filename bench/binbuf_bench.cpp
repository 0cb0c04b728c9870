// Message text through message buffers: parsing a large text of messages
// (binbuf_text) and writing it back (binbuf_totext). Bytes are those of the
// text; items are atoms.
#include "kiv.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{

// A text of messages like a settings file or an old text patcher: receivers,
// selectors, numbers, floats, quoted names, escapes, dollar arguments.
const std::string &message_text()
{
    static const std::string s_text = [] {
        std::string t;
        for (int i = 0; t.size() < (4u << 20); i++) {
            t += "#P newex " + std::to_string(i % 800) + " " + std::to_string(i % 600) +
                 " 56 196617 metro 500;\r";
            t += "prefs color 0.5 0.25 " + std::to_string(i % 7) + ". 1.;\r";
            t += "prefs name \"My Patch " + std::to_string(i) + "\", set $1 $2-x a\\;b;\r";
        }
        return t;
    }();
    return s_text;
}

t_binbuf *parsed()
{
    t_binbuf *b = binbuf_new();
    const std::string &text = message_text();
    char *p = const_cast<char *>(text.data());
    char **h = &p;
    binbuf_text(b, &h, long(text.size()));
    return b;
}

void BM_BinbufText(benchmark::State &state)
{
    const std::string &text = message_text();
    t_binbuf *b = binbuf_new();
    for (auto _ : state) {
        char *p = const_cast<char *>(text.data());
        char **h = &p;
        benchmark::DoNotOptimize(binbuf_text(b, &h, long(text.size())));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(binbuf_countatoms(b)));
    freeobject(b);
}
BENCHMARK(BM_BinbufText)->Unit(benchmark::kMillisecond);

void BM_BinbufTotext(benchmark::State &state)
{
    t_binbuf *b = parsed();
    t_handle h = sysmem_newhandle(0);
    long length = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(binbuf_totext(b, &h, &length));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(length));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(binbuf_countatoms(b)));
    sysmem_freehandle(h);
    freeobject(b);
}
BENCHMARK(BM_BinbufTotext)->Unit(benchmark::kMillisecond);

} // namespace
