// Time values as users write them, in eight units, read into ticks and
// milliseconds against a time source and written back in their unit; the
// conversions between milliseconds, ticks, samples and frequency, and the
// note-value table.
#include "media/miditime/itm_internal.h"
#include "media/miditime/media.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace media
{
namespace
{

// Tick counts assume 480 ticks to the quarter note; parse_symbol scales them to the actual
// resolution.
struct NoteValue {
    const char *name;
    double ticks;
};

// Ascending by ticks; each name and each tick count appears once.
const NoteValue k_notes[] = {
    {"128n", 15},   {"128nd", 22}, {"64n", 30},   {"32nt", 40}, {"64nd", 45},  {"32n", 60},  {"16nt", 80},
    {"32nd", 90},   {"16n", 120},  {"8nt", 160},  {"16nd", 180}, {"8n", 240},  {"4nt", 320}, {"8nd", 360},
    {"4n", 480},    {"2nt", 640},  {"4nd", 720},  {"2n", 960},  {"1nt", 1280}, {"2nd", 1440}, {"1n", 1920},
    {"1nd", 2880},
};

// Symbols are unique per name, so units are compared by pointer throughout.
struct Units {
    t_symbol *ms, *hhmmss, *ticks, *bbu, *barsbeatsunits, *notevalues, *hz, *samples;
};

const Units &units()
{
    // Built on the first call, not at load time, as gensym has to be usable by then.
    static const Units u = {gensym("ms"),    gensym("hh:mm:ss"),         gensym("ticks"),
                            gensym("bbu"),   gensym("bars.beats.units"), gensym("notevalues"),
                            gensym("hz"),    gensym("samples")};
    return u;
}

bool is_bbu(t_symbol *u)
{
    return u == units().bbu || u == units().barsbeatsunits;
}

double sample_rate(t_itm *x)
{
    return x ? itm_getsr(x) : 44100.0;
}

// The parse of one value, as it is built up.
struct Parse {
    t_itm *x;
    long flags;
    // Often only the side that matches the unit is filled: a plain 500 gives ms 500 and leaves
    // ticks at 0. Readers must choose by unit.
    double ticks = 0, ms = 0;
    t_symbol *unit = nullptr;
    t_itm_bbu bbu = {0, 0, 0};
    long bbuflag = 0;

    bool location() const { return flags & TIME_FLAGS_LOCATION; }
    bool ticksonly() const { return flags & TIME_FLAGS_TICKSONLY; }
    bool fixedonly() const { return flags & TIME_FLAGS_FIXEDONLY; }

    // Derives the fields from ticks, the reverse of from_bbu; ticks must be set first.
    void fill_bbu()
    {
        double b = 0, be = 0, u = 0;
        itm_tickstobarbeatunits(x, &b, &be, &u, location(), ticks);
        bbu = {whole(b), whole(be), whole(u)};
        bbuflag = 1;
    }
    void from_bbu(t_atom_long bars, t_atom_long beats, t_atom_long u)
    {
        bbu = {bars, beats, u};
        bbuflag = 1;
        itm_barbeatunitstoticks(x, double(bars), double(beats), &ticks, location(), double(u));
    }
};

// Reads whole numbers as "%ld" would, each field but the first after its
// separator: fields that are not there stay 0. Numbers too large for a long
// are clamped, as strtol does.
void scan_fields(const char *text, const char *separators, long *fields, int count)
{
    const char *p = text;
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            if (*p != separators[i - 1])
                return;
            ++p;
        }
        char *end = nullptr;
        const long v = std::strtol(p, &end, 10);
        // Nothing numeric was read, so this field and those after it keep the caller's zeros.
        if (end == p)
            return;
        fields[i] = v;
        p = end;
    }
}

double note_ticks_for(double v)
{
    // Rounds up to the table: 100 gives 120, and anything from 2881 on gives 0.
    double found = 0;
    itm_notevalue_fromticks(v, &found);
    return found;
}

