// The assist string of a box's inlet or outlet (the text shown when the
// mouse rests on it) and the fitting text box that placeholder boxes write
// their label with.

#include "kiv.h"
#include "kiv_jnewobj.h"
#include "model/boxes/jnewobj_internal.h"
#include "model/patcher/patcher_seams.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace
{

// The parts an assist string is built from are each cut to these sizes.
constexpr size_t k_partmax = 512;
// Both limits count the terminating null, because cut keeps at most max - 1 characters: 511 for a
// long part, 127 for a short one.
constexpr size_t k_shortmax = 128;

// Shortens s so that it fits a char buffer of max bytes with its null. With max 128, a string of
// 127 characters passes unchanged and one of 128 loses its last. A max of 0 must not be passed,
// since max - 1 would wrap around.
std::string cut(std::string s, size_t max)
{
    if (s.size() >= max)
        s.resize(max - 1);
    return s;
}

// The caller's buffer must hold ASSIST_STRING_MAX bytes; longer text is cut there and still
// terminated.
void put(char *text, const std::string &s)
{
    std::snprintf(text, ASSIST_STRING_MAX, "%s", s.c_str());
}

// The existence test comes first, so a box without the attribute is never asked for its value.
// Empty text counts as none, which lets callers test for null alone.
t_symbol *description_of(t_object *box)
{
    if (!object_attr_get(box, gensym("description")))
        return nullptr;
    t_symbol *d = object_attr_getsym(box, gensym("description"));
    return d && d->name[0] ? d : nullptr;
}

t_symbol *varname_of(t_object *box)
{
    t_symbol *v = reinterpret_cast<t_jbox *>(box)->varname;
    return v && v->name[0] ? v : nullptr;
}

// Inlet and outlet counters named "in1".."in9" and "ft1".."ft9" are not
// messages a user sends by name.
bool hidden_name(const char *name)
{
    // The length test runs first, so name[2] is within the string. The digit test also admits 0,
    // and "in10", with four characters, counts as an ordinary name.
    return std::strlen(name) == 3 && (std::strncmp(name, "ft", 2) == 0 || std::strncmp(name, "in", 2) == 0) &&
           name[2] >= '0' && name[2] <= '9';
}

// Lists up to four messages of the object's class, joined by commas. A fifth one that would be
// listed turns into dots: five messages a to e give "a, b, c, d...". Skipped entries don't count,
// so they never cause the dots.
std::string message_names(t_object *obj)
{
    t_kivclass *c = object_class(obj);
    if (!c || !c->messlist)
        return {};
    std::string out;
    int n = 0;
    // Slot 0 is passed over, and the walk stops at c->count or at the first entry without a
    // symbol, whichever comes first.
    for (t_atom_long i = 1; i < c->count && c->messlist[i].sym; ++i) {
        const t_messlist &m = c->messlist[i];
        if (static_cast<unsigned char>(m.type[0]) == A_CANT || m.sym == gensym("preset") ||
            hidden_name(m.sym->name))
            continue;
        if (n == 4) {
            out += "...";
            break;
        }
        if (n)
            out += ", ";
        out += m.sym->name;
        ++n;
    }
    return out;
}

std::string type_part(t_symbol *type)
{
    if (!type || !type->name[0])
        return {};
    return cut("(" + std::string(type->name) + ")", k_shortmax);
}

} // namespace

