/*
 * Keeps one headline and one body text and shows them in a single floating window. The texts come
 * from callers directly, or from a table, keyed by class and then by item, that is filled from
 * JSON clue files. Writing goes through jclue_writetext, which stores the texts in file-level
 * statics first and touches the window only if there is one; jclue_show makes the window on demand
 * and replays the stored texts into it. Position and start-up state are statics too, so they
 * outlast the window. The class, the table and the preferences are set up once, by
 * jclue_initclass, on first use.
 */
#include "docs/clue/jclue.h"

#include "browser/tools/objdata_digest.h"
#include "kernel/seams/app_services.h"
#include "model/document/patcher_load.h"
#include "ui/dataview/canvas_clue.h"

#include "kiv_attrdecl.h"
#include "kiv_dictfiles.h"
#include "kiv_jbox.h"
#include "kiv_jcolor.h"
#include "kiv_jnewobj.h"
#include "kiv_jpatcher_api.h"
#include "kiv_jpatchline.h"
#include "kiv_path.h"
#include "kiv_preferences.h"
#include "kiv_quit.h"
#include "kiv_registry.h"
#include "kiv_translation.h"

#include "model/document/jpatcher_paste.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace
{

// A plain struct, not a kiv object, stored in the item tables behind a cast. An entry without a
// head or text gets the empty symbol, so readers take the name of either field without a check.
struct t_cluerecord {
    t_symbol *headline;
    t_symbol *text;
};

// The patcher and its boxes are null until built, and view stays null until jclue_listentoview has
// attached to it; code that runs on notifications has to test them. The view and listening are set
// together.
struct t_jclue {
    t_object ob;
    t_object *patcher;
    t_object *textbox;
    t_object *headlinebox;
    t_object *view;
    char held;
    char listening;
    long usertext;
};

t_kivclass *s_class = nullptr;
// The only clue object. jclue_new sets it before the window is built and jclue_free clears it, so
// other functions test it for null rather than keep a pointer of their own.
t_jclue *s_instance = nullptr;
// Two levels: class name to item table, then item id to t_cluerecord.
t_hashtab *s_table = nullptr;
std::string s_lastheadline, s_lasttext;
long s_mode = 0;
// Left, top, width and height for the next window. Written by the preference setter and, when the
// window is hidden, from the view's own rectangle.
double s_rect[4] = {200, 200, 140, 300};
t_jrgba s_systembg = {250 / 255., 1, 206 / 255., 1};
t_jrgba s_userbg = {1, 227 / 255., 167 / 255., 1};
t_jrgba s_textcolor = {0, 0, 0, 1};
// The preference system holds the address of this flag, so showing or hiding the window changes
// the stored start-up choice directly.
char s_startup = 0;

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// Goes through void (*)() because compilers accept that type as a neutral step between unlike
// function types. The signature is lost here, so each function must match the way it is later
// called.
method M(auto f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

// Symbols are unique per name, so comparing the class name by pointer is enough.
bool is_dictionary(const t_atom &a)
{
    return atom_gettype(&a) == A_OBJ && atom_getobj(&a) &&
           object_classname(atom_getobj(&a)) == sym("dictionary");
}

t_symbol *entry_symbol(t_dictionary *d, const char *key)
{
    t_symbol *s = nullptr;
    return dictionary_getsym(d, sym(key), &s) == 0 ? s : nullptr;
}

// One class entry of the file: its item table replaces an earlier one of
// the same class; a repeated item id replaces the earlier record. Records
// stay to the end of the process.
void jclue_class_fromdictionary(t_dictionary *entry)
{
    t_symbol *classname = entry_symbol(entry, "class");
    if (!classname)
        return;
    t_hashtab *items = hashtab_new(0);
    if (!items)
        return;
    // The values are bare t_cluerecord pointers. The flag marks them as data, so the table does
    // not treat them as objects to be freed.
    hashtab_flags(items, CONTAINER_FLAG_DATA);
    long ac = 0;
    t_atom *av = nullptr;
    if (dictionary_getatoms(entry, sym("elements"), &ac, &av) == 0)
        for (long i = 0; i < ac; i++) {
            if (!is_dictionary(av[i]))
                continue;
            auto *item = reinterpret_cast<t_dictionary *>(atom_getobj(av + i));
            t_symbol *id = entry_symbol(item, "id");
            if (!id)
                continue;
            t_symbol *head = entry_symbol(item, "head");
            t_symbol *text = entry_symbol(item, "text");
            auto *r = new t_cluerecord{(head && head != sym("")) ? symbol_tr(head) : sym(""),
                                       text ? symbol_tr(text) : sym("")};
            hashtab_store(items, id, reinterpret_cast<t_object *>(r));
        }
    t_object *old = nullptr;
    // The key is taken out without freeing the old table, before the new one is stored under the
    // same class.
    if (hashtab_lookup(s_table, classname, &old) == 0 && old)
        hashtab_chuckkey(s_table, classname);
    hashtab_store(s_table, classname, reinterpret_cast<t_object *>(items));
}

long jclue_interface_fromjsonfile(const char *name, short path)
{
    t_dictionary *d = nullptr;
    if (dictionary_read(name, path, &d) != 0 || !d)
        return -1;
    long ac = 0;
    t_atom *av = nullptr;
    if (dictionary_getatoms(d, sym("clues"), &ac, &av) == 0)
        for (long i = 0; i < ac; i++)
            if (is_dictionary(av[i]))
                jclue_class_fromdictionary(reinterpret_cast<t_dictionary *>(atom_getobj(av + i)));
    // The records hold symbols, not pointers into the dictionary, so it can go as soon as the
    // entries are read.
    object_free(d);
    return 0;
}

// Gives the view's current rectangle while a window exists, so a moved window is saved where it
// stands; otherwise the remembered one. A view that fails to give four numbers also falls back to
// s_rect.
long rect_get(void *, void *, long *argc, t_atom **argv)
{
    char alloc = 0;
    if (atom_alloc_array(4, argc, argv, &alloc))
        return -4;
    t_rect r{s_rect[0], s_rect[1], s_rect[2], s_rect[3]};
    if (s_instance && s_instance->patcher)
        if (t_object *view = jpatcher_get_firstview(s_instance->patcher)) {
            long n = 0;
            t_atom *v = nullptr;
            if (object_attr_getvalueof(view, sym("rect"), &n, &v) == 0 && n >= 4)
                r = {atom_getfloat(v), atom_getfloat(v + 1), atom_getfloat(v + 2), atom_getfloat(v + 3)};
            if (v)
                sysmem_freeptr(v);
        }
    atom_setfloat(*argv, r.x);
    atom_setfloat(*argv + 1, r.y);
    atom_setfloat(*argv + 2, r.width);
    atom_setfloat(*argv + 3, r.height);
    return 0;
}

// Fewer than four values leave the old rectangle as it was. Width and height have a floor of 50:
// 200 200 10 300 is kept as 200 200 50 300.
long rect_set(void *, void *, long argc, t_atom *argv)
{
    if (argc < 4 || !argv)
        return 0;
    for (int i = 0; i < 4; i++)
        s_rect[i] = atom_getfloat(argv + i);
    // A window too small to read is no use.
    s_rect[2] = std::max(s_rect[2], 50.0);
    s_rect[3] = std::max(s_rect[3], 50.0);
    return 0;
}

// Reads the text back from the box's text field, so the headline and text attributes report what
// the window holds rather than the stored strings. A missing box or field gives the empty symbol.
t_symbol *box_text(t_object *box)
{
    t_object *tf = box ? jbox_get_textfield(box) : nullptr;
    if (!tf || !zgetfn(tf, sym("getptr")))
        return sym("");
    const char *text = static_cast<const char *>(object_method(tf, sym("getptr")));
    return sym(text ? text : "");
}

long headline_get(t_jclue *x, void *, long *argc, t_atom **argv)
{
    char alloc = 0;
    if (atom_alloc(argc, argv, &alloc))
        return -4;
    atom_setsym(*argv, box_text(x->headlinebox));
    return 0;
}

long text_get(t_jclue *x, void *, long *argc, t_atom **argv)
{
    char alloc = 0;
    if (atom_alloc(argc, argv, &alloc))
        return -4;
    atom_setsym(*argv, box_text(x->textbox));
    return 0;
}

// The setter for both text attributes: returning an error refuses the write, so the texts change
// through jclue_writetext only.
long readonly_set(t_jclue *, void *, long, t_atom *)
{
    return -1;
}

// Fits both boxes to the view's width and stacks them. Does nothing until jclue_listentoview has
// set the view; if the view's rectangle can't be read, the remembered size is used.
void jclue_resizetext(t_jclue *x)
{
    if (!x->view || !x->headlinebox || !x->textbox)
        return;
    long n = 0;
    t_atom *v = nullptr;
    t_rect V{0, 0, s_rect[2], s_rect[3]};
    if (object_attr_getvalueof(x->view, sym("rect"), &n, &v) == 0 && n >= 4)
        V = {atom_getfloat(v), atom_getfloat(v + 1), atom_getfloat(v + 2), atom_getfloat(v + 3)};
    if (v)
        sysmem_freeptr(v);
    t_rect head{0, 0, V.width, 18};
    jbox_set_rect_for_view(x->headlinebox, x->view, &head);
    // Read back after setting, because the box may settle on another height than the 18 asked for.
    // The body starts 2 below the real bottom: a headline at 0 with height 18 puts it at 20.
    jbox_get_rect_for_view(x->headlinebox, x->view, &head);
    const t_rect body{0, head.y + head.height + 2, V.width, V.height};
    jbox_set_rect_for_view(x->textbox, x->view, &body);
}

// Detaches from the view before the patcher goes, so the window's closing does not come back
// through jclue_notify and change s_startup or s_rect.
void jclue_free(t_jclue *x)
{
    if (x->view)
        object_detach_byptr(&x->ob, x->view);
    x->view = nullptr;
    if (t_object *p = x->patcher) {
        // Cleared before the free, so that a "free" message from this patcher could no longer
        // match in jclue_notify and free the object a second time.
        x->patcher = nullptr;
        object_detach_byptr(&x->ob, p);
        object_free(p);
    }
    if (s_instance == x)
        s_instance = nullptr;
}

t_kiv_err jclue_notify(t_jclue *x, t_symbol *, t_symbol *msg, void *sender, void *data)
{
    // The patcher is going by itself. The pointers are cleared first because object_free runs
    // jclue_free, which would otherwise free the patcher again.
    if (msg == sym("free") && sender == x->patcher) {
        if (x->view)
            object_detach_byptr(&x->ob, x->view);
        object_detach_byptr(&x->ob, x->patcher);
        x->patcher = x->view = x->textbox = x->headlinebox = nullptr;
        x->listening = 0;
        object_free(&x->ob);
        return 0;
    }
    if (msg == sym("attr_modified") && x->view && sender == x->view && data) {
        t_symbol *name =
            static_cast<t_symbol *>(object_method(static_cast<t_object *>(data), sym("getname")));
        if (name == sym("rect"))
            jclue_resizetext(x);
        else if (name == sym("visible")) {
            if (object_attr_getlong(x->view, sym("visible")))
                s_startup = 1;
            else {
                long n = 0;
                t_atom *v = nullptr;
                // The window is being hidden: its last rectangle is kept for the next one.
                if (object_attr_getvalueof(x->view, sym("rect"), &n, &v) == 0 && n >= 4)
                    for (int i = 0; i < 4; i++)
                        s_rect[i] = atom_getfloat(v + i);
                if (v)
                    sysmem_freeptr(v);
                // Quitting hides the window as well. Without this test each quit with the clue
                // window open would turn its start-up option off.
                t_object *kiv = sym("kiv")->thing;
                if (!(kiv && object_attr_getlong(kiv, sym("quitting"))))
                    s_startup = 0;
            }
        }
    }
    return 0;
}

void jclue_updatelookandfeel(t_jclue *x)
{
    for (t_object *box : {x->headlinebox, x->textbox})
        if (box)
            object_attr_setsym(box, sym("fontname"), sym(systemfontname()));
}

// Reports whether the command is enabled for this object; flag may be null.
long jclue_updatecommand(t_jclue *x, t_symbol *name, long *flag)
{
    if (flag)
        *flag = 1;
    return object_commandenabled(&x->ob, name);
}

// Run as a quit task. s_instance is cleared by jclue_free, so a second call finds nothing to do.
void jclue_shutdown()
{
    if (s_instance)
        object_free(&s_instance->ob);
}

// Safe to call repeatedly: s_class marks the work as done. There is no constructor in the class,
// since jclue_new allocates and fills the object itself.
void jclue_initclass()
{
    if (s_class)
        return;
    t_kivclass *c = class_new("jclue", nullptr, M(jclue_free), sizeof(t_jclue), nullptr, 0, 0);
    class_addmethod(c, M(jclue_notify), "notify", A_CANT, 0);
    class_addmethod(c, M(jclue_updatelookandfeel), "updatelookandfeel", 0);
    class_addmethod(c, M(jclue_updatecommand), "updatecommand", A_CANT, 0);
    class_addattr(c, attribute_new("headline", sym("symbol"), 0, M(headline_get), M(readonly_set)));
    class_addattr(c, attribute_new("text", sym("symbol"), 0, M(text_get), M(readonly_set)));
    class_register(sym("nobox"), c);
    // Set before the clue file is loaded below: jclue_interface_fromfile calls this function
    // again, and the early return is what ends that recursion.
    s_class = c;
    for (const char *s : {"id", "text", "head", ""})
        sym(s);

    // Must exist before the load, which stores each class's items in it.
    s_table = hashtab_new(0);
    int16_t interfaces = 0;
    if (path_sysnameinpath("interfaces", &interfaces) == 0 && interfaces)
        jclue_interface_fromfile("kivclues.json", interfaces);

    preferences_define("cluewindow_rect", "atom", str_tr("Clue Window Location"), "rect", str_tr("Clue"), 0,
                       M(rect_get), M(rect_set), 1);
    preferences_defineoption("cluewindow_startup", str_tr("Clue Window at Startup"), str_tr("Clue"),
                             &s_startup, nullptr, 1);
    t_jrgba off;
    jcolor_getcolor(sym("clue_system_background"), &s_systembg, &off);
    jcolor_getcolor(sym("clue_user_background"), &s_userbg, &off);
    jcolor_getcolor(sym("clue_text"), &s_textcolor, &off);
    app_quittask_install([](void *) { jclue_shutdown(); }, nullptr);
}

// Places the boxes from the patcher's rectangle as a first layout; jclue_resizetext replaces it
// once the view is attached. Either box may be null afterwards, which the users of both fields
// check.
void jclue_makeobjects(t_jclue *x)
{
    t_rect r{};
    jpatcher_get_rect(x->patcher, &r);
    const char *font = systemfontname();
    x->headlinebox = newobject_sprintf(x->patcher,
                                       "@kivclass comment @patching_rect 0 0 %f 18 @fontname \"%s\" "
                                       "@fontsize 12.76 @fontface 1 @bgcolor 1. 1. 1. 0.",
                                       r.width, font);
    x->textbox = newobject_sprintf(x->patcher,
                                   "@kivclass comment @patching_rect 0 20 %f %f @fontname \"%s\" "
                                   "@fontsize 12.76 @bgcolor 1. 1. 1. 0.",
                                   r.width, r.height - 18, font);
    t_atom c[4];
    atom_setfloat(c, s_textcolor.red);
    atom_setfloat(c + 1, s_textcolor.green);
    atom_setfloat(c + 2, s_textcolor.blue);
    atom_setfloat(c + 3, s_textcolor.alpha);
    for (t_object *box : {x->headlinebox, x->textbox})
        if (box)
            object_method_typed(box, sym("textcolor"), 4, c, nullptr);
}

t_object *jclue_makepatcher(t_jclue *x)
{
    t_dictionary *d = dictionary_sprintf(
        "@defrect %.6f %.6f %.6f %.6f @title \"%s\" @bgcolor %.6f %.6f %.6f %.6f @presentation 0 @noedit 1 "
        "@toolbarid \"\"",
        s_rect[0], s_rect[1], s_rect[2], s_rect[3], str_tr("Clue"), s_systembg.red, s_systembg.green,
        s_systembg.blue, s_systembg.alpha);
    t_object *p = jpatcher_newwindowpatcher(d, 1, &x->ob);
    if (!p)
        return nullptr;
    t_atom w[2];
    atom_setsym(w, sym("flags"));
    atom_setsym(w + 1, sym("float"));
    // The window message works in two steps: "flags float" records the style, and "exec" applies
    // it.
    object_method_typed(p, sym("window"), 2, w, nullptr);
    atom_setsym(w, sym("exec"));
    object_method_typed(p, sym("window"), 1, w, nullptr);
    object_method(p, sym("noedit"));
    return p;
}

t_jclue *jclue_new()
{
    jclue_initclass();
    auto *x = static_cast<t_jclue *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    // Cleared before anything can fail, because jclue_free reads these fields when the object is
    // given up below.
    x->patcher = x->textbox = x->headlinebox = x->view = nullptr;
    x->held = x->listening = 0;
    x->usertext = 0;
    // Set early; if the patcher can't be made, object_free leads to jclue_free, which clears it
    // again.
    s_instance = x;
    x->patcher = jclue_makepatcher(x);
    if (!x->patcher) {
        object_free(&x->ob);
        return nullptr;
    }
    jclue_makeobjects(x);
    return x;
}

// Deferred from jclue_show. Registers for the view's messages, which drive the resizing and the
// saving of position and start-up state, and then does the first layout.
void jclue_listentoview(t_jclue *x, t_symbol *, long, t_atom *)
{
    // s_instance is compared first, before x is read: the object may have been freed while this
    // call was queued. The listening test drops a second call when two shows queued one each.
    if (s_instance != x || x->listening || !x->patcher)
        return;
    t_object *view = jpatcher_get_firstview(x->patcher);
    if (!view)
        return;
    object_attach_byptr_register(&x->ob, view, sym("nobox"));
    x->view = view;
    x->listening = 1;
    jclue_resizetext(x);
}

// Runs the set-up first, so a lookup made before any window exists still finds the default clues.
// Unknown or null names give null.
t_cluerecord *lookup(const char *classname, const char *itemname)
{
    jclue_initclass();
    t_object *items = nullptr, *r = nullptr;
    if (!classname || !itemname || !s_table || hashtab_lookup(s_table, sym(classname), &items) != 0 ||
        !items || hashtab_lookup(reinterpret_cast<t_hashtab *>(items), sym(itemname), &r) != 0 || !r)
        return nullptr;
    return reinterpret_cast<t_cluerecord *>(r);
}

} // namespace

long jclue_interface_fromfile(const char *name, short path)
{
    jclue_initclass();
    char file[512];
    std::snprintf(file, sizeof file, "%s", name ? name : "");
    if (!file[0])
        return -1;
    return jclue_interface_fromjsonfile(file, path);
}

// The texts and the mode are stored even without a window, for jclue_show to bring back. With one,
// the background follows the mode, the boxes are refilled and the layout is redone if the view is
// attached.
void jclue_writetext(long isusertext, const char *headline, const char *text)
{
    // jclue_show passes the stored strings' own buffers; comparing pointers skips copying a string
    // onto itself. Null counts as empty.
    if (headline != s_lastheadline.c_str())
        s_lastheadline = headline ? headline : "";
    if (text != s_lasttext.c_str())
        s_lasttext = text ? text : "";
    if (isusertext >= 0)
        s_mode = isusertext;
    t_jclue *x = s_instance;
    if (!x || !x->patcher)
        return;
    jpatcher_set_bgcolor(x->patcher, s_mode ? &s_userbg : &s_systembg);
    x->usertext = s_mode ? 1 : 0;
    if (x->headlinebox)
        jbox_settext(x->headlinebox, s_lastheadline.c_str());
    if (x->textbox)
        jbox_settext(x->textbox, s_lasttext.c_str());
    // The attributes have no working setter, so anyone watching them has to be told here.
    object_attr_touch(&x->ob, sym("headline"));
    object_attr_touch(&x->ob, sym("text"));
    if (x->listening)
        jclue_resizetext(x);
}

void jclue_writemessage(const char *classname, const char *itemname)
{
    if (t_cluerecord *r = lookup(classname, itemname))
        jclue_writetext(0, r->headline->name, r->text->name);
}

t_kiv_err jclue_getmessage(const char *classname, const char *itemname, const char **headline,
                           const char **text)
{
    t_cluerecord *r = lookup(classname, itemname);
    if (!r)
        return -1;
    if (headline)
        *headline = r->headline->name;
    if (text)
        *text = r->text->name;
    return 0;
}

// The mode stays, so clearing after a user text leaves the window in the user colour.
void jclue_clear(void)
{
    jclue_writetext(-1, "", "");
}

void jclue_show(void)
{
    t_jclue *x = s_instance ? s_instance : jclue_new();
    if (!x || !x->patcher)
        return;
    // The active window is noted before the clue window appears and brought to the front
    // afterwards, so showing clues does not leave the user's window behind.
    t_object *kiv = sym("kiv")->thing;
    t_object *active = kiv ? object_attr_getobj(kiv, sym("activewindow")) : nullptr;
    object_method(x->patcher, sym("vis"));
    // Once per object: held stays set through later hides and shows.
    if (!x->held) {
        jpatcher_patchernotify(x->patcher, sym("imbed"));
        x->held = 1;
    }
    if (active)
        object_method(active, sym("bringtofront"));
    if (t_object *view = jpatcher_get_firstview(x->patcher)) {
        object_attr_setobj(view, sym("owner"), &x->ob);
        object_attr_setlong(view, sym("listwindow"), 0);
    }
    // Deferred so that attaching and the first layout run after the window has been put up.
    if (!x->listening)
        defer_low(&x->ob, M(jclue_listentoview), nullptr, 0, nullptr);
    jclue_writetext(s_mode, s_lastheadline.c_str(), s_lasttext.c_str());
    s_startup = 1;
}

long jclue_isshown(void)
{
    t_object *view =
        s_instance && s_instance->patcher ? jpatcher_get_firstview(s_instance->patcher) : nullptr;
    return view && object_attr_getlong(view, sym("visible")) ? 1 : 0;
}

// jclue_isshown has already proved that the instance and its patcher exist.
void jclue_hide(void)
{
    if (jclue_isshown())
        object_method(s_instance->patcher, sym("wclose"));
}

t_object *jclue_instance(void)
{
    return s_instance ? &s_instance->ob : nullptr;
}

t_object *jclue_patcher(void)
{
    return s_instance ? s_instance->patcher : nullptr;
}

const char *jclue_lastheadline(void)
{
    return s_lastheadline.c_str();
}

const char *jclue_lasttext(void)
{
    return s_lasttext.c_str();
}

long jclue_usermode(void)
{
    return s_mode;
}

// Tries the class's documentation, as a symbol and then as a string, and after it the object
// catalogue. The result sits in one static string, so a caller who needs it longer must copy it.
long jclue_getdigest(void *object, const char *classname, const char **digest)
{
    static std::string s_digest;
    if (!classname || !*classname)
        return -1;
    s_digest.clear();
    // The class documentation first, under the name its page is filed by;
    // a class without one gives the catalogue's digest.
    t_symbol *page = object_refpage_objname2objname_impl(sym(classname), static_cast<t_object *>(object));
    if (t_dictionary *d = object_refpage_get_class_info_fromclassname_ex(sym("box"), page ? page : sym(classname))) {
        t_symbol *s = nullptr;
        const char *text = nullptr;
        if (dictionary_getsym(d, sym("digest"), &s) == 0 && s)
            s_digest = s->name;
        else if (dictionary_getstring(d, sym("digest"), &text) == 0 && text)
            s_digest = text;
        // These are placeholders for a digest nobody has written; clearing them lets the catalogue
        // answer instead.
        if (s_digest == "TEXT HERE" || s_digest == "TEXT_HERE")
            s_digest.clear();
    }
    if (s_digest.empty())
        s_digest = objdata_digest_of(sym(classname))->name;
    if (s_digest.empty())
        return -1;
    if (digest)
        *digest = s_digest.c_str();
    return 0;
}

void jclue_fill_seams(void)
{
    // Static because its address is handed over and must stay valid after the return. The
    // initialisers are positional and must keep the order of the struct's fields.
    static const t_canvasclue_services s_services = {jclue_writetext, jclue_writemessage, jclue_getmessage,
                                                     jclue_getdigest};
    canvasclue_set_services(&s_services);
}
