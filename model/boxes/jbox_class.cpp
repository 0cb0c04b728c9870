// Turning a class into a box class: the common box attributes with their
// getters and setters, the box messages, and the options a class chooses
// with its features word.

#include "kernel/seams/docs_services.h"
#include "model/attr_decl_builder.h"
#include "model/boxes/jbox_order.h"
#include "model/boxes/jbox_internal.h"
#include "model/patcher/jpatcher_boxids.h"
#include "model/patcher/jpatcher_script.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <initializer_list>

// Hands every caller one shared table of interned symbols. gensym gives the same pointer for the
// same text, so code here tests names with == on these members instead of comparing strings.
const t_jbox_syms &jbox_syms()
{
    // A function-local static is initialised once, on the first call, and the language makes later
    // or simultaneous callers wait for that. The lambda lets the table be filled step by step and
    // still end up const.
    static const t_jbox_syms s = [] {
        // The braces zero the struct first, so a member that gets no line below is a null pointer.
        // A member added to t_jbox_syms needs its own line here before it can be compared or used.
        t_jbox_syms k{};
        auto g = gensym;
        k.empty = g("");
        k.patching_rect = g("patching_rect");
        k.presentation_rect = g("presentation_rect");
        k.rect = g("rect");
        k.patching_position = g("patching_position");
        k.presentation_position = g("presentation_position");
        k.patching_size = g("patching_size");
        k.presentation_size = g("presentation_size");
        k.presentation = g("presentation");
        k.text = g("text");
        k.textfield = g("textfield");
        k.kivclass = g("kivclass");
        k.newobj = g("newobj");
        k.message = g("message");
        k.comment = g("comment");
        k.id = g("id");
        k.hidden = g("hidden");
        k.newobject = g("newobject");
        k.free = g("free");
        k.textchanged = g("textchanged");
        k.inletoutlet = g("inletoutlet");
        k.color = g("color");
        k.annotation = g("annotation");
        k.opaque = g("opaque");
        k.useimagebuffer = g("useimagebuffer");
        k.attr_modified = g("attr_modified");
        k.frozen = g("frozen");
        k.autofrozen = g("autofrozen");
        k.freezevalue = g("freezevalue");
        k.frozen_text = g("frozen_text");
        k.invisible = g("invisible");
        k.replaced_args = g("replaced_args");
        k.boxtextinfo = g("boxtextinfo");
        k.frozen_pendingattrs = g("frozen_pendingattrs");
        k.saved_attribute_attributes = g("saved_attribute_attributes");
        k.boxtextmeasurements = g("boxtextmeasurements");
        k.instance_attributes = g("instance_attributes");
        k.instanceattr = g("instanceattr");
        k.frozen_box_attributes = g("frozen_box_attributes");
        k.valueof = g("valueof");
        k.ready = g("ready");
        k.nextfocus = g("nextfocus");
        k.prevfocus = g("prevfocus");
        k.textjustification = g("textjustification");
        k.textcolor = g("textcolor");
        k.fontname = g("fontname");
        k.fontface = g("fontface");
        k.fontsize = g("fontsize");
        k.fixwidth = g("fixwidth");
        k.linecount = g("linecount");
        k.presentation_linecount = g("presentation_linecount");
        k.orderbefore = g("orderbefore");
        k.orderfront = g("orderfront");
        k.prototypename = g("prototypename");
        k.jspainterfile = g("jspainterfile");
        k.legacydefault = g("legacydefault");
        k.legacyexception = g("legacyexception");
        k.legacydefaults = g("legacydefaults");
        k.arguments = g("arguments");
        k.imbed = g("imbed");
        k.oksize = g("oksize");
        k.min = g("min");
        k.max = g("max");
        k.measuretext = g("measuretext");
        k.fontfixwidth = g("fontfixwidth");
        k.understands = g("understands");
        k.pupdate = g("pupdate");
        k.subpatcher = g("subpatcher");
        k.connectionaccept = g("connectionaccept");
        k.inlet = g("inlet");
        k.outlet = g("outlet");
        // jinlet and joutlet hold the very same symbols as inlet and outlet, so a pointer
        // comparison cannot tell the two pairs apart.
        k.jinlet = g("inlet");
        k.joutlet = g("outlet");
        k.bold = g("bold");
        k.italic = g("italic");
        k.bold_italic = g("bold_italic");
        k.droprole_locked = g("droprole_locked");
        k.droprole_unlocked = g("droprole_unlocked");
        k.box = g("box");
        k.useellipsis = g("useellipsis");
        k.fileversion = g("fileversion");
        k.hinttrack = g("hinttrack");
        k.hint = g("hint");
        k.varname = g("varname");
        k.background = g("background");
        k.ignoreclick = g("ignoreclick");
        k.nobox = g("nobox");
        k.sharp_p = g("#P");
        k.sharp_b = g("#B");
        k.g_newest = g("g_kiv_newest");
        k.g_newest_box = g("g_kiv_newest_box");
        k.autocompletion = g("autocompletion");
        k.dragtarget = g("dragtarget");
        k.jbox_instances = g("jbox_instances");
        k.jbox_bytecount = g("jbox_bytecount");
        // long and char are C++ keywords, so members for the type names cannot simply repeat their
        // text; the sym_ prefix is on the whole group.
        k.sym_float64 = g("float64");
        k.sym_long = g("long");
        k.sym_char = g("char");
        k.sym_symbol = g("symbol");
        k.sym_object = g("object");
        k.sym_atom = g("atom");
        k.jboxattr = g("jboxattr");
        k.style = g("style");
        k.stylealias = g("stylealias");
        return k;
    }();
    return s;
}

// Returns a pointer into the box itself, not a copy, so a write through it changes the box without
// telling anyone. Only the two full rectangle names are known: "rect", a null name or a null box
// gives null, which the caller must test for as size_of does.
t_rect *jbox_rectfor(t_jbox *b, t_symbol *name)
{
    if (!b)
        return nullptr;
    if (name == jbox_syms().patching_rect)
        return &b->patching_rect;
    if (name == jbox_syms().presentation_rect)
        return &b->presentation_rect;
    return nullptr;
}

