// The patcher's "script" message: boxes created, named, connected, moved,
// hidden, replaced and deleted by their scripting names. Problems are
// posted, never answered. Also the start-up of this file set's messages.
#include "model/patcher/jpatcher_script.h"
#include "model/boxes/jbox_order.h"
#include "model/patcher/jpatcher.h"
#include "model/patcher/jpatcher_internal.h"
#include "model/document/jpatcher_paste.h"
#include "model/document/jpatcher_paste_internal.h"
#include "model/document/jpatcher_write.h"

#include "kiv_jpatcher_api.h"
#include "kiv_jpatchline.h"
#include "kiv_undo.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// The cast is unchecked, so x must already be known to be a patcher. jpatcher_script tests that
// with is_patcher before it calls any helper here.
t_jpatcher *jp(t_object *x)
{
    return reinterpret_cast<t_jpatcher *>(x);
}

// gensym returns the same pointer for the same spelling, which is why the code below can compare
// symbols with == instead of comparing their text.
t_symbol *sym(const char *s)
{
    return gensym(s);
}

// The class name must match exactly. The null and object_isnogood tests come first because
// object_classname needs a live object.
bool is_patcher(t_object *x)
{
    return x && !object_isnogood(x) && object_classname(x) == sym("jpatcher");
}

// The box with the scripting name in this patcher only, or null.
t_object *named(t_object *patcher, const t_atom *a)
{
    // A number or other non-symbol atom counts as a name that was not found, so callers can pass
    // atoms they have not type-checked, as the box lists of pastereplace and duplicate do.
    if (!a || atom_gettype(a) != A_SYM)
        return nullptr;
    t_symbol *name = atom_getsym(a);
    t_jpatcher *p = jp(patcher);
    if (!name || !*name->name || !p->varnames)
        return nullptr;
    t_object *box = nullptr;
    // hashtab_lookup returns 0 when it finds the key. An entry whose object is no longer valid is
    // treated as missing, so callers need to test just for null.
    if (hashtab_lookup(p->varnames, name, &box) != 0 || !box || object_isnogood(box))
        return nullptr;
    return box;
}

// Checks the leading atoms against the listed types, one by one, and returns 1 when they match.
// Extra atoms are allowed, so {A_SYM} accepts "foo 1 2". Nothing is converted: with {A_SYM,
// A_LONG, A_LONG}, "foo 10 20" passes but "foo 10. 20" fails because the second atom is a float.
long validate(long argc, t_atom *argv, std::initializer_list<long> types)
{
    if (argc < long(types.size()) || (types.size() && !argv))
        return 0;
    long i = 0;
    for (long t : types) {
        if (atom_gettype(argv + i) != t)
            return 0;
        i++;
    }
    return 1;
}

// Message text with every double quote escaped, as a quoted text value.
std::string quoted_text(long argc, t_atom *argv)
{
    char *text = nullptr;
    long size = 0;
    std::string out = "\"";
    // With size 0 and a null text pointer, atom_gettext allocates the buffer itself, so it has to
    // be released with sysmem_freeptr below.
    if (argc > 0 && atom_gettext(argc, argv, &size, &text, 0) == 0 && text) {
        for (const char *c = text; *c; c++) {
            if (*c == '"')
                out += '\\';
            out += *c;
        }
    }
    if (text)
        sysmem_freeptr(text);
    return out + "\"";
}

constexpr size_t k_textmax = 4094;

// A box from box dictionary text ("@kivclass newobj @varname ...").
t_object *make_from_text(t_object *patcher, std::string text)
{
    if (text.size() > k_textmax)
        text.resize(k_textmax);
    return paste_newobject_frombox(patcher, dictionary_fromtext(text.c_str()));
}

bool carries_magic(t_object *o)
{
    return o && !object_isnogood(o);
}