// Algorithm for a symbol: 0, or -1 when it is none of the symbol forms
// (unless a unit is forced: then it is 0).
long parse_symbol(Parse &p, t_symbol *s, t_symbol *forced)
{
    const Units &u = units();
    const char *text = s->name;
    // The order of the tests matters. Any "n" makes the text a note value, an unknown name giving
    // 0 ticks, and the colon is tested before the dot because "0:1:30.250" contains both.
    if (std::strchr(text, 'n')) {
        p.ticks = itm_getresolution() / 480.0 * itm_notevalue_toticks(s);
        p.unit = u.notevalues;
    } else if (std::strchr(text, ':')) {
        // Fields fill from the left, so "1:30" is one hour and thirty minutes, while "0:1:30.250"
        // is 90250 ms.
        long f[4] = {0, 0, 0, 0};
        scan_fields(text, "::.", f, 4);
        p.ms = double(f[0]) * 3600000.0 + double(f[1]) * 60000.0 + double(f[2]) * 1000.0 + double(f[3]);
        p.unit = u.hhmmss;
    } else if (std::strchr(text, '.')) {
        long f[3] = {0, 0, 0};
        scan_fields(text, "..", f, 3);
        p.from_bbu(f[0], f[1], f[2]);
        p.unit = u.bbu;
    } else if (!forced) {
        return -1;
    } else {
        p.unit = u.ms;
    }
    if (forced)
        p.unit = forced;
    // Fixed units only: everything except hh:mm:ss has been read as ticks and is turned into ms at
    // the present tempo.
    if (p.fixedonly()) {
        if (p.unit != u.hhmmss) {
            p.ms = itm_tickstoms(p.x, p.ticks);
            p.unit = u.ms;
        }
    } else if (p.ticksonly()) {
        if (p.unit == u.hhmmss) {
            p.ticks = itm_mstoticks(p.x, p.ms);
            p.unit = u.ticks;
        } else if (is_bbu(p.unit)) {
            p.fill_bbu();
        }
    } else {
        if (itm_isunitfixed(p.unit)) {
            if (p.unit != u.hhmmss)
                p.ms = itm_tickstoms(p.x, p.ticks);
        } else if (is_bbu(p.unit)) {
            p.fill_bbu();
        }
    }
    return 0;
}

double period(double v)
{
    // A frequency of 0 gives a length of 0 instead of an infinite one.
    return v == 0 ? 0 : 1000.0 / v;
}

// A number with a unit.
void parse_number(Parse &p, double v, t_symbol *U)
{
    const Units &u = units();
    // Samples per millisecond, 44.1 at 44100 Hz.
    const double persample = sample_rate(p.x) * 0.001;
    // Everything ends up in ticks: 2 hz is a period of 500 ms, which is 480 ticks at tempo 120.
    // Only the bbu and note-value units survive as the unit.
    if (p.ticksonly()) {
        p.unit = u.ticks;
        if (U == u.ms || U == u.hhmmss)
            p.ticks = itm_mstoticks(p.x, v);
        else if (U == u.hz)
            p.ticks = itm_mstoticks(p.x, period(v));
        else if (U == u.samples)
            p.ticks = itm_mstoticks(p.x, v / persample);
        else if (U == u.ticks)
            p.ticks = v;
        else if (is_bbu(U)) {
            // A single number with a bars-beats-units unit counts as ticks and is split into
            // fields afterwards.
            p.ticks = v;
            p.fill_bbu();
            p.unit = U;
        } else if (U == u.notevalues) {
            p.ticks = note_ticks_for(v);
            p.unit = U;
        }
        return;
    }
    if (p.fixedonly()) {
        if (U == u.hz) {
            p.ms = period(v);
            p.unit = u.hz;
        } else if (U == u.ticks) {
            p.ms = itm_tickstoms(p.x, v);
            p.unit = u.ms;
        } else if (U == u.samples) {
            p.ms = v / persample;
            p.unit = u.samples;
        } else if (U == u.hhmmss) {
            p.ms = v;
            p.unit = u.hhmmss;
        } else {
            p.ms = v;
            p.unit = u.ms;
        }
        return;
    }
    p.unit = U;
    if (U == u.ms || U == u.hhmmss)
        p.ms = v;
    else if (U == u.hz)
        p.ms = 1000.0 / v;
    else if (U == u.ticks)
        p.ticks = v;
    else if (is_bbu(U)) {
        p.ticks = v;
        p.fill_bbu();
    } else if (U == u.notevalues)
        p.ticks = note_ticks_for(v);
    else if (U == u.samples)
        p.ms = v / persample;
}

// Up to four numbers: hours, minutes, seconds, milliseconds for fixed
// units; bars, beats and units otherwise.
long parse_list(Parse &p, long argc, t_atom *argv, t_symbol *U)
{
    const Units &u = units();
    // Numbers past the fourth are ignored; the bars, beats and units form uses just the first
    // three.
    long n = argc < 4 ? argc : 4;
    t_atom_long v[4] = {0, 0, 0, 0};
    for (long i = 0; i < n; ++i) {
        if (argv[i].type == A_LONG)
            v[i] = argv[i].value.w_long;
        else if (argv[i].type == A_FLOAT)
            v[i] = whole(argv[i].value.w_float);
        else
            return -1;
    }
    if (p.fixedonly() || (U && itm_isunitfixed(U))) {
        t_atom_long h = 0, m = 0, s = 0, ms = 0;
        // Unlike the text form, short lists align to the seconds: 2 30 is two minutes thirty,
        // 150000 ms. Milliseconds appear only with a fourth number.
        switch (n) {
        case 1: s = v[0]; break;
        case 2: m = v[0], s = v[1]; break;
        case 3: h = v[0], m = v[1], s = v[2]; break;
        default: h = v[0], m = v[1], s = v[2], ms = v[3]; break;
        }
        p.ms = double(h) * 3600000.0 + double(m) * 60000.0 + double(s) * 1000.0 + double(ms);
        // A fixed unit given by the caller is kept; with none, or with a tempo-relative one, the
        // value is shown as hh:mm:ss.
        p.unit = (U == u.ms || U == u.hz || U == u.hhmmss || U == u.samples) ? U : u.hhmmss;
        return 0;
    }
    t_atom_long bars = 0, beats = 0, un = 0;
    // Short lists align to the right here too: one number is units, two are beats and units.
    switch (n) {
    case 1: un = v[0]; break;
    case 2: beats = v[0], un = v[1]; break;
    default: bars = v[0], beats = v[1], un = v[2]; break;
    }
    p.from_bbu(bars, beats, un);
    p.unit = U ? U : u.barsbeatsunits;
    return 0;
}

