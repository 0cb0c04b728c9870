// The patch cord: its class with attributes and messages, making a cord from
// arguments or from the "patchline" dictionary of a patcher document, freeing
// it, writing it back, its formatting, colour and type queries.

#include "model/patcher/docs_seams.h"
#include "model/boxes/jbox_cords.h"
#include "model/patcher/jpatcher_loadmemo.h"
#include "model/patcher/jpatcher_local.h"
#include "model/cords/jpatchline_internal.h"
#include "model/periphery/jpatchline_probes.h"

#include <cstring>
#include <initializer_list>
#include <mutex>
#include <unordered_set>

// The code builds one class, "jpatchline", and carries a cord through its life. Class setup fills
// the shared symbol table g_jpl and then sets this pointer. jpatchline_new resolves the ends to
// boxes, allocates the cord, completes the connection if both ends exist, applies saved
// attributes, then links and announces it. The attribute functions read and write the live cord,
// and setters that change its look tell the patcher through jpatchline_linenotify. jpatchline_free
// undoes these steps, while jpatchline_appendtodictionary writes the keys that jpatchline_new
// reads back.
t_kivclass *s_jpatchline_class = nullptr;
t_jpatchline_syms g_jpl;

namespace
{

// Cords that were added to their patcher's cord list and announced: only
// those are announced again as freed and taken out of the list.
std::unordered_set<const t_jpatchline *> &announced()
{
    // A function-local static is built on first use, so the set does not depend on the order in
    // which globals of other source files are constructed.
    static std::unordered_set<const t_jpatchline *> s;
    return s;
}

t_symbol *sym(const char *s)
{
    return gensym(s);
}

using jplocal::is_dictionary;

bool is_box(t_object *o)
{
    // A null object gives a null class and so the answer false, which lets callers pass the result
    // of atom_getobj without testing it.
    t_kivclass *c = o ? object_class(o) : nullptr;
    return c && class_is_box(c);
}

// An end's atoms: a box object or a box id symbol, and an index. Returns
// false when the end names a box that cannot be found (the reason posted).
bool resolve_end(t_object *patcher, const t_atom *boxatom, t_object **box)
{
    *box = nullptr;
    // An end given as an object must already be the box itself. Nothing is looked up; only its
    // kind and its patcher are checked.
    if (atom_gettype(boxatom) == A_OBJ) {
        t_object *o = static_cast<t_object *>(atom_getobj(boxatom));
        // The is_box test has to come first: jpl_box reads the object as a box, and its patcher
        // field means something only once the class is known.
        if (!is_box(o) || jpl_box(o)->patcher != patcher) {
            object_error(patcher, "jpatchline_new: the box of a patch cord is not in its patcher");
            return false;
        }
        *box = o;
        return true;
    }
    // Success with a null box is a valid answer here. jpatchline_new relies on it to tell a loose
    // end (true, null) from a box that could not be found (false).
    if (atom_gettype(boxatom) != A_SYM)
        return true; // no box named: a loose end
    t_symbol *id = atom_getsym(boxatom);
    if (!id || !id->name[0])
        return true; // the empty id: a loose end
    // The rename has to happen before the lookup: when the patcher has a new id for this one,
    // searching under the old id could miss the box or find a different one.
    if (t_symbol *renamed = patchlineseam_namechange(patcher, id))
        id = renamed;
    t_object *b = patchlineseam_box_fromid(patcher, id);
    // The id has priority; the name is tried only when no box answers to the id.
    if (!b)
        b = patchlineseam_box_fromname(patcher, id);
    if (!b) {
        object_error(patcher, "jpatchline_new: no box \"%s\" for a patch cord", id->name);
        return false;
    }
    *box = b;
    return true;
}

long attr_getcolor(t_jpatchline *x, void *, long *ac, t_atom **av);
long attr_setcolor(t_jpatchline *x, void *, long ac, t_atom *av);

// Result-array convention of getters: a caller array of *ac atoms, or a new one.
bool result_room(long *ac, t_atom **av, long n)
{
    // The caller's array is used only if it holds n atoms. With *ac = 1 and n = 2 a new array
    // replaces *av, so callers must go on with *av and not their old pointer. When the array is
    // reused *ac keeps its old, possibly larger value, which is why each getter sets *ac to the
    // real count afterwards. A request for zero atoms still allocates one.
    if (*ac >= n && *av)
        return true;
    *av = static_cast<t_atom *>(sysmem_newptr(static_cast<long>(sizeof(t_atom)) * (n > 0 ? n : 1)));
    if (!*av)
        return false;
    *ac = n;
    return true;
}

long get_point(t_jpatchline *x, long *ac, t_atom **av, bool start)
{
    // The result of the point functions is not checked here, so the zeros are what gets reported
    // if they leave the coordinates untouched.
    double px = 0, py = 0;
    if (start)
        jpatchline_getstartpoint(x, &px, &py);
    else
        jpatchline_getendpoint(x, &px, &py);
    if (!result_room(ac, av, 2))
        return -1;
    atom_setfloat(*av, px);
    atom_setfloat(*av + 1, py);
    *ac = 2;
    return 0;
}

long attr_getstartpoint(t_jpatchline *x, void *, long *ac, t_atom **av)
{
    return get_point(x, ac, av, true);
}
long attr_getendpoint(t_jpatchline *x, void *, long *ac, t_atom **av)
{
    return get_point(x, ac, av, false);
}

long attr_getnummidpoints(t_jpatchline *x, void *, long *ac, t_atom **av)
{
    if (!result_room(ac, av, 1))
        return -1;
    atom_setlong(*av, jpl_count(x));
    *ac = 1;
    return 0;
}

long attr_getmidpoints(t_jpatchline *x, void *, long *ac, t_atom **av)
{
    // At most 512 points are reported, which is 1024 atoms; a longer trail is cut at its end.
    // Saving in jpatchline_appendtodictionary has no such limit.
    const t_atom_long n = jpl_count(x) > 512 ? 512 : jpl_count(x);
    if (!result_room(ac, av, 2 * n))
        return -1;
    for (t_atom_long i = 0; i < n; i++) {
        atom_setfloat(*av + 2 * i, jpl_pt(x, i)[0]);
        atom_setfloat(*av + 2 * i + 1, jpl_pt(x, i)[1]);
    }
    *ac = static_cast<long>(2 * n);
    return 0;
}

long attr_setmidpoints(t_jpatchline *x, void *, long ac, t_atom *av)
{
    // Parsing the coordinate list is left to jpatchline_settrail, and its result is returned as
    // the attribute's own error code. Documents being loaded come through here too, since
    // jpatchline_new sets "midpoints" as an attribute.
    return static_cast<long>(jpatchline_settrail(x, ac, av));
}

long attr_getallpoints(t_jpatchline *x, void *, long *ac, t_atom **av)
{
    // The limit is 510 and not 512 because the two ends need room as well: 2 * 510 + 4 is again
    // 1024 atoms.
    const t_atom_long n = jpl_count(x) > 510 ? 510 : jpl_count(x);
    if (!result_room(ac, av, 2 * n + 4))
        return -1;
    // k counts the atoms really written, since either end may be absent. Three midpoints with both
    // ends give 10 atoms, and with one loose end 8, though room for 10 was requested.
    long k = 0;
    double px, py;
    // A loose end is left out instead of being reported as a made-up point, so a reader cannot
    // assume that the first pair is the start of the cord.
    if (x->box1 && jpatchline_getstartpoint(x, &px, &py) == 0) {
        atom_setfloat(*av + k++, px);
        atom_setfloat(*av + k++, py);
    }
    for (t_atom_long i = 0; i < n; i++) {
        atom_setfloat(*av + k++, jpl_pt(x, i)[0]);
        atom_setfloat(*av + k++, jpl_pt(x, i)[1]);
    }
    if (x->box2 && jpatchline_getendpoint(x, &px, &py) == 0) {
        atom_setfloat(*av + k++, px);
        atom_setfloat(*av + k++, py);
    }
    *ac = k;
    return 0;
}

long get_obj(long *ac, t_atom **av, void *o)
{
    // Shared by the object-valued getters. A null object is still stored as one atom, so the count
    // is 1 even for a loose end.
    if (!result_room(ac, av, 1))
        return -1;
    atom_setobj(*av, o);
    *ac = 1;
    return 0;
}
long get_long(long *ac, t_atom **av, t_atom_long v)
{
    if (!result_room(ac, av, 1))
        return -1;
    atom_setlong(*av, v);
    *ac = 1;
    return 0;
}

long attr_getbox1(t_jpatchline *x, void *, long *ac, t_atom **av)
{
    return get_obj(ac, av, x->box1);
}
long attr_getbox2(t_jpatchline *x, void *, long *ac, t_atom **av)
{
    return get_obj(ac, av, x->box2);
}
long attr_getoutletnum(t_jpatchline *x, void *, long *ac, t_atom **av)
{
    return get_long(ac, av, x->outletnum);
}
long attr_getinletnum(t_jpatchline *x, void *, long *ac, t_atom **av)
{
    return get_long(ac, av, x->inletnum);
}
long attr_getpending(t_jpatchline *x, void *, long *ac, t_atom **av)
{
    // Pending looks at the destination only: a cord that has box2 but lacks box1 reports 0.
    return get_long(ac, av, x->box2 ? 0 : 1);
}
long attr_gethidden(t_jpatchline *x, void *, long *ac, t_atom **av)
{
    return get_long(ac, av, x->hidden);
}
long attr_sethidden(t_jpatchline *x, void *, long ac, t_atom *av)
{
    if (ac < 1 || !av)
        return -1;
    // Any nonzero value is stored as 1, so the field holds just 0 or 1 after a set.
    x->hidden = atom_getlong(av) ? 1 : 0;
    jpatchline_linenotify(x, g_jpl.hidden);
    return 0;
}
long attr_getnextline(t_jpatchline *x, void *, long *ac, t_atom **av)
{
    return get_obj(ac, av, jpatchline_get_nextline(reinterpret_cast<t_object *>(x)));
}
long attr_getwiretap(t_jpatchline *x, void *, long *ac, t_atom **av)
{
    return get_obj(ac, av, x->wiretap);
}
long attr_getwiretapinfo(t_jpatchline *x, void *, long *ac, t_atom **av)
{
    if (!result_room(ac, av, 2))
        return -1;
    // These are the numbers stored on the cord. Saving takes its numbers from the wiretap object
    // instead.
    atom_setlong(*av, x->watchpoint_id);
    atom_setlong(*av + 1, x->watchpoint_flags);
    *ac = 2;
    return 0;
}
long attr_setwiretapinfo(t_jpatchline *x, void *, long ac, t_atom *av)
{
    // The id and the flags are set as a pair, so a single atom is refused and the old pair stays.
    if (ac < 2 || !av)
        return -1;
    jpatchline_setwiretapinfo(x, ac, av);
    return 0;
}
long attr_getinlet(t_jpatchline *x, void *, long *ac, t_atom **av)
{
    return get_obj(ac, av, x->inlet);
}
long attr_getoutlet(t_jpatchline *x, void *, long *ac, t_atom **av)
{
    return get_obj(ac, av, x->outlet);
}
long attr_getcolorattrname(t_jpatchline *, void *, long *ac, t_atom **av)
{
    if (!result_room(ac, av, 1))
        return -1;
    // The answer is the same for every cord; it names the attribute that holds the cord's colour.
    atom_setsym(*av, g_jpl.patchlinecolor);
    *ac = 1;
    return 0;
}
long attr_getdisabled(t_jpatchline *x, void *, long *ac, t_atom **av)
{
    return get_long(ac, av, x->disabled);
}
long attr_setdisabled(t_jpatchline *x, void *, long ac, t_atom *av)
{
    if (ac < 1 || !av)
        return -1;
    return static_cast<long>(jpatchline_setdisabled(x, atom_getlong(av) ? 1 : 0));
}
long attr_getdefpaintmethod(t_jpatchline *x, void *, long *ac, t_atom **av)
{
    if (!result_room(ac, av, 1))
        return -1;
    atom_setsym(*av, x->defpaintmethod ? x->defpaintmethod : g_jpl.empty);
    *ac = 1;
    return 0;
}
long attr_setdefpaintmethod(t_jpatchline *x, void *, long ac, t_atom *av)
{
    // Anything but a symbol, including an empty argument list, counts as clearing the method. The
    // call therefore succeeds and does not return an error as the other setters do.
    t_symbol *s = (ac > 0 && av && atom_gettype(av) == A_SYM) ? atom_getsym(av) : nullptr;
    x->defpaintmethod = (s && s != g_jpl.empty) ? s : nullptr;
    // The paint method must be chosen anew before the change is announced, so that a listener
    // which redraws at once gets the new method.
    jpatchline_initpaintmethod(x);
    jpatchline_notifychanged(x);
    return 0;
}
long attr_geteditactive(t_jpatchline *x, void *, long *ac, t_atom **av)
{
    return get_long(ac, av, x->editactive);
}
long attr_seteditactive(t_jpatchline *x, void *, long ac, t_atom *av)
{
    if (ac < 1 || !av)
        return -1;
    const char v = atom_getlong(av) ? 1 : 0;
    // The patcher is told only about a real change, so setting the same state again causes no
    // redraw traffic.
    if (v != x->editactive) {
        x->editactive = v;
        jpatchline_linenotify(x, g_jpl.color);
    }
    return 0;
}
long attr_getpaintcolor(t_jpatchline *x, void *, long *ac, t_atom **av)
{
    t_jrgba c;
    // This is the colour used for painting, as worked out by jpatchline_getpaintcolor, whereas
    // attr_getcolor reports the cord's own or its patcher's colour.
    jpatchline_getpaintcolor(x, &c);
    if (!result_room(ac, av, 4))
        return -1;
    jrgbatoatoms(&c, *av);
    *ac = 4;
    return 0;
}
long attr_getchannels(t_jpatchline *x, void *, long *ac, t_atom **av)
{
    // The source object's probe methods know its channel count; a loose cord carries none.
    return get_long(ac, av, x->outlet ? jpatchline_getchannels(x) : 0);
}
long attr_getstraightthresh(t_jpatchline *x, void *, long *ac, t_atom **av)
{
    if (!result_room(ac, av, 1))
        return -1;
    atom_setfloat(*av, x->straightthresh);
    *ac = 1;
    return 0;
}
long attr_setstraightthresh(t_jpatchline *x, void *, long ac, t_atom *av)
{
    if (ac < 1 || !av)
        return -1;
    x->straightthresh = atom_getfloat(av);
    return 0;
}
long attr_getstraightstart(t_jpatchline *x, void *, long *ac, t_atom **av)
{
    return get_long(ac, av, x->straightstart);
}
long attr_setstraightstart(t_jpatchline *x, void *, long ac, t_atom *av)
{
    if (ac < 1 || !av)
        return -1;
    x->straightstart = atom_getlong(av) ? 1 : 0;
    return 0;
}
long attr_getstraightend(t_jpatchline *x, void *, long *ac, t_atom **av)
{
    return get_long(ac, av, x->straightend);
}
long attr_setstraightend(t_jpatchline *x, void *, long ac, t_atom *av)
{
    if (ac < 1 || !av)
        return -1;
    // Stored as 0 or 1 whatever nonzero number is given, like the flag for the start.
    x->straightend = atom_getlong(av) ? 1 : 0;
    return 0;
}

long attr_getcolor(t_jpatchline *x, void *, long *ac, t_atom **av)
{
    // x->color counts only while owncolor is set. Otherwise the patcher is asked each time, so a
    // cord with the default colour follows a later change of its patcher's colour.
    t_jrgba c = x->owncolor ? x->color : jpatchline_patchercolor(x);
    if (!result_room(ac, av, 4))
        return -1;
    jrgbatoatoms(&c, *av);
    *ac = 4;
    return 0;
}

long attr_setcolor(t_jpatchline *x, void *, long ac, t_atom *av)
{
    // Three atoms are enough, so a colour may come without alpha; atomstojrgba gets the real count
    // to deal with that.
    if (ac < 3 || !av)
        return -1;
    t_jrgba c;
    atomstojrgba(ac, av, &c);
    // Going through jpatchline_setcolor keeps owncolor in step with the colour and tells the
    // patcher. Writing x->color directly would leave the getter answering with the patcher's
    // colour.
    jpatchline_setcolor(x, &c);
    return 0;
}

void addattr(t_kivclass *c, const char *name, const char *type, method get, method set)
{
    // An attribute without a setter is marked as not settable, both for code and for the user.
    // Passing nullptr as set is thus all it takes to make one read-only.
    const long flags = set ? 0 : (attrflag_noset | attrflag_nouserset);
    class_addattr(c, attribute_new(name, sym(type), flags, get, set));
}

// Another object's change reaches the cord only to redraw it.
void jpatchline_notify(t_jpatchline *x, t_symbol *, t_symbol *msg, void *sender, void *data)
{
    // The probe code sees the message first, with its sender and data; the redraw that follows
    // happens for any message, whatever its name.
    jpatchline_probenotify(x, msg, static_cast<t_object *>(sender), data);
    jpatchline_notifychanged(x);
}

void jpatchline_getbounds_msg(t_jpatchline *x, t_rect *r)
{
    // Method-table entry with its arguments in the order the caller of "getbounds" passes them;
    // the work is done in jpatchline_getbounds.
    jpatchline_getbounds(x, r);
}

} // namespace

