// What a mapping table does with a source event: in mapping mode it learns,
// replaces or deletes the mapping of the parameter with the learning focus;
// otherwise it drives each active mapping of that source through pickup,
// relative decoding and the curve or trigger rule. A driven MIDI mapping
// echoes the parameter's value to every output port with mapping output.
#include "params/param_map.h"

#include "model/document/jpatcher_files.h"
#include "model/patcher/jpatcher_traverse.h"
#include "objects/objects_seams.h"
#include "params/param_api.h"

#include "kiv_hashtab.h"
#include "kiv_midi.h"
#include "kiv_sched.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

template <class F> method fn(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

// Absolute tolerance, the gap between 1.0 and the next double. It suits the values near 0 to 1
// compared here and absorbs only rounding noise.
constexpr double k_epsilon = 2.220446049250313e-16;

bool zero(double x)
{
    return std::fabs(x) <= k_epsilon;
}

// The parameter's current value, normalised value and information.
bool current(t_object *patcher, t_symbol *name, double *out, bool normalized = false)
{
    long ac = 0;
    t_atom *av = nullptr;
    const long err = normalized ? parameter_api_getnormalizedvalue(patcher, name, &ac, &av)
                                : parameter_api_getvalue(patcher, name, &ac, &av);
    // Success needs both a zero error code and at least one atom; an empty answer counts as no
    // value.
    const bool ok = err == 0 && ac > 0 && av;
    if (ok)
        *out = atom_getfloat(av);
    // The atom array belongs to this caller, so it is released even when the call reported an
    // error.
    if (av)
        sysmem_freeptr(av);
    return ok;
}

bool info_of(t_object *patcher, t_symbol *name, t_parameter_api_info *info)
{
    *info = t_parameter_api_info{};
    return parameter_api_getinfo(patcher, name, info) == 0;
}

// ---------------------------------------------------------------- feedback records

struct Outgoing {
    // Has to stay the first member: outgoing_for stores the address of ob in the hashtab and casts
    // it back to the whole record.
    t_object ob;
    t_clock *clock;
    // A copy, not a pointer into the table, so the clock does not depend on the table's record
    // staying in place.
    t_parameter_mapinfo mapping;
    // The last input for this parameter, or the bytes from rawbytes before there was one. It
    // supplies the channel, the controller or note number and the velocity of the echo.
    t_midi_eventnotification event;
    // Set while its own clock runs, so that the value it echoes does not set
    // the clock again.
    std::atomic<bool> *ticking;
};

t_kivclass *s_outgoing_class = nullptr;
// The outgoing tables and their records are reached from event handling and
// from value changes, which may run on different threads.
std::mutex s_outgoing_lock;

void outgoing_free(Outgoing *x)
{
    // The clock goes first because its callback writes through ticking, which is deleted next.
    if (x->clock)
        object_free(x->clock);
    delete x->ticking;
}

// Gate for all feedback work: true once one live output port has mapping output enabled.
bool mapping_output()
{
    const long n = objects_midi_port_count(0);
    for (long i = 0; i < n; i++) {
        t_midiportinfo *p = objects_midi_port_nth(0, i);
        if (p && !p->deleted && p->mappingenable)
            return true;
    }
    return false;
}

// One message ready to send. The status holds no channel yet; outgoing_tick adds it for each port.
struct Message {
    unsigned char status, data1, data2;
};

// Works out the echo from the parameter's normalised value and the form of the source name.
// Returns the number of messages filled in, 0 to 2; 0 means nothing to send. The caller holds
// s_outgoing_lock, as it reads the record.
long calculate(const Outgoing *x, Message out[2])
{
    double v = 0;
    const t_parameter_mapinfo &m = x->mapping;
    if (!m.dstname || !m.srcname || !current(m.patcher, m.dstname, &v, true))
        return 0;
    if (zero(v))
        v = 0;
    // Undoes the exponent that default_mapping applies, so the echo is a controller position: with
    // exponent 2, a value of 0.25 goes back to 0.5. Zero is left alone, since a negative power of
    // it would be infinite.
    if (v != 0 && std::fabs(m.exponent - 1) > k_epsilon)
        v = std::pow(v, 1.0 / m.exponent);
    const char *name = m.srcname->name;
    // Keeps seven bits, because a MIDI data byte must not have its top bit set.
    const auto byte = [](long b) { return static_cast<unsigned char>(b & 127); };
    // The closing dot matters: it keeps ".ctrl14." names out of this branch. A position of 0.5
    // gives 63.5, rounded to 64.
    if (std::strstr(name, ".ctrl.")) {
        out[0] = {176, x->event.data1, byte(std::lround(v * 127))};
        return 1;
    }
    // Note echoes repeat the stored note number and velocity; the parameter's value does not
    // change them.
    if (std::strstr(name, ".note.")) {
        out[0] = {144, x->event.data1, x->event.data2};
        return 1;
    }
    if (!std::strncmp(name, "bend.", 5)) {
        // Fourteen bits, low seven first: 0.5 becomes 8192, sent as 0 and 64, the centre of the
        // bend range.
        const long w = std::lround(v * 16383);
        out[0] = {224, byte(w), byte(w >> 7)};
        return 1;
    }
    // A 14-bit controller needs two messages, the high seven bits on controller n and the low
    // seven on n + 32. For n = 7 these are controllers 7 and 39.
    if (std::strstr(name, ".ctrl14.")) {
        long n = 0;
        if (std::sscanf(name, "%ld.", &n) != 1)
            return 0;
        const long w = std::lround(v * 16383);
        out[0] = {176, byte(n), byte(w >> 7)};
        out[1] = {176, byte(n + 32), byte(w)};
        return 2;
    }
    return 0;
}

// Clock callback that sends the echo. The flag is up for the whole run, so a
// parameter_map_feedback call arriving meanwhile updates the record but does not set the clock
// again.
void outgoing_tick(Outgoing *x)
{
    x->ticking->store(true);
    Message m[2];
    long count = 0;
    long channel = 0;
    {
        // The lock covers only the reading of the record. The bytes go out after it is released,
        // from the local copies.
        std::lock_guard<std::mutex> guard(s_outgoing_lock);
        count = calculate(x, m);
        channel = long(x->event.channel);
    }
    const long ports = objects_midi_port_count(0);
    for (long i = 0; i < ports && count; i++) {
        t_midiportinfo *p = objects_midi_port_nth(0, i);
        if (!p || p->deleted || !p->mappingenable)
            continue;
        // The stored channel includes a port offset, so each port's own offset is taken off:
        // channel 18 on a port with offset 16 is sent as channel 2, and a control change then has
        // status 178.
        for (long k = 0; k < count; k++)
            objects_midi_sendbytes(p, 3, ((channel - p->offset) | m[k].status) & 255, m[k].data1, m[k].data2);
    }
    x->ticking->store(false);
}

// Makes the record class on first need. The check has no guard of its own; it relies on
// outgoing_for being called with s_outgoing_lock held.
void outgoing_class()
{
    if (s_outgoing_class)
        return;
    s_outgoing_class = class_new("parameter_map_midievent_outgoing", nullptr, fn(outgoing_free),
                                 long(sizeof(Outgoing)), nullptr, 0);
    class_register(sym("nobox"), s_outgoing_class);
}

// The three bytes a record starts with before any input: from the source
// name. The channel comes from the name too, so that an echo before any
// input goes out on the mapping's own channel.
void rawbytes(const t_parameter_mapinfo *m, t_midi_eventnotification *n)
{
    *n = t_midi_eventnotification{};
    if (!m->srcname)
        return;
    long number = 0, channel = 0;
    char kind[32] = "";
    const char *name = m->srcname->name;
    // A name such as "7.ctrl.2.chan" gives number 7, kind "ctrl" and channel 2. The width of 31
    // leaves room for the terminating null in kind.
    if (std::sscanf(name, "%ld.%31[^.].%ld.chan", &number, kind, &channel) == 3) {
        if (!std::strcmp(kind, "ctrl") || !std::strcmp(kind, "ctrl14")) {
            n->type = 176;
            n->data1 = static_cast<unsigned char>(number & 127);
        } else if (!std::strcmp(kind, "note")) {
            n->type = 144;
            n->data1 = static_cast<unsigned char>(number & 127);
            // A note echo sends data2 unchanged, so this is its velocity until a real note
            // arrives.
            n->data2 = 64;
        }
    } else if (std::sscanf(name, "bend.%ld.chan", &channel) == 1) {
        n->type = 224;
        n->data2 = 64;
    }
    // A name that matched none of the forms leaves the type at 0, and the channel is then 0 as
    // well.
    n->channel = n->type ? channel : 0;
}

// The feedback record of the parameter, made when missing; under the lock.
Outgoing *outgoing_for(t_parameter_map *table, const t_parameter_mapinfo *m, bool *made)
{
    // Records are kept by the parameter's long name, so there is one for each parameter however
    // often its mapping is changed.
    t_hashtab *h = parameter_map_outgoing(table);
    if (!h || !m->dstname)
        return nullptr;
    t_object *found = nullptr;
    *made = false;
    if (hashtab_lookup(h, m->dstname, &found) == 0 && found)
        return reinterpret_cast<Outgoing *>(found);
    outgoing_class();
    auto *x = static_cast<Outgoing *>(object_alloc(s_outgoing_class));
    if (!x)
        return nullptr;
    // The record comes from object_alloc, which runs no C++ constructors, so the atomic is created
    // separately and held by pointer.
    x->ticking = new std::atomic<bool>(false);
    x->clock = clock_new(x, fn(outgoing_tick));
    hashtab_store(h, m->dstname, &x->ob);
    *made = true;
    return x;
}

void handle_outgoing_event(t_parameter_map *table, t_parameter_map_sourceevent *e,
                           const t_parameter_mapinfo *m)
{
    // Key events carry no data and have nothing to echo to. Checking the ports here avoids making
    // records while no port wants them.
    if (m->srctype != sym("midi") || !e->data || !mapping_output())
        return;
    std::lock_guard<std::mutex> guard(s_outgoing_lock);
    bool made = false;
    Outgoing *x = outgoing_for(table, m, &made);
    if (!x)
        return;
    // Both copies are refreshed with each event, so the echo uses the latest mapping settings and
    // the controller's latest bytes.
    x->mapping = *m;
    x->event = *static_cast<t_midi_eventnotification *>(e->data);
    // The controller sent the value itself: echo it only once the stream
    // has settled.
    clock_fdelay(x->clock, 200);
}

// ---------------------------------------------------------------- learning

t_object *learning_focus_box(t_parameter_map *table)
{
    struct Walk {
        t_object *box = nullptr;
    } w;
    jpatcher_traverse(
        parameter_map_getpatcher(table),
        [](t_object *p, void *data) -> long {
            auto *w = static_cast<Walk *>(data);
            t_object *v = jpatcher_get_firstview(p);
            // Only the patcher's first view is asked, and only if it has the method; other views
            // are passed over.
            if (v && zgetfn(v, sym("getlearningfocusbox")))
                w->box = static_cast<t_object *>(object_method(v, sym("getlearningfocusbox")));
            return w->box ? 1 : 0;
        },
        &w, nullptr);
    return w.box;
}

t_symbol *learning_parameter(t_parameter_map *table)
{
    t_object *patcher = parameter_map_getpatcher(table);
    // A box with the focus decides alone: if it has no parameter name the answer is null, with no
    // fall back to the remembered parameter.
    if (t_object *box = learning_focus_box(table)) {
        t_symbol *name = parameter_api_getparamname(patcher, box);
        return name && *name->name ? name : nullptr;
    }
    // The remembered name may have gone out of use since it was given the focus, so it is verified
    // before use.
    t_symbol *name = parameter_map_learningparameter(table);
    return name && parameter_api_verify_paramname(patcher, name) ? name : nullptr;
}

bool is_delete_request(t_parameter_map_sourceevent *e)
{
    // Symbols are unique for each text, so comparing pointers compares names.
    if (e->type != sym("key"))
        return false;
    if (e->name == sym("-7.code.key"))
        return true;
    // Keys arrive in the modifier form: backspace alone.
    return parameter_map_source_getreadablename(e->type, e->name) == sym("<backspace>");
}

// True when learning finished the event.
bool learn(t_parameter_map *table, t_parameter_map_sourceevent *e)
{
    t_symbol *type = parameter_map_learningtype(table);
    if (!type)
        return false;
    // Worked out before the type check, so that the delete key also works while another type, such
    // as "midi", is being learnt.
    const bool del = is_delete_request(e);
    if (!del && e->type != type)
        return false;
    t_symbol *param = learning_parameter(table);
    if (!param)
        return false;
    // A copy is taken because the record found is only looked at under the lock, which is released
    // before the table is changed.
    t_parameter_mapinfo existing{};
    bool has = false;
    parameter_map_readlock(table, 1);
    // A delete request looks for the mapping of the type being learnt, not for one of the key's
    // own type: backspace while learning "midi" removes the MIDI mapping.
    if (t_parameter_mapinfo *r = parameter_map_lookup_dst(table, del ? type : e->type, param)) {
        existing = *r;
        has = true;
    }
    parameter_map_readlock(table, 0);
    if (del) {
        // The release of the delete key is no request of its own, and is
        // never learnt either.
        if (has && atom_getlong(&e->value) != 0 && parameter_map_delete(table, &existing, 1) == 0)
            e->result |= 1;
        return true;
    }
    // First mapping of this parameter: the range is 0 to 1, linear, active, and every other
    // setting starts at zero.
    if (!has) {
        t_parameter_mapinfo r{};
        r.patcher = parameter_map_getpatcher(table);
        r.srctype = e->type;
        r.srcname = e->name;
        r.dstname = param;
        r.flags = e->flags;
        r.min = 0;
        r.max = 1;
        r.exponent = 1;
        r.active = 1;
        parameter_map_create(table, &r);
        e->result |= 1;
        return true;
    }
    // The parameter already has this control. Returning false lets the event go on to apply, so
    // the control still drives it in mapping mode.
    if (parameter_map_source_isequal(e->type, existing.srcname, e->name))
        return false;
    // Replacing the control keeps the range, curve and modes. The last input is cleared because it
    // was the old control's position and would mislead pickup.
    t_parameter_mapinfo moved = existing;
    moved.srcname = e->name;
    moved.flags = e->flags;
    moved.lastinput = 0;
    parameter_map_docreate(table, &moved);
    e->result |= 1;
    return true;
}

// ---------------------------------------------------------------- applying

// 0 to go on, nonzero to stop the event.
long apply_pickup(t_parameter_mapinfo *m, double *x)
{
    // The mapping is changed here although the caller holds just the table's read lock, hence the
    // atomic access.
    std::atomic_ref<double> last(m->lastinput);
    const double in = *x;
    if (m->pickup == 0) {
        last.store(in);
        return 0;
    }
    double v = 0;
    t_parameter_api_info info;
    if (!current(m->patcher, m->dstname, &v, true) || !info_of(m->patcher, m->dstname, &info)) {
        last.store(in);
        return 1;
    }
    // Finds p, the parameter's place in the mapping's range. For a parameter of 0 to 100 mapped to
    // 20 to 60, a normalised 0.3 gives lo 0.2, hi 0.6 and p 0.25. An inverted mapping works too,
    // and an empty range gives 0.
    const double span = info.mmax - info.mmin;
    const auto unit = [](double a) { return a > 0 ? std::min(a, 1.0) : 0.0; };
    const double lo = unit(span != 0 ? (m->min - info.mmin) / span : 0);
    const double hi = unit(span != 0 ? (m->max - info.mmin) / span : 0);
    const double p = unit(hi != lo ? (v - lo) / (hi - lo) : 0);
    const double before = last.load();
    // The control has caught the parameter when its last or present position is at p, or when it
    // passed p between the two: from 0.2 to 0.4 with p at 0.25 the signs differ. The input then
    // goes through unchanged.
    if (std::fabs(before - p) <= k_epsilon || std::fabs(in - p) <= k_epsilon ||
        std::signbit(before - p) != std::signbit(in - p)) {
        last.store(in);
        return 0;
    }
    if (m->pickup == 1) {
        last.store(in);
        return 1;
    }
    if (m->pickup != 2)
        return 0;
    // Scale mode: w, from 0.81 to 0.9, is the weight of the parameter's own place. Moving towards
    // p nudges the parameter by 0.002 in the direction of travel. Moving away blends: p 0.5 and a
    // move from 0.4 to 0.3 give d 0.2, w 0.828 and an output of about 0.466.
    const double d = std::fabs(in - p), w = (0.1 * d + 0.9) * 0.9;
    double out = in;
    if (std::fabs(in - before) <= k_epsilon)
        out = 0.09999999999999998 * in + 0.9 * p;
    else if (in > before)
        out = p > in ? p + 0.002 : (1 - w) * in + w * p;
    else if (in < before)
        out = in > p ? p - 0.002 : (1 - w) * in + w * p;
    last.store(in);
    *x = out;
    return 0;
}

long apply_relative(const t_parameter_mapinfo *m, t_parameter_map_sourceevent *e, double *x)
{
    if (!(m->flags & PARAMETER_MAP_FLAG_RELATIVE) || m->relative == 0)
        return 0;
    // Decodes the raw controller value, not the normalised one, into a signed count of -6 to 6.
    // Values outside an encoding's accepted bands leave it at 0.
    const long r = long(atom_getlong(&e->value));
    long s = 0;
    switch (m->relative) {
    case 1:
        // Negative steps wrap below 128: 127 is -1 and 122 is -6.
        if (r >= 122 && r <= 127)
            s = r - 128;
        else if (r >= 1 && r <= 6)
            s = r;
        break;
    case 2:
        // Steps are counted from 64: 63 is -1 and 65 is 1.
        if ((r >= 58 && r <= 63) || (r >= 65 && r <= 70))
            s = r - 64;
        break;
    case 3:
        // Steps are counted from 16: 15 is -1 and 17 is 1.
        if ((r >= 10 && r <= 15) || (r >= 17 && r <= 22))
            s = r - 16;
        break;
    default:
        break;
    }
    if (s == 0)
        return 1;
    double c = 0;
    if (!current(m->patcher, m->dstname, &c))
        return 0;
    const double lo = std::min(m->min, m->max), hi = std::max(m->min, m->max);
    c = std::clamp(c, lo, hi);
    const double range = hi - lo;
    if (range <= 0)
        return 0;
    // Faster turns move further: counts of 1, 2, 3 and 6 give steps of 1, 4, 8 and 20, in the
    // parameter's units before the scaling for small ranges.
    double step = double((std::labs(s) - 1) * 4);
    if (step == 0)
        step = 1;
    if (s < 0)
        step = -step;
    // Ranges up to 20 use a tenth of the step, and ranges up to 1 a hundredth. On 0 to 100 at 50,
    // a count of 3 moves the place from 0.5 to 0.58. On the inverted 100 to 0 at 30 it goes from
    // 0.7 to 0.78, which a linear curve turns into 22.
    if (range <= 20)
        step *= range > 1 ? 0.1 : 0.01;
    // The input is the parameter's place in the mapping's own direction, so
    // that the curve that follows lands next to the current value, on an
    // inverted mapping too.
    const double place = (m->max < m->min ? hi - c : c - lo) / range;
    *x = std::clamp(place + step / range, 0.0, 1.0);
    return 0;
}

double default_mapping(const t_parameter_mapinfo *m, double x)
{
    if (zero(x))
        x = 0;
    // One step means two positions, so any input above zero becomes full scale.
    if (m->steps == 1) {
        if (x > 0)
            x = 1;
    } else if (m->steps > 1 && x != 0) {
        // Snaps the input to n equal parts before the exponent bends it: with 4 steps, 0.3 becomes
        // 0.25.
        const double n = double(m->steps);
        x = std::round(x * n) / n;
    }
    // Raises x to the exponent through its logarithm, which is why zero is excluded. With exponent
    // 2 and a range of 0 to 100, an input of 0.5 gives 25.
    if (x != 0 && std::fabs(m->exponent - 1) > k_epsilon)
        x = std::exp(std::log(x) * m->exponent);
    return m->min + (m->max - m->min) * x;
}

// Jumps to the end of the range further from the current value; at equal distance it picks min. A
// zero input, such as a release, yields no value, so one press toggles once.
long trigger_toggle(const t_parameter_mapinfo *m, double x, double *out)
{
    double c = 0;
    if (zero(x) || !current(m->patcher, m->dstname, &c))
        return -1;
    *out = std::fabs(c - m->min) < std::fabs(c - m->max) ? m->max : m->min;
    return 0;
}

// Returns 0 with a value in *out, or -1 when the event should set nothing. Momentary is the one
// rule that also acts on a zero input.
long default_trigger(const t_parameter_mapinfo *m, double x, double *out)
{
    switch (m->trigger) {
    case 0:
        return trigger_toggle(m, x, out);
    case 1:
        *out = zero(x) ? m->min : m->max;
        return 0;
    case 2: {
        t_parameter_api_info info;
        double c = 0;
        if (zero(x) || !info_of(m->patcher, m->dstname, &info) || !current(m->patcher, m->dstname, &c))
            return -1;
        // Only these two parameter types are stepped through; the others toggle between the ends.
        if (info.type != 1 && info.type != 2)
            return trigger_toggle(m, x, out);
        // Moves by one from min towards max and wraps to min: 2 to 5 runs 4, 5, 2, and an inverted
        // 5 to 2 runs 3, 2, 5.
        if (std::fabs(m->min - m->max) <= k_epsilon) {
            *out = c;
        } else if (m->min < m->max) {
            *out = c + 1 > m->max ? m->min : c + 1;
        } else {
            *out = c - 1 < m->max ? m->min : c - 1;
        }
        return 0;
    }
    case 3: {
        // Sets the parameter to the value it already has, so that it is sent again.
        double c = 0;
        if (zero(x) || !current(m->patcher, m->dstname, &c))
            return -1;
        *out = c;
        return 0;
    }
    default:
        return -1;
    }
}

void finalize(t_parameter_map *table, t_parameter_map_sourceevent *e, const t_parameter_mapinfo *m,
              double value)
{
    t_atom a;
    atom_setfloat(&a, value);
    // The value is set before the echo is scheduled, so the longer delay is the last one asked for
    // even if setting the value leads to parameter_map_feedback, which asks for 0.
    if (parameter_api_setvalue(m->patcher, m->dstname, 1, &a) == 0)
        handle_outgoing_event(table, e, m);
    e->result |= 1;
}

// Holds a full copy of the mapping, since the table's record may be changed or deleted once the
// read lock is released.
struct Pending {
    t_parameter_mapinfo mapping;
    double value;
};

void apply(t_parameter_map *table, t_parameter_map_sourceevent *e)
{
    t_parameter_map_source *source = parameter_map_global_getsource(e->type);
    using Custom = long (*)(t_object *, t_object *, t_parameter_map_sourceevent *, double *);
    std::vector<Pending> pending;
    // The values are worked out under the read lock and set after it, so
    // that whatever a parameter's new value sets off may edit the mappings.
    parameter_map_readlock(table, 1);
    if (const std::vector<t_parameter_mapinfo *> *records =
            parameter_map_getsrcdict(table, e->type, e->name)) {
        for (t_parameter_mapinfo *m : *records) {
            if (!m || !m->active)
                continue;
            // Each mapping starts from the event's own input; pickup and relative decoding change
            // only this local value.
            double x = e->normalized;
            if (apply_pickup(m, &x) || apply_relative(m, e, &x))
                break;
            double value = 0;
            if (source && source->custommap) {
                // x carries the input in and the parameter value out. A nonzero result means no
                // value, and only this mapping is passed over.
                if (reinterpret_cast<Custom>(reinterpret_cast<void (*)()>(source->custommap))(
                        source->kind, reinterpret_cast<t_object *>(m), e, &x))
                    continue;
                value = x;
            } else {
                value = default_mapping(m, x);
            }
            pending.push_back({*m, value});
        }
    }
    parameter_map_readlock(table, 0);
    // A mapping queued before the loop above stopped is still set here.
    for (const Pending &p : pending)
        finalize(table, e, &p.mapping, p.value);
}

} // namespace