bool is_number(const t_atom &a)
{
    return a.type == A_LONG || a.type == A_FLOAT;
}

double number_of(const t_atom &a)
{
    return a.type == A_LONG ? double(a.value.w_long) : a.value.w_float;
}

long parse(Parse &p, long argc, t_atom *argv)
{
    const Units &u = units();
    if (argc < 1 || !argv)
        return -1;
    t_symbol *U = nullptr;
    // The last atom counts as a unit only if something stands before it, so a lone "ms" goes to
    // parse_symbol as a value.
    if (argc >= 2 && argv[argc - 1].type == A_SYM && itm_validunit(argv[argc - 1].value.w_sym))
        U = argv[argc - 1].value.w_sym;
    // A bare number is in milliseconds, or in ticks when only ticks are allowed.
    if (argc == 1) {
        if (is_number(argv[0])) {
            if (p.ticksonly()) {
                p.ticks = number_of(argv[0]);
                p.unit = u.ticks;
            } else {
                p.ms = number_of(argv[0]);
                p.unit = u.ms;
            }
            return 0;
        }
        if (argv[0].type == A_SYM && argv[0].value.w_sym)
            return parse_symbol(p, argv[0].value.w_sym, nullptr);
        return -1;
    }
    if (!U)
        return parse_list(p, argc, argv, nullptr);
    if (argv[0].type == A_SYM) {
        t_symbol *given = nullptr;
        // Works on copies so that the two readings, with and without the forced unit, both start
        // from the same blank state.
        Parse q = p;
        if (parse_symbol(q, argv[0].value.w_sym, U) != 0)
            return -1;
        // What the symbol itself read as, before the forced unit.
        Parse plain = p;
        given = parse_symbol(plain, argv[0].value.w_sym, nullptr) == 0 ? plain.unit : nullptr;
        p = q;
        // parse_symbol may have reset the unit to ms; the one asked for is put back. Under the
        // fixed-only flag at tempo 120, "4n hz" holds 500 ms and is still shown in hz.
        if (itm_isunitfixed(U)) {
            p.unit = p.ticksonly() ? u.ticks : U;
        } else if (U != given) {
            p.unit = U;
            if (is_bbu(U))
                p.fill_bbu();
        }
        return 0;
    }
    if (argc == 2) {
        if (!is_number(argv[0]))
            return -1;
        parse_number(p, number_of(argv[0]), U);
        return 0;
    }
    return parse_list(p, argc - 1, argv, U);
}

} // namespace
} // namespace media

using namespace media;