void jpatchline_makesyms()
{
    // The symbols must be filled in before the class or a cord uses them: until then g_jpl holds
    // null pointers, and symbols are compared by pointer. Running this again does no harm, as
    // gensym gives the same symbol for the same name.
    t_jpatchline_syms &s = g_jpl;
    s.linechanged = sym("linechanged");
    s.newobject = sym("newobject");
    s.free = sym("free");
    s.color = sym("color");
    s.hidden = sym("hidden");
    s.lineconnected = sym("lineconnected");
    s.linedisconnected = sym("linedisconnected");
    s.patchlineupdate = sym("patchlineupdate");
    s.patchlinecolor = sym("patchlinecolor");
    s.midpoints = sym("midpoints");
    s.disabled = sym("disabled");
    s.source = sym("source");
    s.destination = sym("destination");
    s.order = sym("order");
    s.watchpoint_id = sym("watchpoint_id");
    s.watchpoint_flags = sym("watchpoint_flags");
    s.signal = sym("signal");
    s.multichannelsignal = sym("multichannelsignal");
    s.vzt_matrix = sym("vzt_matrix");
    s.vzt_gl_texture = sym("vzt_gl_texture");
    s.animate = sym("animate");
    s.wuvo = sym("wuvo");
    s.classnamespace = sym("classnamespace");
    s.imprint = sym("imprint");
    s.default_sigplcolor = sym("default_sigplcolor");
    s.default_matrixplcolor = sym("default_matrixplcolor");
    s.default_multichannelplcolor = sym("default_multichannelplcolor");
    s.default_plcolor = sym("default_plcolor");
    s.watchpoint_gotmessage = sym("watchpoint_gotmessage");
    s.endprobe = sym("endprobe");
    s.empty = sym("");
}