// Runs a creation message on the patcher and names the box that comes of it. The first atom is the
// name, the second the message and the rest its arguments: "foo newex 10 20" sends newex with two
// arguments and names the result foo.
void do_new(t_object *patcher, long argc, t_atom *argv, bool hidden)
{
    if (!validate(argc, argv, {A_SYM, A_SYM}))
        return;
    t_jpatcher *p = jp(patcher);
    t_symbol *name = atom_getsym(argv);
    // hidenext, the #P binding and g_kiv_newest are state shared with whatever the creation
    // message runs. The first two are saved here and put back straight after the call, before any
    // early return, because creation may itself run scripts that come through here again.
    const t_atom_long savedhide = p->hidenext;
    if (hidden)
        p->hidenext = 1;
    t_object *savedP = sym("#P")->thing;
    sym("#P")->thing = patcher;
    // Cleared so that an object left over from an earlier creation cannot be taken for the result
    // of this one.
    g_kiv_newest = nullptr;
    t_atom rv;
    atom_setobj(&rv, nullptr);
    object_method_typed(patcher, atom_getsym(argv + 1), argc - 2, argv + 2, &rv);
    sym("#P")->thing = savedP;
    p->hidenext = savedhide;
    // A message that returns an object in rv has told us its result. For one that returns nothing,
    // g_kiv_newest is the fallback; if that is still null, nothing was made and there is nothing
    // to name.
    t_object *result = atom_gettype(&rv) == A_OBJ ? static_cast<t_object *>(atom_getobj(&rv)) : nullptr;
    if (!result)
        result = static_cast<t_object *>(g_kiv_newest);
    if (!result)
        return;
    if (!carries_magic(result)) {
        object_error(patcher, "instantiating object via scripting: name=%s", name->name);
        return;
    }
    // The box of an object the message made: the object itself for box
    // messages, its box for the old creation messages.
    t_object *box = result;
    // An object that is a newobj, or that has a varname attribute, is taken to be the box itself.
    // Anything else is the object inside a box, and then lastnewbox is the one to name.
    if (object_classname(result) != sym("newobj") && !object_attr_get(result, sym("varname")) &&
        p->lastnewbox)
        box = p->lastnewbox;
    jpatcher_forceboxname(patcher, box, name);
}

// All the atoms go into the text, the first included, so the first is not a scripting name here as
// it is in do_new and do_newdefault.
void do_newobject(t_object *patcher, long argc, t_atom *argv)
{
    if (!validate(argc, argv, {A_SYM}))
        return;
    char *text = nullptr;
    long size = 0;
    if (atom_gettext(argc, argv, &size, &text, 0) != 0 || !text)
        return;
    // Box text: "newobj ..." is read as box dictionary text, anything
    // else becomes the text of an object box.
    newobject_fromboxtext(patcher, text);
    sysmem_freeptr(text);
}

// Builds box text and pastes it. "foo 10 20 cycle~ 440" gives @varname foo, @hidden 0,
// @patching_position 10.000000 20.000000 and @text "cycle~ 440". The hidden state travels in the
// text, so hidenext is not touched.
void do_newdefault(t_object *patcher, long argc, t_atom *argv, bool hidden)
{
    // Index of the first atom of the object text: 3 after name, x and y, or 1 after the name
    // alone.
    long rest = 0;
    bool position = false;
    double x = 0, y = 0;
    if (validate(argc, argv, {A_SYM, A_LONG, A_LONG, A_SYM})) {
        position = true;
        rest = 3;
    } else if (argc >= 4 && atom_gettype(argv) == A_SYM && atom_gettype(argv + 3) == A_SYM &&
               (atom_gettype(argv + 1) == A_LONG || atom_gettype(argv + 1) == A_FLOAT) &&
               (atom_gettype(argv + 2) == A_LONG || atom_gettype(argv + 2) == A_FLOAT)) {
        position = true;
        rest = 3;
    } else if (validate(argc, argv, {A_SYM, A_SYM})) {
        rest = 1;
    } else {
        return;
    }
    if (position) {
        x = atom_getfloat(argv + 1);
        y = atom_getfloat(argv + 2);
    }
    t_symbol *name = atom_getsym(argv);
    std::string text =
        "@kivclass newobj @varname " + std::string(name->name) + " @hidden " + (hidden ? "1" : "0");
    if (position) {
        char buf[128];
        std::snprintf(buf, sizeof buf, " @patching_position %f %f", x, y);
        text += buf;
    }
    if (argc > rest)
        text += " @text " + quoted_text(argc - rest, argv + rest);
    t_object *box = make_from_text(patcher, text);
    // An object box sized by its class may come out at the origin: the
    // position asked for is set on the box itself.
    if (box && position) {
        const t_pt at{x, y};
        jbox_set_patching_position(box, &at);
    }
}