extern "C" {

// Writes the assist text for inlet (kind 1) or outlet (kind 2) n, counted from 0. An object with
// its own assist method supplies the text; otherwise a line is put together from the box's
// description, its varname, and the message names or type. A negative n reaches no branch of the
// second path, so the text stays empty there.
void assist_getstring(t_object *box, long kind, long n, char *text, char *hotcold)
{
    if (!text)
        return;
    // Cleared before the checks below, so each early return leaves an empty string rather than the
    // caller's old bytes.
    text[0] = 0;
    if (!box || object_isnogood(box))
        return;
    t_object *obj = reinterpret_cast<t_jbox *>(box)->heldobject;
    if (!obj || object_isnogood(obj))
        return;
    t_symbol *desc = description_of(box);
    t_symbol *var = varname_of(box);
    const bool ispatcher = object_classname(obj) == gensym("jpatcher");

    if (zgetfn(obj, gensym("assist"))) {
        // An object that is not a jpatcher gets the description in front of its answer by default;
        // a jpatcher decides through its own attribute.
        long prefix = 1;
        if (ispatcher)
            prefix = object_attr_getlong(obj, gensym("assistshowspatchername"));
        // Zeroed so that a method that writes nothing leaves an empty answer, which brings in the
        // description below even when prefix is 0.
        char answer[ASSIST_STRING_MAX] = {0};
        object_method(obj, gensym("assist"), box, kind, n, answer);
        std::string own = cut(answer, k_partmax);
        std::string lead;
        if ((prefix || own.empty()) && desc) {
            // With description "Gain", varname "g1" and the answer "signal in", the result is
            // "Gain (g1): signal in". The varname appears only together with a description on this
            // path.
            lead = var ? std::string(desc->name) + " (" + var->name + "): " : std::string(desc->name) + ": ";
            lead = cut(lead, k_partmax);
        }
        put(text, lead + own);
        if (kind == 1 && hotcold) {
            *hotcold = 0;
            // The 0 written just before stays as the answer when the object has no inletinfo
            // method.
            if (zgetfn(obj, gensym("inletinfo")))
                object_method(obj, gensym("inletinfo"), box, n, hotcold);
        }
        return;
    }

    if (hotcold)
        *hotcold = 0;
    // The trailing space belongs to the part, so the formats below need no separate case for a
    // missing varname. "Gain", "g1" and two messages give "Gain (g1) inlet 1 (int, float)".
    const std::string namepart = var ? cut("(" + std::string(var->name) + ") ", k_shortmax) : std::string();
    const std::string d = desc ? cut(desc->name, k_partmax) : std::string();
    char line[ASSIST_STRING_MAX];
    if (kind == 1 && n == 0) {
        // Patchers get no message list, whether recognised by the held object's class or by the
        // box's own.
        const std::string names = (ispatcher || object_classname(box) == gensym("patcher"))
                                      ? std::string()
                                      : cut(message_names(obj), k_partmax);
        if (names.empty())
            std::snprintf(line, sizeof line, "%s %sinlet 1", d.c_str(), namepart.c_str());
        else
            std::snprintf(line, sizeof line, "%s %sinlet 1 (%s)", d.c_str(), namepart.c_str(), names.c_str());
        put(text, line);
    } else if (kind == 1 && n > 0) {
        // A missing inlet only drops the type: the line is still written, with n + 1 as the number
        // shown, so n = 2 reads "inlet 3".
        auto *in = static_cast<t_inlet *>(inlet_nth(obj, n));
        const std::string t = in && !object_isnogood(in) ? type_part(in->i_selector) : std::string();
        std::snprintf(line, sizeof line, "%s %sinlet %ld %s", d.c_str(), namepart.c_str(), n + 1, t.c_str());
        put(text, line);
    } else if (kind == 2 && n >= 0) {
        t_outlet *out = outlet_nth(obj, n);
        const std::string t = out ? type_part(out->o_type) : std::string();
        std::snprintf(line, sizeof line, "%s %soutlet %ld %s", d.c_str(), namepart.c_str(), n + 1, t.c_str());
        put(text, line);
    }
}

// Draws the text at the largest size that fits, trying from largest down to smallest in steps of
// 1. If no size fits, or measuring fails, nothing is drawn.
void jgraphics_textbox(t_jgraphics *g, const char *text, const t_rect *rect, const t_jrgba *color,
                       long justification, t_symbol *fontname, double inset, double smallest, double largest,
                       long slant, long weight)
{
    if (!g || !text || !rect || !color)
        return;
    if (!fontname)
        fontname = jnewobj_systemfont();
    const double w = rect->width, h = rect->height;
    // The inset is a fraction of each side, not a distance: 0.1 on a rect 100 wide leaves 90,
    // starting 10 from the left edge.
    const double iw = w - w * inset, ih = h - h * inset;
    // The size > 0 test ends the loop even when the caller passes a smallest of 0 or less.
    for (double size = largest; size >= smallest && size > 0; size -= 1) {
        double tw = 0, th = 0;
        if (patcherseam_text_measure(fontname, size, slant, weight, text, &tw, &th) != 0)
            return;
        if (tw < iw && th < ih) {
            const t_rect area{rect->x + w * inset, rect->y + h * inset, iw, ih};
            patcherseam_text_draw(g, fontname, size, slant, weight, text, &area, color, justification, 3);
            return;
        }
    }
}

} // extern "C"