void jpatchline_initclass(void)
{
    static std::once_flag once;
    // call_once makes repeated calls harmless, and a thread that arrives during the first run
    // waits until the class is complete.
    std::call_once(once, [] {
        // Comes first because what follows, from the attribute functions to the paint methods, may
        // use g_jpl.
        jpatchline_makesyms();
        t_kivclass *c = class_new("jpatchline", jpl_method(jpatchline_new), jpl_method(jpatchline_free),
                                  sizeof(t_jpatchline), nullptr, A_GIMME, 0);
        addattr(c, "startpoint", "float64", jpl_method(attr_getstartpoint), nullptr);
        addattr(c, "endpoint", "float64", jpl_method(attr_getendpoint), nullptr);
        addattr(c, "nummidpoints", "long", jpl_method(attr_getnummidpoints), nullptr);
        addattr(c, "midpoints", "float64", jpl_method(attr_getmidpoints), jpl_method(attr_setmidpoints));
        addattr(c, "allpoints", "float64", jpl_method(attr_getallpoints), nullptr);
        addattr(c, "box1", "object", jpl_method(attr_getbox1), nullptr);
        addattr(c, "outletnum", "long", jpl_method(attr_getoutletnum), nullptr);
        addattr(c, "box2", "object", jpl_method(attr_getbox2), nullptr);
        addattr(c, "inletnum", "long", jpl_method(attr_getinletnum), nullptr);
        addattr(c, "pending", "char", jpl_method(attr_getpending), nullptr);
        addattr(c, "hidden", "char", jpl_method(attr_gethidden), jpl_method(attr_sethidden));
        // The attribute is called "patchlinecolor", while a patcher document stores the same value
        // under "color". jpatchline_new translates between the two.
        addattr(c, "patchlinecolor", "float64", jpl_method(attr_getcolor), jpl_method(attr_setcolor));
        class_attr_addattr_parse(c, "patchlinecolor", "style", sym("symbol"), 0, "rgba");
        class_attr_addattr_parse(c, "patchlinecolor", "label", sym("symbol"), 0, "Color");
        class_attr_addattr_parse(c, "patchlinecolor", "defaultattr", sym("long"), 0, "1");
        addattr(c, "straightthresh", "float64", jpl_method(attr_getstraightthresh),
                jpl_method(attr_setstraightthresh));
        addattr(c, "straightstart", "char", jpl_method(attr_getstraightstart),
                jpl_method(attr_setstraightstart));
        addattr(c, "straightend", "char", jpl_method(attr_getstraightend), jpl_method(attr_setstraightend));
        addattr(c, "nextline", "object", jpl_method(attr_getnextline), nullptr);
        addattr(c, "wiretap", "object", jpl_method(attr_getwiretap), nullptr);
        addattr(c, "wiretap_info", "long", jpl_method(attr_getwiretapinfo), jpl_method(attr_setwiretapinfo));
        addattr(c, "inlet", "object", jpl_method(attr_getinlet), nullptr);
        addattr(c, "outlet", "object", jpl_method(attr_getoutlet), nullptr);
        addattr(c, "colorattrname", "symbol", jpl_method(attr_getcolorattrname), nullptr);
        addattr(c, "disabled", "char", jpl_method(attr_getdisabled), jpl_method(attr_setdisabled));
        addattr(c, "defpaintmethod", "symbol", jpl_method(attr_getdefpaintmethod),
                jpl_method(attr_setdefpaintmethod));
        addattr(c, "editactive", "char", jpl_method(attr_geteditactive), jpl_method(attr_seteditactive));
        addattr(c, "paintcolor", "atom", jpl_method(attr_getpaintcolor), nullptr);
        addattr(c, "channels", "atom", jpl_method(attr_getchannels), nullptr);

        // The argument types listed here must match the C parameters of each function, because the
        // message call is built from them.
        class_addmethod(c, jpl_method(jpatchline_insertsegment), "insertsegment", A_LONG, A_FLOAT, A_FLOAT,
                        0);
        class_addmethod(c, jpl_method(jpatchline_removesegment), "removesegment", A_LONG, 0);
        class_addmethod(c, jpl_method(jpatchline_completeconnection), "completeconnection", A_OBJ, A_LONG, 0);
        class_addmethod(c, jpl_method(jpatchline_setmidpoint), "setmidpoint", A_LONG, A_FLOAT, A_FLOAT, 0);
        class_addmethod(c, jpl_method(jpatchline_offsetmidpoints), "offsetmidpoints", A_FLOAT, A_FLOAT, 0);
        class_addmethod(c, jpl_method(jpatchline_movesegment), "movesegment", A_GIMMEBACK, 0);
        class_addmethod(c, jpl_method(jpatchline_hittest), "hittest", A_GIMMEBACK, 0);
        class_addmethod(c, jpl_method(jpatchline_straighten), "straighten", A_GIMMEBACK, 0);
        class_addmethod(c, jpl_method(jpatchline_lineup), "lineup", 0);
        // The A_CANT entries receive raw C arguments, such as a t_rect pointer for "getbounds".
        // Nothing converts them, so a changed signature has to be changed at the callers as well.
        class_addmethod(c, jpl_method(jpatchline_appendtodictionary), "appendtodictionary", A_CANT, 0);
        class_addmethod(c, jpl_method(jpatchline_getbounds_msg), "getbounds", A_CANT, 0);
        class_addmethod(c, jpl_method(jpatchline_paint), "paint", A_CANT, 0);
        class_addmethod(c, jpl_method(jpatchline_animatetask), "animate", A_CANT, 0);
        class_addmethod(c, jpl_method(jpatchline_notify), "notify", A_CANT, 0);
        jpatchline_probes_addmethods(c);
        class_addmethod(c, jpl_method(jpatchline_defaultattr), "defaultattr", A_CANT, 0);
        class_addmethod(c, jpl_method(jpatchline_setdefaultattr), "setdefaultattr", A_CANT, 0);
        class_register(sym("nobox"), c);
        // Set only after registration, since jpatchline_new takes a non-null pointer to mean that
        // the class can be used.
        s_jpatchline_class = c;
        jpatchline_register_builtin_paintmethods();
        jpatchline_define_curvedpref();
    });
}

