// Values of a parameter: clipping and steps, the exponent curve, display
// and edit texts under each unit style and back, and the timed output of
// automation and modulation.

#include "params/param_hub.h"
#include "params/param_object.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace params;

namespace
{
t_param_object *rec(_param_object *x)
{
    return reinterpret_cast<t_param_object *>(x);
}

const char *const k_notes[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

long lround_away(double v)
{
    // Halves go away from zero, so 2.5 gives 3 and -2.5 gives -3.
    const double r = v < 0 ? v - 0.5 : v + 0.5;
    // The comparisons are negated so that NaN, which fails both of them, lands here too and gives
    // LONG_MAX instead of an undefined conversion to long.
    if (!(r > double(LONG_MIN)) || !(r < double(LONG_MAX)))
        return r < 0 ? LONG_MIN : LONG_MAX;
    return long(r);
}

long ltrunc(double v)
{
    if (!(v > double(LONG_MIN)) || !(v < double(LONG_MAX)))
        return v < 0 ? LONG_MIN : LONG_MAX;
    return long(v);
}

void native_error(t_param_object *x)
{
    if (x->owner)
        object_error(x->owner, "error in native unit style resolution");
}

// The style a value is formatted in: Native resolves by type.
long resolved_style(t_param_object *x, long style)
{
    // Styles 9 and 10 have no case of their own in the formatters; an integer parameter borrows
    // style 0 and the other types borrow style 1.
    if (style == 9 || style == 10)
        return x->type == k_int ? 0 : 1;
    return style;
}

void format_display(char *buf, size_t size, long style, double v, bool inttype)
{
    const double a = std::fabs(v);
    switch (style) {
    case 0:
        std::snprintf(buf, size, "%ld", lround_away(v));
        break;
    case 1:
        std::snprintf(buf, size, "%.2f", v);
        break;
    case 2:
    case 3: {
        const char *small = style == 2 ? "ms" : "Hz", *big = style == 2 ? "s" : "kHz";
        // The number of decimals falls as the value grows, and from 1000 on the larger unit takes
        // over: 15 gives "15.0 ms", 1500 gives "1.50 s" and 15000 gives "15.0 s".
        if (v < 10)
            std::snprintf(buf, size, "%.2f %s", v, small);
        else if (v < 100)
            std::snprintf(buf, size, "%.1f %s", v, small);
        else if (v < 1000)
            std::snprintf(buf, size, "%.0f %s", v, small);
        else if (v < 10000)
            std::snprintf(buf, size, "%.2f %s", v / 1000, big);
        else
            std::snprintf(buf, size, "%.1f %s", v / 1000, big);
        break;
    }
    case 4:
        // The magnitude picks the one-decimal form, so -6 gives "-6.0 dB"; -70 itself already
        // fails the second test and gives "-inf dB".
        if (a < 10)
            std::snprintf(buf, size, "%.1f dB", v);
        else if (v > -70)
            std::snprintf(buf, size, "%.0f dB", v);
        else
            std::snprintf(buf, size, "-inf dB");
        break;
    case 5:
        if (inttype)
            std::snprintf(buf, size, "%ld %%", ltrunc(v));
        else if (a < 10)
            std::snprintf(buf, size, "%.2f %%", v);
        else if (a < 100)
            std::snprintf(buf, size, "%.1f %%", v);
        else
            std::snprintf(buf, size, "%.0f %%", v);
        break;
    case 6: {
        // The magnitude is rounded before the side is chosen, so -0.4 gives "C" and not "0L",
        // while -20.5 gives "21L".
        const long m = ltrunc(a + 0.5);
        if (m == 0)
            std::snprintf(buf, size, "C");
        else if (v < 0)
            std::snprintf(buf, size, "%ldL", m);
        else
            std::snprintf(buf, size, "%ldR", ltrunc(v + 0.5));
        break;
    }
    case 7:
        if (v < 0)
            std::snprintf(buf, size, "%ld st", ltrunc(v - 0.5));
        else if (v != 0)
            std::snprintf(buf, size, "+%ld st", ltrunc(v + 0.5));
        else
            std::snprintf(buf, size, "0 st");
        break;
    case 8:
        param_object_parameter_num2note(lround_away(v), buf, long(size));
        break;
    }
}

// Edit text carries no unit and no change of scale, because
// param_object_parameter_editstringtovalue accepts a bare number only: 1500 in style 2 gives
// "1500" here and "1.50 s" in the display.
void format_edit(char *buf, size_t size, long style, double v, bool inttype)
{
    const double a = std::fabs(v);
    switch (style) {
    case 1:
        std::snprintf(buf, size, "%.2f", v);
        break;
    case 2:
    case 3:
        if (v < 10)
            std::snprintf(buf, size, "%.2f", v);
        else if (v < 100)
            std::snprintf(buf, size, "%.1f", v);
        else
            std::snprintf(buf, size, "%ld", lround_away(v));
        break;
    case 4:
        if (a < 10)
            std::snprintf(buf, size, "%.1f", v);
        else if (v > -70)
            std::snprintf(buf, size, "%ld", lround_away(v));
        else
            std::snprintf(buf, size, "-140");
        break;
    case 5:
        if (inttype)
            std::snprintf(buf, size, "%ld", ltrunc(v));
        else if (a < 10)
            std::snprintf(buf, size, "%.2f", v);
        else if (a < 100)
            std::snprintf(buf, size, "%.1f", v);
        else
            std::snprintf(buf, size, "%ld", lround_away(v));
        break;
    default:
        std::snprintf(buf, size, "%ld", lround_away(v));
        break;
    }
}

// ---------------------------------------------------------------- custom units

// One conversion of a format: its specification (flags, width, precision
// and length, at most 31 characters) and the kind of value it takes.
struct t_conversion {
    char spec[32];
    char kind; // 's' text, 'f' float, 'd' integer
};

// Reads the conversions of a format into out (at most 16); -1 when the
// format asks for anything a parameter cannot supply: a width or precision
// taken from an argument, a conversion that writes or prints addresses,
// or an unknown one. A conversion then has no value of its own and would
// read past the values handed to a formatter.
long parse_format(const char *f, t_conversion *out, long max, long *count)
{
    // The count is handed out only after the whole format has passed, so a refused format leaves
    // the caller's count as it was.
    long n = 0;
    for (const char *p = f; *p; ++p) {
        if (*p != '%')
            continue;
        if (p[1] == '%') {
            ++p;
            continue;
        }
        const char *start = p++;
        while (*p && std::strchr("-+ #0", *p))
            ++p;
        int width = 0;
        while (std::isdigit(static_cast<unsigned char>(*p)))
            width = width * 10 + (*p++ - '0');
        int prec = 0;
        if (*p == '.') {
            ++p;
            while (std::isdigit(static_cast<unsigned char>(*p)))
                prec = prec * 10 + (*p++ - '0');
        }
        // With the precision at most 64, even the largest double, with its 309 digits before the
        // point, fits the 512-byte piece in format_units.
        if (width > 64 || prec > 64)
            return -1;
        while (*p == 'l' || *p == 'h')
            ++p;
        char kind;
        switch (*p) {
        case 's':
            kind = 's';
            break;
        case 'd':
        case 'i':
        case 'o':
        case 'u':
        case 'x':
        case 'X':
        case 'c':
            kind = 'd';
            break;
        case 'e':
        case 'E':
        case 'f':
        case 'F':
        case 'g':
        case 'G':
            kind = 'f';
            break;
        default:
            return -1; // '*', 'n', 'p' and anything unknown
        }
        if (n >= max || p - start + 1 >= 31)
            return -1;
        // Integers are always given as long long, so the length becomes ll.
        std::string spec(start, size_t(p - start));
        // The written length is dropped because format_units picks the argument type itself: "%ld"
        // and "%hd" both become "%lld", and "%lf" becomes "%f".
        while (!spec.empty() && (spec.back() == 'l' || spec.back() == 'h'))
            spec.pop_back();
        if (kind == 'd')
            spec += "ll";
        spec += *p;
        std::snprintf(out[n].spec, sizeof out[n].spec, "%s", spec.c_str());
        out[n].kind = kind;
        ++n;
    }
    *count = n;
    return 0;
}

// The built-in formatter of custom units: each conversion of the units text
// gets the text so far, the real value or the real value rounded. False
// when the units hold no conversion or one that cannot be filled.
bool format_units(const char *units, const char *text, double real, std::string &out)
{
    t_conversion conv[16];
    long n = 0;
    if (parse_format(units, conv, 16, &n) || n == 0)
        return false;
    long k = 0;
    char piece[512];
    for (const char *p = units; *p;) {
        if (*p != '%') {
            out += *p++;
            continue;
        }
        if (p[1] == '%') {
            out += '%';
            p += 2;
            continue;
        }
        // Skip the conversion as parse_format read it.
        ++p;
        // This walk must stop at the same conversion letters that parse_format accepts, since
        // conv[k] is matched to the text by order alone.
        while (*p && !std::strchr("sdiouxXceEfFgG", *p))
            ++p;
        if (*p)
            ++p;
        const t_conversion &c = conv[k++];
        if (c.kind == 's')
            std::snprintf(piece, sizeof piece, c.spec, text);
        else if (c.kind == 'f')
            std::snprintf(piece, sizeof piece, c.spec, real);
        else
            std::snprintf(piece, sizeof piece, c.spec, static_cast<long long>(lround_away(real)));
        out += piece;
        if (out.size() > 4096)
            break;
    }
    return true;
}

void apply_custom_units(t_param_object *x, char *buf, long size, double real)
{
    if (!x->units || !x->units->name[0] || size <= 0)
        return;
    std::string out;
    // buf is both the source for "%s" and the destination, so the result is built in a separate
    // string and copied back afterwards.
    if (format_units(x->units->name, buf, real, out)) {
        out.resize(std::min<size_t>(out.size(), std::min<size_t>(4096, size_t(size - 1))));
        std::memcpy(buf, out.data(), out.size());
        buf[out.size()] = 0;
        return;
    }
    // Units that cannot serve as a format become a suffix: a lone "%" fails parse_format, so "12"
    // turns into "12 %".
    const size_t len = std::strlen(buf);
    std::snprintf(buf + len, size_t(size) - len, " %s", x->units->name);
}

bool has_method(t_param_object *x, t_symbol *sel, method *m)
{
    *m = x->owner ? zgetfn(x->owner, sel) : nullptr;
    return *m != nullptr;
}

// ---------------------------------------------------------------- reading texts

const char *skip_blanks(const char *p)
{
    while (*p == ' ')
        ++p;
    return p;
}

// The number and unit at the start of an upper-cased text, in the grammar
// ([-+]?[0-9]*\.?[0-9]+|-INF|) *(ST|HZ|KHZ|DB|S|MS|%|L|R|). end is where
// the match stopped; false when there is no number.
bool read_value_unit(const char *t, double *value, char unit[4], const char **end)
{
    const char *p = t;
    bool have = false;
    {
        const char *q = p;
        if (*q == '-' || *q == '+')
            ++q;
        const char *digits = q;
        while (std::isdigit(static_cast<unsigned char>(*q)))
            ++q;
        const char *intend = q;
        bool whole = false;
        // A point counts only with a digit after it: ".5" is a number, while "5." reads as 5 and
        // leaves the point for the caller to find at end.
        if (*q == '.' && std::isdigit(static_cast<unsigned char>(q[1]))) {
            ++q;
            while (std::isdigit(static_cast<unsigned char>(*q)))
                ++q;
            have = true;
        } else if (intend > digits) {
            have = whole = true;
        }
        if (have) {
            // A whole number is read as the matcher's long and comes over
            // through a single-precision float, as it does for every caller
            // of the matcher ("16777217" reads 16777216).
            *value = std::strtod(p, nullptr);
            if (whole)
                *value = double(float(*value));
            p = q;
        } else if (std::strncmp(p, "-INF", 4) == 0) {
            *value = -INFINITY;
            p += 4;
            have = true;
        }
    }
    p = skip_blanks(p);
    unit[0] = 0;
    // The first match wins, so "ST" has to come before "S"; otherwise "3 ST" would match "S" and
    // leave a "T" behind. The longest entry, with its terminator, fills the four bytes of unit.
    static const char *const units[] = {"ST", "HZ", "KHZ", "DB", "S", "MS", "%", "L", "R"};
    for (const char *u : units) {
        const size_t n = std::strlen(u);
        if (std::strncmp(p, u, n) == 0) {
            std::memcpy(unit, u, n + 1);
            p += n;
            break;
        }
    }
    *end = p;
    return have;
}

} // namespace

namespace params
{
double effective_min(const t_param_object *x)
{
    return x->type == k_enum ? 0.0 : x->mmin;
}

double effective_max(const t_param_object *x)
{
    return x->type == k_enum ? double(x->enumcount - 1) : x->mmax;
}

double round_half_away(double v)
{
    return v < 0 ? std::trunc(v - 0.5) : std::trunc(v + 0.5);
}
} // namespace params

// ---------------------------------------------------------------- clip, step, curves

double param_object_clip_and_step(_param_object *px, double v)
{
    t_param_object *x = rec(px);
    if (!x || x->type >= k_blob)
        return v;
    // NaN has to be replaced before the clamp, whose comparisons it would slip through.
    if (std::isnan(v))
        v = effective_min(x);
    if (x->type == k_enum) {
        // An Enum with no items gives hi = -1, which is raised to 0, so the result is 0. A
        // fraction is kept here and rounded later by param_object_parameter_do_tarnval_set.
        const double hi = double(x->enumcount - 1);
        return v > 0 ? std::min(v, std::max(hi, 0.0)) : 0.0;
    }
    const double lo = x->mmin, hi = x->mmax;
    // An inverted range has mmin above mmax, and std::clamp is undefined when its bounds are
    // swapped.
    v = std::clamp(v, std::min(lo, hi), std::max(lo, hi));
    // steps counts the allowed values including both ends. With 0 to 100 and 5 steps the spacing
    // is 25, so 40 is 1.6 spacings, rounds to 2 and gives 50. The test for equal ends prevents a
    // division by zero.
    if (x->steps > 1 && hi != lo) {
        const double step = (hi - lo) / double(x->steps - 1);
        v = lo + step * round_half_away((v - lo) / step);
    }
    return v;
}

double param_object_parameter_do_tarnval_set(_param_object *px, double v)
{
    t_param_object *x = rec(px);
    if (!x || x->type >= k_blob)
        return v;
    double r = param_object_clip_and_step(px, v);
    if (x->type != k_float)
        r = round_half_away(r);
    x->tarnval = r;
    return r;
}

long param_object_parameter_needs_update(_param_object *px, double v)
{
    t_param_object *x = rec(px);
    if (!x)
        return 0;
    const long state = param_get_setting_state(px);
    // Only an integer in state 1 or -1 can be skipped: with 64 stored and no steps, an incoming
    // 64.3 also rounds to 64 and needs no update.
    if (x->type == k_int && (state == 1 || state == -1))
        return round_half_away(param_object_clip_and_step(px, v)) != round_half_away(x->tarnval);
    return 1;
}

void param_object_parameter_tarnval_setter(_param_object *px, double v)
{
    t_param_object *x = rec(px);
    if (!x || x->type >= k_blob || !x->owner)
        return;
    const long state = param_get_setting_state(px);
    // State 3 is the one set below around the owner call, so an owner that comes back here while
    // receiving its value is turned away instead of recursing.
    if (state == 3 || state == 4 || !param_object_parameter_needs_update(px, v))
        return;
    const double stored = param_object_parameter_do_tarnval_set(px, v);
    // Read before the new state begins, so that the notify flag in force now is carried into it.
    const long notify = param_get_notify_state(px);
    // The lock spans the state change and the owner call; there must be no return between here and
    // the exit, or the lock and the begun state would stay behind.
    critical_enter(x->outputlock);
    param_begin_setting_state(px, 3, notify);
    t_atom a;
    atom_setfloat(&a, param_object_linear2real(px, stored));
    object_valueof_set(x->owner, param_object_get_valueof(px), 1, &a);
    param_end_setting_state();
    critical_exit(x->outputlock);
}

void param_object_parameter_settarnval(_param_object *px, double v)
{
    t_param_object *x = rec(px);
    if (!x || !x->initialized || !x->owner)
        return;
    param_object_parameter_tarnval_setter(px, v);
    param_object_update_values(px);
}

double param_object_linear2real(_param_object *px, double v)
{
    t_param_object *x = rec(px);
    if (!x || x->type >= k_blob)
        return v;
    const double a = effective_min(x), b = effective_max(x);
    // Clamping first keeps the fraction below between 0 and 1, also for an inverted range, so pow
    // gets no negative base.
    v = std::clamp(v, std::min(a, b), std::max(a, b));
    // With 0 to 100 and exponent 2, 50 is a fraction of 0.5, which becomes 0.25 and gives 25.
    if (x->exponent != 1.0 && b != a)
        return a + (b - a) * std::pow((v - a) / (b - a), x->exponent);
    return v;
}

double param_object_real2linear(_param_object *px, double v)
{
    t_param_object *x = rec(px);
    if (!x || x->type >= k_blob)
        return v;
    const double a = effective_min(x), b = effective_max(x);
    v = std::clamp(v, std::min(a, b), std::max(a, b));
    // The inverse takes the root, so 25 in a range of 0 to 100 with exponent 2 goes back to 50.
    // Exponent 0 has no inverse and leaves the clamped value as it is.
    if (x->exponent != 1.0 && x->exponent != 0.0 && b != a)
        return a + (b - a) * std::pow((v - a) / (b - a), 1.0 / x->exponent);
    return v;
}

double param_object_distance2real(_param_object *px, double d)
{
    t_param_object *x = rec(px);
    if (!x)
        return d;
    d = std::isnan(d) ? 0.0 : std::clamp(d, 0.0, 1.0);
    const double a = effective_min(x), b = effective_max(x);
    double r = param_object_linear2real(px, a + d * (b - a));
    if (x->type != k_float)
        r = round_half_away(r);
    return r;
}

double param_object_real2distance(_param_object *px, double v)
{
    t_param_object *x = rec(px);
    if (!x)
        return 0;
    const double a = effective_min(x), b = effective_max(x);
    if (b == a)
        return 0;
    v = std::clamp(v, std::min(a, b), std::max(a, b));
    return (param_object_real2linear(px, v) - a) / (b - a);
}

// ---------------------------------------------------------------- value to text

long param_object_parameter_valuetostring(_param_object *px, char *buf, long size, double v)
{
    t_param_object *x = rec(px);
    if (!x || !buf || size <= 0)
        return -2;
    const double real = param_object_linear2real(px, v);
    if (x->type == k_enum) {
        const long i = lround_away(real);
        if (i >= 0 && i < x->enumcount)
            std::snprintf(buf, size_t(size), "%s", atom_getsym(x->enumvals + i)->name);
        else
            buf[0] = 0;
        if (x->unitstyle == 9)
            apply_custom_units(x, buf, size, real);
        return 0;
    }
    // format_display has no default case, so a style outside 0 to 10 would leave buf unwritten.
    if (x->unitstyle < 0 || x->unitstyle > 10)
        return -1;
    if (x->type >= k_blob && x->unitstyle >= 9) {
        native_error(x);
        return -1;
    }
    format_display(buf, size_t(size), resolved_style(x, x->unitstyle), real, x->type == k_int);
    // The plain text must be in buf first, because a "%s" in the units is replaced by it: units
    // "[%s]" turn "0.50" into "[0.50]".
    if (x->unitstyle == 9)
        apply_custom_units(x, buf, size, real);
    return 0;
}

long param_object_parameter_valuetoeditstring(_param_object *px, char *buf, long size, double v)
{
    t_param_object *x = rec(px);
    if (!x || !buf || size <= 0)
        return -2;
    const double real = param_object_linear2real(px, v);
    if (x->type == k_enum) {
        std::snprintf(buf, size_t(size), "%ld", lround_away(real));
        return 0;
    }
    if (x->unitstyle < 0 || x->unitstyle > 10)
        return -1;
    if (x->type >= k_blob && x->unitstyle >= 9) {
        native_error(x);
        return -1;
    }
    format_edit(buf, size_t(size), resolved_style(x, x->unitstyle), real, x->type == k_int);
    return 0;
}

namespace
{
using t_tostring = long (*)(t_object *, char *, long, double);

const char *string_get(_param_object *px, char **out, double v, bool edit)
{
    static const char empty[1] = {0};
    t_param_object *x = rec(px);
    if (!x || !x->owner) {
        if (out) {
            *out = static_cast<char *>(sysmem_newptrclear(256));
            return *out;
        }
        return empty;
    }
    // Without out the text lives in the parameter's own buffer, and the next such call for this
    // parameter overwrites it. With out the new buffer is the caller's to free.
    char *buf = x->text;
    if (out) {
        *out = static_cast<char *>(sysmem_newptrclear(256));
        if (!*out)
            return empty;
        buf = *out;
    }
    method m = nullptr;
    // The owner's method replaces the built-in conversion completely, gets v as it came in, and
    // must keep within the 256 bytes passed to it.
    if (has_method(x, edit ? syms().valuetoeditstring : syms().valuetostring, &m))
        reinterpret_cast<t_tostring>(reinterpret_cast<void (*)()>(m))(x->owner, buf, 256, v);
    else if (edit)
        param_object_parameter_valuetoeditstring(px, buf, 256, v);
    else
        param_object_parameter_valuetostring(px, buf, 256, v);
    return buf;
}
} // namespace

const char *param_object_parameter_string_get(_param_object *x, char **out, double v)
{
    return string_get(x, out, v, false);
}

const char *param_object_parameter_editstring_get(_param_object *x, char **out, double v)
{
    return string_get(x, out, v, true);
}

// ---------------------------------------------------------------- notes

void param_object_parameter_num2note(long n, char *buf, long size)
{
    if (!buf || size <= 0)
        return;
    // Octave numbers lie two below n / 12. For 60 the quotient is 5, and '.' + 5 is '3', since '.'
    // stands two places before '0', giving "C3"; for 0, '2' - 0 gives "C-2".
    const long q = n / 12;
    char oct[8];
    if (n < 24)
        std::snprintf(oct, sizeof oct, "-%c", char('2' - q));
    else
        std::snprintf(oct, sizeof oct, "%c", char('.' + q));
    std::snprintf(buf, size_t(size), "%s%s", k_notes[std::labs(n % 12)], oct);
}

void param_object_parameter_cnote2str(long n, char *buf, long size, long octaveup)
{
    if (!buf || size <= 0)
        return;
    // The bounds are tested on n before the octave shift, so 127 with octaveup still becomes 139
    // and gives "G9" instead of "+".
    if (n < 0)
        std::snprintf(buf, size_t(size), "-");
    else if (n >= 128)
        std::snprintf(buf, size_t(size), "+");
    else
        param_object_parameter_num2note(octaveup ? n + 12 : n, buf, size);
}

namespace
{
// The note of a text: digits, a name letter with an optional sharp, blanks,
// then an optional signed octave digit. False when no note is named.
bool read_note(const char *text, long *note)
{
    const char *p = text;
    const char *g1 = p;
    while (std::isdigit(static_cast<unsigned char>(*p)))
        ++p;
    // digits_end separates the three cases below: "60" is all digits, "C#" has none, and "6C"
    // mixes the two and is refused.
    const char *digits_end = p;
    if ((*p >= 'A' && *p <= 'G') || (*p >= 'a' && *p <= 'g') || *p == ',')
        ++p;
    if (*p == '#')
        ++p;
    const char *g1end = p;
    p = skip_blanks(p);
    long octave = 0;
    bool have_octave = false;
    {
        const char *q = p;
        int sign = 1;
        if (*q == '+' || *q == '|' || *q == '-') {
            sign = *q == '-' ? -1 : 1;
            ++q;
        }
        // A sign is consumed only together with a digit, and one digit is taken at most, so both
        // "C-" and "C12" leave a character over and fail the last check.
        if (std::isdigit(static_cast<unsigned char>(*q))) {
            octave = sign * (*q - '0');
            have_octave = true;
            p = q + 1;
        }
    }
    if (g1end == g1)
        return false;
    long base;
    if (digits_end == g1end) {
        base = std::strtol(g1, nullptr, 10);
    } else if (digits_end == g1) {
        char name[3] = {char(std::toupper(static_cast<unsigned char>(g1[0]))), 0, 0};
        if (g1end - g1 >= 2 && g1[1] == '#')
            name[1] = '#';
        // -1 marks a name that is not in the table, such as "E#". C of octave 0 is 24, the same
        // origin as in param_object_parameter_num2note, so "C3" is 24 + 36 = 60.
        base = -1;
        for (long i = 0; i < 12; ++i)
            if (std::strcmp(k_notes[i], name) == 0)
                base = 24 + i;
        if (base < 0)
            return false;
    } else {
        return false; // digits run into a name: neither a number nor a note
    }
    *note = base + (have_octave ? 12 * octave : 0);
    return *skip_blanks(p) == 0;
}
} // namespace

long param_object_parameter_note2num(const char *text)
{
    long n = -1;
    if (!text || !read_note(text, &n))
        return -1;
    return n;
}

long param_object_get_value_and_unit(char *text, double *value, t_symbol **unit)
{
    if (!text)
        return -1;
    // The text is upper-cased in the caller's own buffer, because the unit table holds capitals;
    // it stays changed even when reading fails.
    for (char *p = text; *p; ++p)
        *p = char(std::toupper(static_cast<unsigned char>(*p)));
    double v = 0;
    char u[4];
    const char *end = nullptr;
    if (!read_value_unit(text, &v, u, &end))
        return -1;
    if (value)
        *value = v;
    if (unit)
        *unit = gensym(u);
    return 0;
}

// ---------------------------------------------------------------- text to value

long param_object_parameter_stringtovalue(_param_object *px, double *out, const char *text)
{
    t_param_object *x = rec(px);
    if (!x || !out || !text)
        return -2;
    if (x->type == k_enum) {
        for (long i = 0; i < x->enumcount; ++i)
            if (std::strcmp(atom_getsym(x->enumvals + i)->name, text) == 0) {
                *out = double(i);
                return 0;
            }
        return -1;
    }
    long style = x->unitstyle;
    if (x->type >= k_blob && style >= 9) {
        native_error(x);
        return -1;
    }
    if (style == 8) {
        long n = 0;
        if (!read_note(text, &n))
            return -1;
        *out = double(n);
        return 0;
    }
    char upper[256];
    std::snprintf(upper, sizeof upper, "%s", text);
    for (char *p = upper; *p; ++p)
        *p = char(std::toupper(static_cast<unsigned char>(*p)));
    const char *start = skip_blanks(upper);
    if (style == 6 && std::strcmp(start, "C") == 0) {
        // The display text of the centre reads back as the centre.
        *out = 0;
        return 0;
    }
    double v = 0;
    char unit[4];
    const char *end = nullptr;
    // Only blanks may follow the unit here, so "10 ms later" is refused, while
    // param_object_get_value_and_unit ignores the rest and reads 10 and MS.
    if (!read_value_unit(start, &v, unit, &end) || *skip_blanks(end))
        return -1;
    if (std::isnan(v))
        return -1;
    if (std::isinf(v)) {
        // Only silence has an infinite reading: the lowest value there is.
        if (style != 4 || v > 0)
            return -1;
        // This lets the displayed "-inf dB" be read back, as the bottom of the parameter's range.
        v = param_object_linear2real(px, effective_min(x));
    }
    if (style == 9 || style == 10)
        style = x->type == k_int ? 0 : 1;
    switch (style) {
    case 0:
        v = std::trunc(std::clamp(v, double(INT32_MIN), double(INT32_MAX)));
        break;
    case 2:
        // Undoes the change of scale in the display: "1.5 s" gives 1500, while "1.5 ms" and a bare
        // "1.5" stay 1.5.
        if (std::strcmp(unit, "S") == 0)
            v *= 1000;
        break;
    case 3:
        if (std::strcmp(unit, "KHZ") == 0)
            v *= 1000;
        break;
    case 6:
        // The letter alone sets the side, through fabs: "20L" and "-20L" both give -20, and "20R"
        // gives 20.
        if (std::strcmp(unit, "L") == 0)
            v = -std::trunc(std::fabs(v) + 0.5);
        else if (std::strcmp(unit, "R") == 0)
            v = std::fabs(v);
        break;
    default:
        break;
    }
    if (!std::isfinite(v))
        return -1;
    *out = v;
    return 0;
}

long param_object_parameter_editstringtovalue(_param_object *px, double *out, const char *text)
{
    t_param_object *x = rec(px);
    if (!x || !out || !text)
        return -2;
    double v = 0;
    char rest = 0;
    // The trailing "%c" catches leftovers: "12 " gives a count of 1, "12 x" gives 2, and an empty
    // text gives EOF, so only a bare number passes.
    const int n = std::sscanf(text, "%lf %c", &v, &rest);
    if (n != 1 || !std::isfinite(v))
        return -1;
    // The text holds a real value, so it is clamped and taken back through the curve: 25 with 0 to
    // 100 and exponent 2 gives 50.
    double lin = param_object_real2linear(px, v);
    if (x->type != k_float)
        lin = round_half_away(lin);
    *out = lin;
    return 0;
}

namespace
{
using t_fromstring = long (*)(t_object *, double *, const char *);

double value_get(_param_object *px, const char *text, bool edit)
{
    t_param_object *x = rec(px);
    if (!x || !x->owner || !text)
        return 0;
    // A display text that names no item of an Enum reads as no item (-1),
    // never as the first one.
    double v = !edit && x->type == k_enum ? -1 : 0;
    method m = nullptr;
    // Result codes are not looked at: a built-in reader that fails leaves v alone, and the preset
    // value is returned.
    if (has_method(x, edit ? syms().editstringtovalue : syms().stringtovalue, &m))
        reinterpret_cast<t_fromstring>(reinterpret_cast<void (*)()>(m))(x->owner, &v, text);
    else if (edit)
        param_object_parameter_editstringtovalue(px, &v, text);
    else
        param_object_parameter_stringtovalue(px, &v, text);
    return v;
}
} // namespace

double param_object_parameter_value_get(_param_object *x, const char *text)
{
    return value_get(x, text, false);
}

double param_object_parameter_value_get_editstring(_param_object *x, const char *text)
{
    return value_get(x, text, true);
}

// ---------------------------------------------------------------- automation output

void param_object_set_automation_value(_param_object *px, double value)
{
    t_param_object *x = rec(px);
    if (!x || !std::isfinite(value))
        return;
    t_object *hub = param_object_get_hub(px);
    // While the hub holds this parameter for a restore, the incoming value is dropped, not queued.
    if (!hub || param_hub_restore_holds(hub, px))
        return;
    const double v = param_object_clip_and_step(px, value);
    double now = 0;
    object_getftime(x, &now);
    if (x->index < 0) {
        // Without a hub index the value is written here. Clearing rate and remain ends a ramp
        // under way, which would otherwise move the new value on in the tick that follows.
        x->autoval = v;
        x->autorate = 0;
        x->autoremain = 0;
        x->changed = 1;
        param_object_tick(px, 1, now);
    } else {
        param_hub_set_automation_value_imp(hub, x->index, 0, v, now, 0, 0);
        param_object_tick(px, 0, now);
    }
}

namespace
{
bool advance(double &value, double &rate, double &last, double &remain, double now)
{
    if (rate == 0)
        return false;
    const double since = now - last;
    // The step is cut to the time left so that a ramp cannot overshoot: rate 0.5 with 10 left and
    // 4 elapsed adds 2 and leaves 6.
    const double t = since > 0 ? std::min(since, remain) : 0;
    // When no time is left, rate is itself the whole change and is added at once; the test on
    // remain then clears it, so it is applied a single time.
    value += t != 0 ? rate * t : rate;
    remain -= t;
    last = now;
    if (remain <= 0)
        rate = 0;
    return true;
}

void do_output(t_param_object *x, const t_param_outflags &f)
{
    double now = 0;
    object_getftime(x, &now);
    // The flags recreate the setting state of the tick that asked for this output, which
    // param_object_parameter_tarnval_setter reads further down the call; begin and end have to
    // stay paired.
    param_begin_setting_state(reinterpret_cast<_param_object *>(x), f.deferred ? 1 : 0, f.notify);
    param_object_tick_finish(reinterpret_cast<_param_object *>(x), now);
    param_end_setting_state();
}

void defer_set(t_param_object *x, const t_param_outflags &f)
{
    // The element is made on first use and kept. If that fails nothing goes out now, but a set
    // changed mark stays for a later tick.
    if (!x->deferelem) {
        x->deferelem = reinterpret_cast<_dataqelem *>(
            param_dataqelem_new(reinterpret_cast<_param_object *>(x),
                                reinterpret_cast<method>(reinterpret_cast<void (*)()>(
                                    +[](t_param_object *p, t_param_outflags *fl) { do_output(p, *fl); }))));
        if (!x->deferelem)
            return;
    }
    param_dataqelem_set(reinterpret_cast<t_object *>(x->deferelem), f.notify, f.deferred);
}
} // namespace

namespace params
{
void speedlim_cfn(t_param_object *x, t_param_outflags *flags)
{
    // The speed-limit clock may fire off the main thread, so a parameter with defer set takes one
    // more hop through the queue element before its owner is called.
    if (x->defer && !systhread_ismainthread())
        defer_set(x, *flags);
    else
        do_output(x, *flags);
}
} // namespace params

namespace
{
// The registered parameter's speed-limit clock, made on first use. The
// host's thread may tick while the main thread does: the first clock stored
// is the one both keep.
t_object *speed_clock(t_param_object *x)
{
    if (_dataclock *c = __atomic_load_n(&x->speedclock, __ATOMIC_ACQUIRE))
        return reinterpret_cast<t_object *>(c);
    auto *made = reinterpret_cast<_dataclock *>(param_dataclock_new_withscheduler(
        pub(x), reinterpret_cast<method>(reinterpret_cast<void (*)()>(speedlim_cfn)), x->speedsched));
    if (!made)
        return nullptr;
    _dataclock *none = nullptr;
    // If another thread stored its clock first, the exchange fails and writes that clock into
    // none; the one made here is freed and the stored one is returned.
    if (!__atomic_compare_exchange_n(&x->speedclock, &none, made, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) {
        object_free(made);
        return reinterpret_cast<t_object *>(none);
    }
    return reinterpret_cast<t_object *>(made);
}
} // namespace

void param_object_tick(_param_object *px, long force, double now)
{
    t_param_object *x = rec(px);
    // intick is raised while param_object_tick_finish sends a value out, so a tick caused by the
    // owner's reaction ends here.
    if (!x || !x->initialized || x->intick.load())
        return;
    const double elapsed = now - x->lastoutput;
    if (ltrunc(elapsed) < 0)
        x->lastoutput = 0;
    // A delayed output still waiting is cancelled because this tick takes over. The changed mark
    // of an earlier ramp step is cleared only in param_object_tick_finish, so it still passes the
    // test below.
    if (x->speedclock)
        param_dataclock_unset(reinterpret_cast<t_object *>(x->speedclock));
    // Both ramps must move on every tick; joined in one || expression, a moving automation would
    // keep the modulation from advancing.
    const bool a = advance(x->autoval, x->autorate, x->autolast, x->autoremain, now);
    const bool m = advance(x->modval, x->modrate, x->modlast, x->modremain, now);
    if (a || m)
        x->changed = 1;
    if (!a && !m && !force && !x->changed)
        return;
    if (param_get_notify_state(px) && elapsed != 0) {
        const t_param_outflags f{1, char(param_get_setting_state(px) == 1)};
        // With a speedlim of 50 and 20 elapsed, the clock is set for the remaining 30. If no clock
        // can be made, the output goes on to the queue or straight out.
        if (x->speedlim > elapsed && (x->speedclock || x->speedwanted)) {
            if (t_object *c = speed_clock(x)) {
                param_dataclock_set(c, x->speedlim - elapsed, f.notify, f.deferred);
                return;
            }
        }
        if (!systhread_ismainthread() && x->defer) {
            defer_set(x, f);
            return;
        }
    }
    param_object_tick_finish(px, now);
}

void param_object_tick_finish(_param_object *px, double now)
{
    t_param_object *x = rec(px);
    if (!x)
        return;
    x->lastoutput = now;
    // Modulation works on a local copy, so autoval stays the unmodulated base and the modulation
    // does not pile up from tick to tick.
    double v = x->autoval;
    const double m = x->modval, lo = x->lmin, hi = x->lmax;
    const double clo = std::min(lo, hi), chi = std::max(lo, hi);
    switch (x->modmode) {
    case 1:
        // m moves the value between lo at -1 and v at 1: with lo 0 and v 80, an m of 0 gives 40.
        v = v * (0.5 + 0.5 * m) + lo * (0.5 - 0.5 * m);
        break;
    case 2: {
        // m scales the distance to the nearer end: in 0 to 100, 80 has a distance of 20, so an m
        // of 0.5 gives 90.
        const double d = v <= (lo + hi) / 2 ? v - lo : hi - v;
        v = std::clamp(v + d * m, clo, chi);
        break;
    }
    case 3:
        // m scales half the range, wherever v stands: in 0 to 100, 80 with an m of 0.5 becomes 105
        // and is clamped to 100.
        v = std::clamp(v + (hi - lo) * 0.5 * m, clo, chi);
        break;
    case 4:
        // m is added in the parameter's own units, so 80 with an m of 5 gives 85.
        v = std::clamp(v + m, clo, chi);
        break;
    default:
        break;
    }
    const double before = x->tarnval;
    // The counter has to surround the whole call and come back down after it; left raised, it
    // would make param_object_tick return early from then on.
    x->intick.fetch_add(1);
    param_object_parameter_settarnval(px, v);
    x->intick.fetch_sub(1);
    x->changed = 0;
    // The owner's own notices were kept from the hub while the value went
    // out; the hub hears of the change once, now.
    if (x->tarnval != before && !x->intick.load())
        param_object_update_values(px);
}