// A null patcher and a patcher with no view list both count as zero views, so callers need no test
// of their own.
long jbox_patcher_visibleviews(t_jpatcher *p)
{
    return (p && p->views) ? static_cast<long>(linklist_getsize(p->views)) : 0;
}

// Turns the method lookup into a plain 1 or 0. A null object or selector answers 0 before any
// lookup is made.
long jbox_classhasmethod(t_object *x, t_symbol *sel)
{
    return (x && sel && zgetfn(x, sel)) ? 1 : 0;
}

// Converts a palette index to a colour with components from 0 to 1 and alpha fixed at 1. Index 2
// holds 255, 189, 156 and comes out as about 1.0, 0.74, 0.61. The caller must pass a real c, which
// is written in every case.
void jbox_palette(long index, t_jrgba *c)
{
    static const unsigned char k[16][3] = {
        {255, 255, 255}, {204, 156, 97},  {255, 189, 156}, {204, 140, 140}, {255, 156, 156}, {255, 227, 23},
        {40, 204, 140},  {74, 156, 97},   {97, 156, 156},  {156, 179, 255}, {194, 181, 207}, {153, 153, 255},
        {102, 102, 204}, {153, 102, 153}, {255, 92, 174},  {255, 138, 215}};
    // An index outside 0 to 15 falls back to entry 0, white, so the table is never read out of
    // bounds and callers get no error.
    if (index < 0 || index > 15)
        index = 0;
    *c = {k[index][0] / 255.0, k[index][1] / 255.0, k[index][2] / 255.0, 1};
}