t_jpatchline_midpoints *jpatchline_midpoints_new(t_atom_long capacity)
{
    // Small requests are raised to 10 points, so a new cord can take some midpoints before the
    // block has to grow.
    if (capacity < 10)
        capacity = 10;
    // Header and points share one block, two doubles a point. Capacity 10 asks for 160 bytes after
    // the header, and a single sysmem_freeptr in jpatchline_free releases everything.
    const size_t bytes = sizeof(t_jpatchline_midpoints) + sizeof(double) * 2 * static_cast<size_t>(capacity);
    auto *m = static_cast<t_jpatchline_midpoints *>(sysmem_newptrclear(static_cast<long>(bytes)));
    if (m) {
        m->count = 0;
        m->capacity = capacity;
    }
    return m;
}

void jpatchline_linenotify(t_jpatchline *x, t_symbol *msg)
{
    // Cords without a patcher are skipped silently, so setters can call this without a test of
    // their own.
    if (x && x->patcher)
        patcherseam_linenotify(jpl_patcherobj(x), reinterpret_cast<t_object *>(x), msg);
}

t_jrgba jpatchline_patchercolor(t_jpatchline *x)
{
    // The last resort, used when there is no patcher or when the patcher has no colour at all.
    t_jrgba c = {0.8, 0.8, 0.8, 0.9};
    if (!x || !x->patcher)
        return c;
    // The style attribute first; a patcher without a style answers with its
    // stored colour, and one that never had one with its default cord colour.
    // Every cord a load makes reads the same patcher's style colour.
    struct t_stylecolour {
        // The flag makes a failed lookup an answer that can be remembered too. Without it, a
        // patcher lacking a style colour would look the same as one whose style colour is all
        // zeros.
        bool found;
        t_jrgba colour;
    };
    thread_local t_loadmemo<t_stylecolour> memo;
    t_object *patcher = jpl_patcherobj(x);
    const t_stylecolour styled = loadmemo_read(memo, patcher, [&] {
        double v[4];
        // Exactly four components are required; a shorter answer counts as no style colour and the
        // stored colours are tried next.
        if (object_attr_getdouble_array(patcher, g_jpl.patchlinecolor, 4, v) == 4)
            return t_stylecolour{true, {v[0], v[1], v[2], v[3]}};
        return t_stylecolour{false, {}};
    });
    if (styled.found)
        return styled.colour;
    // A colour counts as unset only if all four parts are zero. Opaque black, 0 0 0 1, is a real
    // choice and is used.
    auto unset = [](const t_jrgba &k) { return k.red == 0 && k.green == 0 && k.blue == 0 && k.alpha == 0; };
    if (!unset(x->patcher->patchlinecolor))
        return x->patcher->patchlinecolor;
    if (!unset(x->patcher->default_plcolor))
        return x->patcher->default_plcolor;
    return c;
}