// The cord between two boxes (boxes, not their objects), or null.
t_object *cord_between(t_object *patcher, t_object *src, long outlet, t_object *dst, long inlet)
{
    t_linklist *l = jp(patcher)->lines;
    const t_atom_long n = l ? linklist_getsize(l) : 0;
    for (t_atom_long i = 0; i < n; i++) {
        auto *c = static_cast<t_jpatchline *>(linklist_getindex(l, i));
        // Both ends and both numbers must match, and direction counts: a cord from a to b is not
        // found when asked for from b to a.
        if (c && c->box1 == src && c->box2 == dst && c->outletnum == outlet && c->inletnum == inlet)
            return &c->ob;
    }
    return nullptr;
}

// A null box is accepted, so the class and nth commands can pass on their lookup result without
// testing it.
void name_box(t_object *patcher, t_object *box, t_symbol *name)
{
    if (box)
        jpatcher_forceboxname(patcher, box, name);
}

// Handles connect, connectcolor and disconnect. The atoms are source, outlet, destination, inlet,
// and for connectcolor a fifth integer for the colour.
void do_connect(t_object *patcher, t_symbol *cmd, long argc, t_atom *argv, bool hidden)
{
    const bool color = cmd == sym("connectcolor");
    const bool connect = cmd != sym("disconnect");
    if (color ? !validate(argc, argv, {A_SYM, A_LONG, A_SYM, A_LONG, A_LONG})
              : !validate(argc, argv, {A_SYM, A_LONG, A_SYM, A_LONG}))
        return;
    t_object *src = named(patcher, argv);
    t_object *dst = named(patcher, argv + 2);
    const long outlet = long(atom_getlong(argv + 1)), inlet = long(atom_getlong(argv + 3));
    if (connect) {
        // The null tests must stand before the call, which needs two real boxes. Note its argument
        // order: destination box first, then source, then outlet and inlet.
        if (!src || !dst || outlet < 0 || inlet < 0 ||
            !jbox_outletcanconnecttoinlet(dst, src, outlet, inlet)) {
            // A refusal may just mean that the cord already exists. That is the state asked for,
            // so it is not reported as an error.
            if (src && dst && cord_between(patcher, src, outlet, dst, inlet))
                return;
            object_error(patcher, "script connect: can't make connection (%s %ld -> %s %ld)",
                         atom_getsym(argv)->name, outlet, atom_getsym(argv + 2)->name, inlet);
            return;
        }
        // The check may also allow a pair that is already joined; without this test a second,
        // identical cord would be made.
        if (cord_between(patcher, src, outlet, dst, inlet))
            return;
        t_atom av[5];
        atom_setobj(av, src);
        atom_setlong(av + 1, outlet);
        atom_setobj(av + 2, dst);
        atom_setlong(av + 3, inlet);
        long n = 4;
        // The optional fifth atom holds either a colour or -1 for a hidden cord. When "hidden"
        // comes before connectcolor, the colour takes the place and the hidden mark is dropped.
        if (color)
            atom_setlong(av + n++, atom_getlong(argv + 4));
        else if (hidden)
            atom_setlong(av + n++, -1);
        jpatcher_connect(patcher, sym("connect"), n, av);
        return;
    }
    t_object *cord = src && dst ? cord_between(patcher, src, outlet, dst, inlet) : nullptr;
    if (!cord) {
        object_error(patcher, "script disconnect: connection not found");
        return;
    }
    object_free(cord);
}