namespace
{

// These words go into the flags argument of the declarations further down. The flag and the setter
// are separate matters: id and one form of ignoreclick are declared with k_readonly and still pass
// a setter.
constexpr long k_readonly = 770;
constexpr long k_internal = 768;
constexpr long k_setonly = 257;

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// The getters and setters below dereference the result without testing it, so they may only be
// installed on classes whose objects are boxes.
t_jbox *jb(t_object *x)
{
    return jbox_cast(x);
}

// Gets room for n atoms in the caller's argc and argv, and turns any failure into the one
// out-of-memory code. The alloc flag is not passed on. Each caller must test the result before
// writing to *argv.
long answer(long *argc, t_atom **argv, long n)
{
    char alloc = 0;
    return atom_alloc_array(n, argc, argv, &alloc) == 0 ? 0 : KIV_ERR_OUT_OF_MEM;
}

// Here v must hold at least n doubles. On failure nothing is written to the atoms.
long answer_floats(long *argc, t_atom **argv, const double *v, long n)
{
    if (answer(argc, argv, n) != 0)
        return KIV_ERR_OUT_OF_MEM;
    for (long i = 0; i < n; i++)
        atom_setfloat(*argv + i, v[i]);
    return 0;
}

// A null symbol is answered as the empty symbol, so getters may pass on a lookup result untested
// and the reader still gets an atom with a usable symbol in it.
long answer_sym(long *argc, t_atom **argv, t_symbol *s)
{
    if (answer(argc, argv, 1) != 0)
        return KIV_ERR_OUT_OF_MEM;
    atom_setsym(*argv, s ? s : jbox_syms().empty);
    return 0;
}

// A null object is a valid answer: the reader gets one atom holding null, not an empty list. The
// nextobject and prevobject getters rely on this at the ends of the box list.
long answer_obj(long *argc, t_atom **argv, void *o)
{
    if (answer(argc, argv, 1) != 0)
        return KIV_ERR_OUT_OF_MEM;
    atom_setobj(*argv, o);
    return 0;
}

long answer_long(long *argc, t_atom **argv, t_atom_long v)
{
    if (answer(argc, argv, 1) != 0)
        return KIV_ERR_OUT_OF_MEM;
    atom_setlong(*argv, v);
    return 0;
}

// Accepts integers and floats alike and turns symbols away, so a word given as a size or font size
// is refused instead of being converted.
bool is_number(const t_atom *a)
{
    return atom_gettype(a) == A_LONG || atom_gettype(a) == A_FLOAT;
}

// Used when one attribute's setter changes the value of another: setting "rect" alters two other
// attributes, and each has to be reported under its own name.
void touch(t_object *x, t_symbol *name)
{
    object_attr_touch(x, name);
}

// ---------------------------------------------------------------- rectangles

long rect_set(t_object *x, t_object *, long argc, t_atom *argv)
{
    const t_jbox_syms &s = jbox_syms();
    if (!argv || argc < 1)
        return -1;
    // Both rectangles are attempted and touched even if the first one fails, so an error here does
    // not mean that nothing changed.
    const t_kiv_err a = jbox_setrect_fromatoms(x, s.presentation_rect, argc, argv);
    touch(x, s.presentation_rect);
    const t_kiv_err b = jbox_setrect_fromatoms(x, s.patching_rect, argc, argv);
    touch(x, s.patching_rect);
    // The presentation result wins: with a = 0 and b = -1 the answer is -1, and with both non-zero
    // it is a.
    return a ? a : b;
}

long patching_rect_set(t_object *x, t_object *, long argc, t_atom *argv)
{
    return jbox_setrect_fromatoms(x, jbox_syms().patching_rect, argc, argv);
}

long presentation_rect_set(t_object *x, t_object *, long argc, t_atom *argv)
{
    return jbox_setrect_fromatoms(x, jbox_syms().presentation_rect, argc, argv);
}

// A box that is not in the presentation answers its patching rectangle. With patching_rect 10 20
// 100 22 and presentation 0, reading presentation_rect gives 10 20 100 22 whatever the field
// holds. ppos_get and psize_get read the field directly, without this switch.
long presentation_rect_get(t_object *x, t_object *, long *argc, t_atom **argv)
{
    const t_rect &r = jb(x)->presentation ? jb(x)->presentation_rect : jb(x)->patching_rect;
    const double v[4] = {r.x, r.y, r.width, r.height};
    return answer_floats(argc, argv, v, 4);
}

long position_set(t_object *x, t_object *, long argc, t_atom *argv)
{
    if (!argv || argc < 1)
        return -1;
    // Only the origin is passed on: for "30 40 100 20" the helper sees 30 40, so the extra atoms
    // cannot alter the size.
    const long n = argc > 2 ? 2 : argc;
    const t_kiv_err a = jbox_setrect_fromatoms(x, jbox_syms().presentation_rect, n, argv);
    const t_kiv_err b = jbox_setrect_fromatoms(x, jbox_syms().patching_rect, n, argv);
    return a ? a : b;
}

long ppos_set(t_object *x, t_object *, long argc, t_atom *argv)
{
    // The same cut to two atoms as in position_set, here for one rectangle. Empty input is not
    // tested here but left to the helper.
    return jbox_setrect_fromatoms(x, jbox_syms().presentation_rect, argc > 2 ? 2 : argc, argv);
}

long patpos_set(t_object *x, t_object *, long argc, t_atom *argv)
{
    return jbox_setrect_fromatoms(x, jbox_syms().patching_rect, argc > 2 ? 2 : argc, argv);
}

long ppos_get(t_object *x, t_object *, long *argc, t_atom **argv)
{
    const double v[2] = {jb(x)->presentation_rect.x, jb(x)->presentation_rect.y};
    return answer_floats(argc, argv, v, 2);
}

long patpos_get(t_object *x, t_object *, long *argc, t_atom **argv)
{
    const double v[2] = {jb(x)->patching_rect.x, jb(x)->patching_rect.y};
    return answer_floats(argc, argv, v, 2);
}

// A size keeps the rectangle's origin.
long size_of(t_object *x, t_symbol *name, long argc, t_atom *argv)
{
    // Exactly two numbers are required. Where a position drops extra atoms, a size with one or
    // three atoms is refused and the box stays as it was.
    if (!argv || argc != 2 || !is_number(argv) || !is_number(argv + 1))
        return -1;
    t_rect *r = jbox_rectfor(jb(x), name);
    if (!r)
        return -1;
    // For a rectangle at 10 20 and the input "100 50" this sets 10 20 100 50. Going through
    // jbox_setrect, and not writing through r, keeps the change on the same path as other
    // rectangle changes.
    jbox_setrect(x, name, r->x, r->y, atom_getfloat(argv), atom_getfloat(argv + 1));
    return 0;
}

long psize_set(t_object *x, t_object *, long argc, t_atom *argv)
{
    return size_of(x, jbox_syms().presentation_rect, argc, argv);
}

long patsize_set(t_object *x, t_object *, long argc, t_atom *argv)
{
    return size_of(x, jbox_syms().patching_rect, argc, argv);
}

long size_set(t_object *x, t_object *, long argc, t_atom *argv)
{
    // Stops at the first failure, unlike rect_set. Both calls check the same atoms, so malformed
    // input is refused by the first one and neither rectangle is touched.
    const long a = size_of(x, jbox_syms().presentation_rect, argc, argv);
    if (a != 0)
        return a;
    return size_of(x, jbox_syms().patching_rect, argc, argv);
}

long psize_get(t_object *x, t_object *, long *argc, t_atom **argv)
{
    const double v[2] = {jb(x)->presentation_rect.width, jb(x)->presentation_rect.height};
    return answer_floats(argc, argv, v, 2);
}

long patsize_get(t_object *x, t_object *, long *argc, t_atom **argv)
{
    const double v[2] = {jb(x)->patching_rect.width, jb(x)->patching_rect.height};
    return answer_floats(argc, argv, v, 2);
}

// ---------------------------------------------------------------- what the box holds

long kivclass_get(t_object *x, t_object *, long *argc, t_atom **argv)
{
    // Asks the held object, not the box, so the answer is the class of what the box contains. A
    // null name becomes the empty symbol in answer_sym.
    return answer_sym(argc, argv, object_classname(jbox_getobject(x)));
}

long object_get(t_object *x, t_object *, long *argc, t_atom **argv)
{
    return answer_obj(argc, argv, jbox_getobject(x));
}

long nextobject_get(t_object *x, t_object *, long *argc, t_atom **argv)
{
    // The neighbour comes from the order of the patcher's box list. out starts as null and stays
    // so for a box outside a patcher, and the caller then gets a null object instead of an error.
    t_jpatcher *p = jbox_patcher(x);
    void *out = nullptr;
    if (p && p->boxes)
        linklist_next(p->boxes, x, &out);
    return answer_obj(argc, argv, out);
}

long prevobject_get(t_object *x, t_object *, long *argc, t_atom **argv)
{
    t_jpatcher *p = jbox_patcher(x);
    void *out = nullptr;
    if (p && p->boxes)
        linklist_prev(p->boxes, x, &out);
    return answer_obj(argc, argv, out);
}

long kivfilename_get(t_object *x, t_object *, long *argc, t_atom **argv)
{
    // Both the class and its file name may be absent; either case answers the empty symbol.
    t_kivclass *c = object_class(jbox_getobject(x));
    return answer_sym(argc, argv, (c && c->filename) ? c->filename : jbox_syms().empty);
}

// What the inspector and the console call the box, worked out when asked:
// it follows the held object and its patcher's file name.
long description_get(t_object *x, t_object *, long *argc, t_atom **argv)
{
    return answer_sym(argc, argv, jbox_getdescription(x));
}

// ---------------------------------------------------------------- switches

long hidden_set(t_object *x, t_object *, long argc, t_atom *argv)
{
    if (!argv || argc < 1)
        return -1;
    // Any non-zero number is stored as 1, so 5 reads back as 1. The field is written before the
    // patcher is told, so that whoever reacts to the notice reads the new value. Setting the same
    // value again notifies again.
    jb(x)->hidden = atom_getlong(argv) != 0;
    if (jb(x)->patcher)
        patcherseam_boxnotify(jb(x)->patcher, x, jbox_syms().hidden);
    return 0;
}

long presentation_set(t_object *x, t_object *, long argc, t_atom *argv)
{
    if (!argv || argc < 1)
        return -1;
    jbox_setpresentation(x, atom_getlong(argv) != 0);
    return 0;
}

long background_set(t_object *x, t_object *, long argc, t_atom *argv)
{
    if (!argv || argc < 1)
        return -1;
    // A box changing layers goes to the back of its new layer.
    return jbox_setbackground(x, atom_getlong(argv) != 0) == 0 ? 0 : -1;
}

long ignoreclick_set(t_object *x, t_object *, long argc, t_atom *argv)
{
    if (!argv || argc < 1)
        return -1;
    // The old value has to be read before the field is overwritten, because the test below needs
    // both.
    const char old = jb(x)->ignoreclick;
    jb(x)->ignoreclick = atom_getlong(argv) != 0;
    if (jb(x)->patcher)
        patcherseam_boxnotify(jb(x)->patcher, x, jbox_syms().ignoreclick);
    // The annotation attribute is disabled while clicks are ignored. Going 0 to 1 disables it and
    // 1 to 0 enables it again; 0 to 0 skips the call, so a box that never ignored clicks keeps
    // whatever disabled state its class gave it.
    if (old || jb(x)->ignoreclick)
        object_attr_setdisabled(x, jbox_syms().annotation, jb(x)->ignoreclick);
    return 0;
}

long opaque_set(t_object *x, t_object *, long argc, t_atom *argv)
{
    if (!argv || argc < 1)
        return -1;
    // The number is kept as given and not reduced to 0 or 1, so 2 reads back as 2. It has to fit
    // in a char.
    jb(x)->opaque = static_cast<char>(atom_getlong(argv));
    if (jb(x)->patcher)
        patcherseam_boxnotify(jb(x)->patcher, x, jbox_syms().opaque);
    return 0;
}

long useimagebuffer_set(t_object *x, t_object *, long argc, t_atom *argv)
{
    if (!argv || argc < 1)
        return -1;
    jb(x)->useimagebuffer = static_cast<char>(atom_getlong(argv));
    if (jb(x)->patcher)
        patcherseam_boxnotify(jb(x)->patcher, x, jbox_syms().useimagebuffer);
    return 0;
}

// The name that is kept can differ from the one passed in, so code that needs the final name
// should read the attribute back after setting it.
long varname_set(t_object *x, t_object *, long argc, t_atom *argv)
{
    if (!argv || argc < 1 || atom_gettype(argv) != A_SYM)
        return -1;
    // Unique within the patcher: a name another box has is numbered.
    jbox_setname(x, atom_getsym(argv));
    return 0;
}

// ---------------------------------------------------------------- fonts and text

long fontname_set(t_object *x, t_object *, long argc, t_atom *argv)
{
    if (!argv || argc < 1 || atom_gettype(argv) != A_SYM)
        return -1;
    t_jbox *b = jb(x);
    // jbox_updatefont takes the whole font description. The symbol says which attribute is
    // changing, and the other three values are the box's present ones, passed again so that they
    // stay as they are.
    jbox_updatefont(x, jbox_syms().fontname, atom_getsym(argv), b->fontface, b->textjustification,
                    b->fontsize);
    return 0;
}

// Takes a style as a number or a word. An integer is passed on without a range check; a float or
// any other atom type leaves the font alone and still reports success.
long fontface_set(t_object *x, t_object *, long argc, t_atom *argv)
{
    if (!argv || argc < 1)
        return -1;
    const t_jbox_syms &s = jbox_syms();
    long face;
    if (atom_gettype(argv) == A_LONG) {
        face = static_cast<long>(atom_getlong(argv));
    } else if (atom_gettype(argv) == A_SYM) {
        t_symbol *w = atom_getsym(argv);
        // The numbers match the order of the enumvals list in the declaration: regular 0, bold 1,
        // italic 2, bold italic 3. The word for 3 is written with an underscore, and an unknown
        // word gives 0.
        face = w == s.bold ? 1 : w == s.italic ? 2 : w == s.bold_italic ? 3 : 0;
    } else {
        return 0;
    }
    t_jbox *b = jb(x);
    jbox_updatefont(x, s.fontface, b->fontname, face, b->textjustification, b->fontsize);
    return 0;
}

long fontsize_set(t_object *x, t_object *, long argc, t_atom *argv)
{
    if (!argv || argc < 1 || !is_number(argv))
        return -1;
    jbox_setfontsize(x, atom_getfloat(argv));
    return 0;
}

long textjustification_set(t_object *x, t_object *, long argc, t_atom *argv)
{
    // Input that is not an integer is ignored and reported as success, where fontname_set and
    // fontsize_set answer -1. The values 0, 1 and 2 stand for left, center and right, in the order
    // of the declared enumvals.
    if (!argv || argc < 1 || atom_gettype(argv) != A_LONG)
        return 0;
    t_jbox *b = jb(x);
    jbox_updatefont(x, jbox_syms().textjustification, b->fontname, b->fontface,
                    static_cast<long>(atom_getlong(argv)), b->fontsize);
    return 0;
}

long textcolor_get(t_object *x, t_object *, long *argc, t_atom **argv)
{
    t_jrgba c;
    // The colour lives in the text field, not in the box. If it cannot be had, the answer is
    // success with zero atoms, and c, which may be unset, is not read.
    if (patcherseam_textfield_gettextcolor(jb(x)->textfield, &c) != 0) {
        *argc = 0;
        return 0;
    }
    const double v[4] = {c.red, c.green, c.blue, c.alpha};
    return answer_floats(argc, argv, v, 4);
}

long textcolor_set(t_object *x, t_object *, long argc, t_atom *argv)
{
    // All four components are needed; alpha has no default here, unlike in color_set. A box
    // without a text field has nowhere to keep the colour and refuses it.
    if (!argv || argc < 4 || !jb(x)->textfield)
        return -1;
    const t_jrgba c = {atom_getfloat(argv), atom_getfloat(argv + 1), atom_getfloat(argv + 2),
                       atom_getfloat(argv + 3)};
    patcherseam_textfield_settextcolor(jb(x)->textfield, &c);
    return 0;
}

long boxatoms_get(t_object *x, t_object *, long *argc, t_atom **argv)
{
    // Answers the box text as plain atoms: separators and dollar arguments become symbols, and
    // other atoms are copied as they are. A box without a text buffer is an error, while an empty
    // buffer answers zero atoms.
    t_atombuf *t = jb(x)->boxtext;
    if (!t)
        return -1;
    const long n = static_cast<long>(t->count);
    // Asks for at least one atom so that empty text does not lead to a zero-length request; the
    // true count n is put into *argc at the end.
    if (answer(argc, argv, n > 0 ? n : 1) != 0)
        return KIV_ERR_OUT_OF_MEM;
    for (long i = 0; i < n; i++) {
        const t_atom *a = t->atoms + i;
        t_atom *o = *argv + i;
        // Large enough for the dollar case: a dollar sign, up to 20 characters of a 64-bit number,
        // a space and the closing zero come to 23 bytes.
        char text[64];
        switch (atom_gettype(a)) {
        case A_SEMI:
            atom_setsym(o, sym(";"));
            break;
        case A_COMMA:
            atom_setsym(o, sym(","));
            break;
        case A_DOLLAR:
            // The symbol's text includes a trailing space: argument 1 becomes "$1 ". Code that
            // compares these symbols has to allow for it.
            snprintf(text, sizeof text, "$%lld ", static_cast<long long>(a->value.w_long));
            atom_setsym(o, sym(text));
            break;
        case A_DOLLSYM: {
            const char *name = a->value.w_sym ? a->value.w_sym->name : "";
            // Two bytes on top of the name, one for the dollar sign and one for the closing zero:
            // the name "1-foo" needs 5 + 2 = 7. Symbol names have no fixed limit, so this goes on
            // the heap and not into the 64-byte buffer.
            const size_t len = strlen(name) + 2;
            char *buf = static_cast<char *>(sysmem_newptr(static_cast<long>(len)));
            if (buf) {
                snprintf(buf, len, "$%s", name);
                // Interning keeps its own copy of the text, so the buffer can be freed straight
                // after.
                atom_setsym(o, sym(buf));
                sysmem_freeptr(buf);
            } else {
                // Without memory for the name a bare dollar sign fills the slot, so the following
                // atoms keep their positions.
                atom_setsym(o, sym("$"));
            }
            break;
        }
        default:
            *o = *a;
        }
    }
    *argc = n;
    return 0;
}

// ---------------------------------------------------------------- hint, annotation, colour

char *copy_text(const char *text)
{
    // The count includes the closing zero, which memcpy then carries over. The caller owns the
    // copy, frees it with sysmem_freeptr and must test for null; text itself must not be null.
    const size_t n = strlen(text) + 1;
    char *p = static_cast<char *>(sysmem_newptr(static_cast<long>(n)));
    if (p)
        memcpy(p, text, n);
    return p;
}

long hint_get(t_object *x, t_object *, long *argc, t_atom **argv)
{
    // The box keeps the hint as a C string, so it is interned on each read. That is why the
    // attribute is declared as computed and not as a field.
    return answer_sym(argc, argv, jb(x)->hint ? sym(jb(x)->hint) : jbox_syms().empty);
}

long hint_set(t_object *x, t_object *, long argc, t_atom *argv)
{
    if (!argv || argc < 1 || atom_gettype(argv) != A_SYM || !atom_getsym(argv)->name)
        return -1;
    jbox_set_hintstring(x, atom_getsym(argv)->name);
    return 0;
}

// An id names one box of its patcher: a dictionary of attributes applied to
// a box made from a copy (a paste, a duplicate) holds the original's id,
// which the box was made without; another box's id is not taken.
long id_set(t_object *x, t_object *, long argc, t_atom *argv)
{
    if (!argv || argc < 1 || atom_gettype(argv) != A_SYM)
        return -1;
    t_symbol *id = atom_getsym(argv);
    t_jbox *b = jb(x);
    // A null or empty id skips this test, since it cannot name another box. If another box holds
    // the id, the setter returns success with this box's id unchanged; a box being given its own
    // id again passes through.
    if (b->patcher && id && id->name[0])
        if (t_object *holder = patcherseam_getboxfromid(b->patcher, id); holder && holder != x)
            return 0;
    // The patcher finds its boxes by id through its table, which follows.
    t_jpatcher *p = jbox_patcher(x);
    // The box must leave the table under its old id, so this comes before the field changes. Going
    // from "obj-3" to "obj-7" means leave with obj-3, store obj-7, enter with obj-7; setting the
    // same id does neither.
    if (p && b->id != id)
        jpatcher_boxids_leave(p, x, b->id);
    // Has to be worked out before the assignment, after which the two ids are equal and the box
    // would not be entered again.
    const bool moved = b->id != id;
    b->id = id;
    if (p && moved)
        jpatcher_boxids_enter(p, x, id);
    return 0;
}

long annotation_get(t_object *x, t_object *, long *argc, t_atom **argv)
{
    return answer_sym(argc, argv, jb(x)->annotation ? sym(jb(x)->annotation) : jbox_syms().empty);
}

long annotation_set(t_object *x, t_object *, long argc, t_atom *argv)
{
    if (!argv || argc < 1 || atom_gettype(argv) != A_SYM)
        return -1;
    t_jbox *b = jb(x);
    // The new copy is made before the old text is freed, so running out of memory leaves the box
    // with its former annotation and not with a dangling pointer.
    char *text = copy_text(atom_getsym(argv)->name);
    if (!text)
        return KIV_ERR_OUT_OF_MEM;
    if (b->annotation)
        sysmem_freeptr(b->annotation);
    b->annotation = text;
    if (b->patcher)
        patcherseam_boxnotify(b->patcher, x, jbox_syms().annotation);
    return 0;
}

long color_set(t_object *x, t_object *, long argc, t_atom *argv)
{
    if (!argv || argc < 1)
        return -1;
    t_jrgba c;
    // One integer picks a palette entry: "color 5" gives 255, 227, 23, or about 1.0, 0.89, 0.09.
    // Three or four values are taken as the components themselves, without clamping. A single
    // float or two values are refused.
    if (argc == 1 && atom_gettype(argv) == A_LONG) {
        const t_atom_long n = atom_getlong(argv);
        // The range is tested on the full atom value before the cast. Where long is 32 bits wide,
        // casting first would turn 4294967301 into 5 and pick a colour instead of falling back to
        // entry 0.
        jbox_palette(n >= 0 && n <= 15 ? static_cast<long>(n) : 0, &c);
    } else if (argc >= 3) {
        c = {atom_getfloat(argv), atom_getfloat(argv + 1), atom_getfloat(argv + 2),
             argc >= 4 ? atom_getfloat(argv + 3) : 1.0};
    } else {
        return -1;
    }
    jb(x)->color = c;
    if (jb(x)->patcher)
        patcherseam_boxnotify(jb(x)->patcher, x, jbox_syms().color);
    return 0;
}

// ---------------------------------------------------------------- drop roles, counts

long droprole_get(t_object *x, t_object *, long *argc, t_atom **argv)
{
    const t_jbox_syms &s = jbox_syms();
    t_jbox *b = jb(x);
    t_object *held = jbox_getobject(x);
    long locked = 0;
    // The view the drop is happening in decides first, as it can differ from the patcher. Without
    // one the patcher's own lock is used, and a box with neither counts as unlocked.
    if (b->dropview)
        locked = object_attr_getlong(b->dropview, sym("locked"));
    else if (t_jpatcher *p = jbox_patcher(x))
        locked = p->locked;
    // These must start as zero and null so that object_attr_getvalueof allocates the atoms itself.
    // The function then owns av and has to free it on each way out, including the early returns.
    long ac = 0;
    t_atom *av = nullptr;
    if (locked) {
        // A held object without this attribute is not an error: its list of roles is simply taken
        // as empty.
        if (object_attr_getvalueof(held, s.droprole_locked, &ac, &av) != 0)
            ac = 0;
        if (answer(argc, argv, ac > 0 ? ac : 1) != 0) {
            if (av)
                sysmem_freeptr(av);
            return KIV_ERR_OUT_OF_MEM;
        }
        for (long i = 0; i < ac; i++)
            (*argv)[i] = av[i];
        *argc = ac;
    } else {
        if (object_attr_getvalueof(held, s.droprole_unlocked, &ac, &av) != 0)
            ac = 0;
        // The unlocked answer puts the box role in front of the held object's own: roles "a b" are
        // answered as "box a b", three atoms. The count is thus at least one, and no minimum is
        // needed as in the locked branch.
        if (answer(argc, argv, ac + 1) != 0) {
            if (av)
                sysmem_freeptr(av);
            return KIV_ERR_OUT_OF_MEM;
        }
        atom_setsym(*argv, s.box);
        for (long i = 0; i < ac; i++)
            (*argv)[i + 1] = av[i];
        *argc = ac + 1;
    }
    if (av)
        sysmem_freeptr(av);
    return 0;
}

long numinlets_get(t_object *x, t_object *, long *argc, t_atom **argv)
{
    return answer_long(argc, argv, jbox_numinlets(x));
}

long numoutlets_get(t_object *x, t_object *, long *argc, t_atom **argv)
{
    return answer_long(argc, argv, jbox_numoutlets(x));
}

long outlettype_get(t_object *x, t_object *, long *argc, t_atom **argv)
{
    const long n = jbox_numoutlets(x);
    if (answer(argc, argv, n > 0 ? n : 1) != 0)
        return KIV_ERR_OUT_OF_MEM;
    for (long i = 0; i < n; i++) {
        auto *o = static_cast<t_outlet *>(jbox_getoutlet(x, i));
        // An outlet without a type still takes a place, with the empty symbol, so that atom i
        // always describes outlet i.
        atom_setsym(*argv + i, (o && o->o_type) ? o->o_type : jbox_syms().empty);
    }
    *argc = n;
    return 0;
}

// The painter-script classes are not part of this system: the file name is
// kept and saved, and has no effect.
long jspainterfile_get(t_object *x, t_object *, long *argc, t_atom **argv)
{
    // The name is kept in the box's obex storage and not in a t_jbox member. A box on which it was
    // never set reads as the empty symbol.
    t_symbol *f = nullptr;
    if (object_obex_lookupsym(x, jbox_syms().jspainterfile, &f) != 0 || !f)
        f = jbox_syms().empty;
    return answer_sym(argc, argv, f);
}

long jspainterfile_set(t_object *x, t_object *, long argc, t_atom *argv)
{
    // Anything but a symbol, including no arguments at all, stores the empty symbol. This is how
    // the name is cleared, and no input is reported as an error.
    t_symbol *f = (argv && argc > 0 && atom_gettype(argv) == A_SYM) ? atom_getsym(argv) : jbox_syms().empty;
    object_obex_storesym(x, jbox_syms().jspainterfile, f);
    return 0;
}

// ---------------------------------------------------------------- declaration

using Decl = AttrDecl;

// Every declaration below passes through here, so each attribute gets the jboxattr mark that goes
// with the common box attributes.
Decl add(t_kivclass *c, t_object *attr, const char *name)
{
    if (attr)
        class_addattr(c, attr);
    // The builder is given the class and the name, not attr, so the attribute has to be in the
    // class before anything is chained onto it.
    Decl d{c, name};
    d.aa_long("jboxattr", 1);
    return d;
}

// Offsets count from the start of t_jbox and are later applied to the object's own address, so a
// box class must have its t_jbox as the first member of its struct.
#define FIELD(f) static_cast<long>(offsetof(t_jbox, f))

// Declares an attribute stored in a t_jbox member. With a null getter or setter the value is read
// or written directly at the offset, so type has to match the member's real width: "long" on a
// char member would reach into its neighbours.
Decl field(t_kivclass *c, const char *name, const char *type, long flags, long offset, method get = nullptr,
           method set = nullptr)
{
    return add(c, attr_offset_new(name, sym(type), flags, get, set, offset), name);
}

// Here the storage is size doubles in a row from the offset. Four from a rectangle cover x, y,
// width and height; two cover only x and y.
Decl array(t_kivclass *c, const char *name, long size, long flags, long offset, method get = nullptr,
           method set = nullptr)
{
    return add(c, attr_offset_array_new(name, sym("float64"), size, flags, get, set, 0, offset), name);
}

// There is no offset here, so the value exists only through the getter, which must be given. A
// null setter is for attributes that are just read.
Decl computed(t_kivclass *c, const char *name, const char *type, long flags, method get, method set = nullptr)
{
    return add(c, attribute_new(name, sym(type), flags, get, set), name);
}

// A template because getters and setters have different parameter lists, long * and t_atom **
// against long and t_atom *, and both must fit the one method type.
template <class F> method m(F f)
{
    return jbox_m(f);
}

} // namespace