bool jpatchline_inwuvo(t_jpatchline *x)
{
    // Comparing pointers is enough because symbols are unique for each name.
    return x && x->patcher && x->patcher->classnamespace == g_jpl.wuvo;
}

void *jpatchline_new(t_symbol *, long argc, t_atom *argv)
{
    // The first cord sets up the class on demand, so callers need not call jpatchline_initclass
    // themselves. It has to precede the dictionary branch, which uses keys from g_jpl.
    if (!s_jpatchline_class)
        jpatchline_initclass();
    // The first argument must be the patcher object. After it come either a dictionary or up to
    // two pairs of box and index.
    if (argc < 1 || !argv || atom_gettype(argv) != A_OBJ || !atom_getobj(argv)) {
        error("jpatchline_new: missing patcher");
        return nullptr;
    }
    t_object *patcher = static_cast<t_object *>(atom_getobj(argv));
    t_dictionary *d = nullptr;
    t_object *box1 = nullptr, *box2 = nullptr;
    t_atom_long outletnum = -1, inletnum = -1;

    // The two ends, each as a box atom and an index atom (fewer: loose end).
    const t_atom *ends[2][2] = {{nullptr, nullptr}, {nullptr, nullptr}};
    if (argc >= 2 && atom_gettype(argv + 1) == A_OBJ &&
        is_dictionary(static_cast<t_object *>(atom_getobj(argv + 1)))) {
        d = static_cast<t_dictionary *>(atom_getobj(argv + 1));
        t_symbol *keys[2] = {g_jpl.source, g_jpl.destination};
        for (int e = 0; e < 2; e++) {
            long ac = 0;
            t_atom *av = nullptr;
            // An end needs both its box and its index. A missing or shorter entry leaves the end
            // null, which means loose.
            if (dictionary_getatoms(d, keys[e], &ac, &av) == 0 && ac >= 2) {
                ends[e][0] = av;
                ends[e][1] = av + 1;
            }
        }
    } else {
        // The source pair needs argc >= 3 and the destination pair argc >= 5. With four arguments
        // the fourth is ignored and the cord is loose at its destination.
        for (int e = 0; e < 2; e++)
            if (argc >= 3 + 2 * e) {
                ends[e][0] = argv + 1 + 2 * e;
                ends[e][1] = argv + 2 + 2 * e;
            }
    }
    for (int e = 0; e < 2; e++) {
        if (!ends[e][0])
            continue;
        t_object *b = nullptr;
        // Nothing has been allocated at this point, so a box that cannot be found ends the call
        // without any cleanup.
        if (!resolve_end(patcher, ends[e][0], &b))
            return nullptr;
        const t_atom_long n = atom_getlong(ends[e][1]);
        (e == 0 ? box1 : box2) = b;
        (e == 0 ? outletnum : inletnum) = n;
    }

    if (box1 && !jpl_box(box1)->bogus && outletnum >= jbox_numoutlets(box1))
        object_error(box1, "%s", str_tr("patchcord outlet out of range: deleting patchcord"));
    // One end may be loose but not both; a cord with no box at all is not created.
    if (!box1 && !box2)
        return nullptr;
    // An index is checked only for an end that has a box. A loose end may carry any number, since
    // it is replaced by -1 below.
    if ((box1 && outletnum < 0) || (box2 && inletnum < 0))
        return nullptr;

    auto *x = static_cast<t_jpatchline *>(object_alloc(s_jpatchline_class));
    if (!x)
        return nullptr;
    // The patcher must be set before the colour and namespace queries further down, which read it
    // from the cord.
    x->patcher = reinterpret_cast<t_jpatcher *>(patcher);
    x->midpoints = jpatchline_midpoints_new(10);
    if (!x->midpoints) {
        // object_free runs jpatchline_free on this unfinished cord. It is not in the announced set
        // yet, so no "free" message goes out and nothing is unlinked.
        object_free(x);
        return nullptr;
    }
    // From here an index of -1 goes together with a null box, on both ends.
    x->box1 = box1;
    x->outletnum = box1 ? outletnum : -1;
    x->box2 = box2;
    x->inletnum = box2 ? inletnum : -1;
    jbox_io_cordschanged();
    // A loose cord already knows the outlet (inlet) it is drawn from, so
    // that it looks like what it will carry.
    x->outlet = box1 ? static_cast<t_outlet *>(jbox_getoutlet(box1, static_cast<long>(outletnum))) : nullptr;
    x->inlet = box2 ? jbox_getinlet(box2, static_cast<long>(inletnum)) : nullptr;
    x->straightthresh = 6.0;
    x->color = jpatchline_patchercolor(x);
    // The colour just copied is the patcher's, so the cord starts out as a follower. Only a set
    // that differs from it marks the colour as the cord's own.
    x->owncolor = 0;
    x->lastorder = -1;

    // In this namespace an outlet is switched off as soon as a cord is made from it, before the
    // connection is completed.
    if (x->outlet && jpatchline_inwuvo(x))
        outlet_enable(x->outlet, 0);

    if (box1 && box2) {
        // Not plugged yet: completing may fail and the half-made cord goes.
        x->outlet = nullptr;
        x->inlet = nullptr;
        // A nonzero result means that the connection was refused. The cord has not been linked to
        // the patcher or announced, so it can go without anyone having heard of it.
        if (jpatchline_completeconnection_animated(x, nullptr, 0, 0) != 0) {
            object_free(x);
            return nullptr;
        }
    }

    if (d) {
        // The left symbol is the key in the document and the right one the attribute to set. They
        // differ only for the colour, so a new saved attribute needs one more row here and a
        // matching entry in jpatchline_appendtodictionary.
        const struct {
            t_symbol *key, *attr;
        } k_applied[] = {{g_jpl.hidden, g_jpl.hidden},
                         {g_jpl.color, g_jpl.patchlinecolor},
                         {g_jpl.midpoints, g_jpl.midpoints},
                         {g_jpl.disabled, g_jpl.disabled}};
        for (const auto &r : k_applied) {
            long ac = 0;
            t_atom *av = nullptr;
            // Setting through the attributes runs their setters, so a saved colour equal to the
            // patcher's leaves owncolor at 0. Absent keys keep the defaults set above.
            if (dictionary_getatoms(d, r.key, &ac, &av) == 0 && ac > 0)
                object_attr_setvalueof(reinterpret_cast<t_object *>(x), r.attr, ac, av);
        }
    }

    jpatchline_initpaintmethod(x);
    // Link first, then record, then announce: listeners to "newobject" find the cord in the
    // patcher's list, and jpatchline_free knows from the set that it has to undo both.
    patchlineseam_linkline(patcher, reinterpret_cast<t_object *>(x));
    announced().insert(x);
    jpatchline_linenotify(x, g_jpl.newobject);

    // A watchpoint is restored only if both its id and its flags were saved. This comes after the
    // announcement, when the cord is already in its patcher.
    if (d && dictionary_hasentry(d, g_jpl.watchpoint_id) && dictionary_hasentry(d, g_jpl.watchpoint_flags)) {
        t_atom_long id = 0, flags = 0;
        dictionary_getlong(d, g_jpl.watchpoint_id, &id);
        dictionary_getlong(d, g_jpl.watchpoint_flags, &flags);
        x->watchpoint_id = id;
        x->watchpoint_flags = flags;
        patchlineseam_watchpoint_add(x, id, flags);
    }
    // Starting from the outlet's present count means that deliveries made before this cord existed
    // are not taken for its own.
    x->outletcount = x->outlet ? x->outlet->o_deliverycount : 0;
    return x;
}