// Serves move, offset, size and offsetfrom. Each reads the current rectangle first and changes
// just its own fields, so a move keeps the size and a resize keeps the position. Unknown names are
// ignored without a posted error, unlike in do_connect.
void do_rect(t_object *patcher, t_symbol *cmd, long argc, t_atom *argv)
{
    if (cmd == sym("offsetfrom")) {
        if (!validate(argc, argv, {A_SYM, A_SYM, A_LONG, A_LONG, A_LONG}))
            return;
        t_object *box = named(patcher, argv), *ref = named(patcher, argv + 1);
        if (!box || !ref)
            return;
        t_rect r{}, rr{};
        jbox_get_patching_rect(box, &r);
        jbox_get_patching_rect(ref, &rr);
        r.x = rr.x + atom_getlong(argv + 3);
        r.y = rr.y + atom_getlong(argv + 4);
        // A nonzero flag measures from the far corner of the reference box instead of its origin.
        // With a reference at 100, 50 sized 80 by 20 and offsets 5 and 5, the box lands at 185,
        // 75; with flag 0 it lands at 105, 55.
        if (atom_getlong(argv + 2)) {
            r.x += rr.width;
            r.y += rr.height;
        }
        jbox_set_patching_rect(box, &r);
        return;
    }
    if (!validate(argc, argv, {A_SYM, A_LONG, A_LONG}))
        return;
    t_object *box = named(patcher, argv);
    if (!box)
        return;
    const double a = double(atom_getlong(argv + 1)), b = double(atom_getlong(argv + 2));
    t_rect r{};
    jbox_get_patching_rect(box, &r);
    if (cmd == sym("move")) {
        r.x = a;
        r.y = b;
    } else if (cmd == sym("offset")) {
        r.x += a;
        r.y += b;
    } else {
        // What is left is size, since jpatcher_script sends just four commands here.
        r.width = a;
        r.height = b;
    }
    jbox_set_patching_rect(box, &r);
}

// Replaces the boxes named after the first with copies described by the first, the template. The
// template's dictionary is built once and serves for all of them.
void do_pastereplace(t_object *patcher, long argc, t_atom *argv)
{
    if (!validate(argc, argv, {A_SYM}))
        return;
    t_object *tmpl = named(patcher, argv);
    if (!tmpl)
        return;
    // Slot 0 is kept free for the template dictionary, which is filled in just before the replace
    // call; the boxes to replace follow from slot 1.
    std::vector<t_atom> av(1);
    for (long i = 1; i < argc; i++)
        if (t_object *b = named(patcher, argv + i); b && b != tmpl) {
            t_atom a;
            atom_setobj(&a, b);
            av.push_back(a);
        }
    // A size of 1 means just the reserved slot, so there is no box to replace.
    if (av.size() < 2)
        return;
    t_dictionary *d = dictionary_new();
    if (!d)
        return;
    t_atom one;
    atom_setobj(&one, tmpl);
    if (jpatcher_appendboxestodictionary(patcher, d, 1, &one) == 0) {
        atom_setobj(av.data(), d);
        jpatcher_replace(patcher, sym("replace"), long(av.size()), av.data());
    }
    object_free(d);
}

void do_duplicate(t_object *patcher, long argc, t_atom *argv)
{
    std::vector<t_atom> boxes;
    for (long i = 0; i < argc; i++)
        if (t_object *b = named(patcher, argv + i)) {
            t_atom a;
            atom_setobj(&a, b);
            boxes.push_back(a);
        }
    // This return comes before the transaction is begun. Past that point every path must reach the
    // cancel at the end, or the transaction would stay open.
    if (boxes.empty())
        return;
    auto *ctl = reinterpret_cast<t_jpatchercontroller *>(jp(patcher)->controller);
    if (ctl)
        jpatchercontroller_begintransaction(ctl, "dummy");
    // The copy is a paste of the boxes' own dictionary, offset as the
    // editor's duplicate offsets it.
    t_dictionary *d = dictionary_new();
    if (d && jpatcher_appendboxestodictionary(patcher, d, long(boxes.size()), boxes.data()) == 0) {
        // The boxes may sit in a nested "patcher" dictionary or directly in d, and the paste gets
        // whichever holds them. inner belongs to d, so d can be freed only after the paste.
        t_dictionary *inner = nullptr;
        if (dictionary_getdictionary(d, sym("patcher"), reinterpret_cast<t_object **>(&inner)) == 0 && inner)
            jpatcher_pastefromdictionary(patcher, inner);
        else
            jpatcher_pastefromdictionary(patcher, d);
    }
    if (d)
        object_free(d);
    if (ctl)
        jpatchercontroller_canceltransaction(ctl, 0);
}