void jbox_class_addattrs(t_kivclass *c, long features)
{
    // Either bit is enough: a class that asks only for the font attributes gets the same group as
    // one with text.
    const bool text = features & (JBOX_FEATURE_TEXT | JBOX_FEATURE_FONTATTR);
    // The offset names only patching_rect, but rect_set writes both rectangles. Without the setter
    // a write would change the patching one alone.
    array(c, "rect", 4, k_setonly, FIELD(patching_rect), nullptr, m(rect_set)).inv();
    array(c, "presentation_rect", 4, 0, FIELD(presentation_rect), m(presentation_rect_get),
          m(presentation_rect_set))
        .style("rect")
        .label("Presentation Rectangle")
        .category("Appearance")
        .deflt("0. 0. 0. 0.");
    array(c, "patching_rect", 4, 0, FIELD(patching_rect), nullptr, m(patching_rect_set))
        .save()
        .style("rect")
        .label("Patching Rectangle")
        .category("Appearance");
    array(c, "position", 2, k_setonly, FIELD(patching_rect), nullptr, m(position_set)).inv();
    // The position and size attributes are views onto part of a rectangle. The alias entry ties
    // each to the full rectangle attribute that holds the same data.
    array(c, "presentation_position", 2, 0, FIELD(presentation_rect), m(ppos_get), m(ppos_set))
        .inv()
        .aa_sym("alias", "presentation_rect", false);
    array(c, "patching_position", 2, 0, FIELD(patching_rect), m(patpos_get), m(patpos_set))
        .inv()
        .aa_sym("alias", "patching_rect", false);
    array(c, "size", 2, k_setonly, FIELD(patching_rect), nullptr, m(size_set)).inv();
    // The offset points at x and y, so the getter and setter are essential here: direct access
    // would return or overwrite the position instead of the width and height.
    array(c, "presentation_size", 2, 0, FIELD(presentation_rect), m(psize_get), m(psize_set))
        .inv()
        .aa_sym("alias", "presentation_rect", false);
    array(c, "patching_size", 2, 0, FIELD(patching_rect), m(patsize_get), m(patsize_set))
        .inv()
        .aa_sym("alias", "patching_rect", false)
        .parse("min", "float64", "10. 10.");
    computed(c, "kivclass", "symbol", k_readonly, m(kivclass_get)).inv();
    computed(c, "object", "object", k_readonly, m(object_get)).inv();
    field(c, "patcher", "object", k_readonly, FIELD(patcher)).inv();
    field(c, "hidden", "char", 0, FIELD(hidden), nullptr, m(hidden_set))
        .save()
        .style("onoff")
        .label("Hide on Lock")
        .category("Appearance")
        .deflt("0");
    if (text) {
        field(c, "fontname", "symbol", 0, FIELD(fontname), nullptr, m(fontname_set))
            .save()
            .paint()
            .style("font")
            .label("Font Name")
            .category("Font");
        // The order of these names is the numbering that fontface_set uses, so a change to one
        // needs the same change in the other.
        field(c, "fontface", "char", 0, FIELD(fontface), nullptr, m(fontface_set))
            .save()
            .paint()
            .style("enumindex")
            .enumvals({"regular", "bold", "italic", "bold italic"})
            .label("Font Style")
            .category("Font");
        field(c, "fontsize", "float64", 0, FIELD(fontsize), nullptr, m(fontsize_set))
            .save()
            .paint()
            .style("enum")
            .enumvals({"8", "9", "10", "11", "12", "13", "14", "16", "18", "20", "24", "30", "36", "48", "64",
                       "72"})
            .label("Font Size")
            .category("Font");
        computed(c, "textcolor", "float64", 0, m(textcolor_get), m(textcolor_set))
            .style("rgba")
            .label("Text Color")
            .category("Color")
            .paint()
            .save();
        computed(c, "boxatoms", "atom", 514, m(boxatoms_get)).inv();
    }
    // A separate bit from the text group above: a class can have font attributes without
    // justification.
    if (features & JBOX_FEATURE_TEXTJUSTIFY)
        field(c, "textjustification", "char", 0, FIELD(textjustification), nullptr, m(textjustification_set))
            .save()
            .paint()
            .style("enumindex")
            .enumvals({"left", "center", "right"})
            .label("Text Justification")
            .category("Font");
    // The legacy "color" message goes here in the set-up order.
    if (features & JBOX_FEATURE_LEGACYCOLOR)
        jbox_class_addmethods(c, -1);
    computed(c, "hint", "symbol", 0, m(hint_get), m(hint_set))
        .style("text_large_onesymbol")
        .label("Hint")
        .category("Description");
    if (features & JBOX_FEATURE_COLOR)
        array(c, "color", 4, 0, FIELD(color), nullptr, m(color_set))
            .save()
            .style("rgba")
            .label("Color")
            .category("Color");
    computed(c, "nextobject", "object", k_readonly, m(nextobject_get)).inv();
    computed(c, "prevobject", "object", k_readonly, m(prevobject_get)).inv();
    field(c, "varname", "symbol", 0, FIELD(varname), nullptr, m(varname_set))
        .aa_long("unique", 1)
        .style("filtertext")
        .aa_sym("filterval", ".:", false)
        .label("Scripting Name")
        .category("Name");
    // The setter is what keeps the patcher's id table in step. A direct write to the field would
    // leave the box listed under its old id.
    field(c, "id", "symbol", k_readonly, FIELD(id), nullptr, m(id_set))
        .save()
        .style("text")
        .label("Object ID")
        .inv();
    field(c, "canhilite", "char", k_readonly, FIELD(canhilite)).inv();
    field(c, "background", "char", 0, FIELD(background), nullptr, m(background_set))
        .save()
        .style("onoff")
        .label("Include in Background")
        .category("Appearance")
        .deflt("0");
    // Both branches declare the same attribute over the same field, so just one may run. With the
    // feature bit it starts as 1 and is hidden from the inspector; without it, it starts as 0 and
    // the user can change it.
    if (features & JBOX_FEATURE_IGNORECLICK)
        field(c, "ignoreclick", "char", k_readonly, FIELD(ignoreclick), nullptr, m(ignoreclick_set))
            .save()
            .style("onoff")
            .label("Ignore Click")
            .category("Behavior")
            .deflt("1")
            .inv();
    else
        field(c, "ignoreclick", "char", 0, FIELD(ignoreclick), nullptr, m(ignoreclick_set))
            .save()
            .style("onoff")
            .label("Ignore Click")
            .category("Behavior")
            .deflt("0");
    computed(c, "kivfilename", "symbol", k_readonly, m(kivfilename_get)).inv();
    computed(c, "description", "symbol", k_readonly, m(description_get)).inv();
    field(c, "drawfirstin", "char", k_readonly, FIELD(drawfirstin)).inv();
    field(c, "growy", "char", k_readonly, FIELD(growy)).inv();
    field(c, "growboth", "char", k_readonly, FIELD(growboth)).inv();
    field(c, "nogrow", "char", k_readonly, FIELD(nogrow)).inv();
    field(c, "drawinlast", "char", k_readonly, FIELD(drawinlast)).inv();
    field(c, "mousedragdelta", "char", k_internal, FIELD(mousedragdelta)).inv();
    field(c, "textfield", "object", k_readonly, FIELD(textfield)).inv();
    field(c, "opaque", "char", k_internal, FIELD(opaque), nullptr, m(opaque_set)).inv();
    field(c, "editactive", "char", k_internal, FIELD(editactive)).inv();
    field(c, "useimagebuffer", "char", k_internal, FIELD(useimagebuffer), nullptr, m(useimagebuffer_set))
        .inv();
    field(c, "paintoverchildren", "char", k_internal, FIELD(paintoverchildren)).inv();
    field(c, "prototypename", "symbol", k_internal, FIELD(prototypename)).inv();
    field(c, "presentation", "char", 0, FIELD(presentation), nullptr, m(presentation_set))
        .save()
        .style("onoff")
        .label("Include in Presentation")
        .category("Appearance")
        .deflt("0");
    // Declared with type atom because the length of the list varies with the lock state and with
    // the held object's roles.
    computed(c, "droprole", "atom", k_readonly, m(droprole_get)).inv();
    {
        Decl a = computed(c, "annotation", "symbol", 0, m(annotation_get), m(annotation_set))
                     .style("text_large_onesymbol")
                     .label("Annotation")
                     .category("Description");
        // Goes with the default of 1 for ignoreclick above: a box that starts out ignoring clicks
        // starts with its annotation disabled. ignoreclick_set then changes this for the single
        // box.
        if (features & JBOX_FEATURE_IGNORECLICK)
            a.aa_long("disabled", 1);
    }
    // The counts and outlet types are worked out from the box on each read but marked for saving,
    // so they are written out with it although they cannot be set.
    computed(c, "numinlets", "long", k_readonly, m(numinlets_get)).inv().save();
    computed(c, "numoutlets", "long", k_readonly, m(numoutlets_get)).inv().save();
    computed(c, "outlettype", "symbol", k_readonly, m(outlettype_get)).inv().save();
    computed(c, "jspainterfile", "symbol", 0, m(jspainterfile_get), m(jspainterfile_set))
        .paint()
        .style("filename")
        .label("JS Painter File")
        .category("Appearance");
}