void jpatchline_free(t_jpatchline *x)
{
    // Runs for finished cords and for those given up halfway in jpatchline_new, so each step tests
    // the state it is about to undo. Animations stop first, while the cord is still whole.
    jpatchline_cancelanimations(x);
    if (x->box1 && x->outlet)
        patchlineseam_eventprobe_clear(x->outlet, x);
    // The outlet points back to the cord that is probing it. The pointer is cleared only if it is
    // this cord, since another cord on the same outlet may hold it.
    if (x->outlet && x->outlet->o_probecord == x)
        x->outlet->o_probecord = nullptr;
    if (x->plugged && x->box1 && x->box2) {
        // The probe has to end while the cord is still plugged and both boxes are known, so it
        // goes before the unplugging.
        if (x->probing)
            patchlineseam_endprobe(x);
        jpatchline_unplug(x);
    }
    // erase returns 1 only for a cord that was announced, so the test and the removal are a single
    // step. The message is sent before unlinking, while the cord is still in the patcher's list.
    if (announced().erase(x)) {
        jpatchline_linenotify(x, g_jpl.free);
        patchlineseam_unlinkline(jpl_patcherobj(x), reinterpret_cast<t_object *>(x));
    }
    sysmem_freeptr(x->midpoints);
    x->midpoints = nullptr;
    jpatchline_freepath(x);
    if (x->pathcontext) {
        // The drawing services may be absent; the context is then just dropped from the cord.
        if (const t_patchline_draw_services *g = patchlineseam_draw(); g && g->context_destroy)
            g->context_destroy(x->pathcontext);
        x->pathcontext = nullptr;
    }
    // The debugger forgets the cord's probe before it goes.
    jpatchline_dropwiretap(x);
    // The boxes are cleared only now because the steps above still need them; jbox_io_cordschanged
    // is then called with the cord already detached, as it was called in jpatchline_new once the
    // boxes were set.
    x->box1 = x->box2 = nullptr;
    jbox_io_cordschanged();
    x->outlet = nullptr;
    x->inlet = nullptr;
}

