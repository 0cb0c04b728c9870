// Minimal-standard generator (16807 * s mod 2^31 - 1, by Schrage's method)
// behind a Bays-Durham shuffle table of 32 entries.
#include "kiv_random.h"

#include "kernel/platform/tickcount.h"

#include <climits>

namespace
{

constexpr int32_t k_ia = 16807;
constexpr int32_t k_im = 2147483647;
constexpr int32_t k_iq = 127773;
constexpr int32_t k_ir = 2836;
constexpr int k_ntab = 32;
constexpr int32_t k_ndiv = 1 << 26; // (2^31 - 1) / 32, rounded: picks a table entry

int32_t s_seed = 1;
int32_t s_table[k_ntab];
int32_t s_output = 0;

inline int32_t step(int32_t s)
{
    const int32_t k = s / k_iq;
    s = k_ia * (s - k * k_iq) - k_ir * k;
    if (s < 0)
        s += k_im;
    return s;
}

// The process-wide state is shared without a lock: relaxed atomic accesses
// keep concurrent callers well defined (they get valid values, interleaved).
inline int32_t load(const int32_t *p)
{
    return __atomic_load_n(p, __ATOMIC_RELAXED);
}

inline void store(int32_t *p, int32_t v)
{
    __atomic_store_n(p, v, __ATOMIC_RELAXED);
}

void reseed(int32_t *seed, int32_t *table)
{
    int32_t s = load(seed);
    if (s == 0)
        s = 1;
    else if (s < 0)
        s = s == INT32_MIN ? INT32_MAX : -s;
    for (int j = k_ntab + 7; j >= 0; j--) {
        s = step(s);
        if (j < k_ntab)
            store(&table[j], s);
    }
    store(seed, s);
}

int32_t draw(int32_t *seed, int32_t *table, int32_t *output)
{
    if (load(seed) <= 0 || load(output) == 0)
        reseed(seed, table);
    int32_t j = load(&table[0]) / k_ndiv;
    if (j < 0 || j >= k_ntab) // a caller's table may hold anything
        j = (j % k_ntab + k_ntab) % k_ntab;
    int32_t s = load(seed);
    if (s <= 0) // another thread may have reset the seed meanwhile
        s = 1;
    s = step(s);
    store(seed, s);
    const int32_t value = load(&table[j]);
    store(output, value);
    store(&table[j], s);
    return value;
}

} // namespace

void rand_setseed(int32_t seed)
{
    if (seed == 0)
        seed = static_cast<int32_t>(platform_tickcount());
    store(&s_seed, seed);
}

int32_t rerand(void)
{
    return ran1(&s_seed);
}

int32_t ran1(int32_t *seed)
{
    if (!seed)
        return 0;
    return draw(seed, s_table, &s_output);
}

void ran1s(int32_t *seed, int32_t *table, int32_t *output)
{
    if (!seed || !table || !output)
        return;
    draw(seed, table, output);
}