// Guards the walks of the script against a depth no patch reaches: a
// script whose message scripts the same patcher again, without end.
thread_local int t_depth = 0;
constexpr int k_maxdepth = 256;

// Counts one level for as long as the guard lives. The count goes up even when ok is false, and
// the destructor takes it down in both cases, so a refused call leaves it balanced. Calls 1 to 256
// deep run; the 257th is refused.
struct t_depth_guard {
    bool ok;
    t_depth_guard() : ok(++t_depth <= k_maxdepth) {}
    ~t_depth_guard() { --t_depth; }
};

} // namespace

extern "C" {

// Reads the command word, then passes the atoms after it to the matching helper. Commands that
// match nothing are ignored without a message.
void jpatcher_script(t_object *patcher, t_symbol *, long argc, t_atom *argv)
{
    if (!is_patcher(patcher) || argc < 1 || !argv || atom_gettype(argv) != A_SYM)
        return;
    // Must be a named local: a temporary would be destroyed at once and would not count the nested
    // calls made further down.
    t_depth_guard guard;
    if (!guard.ok) {
        object_error(patcher, "script: scripting nested too deeply, stopped");
        return;
    }
    bool hidden = false;
    t_symbol *cmd = atom_getsym(argv);
    argc--;
    argv++;
    // "hidden" is a prefix, not a command: "hidden connect a 0 b 0" is handled as connect with
    // four atoms. The flag is passed on to new, newdefault and the connect group; before other
    // commands it has no effect.
    if (cmd == sym("hidden")) {
        if (argc < 1 || atom_gettype(argv) != A_SYM)
            return;
        hidden = true;
        cmd = atom_getsym(argv);
        argc--;
        argv++;
    }
    const char *c = cmd->name;
    auto is = [c](const char *n) { return std::strcmp(c, n) == 0; };
    if (is("new")) {
        do_new(patcher, argc, argv, hidden);
    } else if (is("newobject")) {
        do_newobject(patcher, argc, argv);
    } else if (is("newdefault")) {
        do_newdefault(patcher, argc, argv, hidden);
    } else if (is("class") || is("nth")) {
        // Here the first atom is the new name, which is why the finders get the list from the
        // second atom on.
        if (is("class") ? !validate(argc, argv, {A_SYM, A_SYM})
                        : !validate(argc, argv, {A_SYM, A_SYM, A_LONG}))
            return;
        t_object *box = is("class") ? jpatcher_classintobox(patcher, argc - 1, argv + 1)
                                    : jpatcher_nthintobox(patcher, argc - 1, argv + 1);
        name_box(patcher, box, atom_getsym(argv));
    } else if (is("connect") || is("connectcolor") || is("disconnect")) {
        do_connect(patcher, cmd, argc, argv, hidden);
    } else if (is("delete")) {
        if (!validate(argc, argv, {A_SYM}))
            return;
        if (t_object *box = named(patcher, argv)) {
            jbox_setname(box, sym(""));
            jpatcher_deleteobj(patcher, box);
        }
    } else if (is("send") || is("sendbox")) {
        // The name must be followed by at least one atom, the message itself.
        if (!validate(argc, argv, {A_SYM}) || argc < 2)
            return;
        t_object *box = named(patcher, argv);
        if (!box)
            return;
        t_object *target = box;
        // send addresses the object held by the box, and falls back to the box when it holds none;
        // sendbox goes to the box directly. "send foo set 3" delivers "set 3" to the object in
        // foo.
        if (is("send")) {
            t_object *held = jbox_get_object(box);
            if (held)
                target = held;
        }
        jpatcher_sendmessage(target, argc - 1, argv + 1);
    } else if (is("move") || is("offset") || is("size") || is("offsetfrom")) {
        // This "offset" shifts a named box. The patcher's own "offset" message, registered below,
        // is a different one and goes to jpatcher_viewoffset.
        do_rect(patcher, cmd, argc, argv);
    } else if (is("hide") || is("show") || is("ignoreclick") || is("respondtoclick") || is("bringtofront") ||
               is("sendtoback")) {
        if (!validate(argc, argv, {A_SYM}))
            return;
        t_object *box = named(patcher, argv);
        if (!box)
            return;
        if (is("hide") || is("show"))
            jbox_set_hidden(box, is("hide") ? 1 : 0);
        else if (is("ignoreclick") || is("respondtoclick"))
            jbox_set_ignoreclick(box, is("ignoreclick") ? 1 : 0);
        else if (is("bringtofront"))
            jbox_bringtofront(box);
        else
            jbox_sendtoback(box);
    } else if (is("background")) {
        if (!validate(argc, argv, {A_SYM, A_LONG}))
            return;
        // Any nonzero value counts as 1.
        if (t_object *box = named(patcher, argv))
            jbox_setbackground(box, atom_getlong(argv + 1) ? 1 : 0);
    } else if (is("replace")) {
        if (validate(argc, argv, {A_SYM, A_SYM}))
            jpatcher_script_replace(patcher, argc, argv);
    } else if (is("pastereplace")) {
        do_pastereplace(patcher, argc, argv);
    } else if (is("duplicate")) {
        do_duplicate(patcher, argc, argv);
    }
}

void jpatcher_script_init(void)
{
    static bool s_done = false;
    // Without a patcher class the function returns before s_done is set, so a call made too early
    // does no harm and a later one can still do the work.
    if (s_done || !s_jpatcher_class)
        return;
    s_done = true;
    t_kivclass *c = s_jpatcher_class;
    class_addmethod(c, jp_method(jpatcher_script), "script", A_GIMME, 0);
    class_addmethod(c, jp_method(jpatcher_sendtoback), "sendtoback", A_GIMME, 0);
    class_addmethod(c, jp_method(jpatcher_bringforward), "bringforward", A_GIMME, 0);
    class_addmethod(c, jp_method(jpatcher_sendbackward), "sendbackward", A_GIMME, 0);
    class_addmethod(c, jp_method(jpatcher_includebg), "includebg", A_GIMME, 0);
    class_addmethod(c, jp_method(jpatcher_excludebg), "excludebg", A_GIMME, 0);
    class_addmethod(c, jp_method(jpatcher_moveboxes), "moveboxes", A_GIMME, 0);
    class_addmethod(c, jp_method(jpatcher_sizeboxes), "sizeboxes", A_GIMME, 0);
    // A_CANT keeps this message from being typed in a patch: its arguments are raw pointers, not
    // atoms.
    class_addmethod(c, jp_method(jpatcher_boxspan), "boxspan", A_CANT, 0);
    class_addmethod(c, jp_method(jpatcher_scale), "scale", A_FLOAT, 0);
    class_addmethod(c, jp_method(jpatcher_scalefonts), "scalefonts", A_FLOAT, 0);
    class_addmethod(c, jp_method(jpatcher_newboxgroup), "newboxgroup", A_GIMME, 0);
    class_addmethod(c, jp_method(jpatcher_viewoffset), "offset", A_LONG, A_LONG, 0);
    class_addmethod(c, jp_method(jpatcher_border), "border", A_LONG, 0);
    // These run under the same s_done test, so the watcher classes are set up here once, together
    // with the messages.
    filewatchermanager_initclass();
    filewatcherclient_initclass();
}

} // extern "C"