void jpatchline_notifychanged(t_jpatchline *x)
{
    if (!x)
        return;
    // The cached path is dropped before the message goes out. A listener that asks for the bounds
    // in response then makes jpatchline_getbounds build a new path.
    jpatchline_freepath(x);
    jpatchline_linenotify(x, g_jpl.linechanged);
}

void jpatchline_setcolor(t_jpatchline *x, t_jrgba *c)
{
    if (!x || !c)
        return;
    x->color = *c;
    const t_jrgba p = jpatchline_patchercolor(x);
    // The comparison is exact. Choosing the very colour of the patcher turns the cord back into a
    // follower, while red 0.79 against 0.8 makes the colour its own.
    x->owncolor =
        (c->red == p.red && c->green == p.green && c->blue == p.blue && c->alpha == p.alpha) ? 0 : 1;
    jpatchline_linenotify(x, g_jpl.color);
}

long jpatchline_defaultattr(t_jpatchline *x, t_symbol *)
{
    // Default means that the cord follows its patcher's colour; x->color may hold something else
    // meanwhile.
    return x && !x->owncolor ? 1 : 0;
}

void jpatchline_setdefaultattr(t_jpatchline *x, t_symbol *, long isdefault, long redraw)
{
    if (!x)
        return;
    // Only the flag changes. x->color stays, so turning the default off again brings back the
    // colour last stored.
    x->owncolor = isdefault ? 0 : 1;
    if (redraw)
        jpatchline_notifychanged(x);
}

