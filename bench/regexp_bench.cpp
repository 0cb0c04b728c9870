// Regular-expression matching as the console's row filter uses it: one
// short pattern compiled once, then run over many short texts. Items are
// matches found; the same subjects are also run through the library alone
// (one match call per match, nothing turned into atoms) as the reference,
// and through the library's own substitution into the caller's buffer, the
// reference for the substituted copy.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "kiv.h"

#include <benchmark/benchmark.h>
#include <pcre2.h>

#include <string>
#include <vector>

namespace
{

const char *const k_pattern = "([a-z]+)=([0-9]+)";

std::vector<std::string> subjects()
{
    std::vector<std::string> out;
    for (int i = 0; i < 256; i++)
        out.push_back("osc" + std::to_string(i) + " freq=" + std::to_string(440 + i) +
                      " gain=" + std::to_string(i % 100) + " on");
    return out;
}

void BM_KivpcreExecute(benchmark::State &state)
{
    t_kivpcre *x = kivpcre_new(k_pattern, nullptr);
    const auto texts = subjects();
    long found = 0;
    for (auto _ : state) {
        for (const std::string &s : texts) {
            t_atomarray *matches = nullptr;
            if (kivpcre_execute(x, s.c_str(), &matches, nullptr) == 0) {
                found += 2;
                object_free(matches);
            }
        }
    }
    state.SetItemsProcessed(found);
    object_free(x);
}
BENCHMARK(BM_KivpcreExecute);

void BM_KivpcreSubstitute(benchmark::State &state)
{
    t_kivpcre *x = kivpcre_new(k_pattern, "%1:%2");
    const auto texts = subjects();
    long found = 0;
    for (auto _ : state) {
        for (const std::string &s : texts) {
            t_atomarray *matches = nullptr;
            t_string *text = nullptr;
            if (kivpcre_execute(x, s.c_str(), &matches, &text) == 0) {
                found += 2;
                object_free(matches);
                object_free(text);
            }
        }
    }
    state.SetItemsProcessed(found);
    object_free(x);
}
BENCHMARK(BM_KivpcreSubstitute);

// The pattern compiled by the library alone, with its match data, run over
// the subjects by `each`, which answers the items it found in one subject.
template <class Each> void library_run(benchmark::State &state, Each each)
{
    int err = 0;
    PCRE2_SIZE at = 0;
    pcre2_code *re = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(k_pattern), PCRE2_ZERO_TERMINATED, PCRE2_UTF,
                                   &err, &at, nullptr);
    pcre2_jit_compile(re, PCRE2_JIT_COMPLETE);
    pcre2_match_data *data = pcre2_match_data_create_from_pattern(re, nullptr);
    const auto texts = subjects();
    long found = 0;
    for (auto _ : state)
        for (const std::string &s : texts)
            found += each(re, data, s);
    state.SetItemsProcessed(found);
    pcre2_match_data_free(data);
    pcre2_code_free(re);
}

void BM_LibraryAlone(benchmark::State &state)
{
    library_run(state, [](pcre2_code *re, pcre2_match_data *data, const std::string &s) {
        long found = 0;
        PCRE2_SIZE start = 0;
        while (pcre2_match(re, reinterpret_cast<PCRE2_SPTR>(s.data()), s.size(), start, 0, data, nullptr) > 0) {
            start = pcre2_get_ovector_pointer(data)[1];
            found++;
        }
        return found;
    });
}
BENCHMARK(BM_LibraryAlone);

void BM_LibrarySubstitute(benchmark::State &state)
{
    library_run(state, [](pcre2_code *re, pcre2_match_data *data, const std::string &s) {
        const auto *templ = reinterpret_cast<PCRE2_SPTR>("$1:$2");
        PCRE2_UCHAR out[512];
        PCRE2_SIZE length = sizeof out;
        const int n = pcre2_substitute(re, reinterpret_cast<PCRE2_SPTR>(s.data()), s.size(), 0,
                                       PCRE2_SUBSTITUTE_GLOBAL, data, nullptr, templ, PCRE2_ZERO_TERMINATED, out,
                                       &length);
        benchmark::DoNotOptimize(out);
        return n > 0 ? long(n) : 0L;
    });
}
BENCHMARK(BM_LibrarySubstitute);

} // namespace