extern "C" {

long itm_parse(t_itm *x, long argc, t_atom *argv, long flags, double *ticks, double *ms, t_symbol **unit,
               t_itm_bbu *bbu, long *bbuflag)
{
    Parse p;
    p.x = x;
    p.flags = flags;
    // No output is written on failure, and each output pointer may be null.
    if (parse(p, argc, argv) != 0)
        return -1;
    // Negative values are raised to 0 rather than refused.
    if (flags & TIME_FLAGS_POSITIVE) {
        if (p.ticks < 0)
            p.ticks = 0;
        if (p.ms < 0)
            p.ms = 0;
    }
    if (ticks)
        *ticks = p.ticks;
    if (ms)
        *ms = p.ms;
    if (unit)
        *unit = p.unit;
    if (bbu)
        *bbu = p.bbu;
    if (bbuflag)
        *bbuflag = p.bbuflag;
    return 0;
}

// Allocates the atoms and hands them to the caller, who frees them with sysmem_freeptr. Depending
// on the unit it reads either ms or ticks, so the one that applies must be up to date.
void itm_format(t_itm *x, long flags, t_symbol *unit, long *argc, t_atom **argv, double ms, double ticks)
{
    const Units &u = units();
    if (!itm_validunit(unit))
        unit = u.ms;
    const bool nounits = flags & TIME_FLAGS_NOUNITS;
    // Counts the unit as the last atom: four fields and a unit for hh:mm:ss, three and a unit for
    // bars, beats and units.
    long n = unit == u.hhmmss ? 5 : is_bbu(unit) ? 4 : 2;
    if (nounits)
        --n;
    *argv = static_cast<t_atom *>(sysmem_newptrclear(long(sizeof(t_atom) * size_t(n))));
    *argc = n;
    t_atom *a = *argv;
    if (!a) {
        *argc = 0;
        return;
    }
    if (unit == u.hhmmss) {
        double rest = ms;
        // Peels off the largest part first: 90250 ms gives 0 hours, 1 minute, 30 seconds and 250
        // ms. Truncation is towards zero, so no field of a negative time is positive.
        const double h = std::trunc(rest / 3600000.0);
        rest -= h * 3600000.0;
        const double m = std::trunc(rest / 60000.0);
        rest -= m * 60000.0;
        const double s = std::trunc(rest / 1000.0);
        rest -= s * 1000.0;
        atom_setlong(a, whole(h));
        atom_setlong(a + 1, whole(m));
        atom_setlong(a + 2, whole(s));
        atom_setlong(a + 3, whole(rest));
    } else if (is_bbu(unit)) {
        double b = 0, be = 0, un = 0;
        itm_tickstobarbeatunits(x, &b, &be, &un, flags & TIME_FLAGS_LOCATION, ticks);
        atom_setlong(a, whole(b));
        atom_setlong(a + 1, whole(be));
        atom_setlong(a + 2, whole(un));
    } else if (unit == u.ticks) {
        atom_setfloat(a, ticks);
    } else if (unit == u.hz) {
        atom_setfloat(a, ms == 0 ? 0 : 1000.0 / ms);
    } else if (unit == u.notevalues) {
        // Values beyond the longest note have no name and come out as 0.
        if (t_symbol *name = itm_notevalue_fromticks(ticks, nullptr))
            atom_setsym(a, name);
        else
            atom_setfloat(a, 0);
    } else if (unit == u.samples) {
        atom_setfloat(a, sample_rate(x) * ms * 0.001);
    } else {
        atom_setfloat(a, ms);
    }
    if (!nounits)
        atom_setsym(a + n - 1, unit);
}

long itm_validunit(t_symbol *unit)
{
    const Units &u = units();
    return unit && (unit == u.ms || unit == u.hhmmss || unit == u.ticks || unit == u.bbu ||
                    unit == u.barsbeatsunits || unit == u.notevalues || unit == u.hz || unit == u.samples);
}

// Fixed units have a length that does not depend on the tempo.
long itm_isunitfixed(t_symbol *unit)
{
    const Units &u = units();
    return unit && (unit == u.ms || unit == u.hz || unit == u.hhmmss || unit == u.samples);
}

// Always counts 480 ticks to the beat: at tempo 60, 240 ticks are 500 ms.
double itm_tickstoms(t_itm *x, double ticks)
{
    return 60000.0 / itm_gettempo(x) * ticks / 480.0;
}

double itm_mstoticks(t_itm *x, double ms)
{
    return itm_gettempo(x) / 60000.0 * ms * 480.0;
}

double itm_sampstoms(t_itm *x, double samples)
{
    return samples / (sample_rate(x) * 0.001);
}

double itm_mstosamps(t_itm *x, double ms)
{
    return sample_rate(x) * ms * 0.001;
}

double itm_tickstosamps(t_itm *x, double ticks)
{
    // Answered before the tempo is read, since at tempo 0 the division below would be 0 / 0.
    if (ticks == 0)
        return 0;
    return std::trunc(sample_rate(x)) * ticks / (itm_gettempo(x) * itm_getresolution() / 60000.0) / 1000.0;
}

t_symbol *itm_notevalue_fromticks(double ticks, double *found)
{
    if (found)
        *found = 0;
    // Minus infinity would otherwise match the first entry of the table.
    if (!std::isfinite(ticks))
        return nullptr;
    const double whole = std::trunc(ticks);
    for (const NoteValue &n : k_notes) {
        // Relies on the ascending order: takes an exact match after dropping the fraction, else
        // the next longer note. 480.7 gives "4n", 481 gives "2nt", and zero or less gives "128n".
        if (n.ticks == whole || n.ticks > ticks) {
            if (found)
                *found = n.ticks;
            return gensym(n.name);
        }
    }
    return nullptr;
}

double itm_notevalue_toticks(t_symbol *name)
{
    if (!name)
        return 0;
    for (const NoteValue &n : k_notes)
        if (std::strcmp(n.name, name->name) == 0)
            return n.ticks;
    // An unknown name gives 0, which no entry of the table uses.
    return 0;
}

} // extern "C"