t_dictionary *jpatchline_getformatting(t_jpatchline *x)
{
    if (!x)
        return nullptr;
    t_dictionary *d = dictionary_new();
    if (!d)
        return nullptr;
    // The caller gets a new dictionary to dispose of. The colour is left out for a cord that
    // follows its patcher, so pasting this formatting does not pin the patcher's colour on another
    // cord.
    if (x->owncolor)
        dictionary_appendjrgba(d, g_jpl.patchlinecolor, &x->color);
    // Unlike in a saved document, zeros are written too, so that applying the formatting can also
    // show or enable a cord.
    dictionary_appendlong(d, g_jpl.disabled, x->disabled);
    dictionary_appendlong(d, g_jpl.hidden, x->hidden);
    return d;
}

void jpatchline_applyformatting(t_jpatchline *x, t_dictionary *d)
{
    if (!x || !d)
        return;
    t_object *o = reinterpret_cast<t_object *>(x);
    long ac = 0;
    t_atom *av = nullptr;
    // Uses the attribute name as key, as jpatchline_getformatting does, and not the "color" of
    // documents. Fewer than three atoms would be refused by the setter, so they are skipped here.
    if (dictionary_getatoms(d, g_jpl.patchlinecolor, &ac, &av) == 0 && ac >= 3)
        object_attr_setvalueof(o, g_jpl.patchlinecolor, ac, av);
    // A missing key leaves that attribute of the cord as it is.
    for (t_symbol *k : {g_jpl.hidden, g_jpl.disabled})
        if (dictionary_getatoms(d, k, &ac, &av) == 0 && ac > 0)
            object_attr_setvalueof(o, k, ac, av);
}

t_symbol *jpatchline_gettype(t_jpatchline *x)
{
    if (!x)
        return nullptr;
    // The source decides the type whenever there is an outlet; the inlet is asked only for a cord
    // drawn backwards from its destination.
    if (x->outlet)
        return x->outlet->o_type;
    // Only a proper inlet declares a selector; inlet 0 may be the object itself.
    if (x->inlet && object_classname(x->inlet) == sym("inlet"))
        return static_cast<t_inlet *>(x->inlet)->i_selector;
    return nullptr;
}

long jpatchline_istype(t_jpatchline *x, t_symbol *type)
{
    // An unknown type matches nothing: a null type argument gives 0 even if the cord's own type is
    // null.
    return x && type && jpatchline_gettype(x) == type ? 1 : 0;
}

void jpatchline_getbounds(t_jpatchline *x, t_rect *r)
{
    if (!r)
        return;
    *r = {0, 0, 0, 0};
    if (!x)
        return;
    // The bounds are a by-product of the path, so they are current only while a path exists. If
    // none can be built the rectangle stays zero.
    if (!x->path)
        jpatchline_updatepath(x);
    if (x->path)
        *r = x->bounds;
}

t_kiv_err jpatchline_appendtodictionary(t_jpatchline *x, t_dictionary *d)
{
    if (!x || !d)
        return -2;
    // Both ends are written even if one is loose, and with two atoms each, since jpatchline_new
    // ignores an end with fewer.
    t_atom a[2];
    atom_setsym(a, x->box1 ? jpl_box(x->box1)->id : g_jpl.empty);
    atom_setlong(a + 1, x->outletnum);
    dictionary_appendatoms(d, g_jpl.source, 2, a);
    atom_setsym(a, x->box2 ? jpl_box(x->box2)->id : g_jpl.empty);
    atom_setlong(a + 1, x->inletnum);
    dictionary_appendatoms(d, g_jpl.destination, 2, a);
    if (x->hidden)
        dictionary_appendlong(d, g_jpl.hidden, 1);
    // A patcher with "imprint" set also writes the colours its cords merely follow. Such a cord
    // keeps its look when loaded into a patcher of another colour, where the setter then marks it
    // as its own.
    if (x->owncolor || (x->patcher && object_attr_getlong(jpl_patcherobj(x), g_jpl.imprint))) {
        t_jrgba c = x->owncolor ? x->color : jpatchline_patchercolor(x);
        dictionary_appendjrgba(d, sym("color"), &c);
    }
    // The key is left out for a straight cord; jpatchline_new then keeps its empty trail.
    if (const t_atom_long n = jpl_count(x)) {
        auto *av = static_cast<t_atom *>(sysmem_newptr(static_cast<long>(sizeof(t_atom) * 2 * n)));
        if (!av)
            return -4;
        for (t_atom_long i = 0; i < n; i++) {
            atom_setfloat(av + 2 * i, jpl_pt(x, i)[0]);
            atom_setfloat(av + 2 * i + 1, jpl_pt(x, i)[1]);
        }
        dictionary_appendatoms(d, g_jpl.midpoints, static_cast<long>(2 * n), av);
        sysmem_freeptr(av);
    }
    // Both keys are written together, as jpatchline_new restores a watchpoint only when it finds
    // both.
    if (x->wiretap) {
        dictionary_appendlong(d, g_jpl.watchpoint_id, wiretap_get_id(x->wiretap));
        dictionary_appendlong(d, g_jpl.watchpoint_flags, wiretap_get_flags(x->wiretap));
    }
    if (x->disabled)
        dictionary_appendlong(d, g_jpl.disabled, 1);
    // The order matters only when one outlet feeds several cords. A negative order is not written,
    // and jpatchline_new does not read this key.
    if (x->outlet && x->inlet && outlet_hasmultipleconnections(x->outlet)) {
        const t_atom_long order = outlet_getorder(x->outlet, x->inlet);
        if (order >= 0)
            dictionary_appendlong(d, g_jpl.order, order);
    }
    return 0;
}