void parameter_map_event(t_parameter_map *table, t_parameter_map_sourceevent *e)
{
    if (!table || !e || !e->type || !e->name)
        return;
    if (jpatcher_is_in_kivtilde(parameter_map_getpatcher(table)))
        return;
    // Learning comes first. When it does not finish the event, as when mapping mode is off, the
    // event drives the existing mappings.
    if (learn(table, e))
        return;
    apply(table, e);
}

// The kinds' custommap hands the input here; the value comes back in *out.
long parameter_map_curve(t_object *mapping, t_parameter_map_sourceevent *, double *out)
{
    // *out is both input and result, so the caller must fill it in beforehand.
    if (!mapping || !out)
        return 1;
    *out = default_mapping(reinterpret_cast<t_parameter_mapinfo *>(mapping), *out);
    return 0;
}

long parameter_map_trigger(t_object *mapping, t_parameter_map_sourceevent *, double *out)
{
    if (!mapping || !out)
        return 1;
    // A separate variable keeps the caller's input in *out intact when the rule gives no value.
    double value = 0;
    if (default_trigger(reinterpret_cast<t_parameter_mapinfo *>(mapping), *out, &value) != 0)
        return 1;
    *out = value;
    return 0;
}

void parameter_map_feedback(t_parameter_map *table, t_symbol *parameter)
{
    if (!table || !parameter || !mapping_output())
        return;
    t_parameter_mapinfo m{};
    parameter_map_readlock(table, 1);
    t_parameter_mapinfo *r = parameter_map_lookup_dst(table, sym("midi"), parameter);
    // Copied under the lock; afterwards r is only tested for null and not followed.
    if (r)
        m = *r;
    parameter_map_readlock(table, 0);
    if (!r)
        return;
    // Taken after the table's lock has been released, so the two are not held together here.
    std::lock_guard<std::mutex> guard(s_outgoing_lock);
    bool made = false;
    Outgoing *x = outgoing_for(table, &m, &made);
    if (!x)
        return;
    // Only a new record gets bytes from the source name; an existing one keeps those of its last
    // input.
    if (made)
        rawbytes(&m, &x->event);
    x->mapping = m;
    // A delay of 0 leaves the sending to the clock callback rather than doing it inside the value
    // change.
    if (!x->ticking->load())
        clock_fdelay(x->clock, 0);
}