// Called while a box class is being set up, before it has instances. A null class is ignored.
void jbox_initclass(t_kivclass *c, long features)
{
    if (!c)
        return;
    static bool s_made = false;
    if (!s_made) {
        // Runs for the first class only. The loop drops the results of gensym because the call is
        // made for its effect of entering the name; jbox_syms below asks for several of the same
        // names and gets the same symbols back.
        s_made = true;
        for (const char *name : {"ready",
                                 "save_frozen_text",
                                 "bold_italic",
                                 "prevfocus",
                                 "nextfocus",
                                 "saved_attribute_attributes",
                                 "object_clone",
                                 "valueof",
                                 "attr_attr_save",
                                 "connectionaccept",
                                 "autofrozen",
                                 "stylealias",
                                 "isediting",
                                 "boxtextmeasurements",
                                 "noautolockunselected",
                                 "operateselected",
                                 "mt_mousedown",
                                 "legacydefaults",
                                 "jspainterfile",
                                 "helpdisplayname"})
            gensym(name);
        jbox_syms();
    }
    class_set_ui(c);
    if (features & JBOX_FEATURE_MULTITOUCH)
        class_set_multitouch(c);
    // The obex calls, such as those behind jspainterfile, find an object's storage through this
    // offset, so it has to be set before any box of the class uses them.
    class_obexoffset_set(c, static_cast<t_atom_long>(offsetof(t_jbox, obex)));
    jbox_class_addattrs(c, features);
    // With JBOX_FEATURE_LEGACYCOLOR this is the second call for the class: jbox_class_addattrs has
    // already made one with -1. As a long, -1 has all bits set, so it must be told apart from a
    // real features word before single bits are tested.
    jbox_class_addmethods(c, features);
}
