// Value to text and text to value for every unit style, one parameter per
// style, converting a spread of values each iteration.

#include "param_bench_support.h"

#include <string>
#include <vector>

namespace
{

// styled() builds, once for the process, a parameter for each unit style from 0 to 10 and 64 texts
// converted from its values. Both vectors are indexed by style, and the benchmark argument is that
// index, so the DenseRange bounds must stay within the styles built. Texts come from the same
// conversion that BM_ValueToText times, which gives BM_TextToValue input in each style's own
// format.
struct Styled {
    t_object *patcher = nullptr;
    std::vector<_param_object *> params; // by unit style 0 to 10
    std::vector<std::vector<std::string>> texts;
};

Styled &styled()
{
    static Styled s = [] {
        parambench::start();
        Styled st;
        st.patcher = parambench::new_patcher();
        for (long style = 0; style <= 10; ++style) {
            t_object *k = parambench::knob(st.patcher);
            auto *p = object_parameter_getparameter(k);
            t_atom a[2];
            atom_setlong(a, 0);
            object_attr_setvalueof(reinterpret_cast<t_object *>(p), gensym("parameter_type"), 1, a);
            atom_setfloat(a, -100);
            atom_setfloat(a + 1, 20000);
            object_attr_setvalueof(reinterpret_cast<t_object *>(p), gensym("parameter_range"), 2, a);
            atom_setlong(a, style);
            object_attr_setvalueof(reinterpret_cast<t_object *>(p), gensym("parameter_unitstyle"), 1, a);
            st.params.push_back(p);
            std::vector<std::string> texts;
            char buf[256];
            for (int i = 0; i < 64; ++i) {
                // The values run from -100 to -100 + 63 * 311.7 = 19537.1, inside the range set
                // above.
                param_object_parameter_valuetostring(p, buf, sizeof buf, -100 + i * 311.7);
                texts.emplace_back(buf);
            }
            st.texts.push_back(std::move(texts));
        }
        return st;
    }();
    return s;
}

void BM_ValueToText(benchmark::State &state)
{
    _param_object *p = styled().params[size_t(state.range(0))];
    char buf[256];
    double v = -100;
    for (auto _ : state) {
        param_object_parameter_valuetostring(p, buf, sizeof buf, v);
        benchmark::DoNotOptimize(buf);
        // The value climbs to 19225.4, the first step above 19000, and then returns to -100, so 63
        // values repeat.
        v = v > 19000 ? -100 : v + 311.7;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ValueToText)->DenseRange(0, 10);

void BM_TextToValue(benchmark::State &state)
{
    const size_t style = size_t(state.range(0));
    _param_object *p = styled().params[style];
    // The reference stays valid because styled() returns the same static object each time.
    const auto &texts = styled().texts[style];
    size_t i = 0;
    double v = 0;
    for (auto _ : state) {
        param_object_parameter_stringtovalue(p, &v, texts[i].c_str());
        benchmark::DoNotOptimize(v);
        i = (i + 1) % texts.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TextToValue)->DenseRange(0, 10);

} // namespace
