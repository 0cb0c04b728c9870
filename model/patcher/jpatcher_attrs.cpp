// The attributes of the patcher class, in the order the class declares them,
// with their accessors.

#include "kernel/seams/docs_services.h"
#include "kernel/seams/patcher_services.h"
#include "model/patcher/patchertabimpl.h"
#include "model/attr_decl_builder.h"
#include "model/patcher/jpatcher_internal.h"
#include "model/patcher/jpatcher_messages.h"
#include "model/patcher/patcher_seams.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{

constexpr long k_readonly = 514;
constexpr long k_private = 768;
// 514 is 0x202 and 768 is 0x300; 770 is 0x302, the two masks above joined. The 0x200 bit that all
// three share is the one jpatcher_class_style_init uses alone for the colours users cannot set.
constexpr long k_hidden = 770;

// gensym gives one symbol per text, so the results can be compared by pointer, as the name tests
// in the accessors below do.
t_symbol *sym(const char *s)
{
    return gensym(s);
}

t_symbol *empty()
{
    return gensym("");
}

template <class F> method m(F f)
{
    return jp_method(f);
}

t_object *self(t_jpatcher *x)
{
    return &x->ob;
}

void notify(t_jpatcher *x, const char *msg)
{
    patcherseam_patchernotify(self(x), sym(msg));
}

// ---------------------------------------------------------------- answers

long answer(long *argc, t_atom **argv, long n)
{
    // Makes room for n atoms through the caller's argc and argv, and the answer helpers below fill
    // them only after a 0. The flag telling whether memory was allocated is dropped here, so a
    // getter's caller has to know from its own argv whether there is something to free.
    char alloc = 0;
    return atom_alloc_array(n, argc, argv, &alloc) == 0 ? 0 : KIV_ERR_OUT_OF_MEM;
}

long answer_long(long *argc, t_atom **argv, t_atom_long v)
{
    if (answer(argc, argv, 1) != 0)
        return KIV_ERR_OUT_OF_MEM;
    atom_setlong(*argv, v);
    return 0;
}

// A null symbol is answered as the empty symbol, so getters may pass fields that were never set,
// such as a missing title or file name, without a test of their own.
long answer_sym(long *argc, t_atom **argv, t_symbol *s)
{
    if (answer(argc, argv, 1) != 0)
        return KIV_ERR_OUT_OF_MEM;
    atom_setsym(*argv, s ? s : empty());
    return 0;
}

// An absent object still gives one atom, holding a null pointer. Readers of firstobject,
// firstline, firstview or parentpatcher must test the pointer, not the atom count.
long answer_obj(long *argc, t_atom **argv, void *o)
{
    if (answer(argc, argv, 1) != 0)
        return KIV_ERR_OUT_OF_MEM;
    atom_setobj(*argv, o);
    return 0;
}

// The numbers are copied into the atoms, so callers may pass arrays from their own stack, as
// rect_get and zoomfactor_get do.
long answer_floats(long *argc, t_atom **argv, const double *v, long n)
{
    if (answer(argc, argv, n) != 0)
        return KIV_ERR_OUT_OF_MEM;
    for (long i = 0; i < n; i++)
        atom_setfloat(*argv + i, v[i]);
    return 0;
}

long answer_colour(long *argc, t_atom **argv, const t_jrgba &c)
{
    const double v[4] = {c.red, c.green, c.blue, c.alpha};
    return answer_floats(argc, argv, v, 4);
}

// True when there are at least n atoms and the first n are whole or floating-point numbers. Later
// atoms are not looked at: "10 20 abc" passes for n = 2 and fails for n = 3.
bool numbers(long argc, t_atom *argv, long n)
{
    if (argc < n || !argv)
        return false;
    for (long i = 0; i < n; i++)
        if (atom_gettype(argv + i) != A_LONG && atom_gettype(argv + i) != A_FLOAT)
            return false;
    return true;
}

// ---------------------------------------------------------------- the record as other code sees it

t_object *first_view(t_jpatcher *x)
{
    // The first view stands for the whole patcher wherever a single value has to be read. Callers
    // test for null, since a patcher without a view list has no view.
    return x->views ? static_cast<t_object *>(linklist_getindex(x->views, 0)) : nullptr;
}

t_atom_long view_count(t_jpatcher *x)
{
    return x->views ? linklist_getsize(x->views) : 0;
}

// Runs f on the entries of a list, skipping null ones; a null list counts as empty. The size is
// read once before the loop, so f must not remove entries: those behind a removed one would move
// down and be passed over.
template <class F> void each(t_linklist *l, F f)
{
    const t_atom_long n = l ? linklist_getsize(l) : 0;
    for (t_atom_long i = 0; i < n; i++)
        if (auto *o = static_cast<t_object *>(linklist_getindex(l, i)))
            f(o);
}

// The box's patcher, the associated object's answer, or the patcher this
// one was built in while that one lives.
t_jpatcher *parent_of(t_jpatcher *x)
{
    // The cast from object back to record holds only while ob is the first member of t_jpatcher.
    // The result is null when the patcher has no parent.
    return reinterpret_cast<t_jpatcher *>(jpatcher_getparentpatcher(&x->ob));
}

// Climbs through parent_of until a patcher has no parent or names itself. A patcher without a
// parent is its own top, so the answer is not null for a real patcher.
t_jpatcher *top_of(t_jpatcher *x)
{
    // The depth bound keeps a malformed chain from looping.
    for (int depth = 0; depth < 4096; depth++) {
        t_jpatcher *p = parent_of(x);
        if (!p || p == x)
            break;
        x = p;
    }
    return x;
}

// The folder and file name a path name is made of: a folder on disk for a
// negative path id; inside a collective volume, the folder and file a
// device patcher was loaded from when it has them. False otherwise.
bool file_location(t_jpatcher *x, int16_t *folder, const char **file)
{
    *file = x->filename ? x->filename->name : "";
    // Path ids are taken as signed 16-bit values: if a wider field held 65533, it would become -3
    // here and count as a folder on disk.
    const auto path = static_cast<int16_t>(x->path);
    if (path < 0) {
        *folder = path;
        return true;
    }
    // Both hidden entries are needed, and a volume of 0 counts as none. A path of 0 skips the
    // lookups altogether, because the test asks for a positive id first.
    t_atom_long vol = 0;
    t_symbol *name = nullptr;
    if (path > 0 && object_obex_lookuplong(x, sym("###pluginvol###"), &vol) == 0 &&
        object_obex_lookupsym(x, sym("###pluginfilename###"), &name) == 0 && name && vol != 0) {
        *folder = static_cast<int16_t>(vol);
        *file = name->name;
        return true;
    }
    // On this way out *file still holds the patcher's own file name, which filepath_of then
    // answers without a folder, and *folder has not been written.
    return false;
}

// Answers one of three things: the full path when a folder is known and the path can be built, the
// bare file name when it cannot, and the empty symbol when there is no file name. A non-empty
// answer is therefore not proof of a full path.
t_symbol *filepath_of(t_jpatcher *x)
{
    int16_t folder = 0;
    const char *file = nullptr;
    const bool located = file_location(x, &folder, &file);
    if (!*file)
        return empty();
    char full[MAX_PATH_CHARS];
    if (located && path_topathname(folder, file, full) == 0)
        return gensym(full);
    return gensym(file);
}

// ---------------------------------------------------------------- accessors

long locked_set(t_jpatcher *, t_object *, long, t_atom *)
{
    // Reports success and leaves the state alone; the locked field is not changed through the
    // attribute.
    return 0;
}

long presentation_get(t_jpatcher *x, t_object *, long *argc, t_atom **argv)
{
    t_object *v = first_view(x);
    // While a view exists its own setting is the answer; the record's field counts only for a
    // patcher without views. presentation_set makes the same split, so a value set here is looked
    // for where it was put.
    return answer_long(argc, argv, v ? object_attr_getlong(v, sym("presentation")) : x->presentation);
}

// No argument means off, and any non-zero number is folded to 1. With views open the value goes to
// each of them and this setter leaves the record's field as it was.
long presentation_set(t_jpatcher *x, t_object *, long argc, t_atom *argv)
{
    const long on = (argc > 0 && argv && atom_getlong(argv) != 0) ? 1 : 0;
    if (view_count(x) == 0)
        x->presentation = static_cast<char>(on);
    else
        each(x->views, [&](t_object *v) { object_attr_setlong(v, sym("presentation"), on); });
    return 0;
}

long openinpresentation_set(t_jpatcher *x, t_object *, long argc, t_atom *argv)
{
    if (argc < 1 || !argv)
        return -1;
    x->openinpresentation = static_cast<char>(atom_getlong(argv));
    notify(x, "redraw");
    return 0;
}

long count_get(t_jpatcher *x, t_object *, long *argc, t_atom **argv)
{
    return answer_long(argc, argv, x->boxes ? linklist_getsize(x->boxes) : 0);
}

// Asks each box for its "background" attribute on every call, so nothing has to be kept up to date
// when a box moves between layers. The cost grows with the number of boxes.
t_atom_long background_count(t_jpatcher *x, bool background)
{
    t_atom_long n = 0;
    each(x->boxes, [&](t_object *b) {
        if ((object_attr_getlong(b, sym("background")) != 0) == background)
            n++;
    });
    return n;
}

long fgcount_get(t_jpatcher *x, t_object *, long *argc, t_atom **argv)
{
    return answer_long(argc, argv, background_count(x, false));
}

long bgcount_get(t_jpatcher *x, t_object *, long *argc, t_atom **argv)
{
    return answer_long(argc, argv, background_count(x, true));
}

long numviews_get(t_jpatcher *x, t_object *, long *argc, t_atom **argv)
{
    return answer_long(argc, argv, view_count(x));
}

long numwindowviews_get(t_jpatcher *x, t_object *, long *argc, t_atom **argv)
{
    t_atom_long n = 0;
    // Counts only the views that report a window of their own, so the answer can be smaller than
    // numviews, for instance when a patcher is shown inside another one.
    each(x->views, [&](t_object *v) {
        if (object_attr_getlong(v, sym("viewownswindow")) != 0)
            n++;
    });
    return answer_long(argc, argv, n);
}

// The empty list is caught first, because the last index would otherwise be -1. With a single
// entry both ends are the same object.
void *list_end(t_linklist *l, bool last)
{
    const t_atom_long n = l ? linklist_getsize(l) : 0;
    return n ? linklist_getindex(l, last ? n - 1 : 0) : nullptr;
}

long firstobject_get(t_jpatcher *x, t_object *, long *argc, t_atom **argv)
{
    return answer_obj(argc, argv, list_end(x->boxes, false));
}

long lastobject_get(t_jpatcher *x, t_object *, long *argc, t_atom **argv)
{
    return answer_obj(argc, argv, list_end(x->boxes, true));
}

long firstline_get(t_jpatcher *x, t_object *, long *argc, t_atom **argv)
{
    return answer_obj(argc, argv, list_end(x->lines, false));
}

long firstview_get(t_jpatcher *x, t_object *, long *argc, t_atom **argv)
{
    return answer_obj(argc, argv, first_view(x));
}

// The atoms as one text of at most 511 bytes, cut at a character boundary.
std::string atoms_text(long argc, t_atom *argv)
{
    std::string text;
    for (long i = 0; i < argc && argv; i++) {
        // The space goes in before the type is looked at, so an atom of a type not handled below
        // adds no text but still leaves its separator.
        if (i)
            text += ' ';
        char buf[64];
        switch (atom_gettype(argv + i)) {
        case A_SYM:
            text += atom_getsym(argv + i)->name;
            break;
        case A_LONG:
            snprintf(buf, sizeof buf, "%lld", static_cast<long long>(atom_getlong(argv + i)));
            text += buf;
            break;
        case A_FLOAT:
            // %g keeps six significant digits and drops trailing zeros: 2.0 is written as "2" and
            // 0.1234567 as "0.123457".
            snprintf(buf, sizeof buf, "%g", atom_getfloat(argv + i));
            text += buf;
            break;
        default:
            break;
        }
    }
    if (text.size() > 511) {
        // In UTF-8 a byte of the form 10xxxxxx continues a character. If byte 510 is 0xC3 and byte
        // 511 is 0xA9, the cut lands inside that character: 0xA9 & 0xC0 is 0x80, so cut steps back
        // to 510, where 0xC3 stops the loop, and the whole character is dropped. If byte 511
        // starts a character, the cut stays at 511.
        size_t cut = 511;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            cut--;
        text.resize(cut);
    }
    return text;
}

// Several atoms become one title, so the list My Patch 2 is stored as "My Patch 2". No arguments
// give an empty title, which fulltitle_get treats as untitled.
long title_set(t_jpatcher *x, t_object *, long argc, t_atom *argv)
{
    x->title = gensym(atoms_text(argc, argv).c_str());
    notify(x, "title");
    return 0;
}

long fulltitle_get(t_jpatcher *x, t_object *, long *argc, t_atom **argv)
{
    // The associated object has the first word, but only if its class has the message and its
    // answer is not empty. After that comes the title, and last the patcher's name.
    if (x->assoc && class_method(object_class(x->assoc), sym("titleassoc"))) {
        auto *s = static_cast<t_symbol *>(object_method(x->assoc, sym("titleassoc"), x));
        if (s && *s->name)
            return answer_sym(argc, argv, s);
    }
    const bool untitled = !x->title || !*x->title->name;
    return answer_sym(argc, argv, untitled ? x->name : x->title);
}

long filename_get(t_jpatcher *x, t_object *, long *argc, t_atom **argv)
{
    const bool set = x->filename && *x->filename->name;
    return answer_sym(argc, argv, set ? x->filename : x->title);
}

long filepath_get(t_jpatcher *x, t_object *, long *argc, t_atom **argv)
{
    return answer_sym(argc, argv, filepath_of(x));
}

long vol_get(t_jpatcher *x, t_object *, long *argc, t_atom **argv)
{
    return answer_long(argc, argv, static_cast<int16_t>(x->path));
}

long savefilepath_get(t_jpatcher *x, t_object *, long *argc, t_atom **argv)
{
    t_symbol *s = filepath_of(x);
    // Climbs from a patcher without a path to the nearest one around it that has one: for a
    // subpatcher inside a saved file this gives the file it is saved in. The climb ends with the
    // empty symbol when no patcher on the way has a file name.
    for (t_jpatcher *p = x; !*s->name;) {
        t_jpatcher *up = parent_of(p);
        if (!up || up == p)
            break;
        p = up;
        s = filepath_of(p);
    }
    return answer_sym(argc, argv, s);
}

long pathname_get(t_jpatcher *x, t_object *, long *argc, t_atom **argv)
{
    int16_t folder = 0;
    const char *file = nullptr;
    char full[MAX_PATH_CHARS];
    // Builds the path with an empty file name, which leaves the folder. When no folder is known
    // the answer is empty, not the bare file name that filepath_get would give.
    if (file_location(x, &folder, &file) && path_topathname(folder, "", full) == 0)
        return answer_sym(argc, argv, gensym(full));
    return answer_sym(argc, argv, empty());
}

long noedit_get(t_jpatcher *x, t_object *, long *argc, t_atom **argv)
{
    // An abstraction that is not being edited answers 1 even when its own noedit flag is 0. This
    // is why the attribute is declared with a getter and not as a plain field.
    return answer_long(argc, argv, x->noedit || (x->abstraction && !x->editedabstraction));
}

long noedit_set(t_jpatcher *x, t_object *, long argc, t_atom *argv)
{
    // Editing comes back only through the allowedit message.
    if (argc < 1 || !argv || atom_getlong(argv) == 0)
        return -1;
    jpatcher_noedit(self(x));
    return 0;
}

long collective_set(t_jpatcher *x, t_object *, long argc, t_atom *argv)
{
    // Only an object atom with a non-null pointer is accepted, so the collective cannot be cleared
    // through this attribute. jpatcher_setcoll does the storing.
    if (argc < 1 || !argv || atom_gettype(argv) != A_OBJ || !atom_getobj(argv))
        return -1;
    jpatcher_setcoll(self(x), static_cast<t_object *>(atom_getobj(argv)));
    return 0;
}

long dirty_get(t_jpatcher *x, t_object *, long *argc, t_atom **argv)
{
    return answer_long(argc, argv, patcherseam_getdirty(self(x)) ? 1 : 0);
}

// Accepts a value, reports success and changes nothing; dirty_get takes its answer from the
// patcher seam and not from anything set here.
long dirty_set(t_jpatcher *, t_object *, long argc, t_atom *argv)
{
    if (argc > 0 && argv)
        (void)atom_getlong(argv);
    return 0;
}

long bglocked_set(t_jpatcher *x, t_object *, long argc, t_atom *argv)
{
    if (argc < 1 || !argv)
        return -1;
    x->bglocked = atom_getlong(argv) != 0;
    notify(x, "bglocked");
    return 0;
}

// Finds the first view whose class knows "getholder" and which answers it with something other
// than null. The walk cannot stop early, so the test of found keeps later views from replacing the
// first match and from being sent the message.
t_object *holder_view(t_jpatcher *x)
{
    t_object *found = nullptr;
    each(x->views, [&](t_object *v) {
        if (!found && class_method(object_class(v), sym("getholder")) && object_method(v, sym("getholder")))
            found = v;
    });
    return found;
}

long rect_get(t_jpatcher *x, t_object *, long *argc, t_atom **argv)
{
    if (t_object *v = holder_view(x)) {
        double r[4] = {0, 0, 0, 0};
        // The view's rect is used only if all four numbers came back; otherwise the answer falls
        // through to defrect, as it does when no view has a holder.
        if (object_attr_getdouble_array(v, sym("rect"), 4, r) == 4)
            return answer_floats(argc, argv, r, 4);
    }
    const double r[4] = {x->defrect.x, x->defrect.y, x->defrect.width, x->defrect.height};
    return answer_floats(argc, argv, r, 4);
}

long rect_set(t_jpatcher *x, t_object *, long argc, t_atom *argv)
{
    if (!numbers(argc, argv, 4))
        return -1;
    const double r[4] = {atom_getfloat(argv), atom_getfloat(argv + 1), atom_getfloat(argv + 2),
                         atom_getfloat(argv + 3)};
    // Without a view the numbers go to defrect, and rect_get answers from there, since no view
    // also means no view with a holder. With views open defrect is left alone and the first view
    // gets the rect.
    if (t_object *v = first_view(x))
        object_attr_setdouble_array(v, sym("rect"), 4, r);
    else
        x->defrect = {r[0], r[1], r[2], r[3]};
    return 0;
}

long openrect_set(t_jpatcher *x, t_object *, long argc, t_atom *argv)
{
    if (!numbers(argc, argv, 4))
        return -1;
    x->openrect = {atom_getfloat(argv), atom_getfloat(argv + 1), atom_getfloat(argv + 2),
                   atom_getfloat(argv + 3)};
    // A device size of 0 stays 0; one already in use follows the new rectangle. With devicewidth
    // 400 and deviceheight 0, an openrect of 0 0 640 480 makes the width 640 and leaves the height
    // 0.
    if (x->devicewidth != 0)
        x->devicewidth = x->openrect.width;
    if (x->deviceheight != 0)
        x->deviceheight = x->openrect.height;
    notify(x, "redraw");
    return 0;
}

long devicewidth_set(t_jpatcher *x, t_object *, long argc, t_atom *argv)
{
    if (argc < 1 || !argv)
        return -1;
    x->devicewidth = atom_getfloat(argv);
    notify(x, "redraw");
    return 0;
}

long parentpatcher_get(t_jpatcher *x, t_object *, long *argc, t_atom **argv)
{
    return answer_obj(argc, argv, parent_of(x));
}

long toppatcher_get(t_jpatcher *x, t_object *, long *argc, t_atom **argv)
{
    return answer_obj(argc, argv, top_of(x));
}

long kivclass_get(t_jpatcher *x, t_object *, long *argc, t_atom **argv)
{
    return answer_sym(argc, argv, object_classname(x));
}

long parentclass_get(t_jpatcher *x, t_object *, long *argc, t_atom **argv)
{
    t_jpatcher *p = parent_of(x);
    return answer_sym(argc, argv, p ? object_classname(p) : empty());
}

long filetype_get(t_jpatcher *x, t_object *, long *argc, t_atom **argv)
{
    // The first case that fits decides: a snippet, then the plain "box" namespace (a null one
    // counts as "box"), then the associated object's own answer, and last a code built from the
    // namespace's letters.
    if (x->snippetinfo)
        return answer_sym(argc, argv, sym("kSnp"));
    t_symbol *ns = x->classnamespace ? x->classnamespace : sym("box");
    if (ns == sym("box"))
        return answer_sym(argc, argv, sym("JSON"));
    if (x->assoc && class_method(object_class(x->assoc), sym("getpatcherfiletype")))
        if (auto *s = static_cast<t_symbol *>(object_method(x->assoc, sym("getpatcherfiletype"), x)))
            return answer_sym(argc, argv, s);
    // A namespace too short for the four letters answers what it has.
    char code[5] = {0, 0, 0, 0, 0};
    const size_t len = strlen(ns->name);
    // The code is the fifth letter followed by the first three, in capitals: "abc.xyz" gives x, a,
    // b, c and so "XABC". Letters that do not exist are zero and are skipped below, so "ab" gives
    // "AB" with no gap at the front.
    const char letters[4] = {len > 4 ? ns->name[4] : '\0', len > 0 ? ns->name[0] : '\0',
                             len > 1 ? ns->name[1] : '\0', len > 2 ? ns->name[2] : '\0'};
    size_t n = 0;
    for (char ch : letters)
        if (ch)
            code[n++] = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch);
    return answer_sym(argc, argv, gensym(code));
}

long project_set(t_jpatcher *x, t_object *, long argc, t_atom *argv)
{
    // Anything other than an object atom, including no argument at all, clears the project.
    t_object *p = (argc > 0 && argv && atom_gettype(argv) == A_OBJ)
                      ? static_cast<t_object *>(atom_getobj(argv))
                      : nullptr;
    // The old project has to be read before the field is overwritten, because the seam is given
    // both. By the time it is called the record already names the new one.
    t_object *old = x->project;
    x->project = p;
    patcherseam_project_attach(self(x), old, p);
    return 0;
}

// ---------------------------------------------------------------- colours

// The patcher's style colour block; bgcolor and bgfillcolor share a field,
// darkcolor and lightcolor are declared on textcolor's.
t_jrgba *style_colour_field(t_jpatcher *x, t_symbol *name)
{
    struct Entry {
        const char *name;
        t_jrgba t_jpatcher::*field;
    };
    // The names here must cover the rows of jpatcher_class_style_init whose setter goes through
    // colour_field. A name missing from this table yields null, and colour_store then refuses each
    // value set on that attribute.
    static const Entry entries[] = {
        {"bgcolor", &t_jpatcher::bgcolor},
        {"bgfillcolor", &t_jpatcher::bgcolor},
        {"color", &t_jpatcher::color},
        {"elementcolor", &t_jpatcher::elementcolor},
        {"selectioncolor", &t_jpatcher::selectioncolor},
        {"accentcolor", &t_jpatcher::accentcolor},
        {"stripecolor", &t_jpatcher::stripecolor},
        {"textcolor", &t_jpatcher::textcolor},
        {"textcolor_inverse", &t_jpatcher::textcolor_inverse},
        {"darkcolor", &t_jpatcher::textcolor},
        {"lightcolor", &t_jpatcher::textcolor},
        {"patchlinecolor", &t_jpatcher::patchlinecolor},
        {"clearcolor", &t_jpatcher::clearcolor},
        {"locked_bgcolor", &t_jpatcher::locked_bgcolor},
        {"editing_bgcolor", &t_jpatcher::editing_bgcolor},
    };
    for (const Entry &e : entries)
        if (name == sym(e.name))
            return &(x->*e.field);
    return nullptr;
}

// Finds the record's field from the name of the attribute being set, which lets one setter serve
// several attributes. The cord and inlet colours are tried first, then the style colours; an
// unknown name gives null.
t_jrgba *colour_field(t_jpatcher *x, t_object *attr)
{
    t_symbol *name = reinterpret_cast<t_attr *>(attr)->name;
    if (name == sym("default_plcolor"))
        return &x->default_plcolor;
    if (name == sym("default_sigplcolor"))
        return &x->default_sigplcolor;
    if (name == sym("default_matrixplcolor"))
        return &x->default_matrixplcolor;
    if (name == sym("default_multichannelplcolor"))
        return &x->default_multichannelplcolor;
    if (name == sym("locked_iocolor"))
        return &x->locked_iocolor;
    if (name == sym("unlocked_iocolor"))
        return &x->unlocked_iocolor;
    return style_colour_field(x, name);
}

long colour_store(t_jrgba *field, long argc, t_atom *argv)
{
    // The atoms are read into a local colour first, so that a list that cannot be read leaves the
    // old colour whole. A null field is refused in the same way.
    t_jrgba c;
    if (!field || argc < 1 || !argv || jpatcher_atoms_to_colour(argc, argv, &c) != 0)
        return -1;
    *field = c;
    return 0;
}

long cordcolour_set(t_jpatcher *x, t_object *attr, long argc, t_atom *argv)
{
    if (colour_store(colour_field(x, attr), argc, argv) != 0)
        return -1;
    // Each cord is told of the change, and only after the colour has been stored, so a refused
    // value sends no notice.
    each(x->lines, [&](t_object *cord) { patcherseam_linenotify(self(x), cord, sym("linechanged")); });
    return 0;
}

long iocolour_set(t_jpatcher *x, t_object *attr, long argc, t_atom *argv)
{
    if (colour_store(colour_field(x, attr), argc, argv) != 0)
        return -1;
    notify(x, "redraw");
    return 0;
}

// The four-float colour setter of the style colours: three or four numbers,
// anything else refused with the colour kept.
long stylecolour_set(t_jpatcher *x, t_object *attr, long argc, t_atom *argv)
{
    return colour_store(colour_field(x, attr), argc, argv) != 0 ? -1 : 0;
}

// One to four numbers as red, green, blue and alpha: the colours left out
// are 0 and alpha 1 (no numbers give opaque black), so that "0.2 0.3" is a
// colour and not a refusal. The views repaint the canvas on the notice.
t_jrgba background_colour(long argc, t_atom *argv)
{
    // Starting from opaque black gives the missing parts their defaults: "0.2 0.3" ends as red
    // 0.2, green 0.3, blue 0 and alpha 1. Numbers after the fourth are ignored.
    double v[4] = {0, 0, 0, 1};
    for (long i = 0; argv && i < argc && i < 4; i++)
        v[i] = atom_getfloat(argv + i);
    return {v[0], v[1], v[2], v[3]};
}

long lockedbg_set(t_jpatcher *x, t_object *, long argc, t_atom *argv)
{
    x->locked_bgcolor = background_colour(argc, argv);
    notify(x, "locked_bgcolor");
    return 0;
}

long editingbg_set(t_jpatcher *x, t_object *, long argc, t_atom *argv)
{
    x->editing_bgcolor = background_colour(argc, argv);
    // The notice is sent as "bgcolor" and not under the attribute's own name, unlike the one in
    // lockedbg_set. A listener for this colour has to match that text.
    notify(x, "bgcolor");
    return 0;
}

long boguscolor_get(t_jpatcher *, t_object *, long *argc, t_atom **argv)
{
    // This colour is one variable shared by all patchers and not a field of the record. It
    // therefore cannot be declared by offset and needs this pair of accessors; setting it through
    // one patcher changes what the others answer.
    return answer_colour(argc, argv, s_jpatcher_boguscolor);
}

long boguscolor_set(t_jpatcher *x, t_object *, long argc, t_atom *argv)
{
    if (colour_store(&s_jpatcher_boguscolor, argc, argv) != 0)
        return -1;
    notify(x, "redraw");
    return 0;
}

// ---------------------------------------------------------------- editing and view settings

long gridsize_set(t_jpatcher *x, t_object *, long argc, t_atom *argv)
{
    if (!numbers(argc, argv, 1))
        return -1;
    const double gx = atom_getfloat(argv);
    // One number sets both directions, so 15 means 15 by 15, and so does 15 followed by something
    // that is not a number.
    const double gy = numbers(argc, argv, 2) ? atom_getfloat(argv + 1) : gx;
    if (gx == x->gridsize[0] && gy == x->gridsize[1])
        return 0;
    // A spacing of 1 or less is not taken, and each direction is judged alone: "20 0.5" on a 15 by
    // 15 grid gives 20 by 15. The notice goes out whenever the request differed from the present
    // grid, even if neither number was taken.
    if (gx > 1)
        x->gridsize[0] = gx;
    if (gy > 1)
        x->gridsize[1] = gy;
    notify(x, "snaptogrid");
    return 0;
}

long scroll_set(t_jpatcher *x, t_object *attr, long argc, t_atom *argv)
{
    if (argc < 1 || !argv)
        return -1;
    // One setter serves both scrollbars: the attribute's name picks the field and the notice, and
    // any name other than "enablehscroll" is taken as the vertical one.
    const bool h = reinterpret_cast<t_attr *>(attr)->name == sym("enablehscroll");
    (h ? x->enablehscroll : x->enablevscroll) = atom_getlong(argv) != 0;
    notify(x, h ? "enablehscroll" : "enablevscroll");
    return 0;
}

long toolbarvisible_set(t_jpatcher *x, t_object *, long argc, t_atom *argv)
{
    if (argc < 1 || !argv)
        return -1;
    x->toolbarvisible = atom_getlong(argv) != 0;
    return 0;
}

long tallnewobj_set(t_jpatcher *x, t_object *, long argc, t_atom *argv)
{
    if (argc < 1 || !argv)
        return -1;
    // The flag is stored before the boxes are visited. Each one is handed the patcher, and can
    // find the new setting there only if it is already in place.
    x->tallnewobj = atom_getlong(argv) != 0;
    each(x->boxes, [&](t_object *b) {
        // The return leaves only the lambda, so boxes of other classes are skipped and the walk
        // goes on.
        if (object_classname(b) != sym("newobj"))
            return;
        if (class_method(object_class(b), sym("updatetextmargins")))
            object_method(b, sym("updatetextmargins"), x);
        long ac = 0;
        t_atom *av = nullptr;
        // The rectangle is read and set back unchanged: setting it makes the box work out its size
        // again with the new text margins. The atoms belong to this code and are freed here. Cords
        // and redraw come afterwards, because both depend on the final rectangle.
        if (object_attr_getvalueof(b, sym("patching_rect"), &ac, &av) == 0 && ac > 0) {
            object_attr_setvalueof(b, sym("patching_rect"), ac, av);
            sysmem_freeptr(av);
        }
        patcherseam_box_updatecords(self(x), b);
        patcherseam_box_redraw(b);
    });
    return 0;
}

long templates_get(t_object *, t_object *, long *argc, t_atom **argv)
{
    // Answers the "enumvals" of subpatcher_template, so the first parameter is a plain object and
    // not the patcher. If the names cannot be had, the answer is an empty list and not an error.
    long n = 0;
    t_symbol **names = nullptr;
    if (patcherseam_template_names(&n, &names) != 0)
        n = 0;
    const long err = answer(argc, argv, n);
    if (err == 0)
        for (long i = 0; i < n; i++)
            atom_setsym(*argv + i, names[i]);
    // The array is freed even when the answer could not be allocated. The symbols in it are
    // interned and are not freed.
    if (names)
        sysmem_freeptr(names);
    return err;
}

long toolbarid_set(t_jpatcher *x, t_object *, long argc, t_atom *argv)
{
    if (argc < 1 || !argv)
        return -1;
    t_symbol *id = atom_getsym(argv);
    // Setting the same id again ends here, before the status bar is touched and without a notice.
    if (id == x->toolbarid)
        return 0;
    x->toolbarid = id ? id : empty();
    t_atom_long flags = 0;
    const bool none = !id || !*id->name;
    // Only a status bar value of 2 is ever reset. That happens when the id is empty, or when the
    // toolbar's flags could be read and bit 0x1 is clear. An id whose flags cannot be read leaves
    // the status bar as it is.
    if ((none || (patcherseam_toolbar_flags(id, &flags) == 0 && !(flags & 0x1))) && x->statusbarvisible == 2)
        x->statusbarvisible = 0;
    notify(x, "toolbarid");
    return 0;
}

long zoomfactor_get(t_jpatcher *x, t_object *, long *argc, t_atom **argv)
{
    t_object *v = first_view(x);
    const double z = v ? object_attr_getfloat(v, sym("zoomfactor")) : x->zoomfactor;
    return answer_floats(argc, argv, &z, 1);
}

long zoomfactor_set(t_jpatcher *x, t_object *, long argc, t_atom *argv)
{
    if (!numbers(argc, argv, 1))
        return -1;
    const double z = atom_getfloat(argv);
    // The same split as for presentation: the record keeps the zoom while there is no view,
    // otherwise each view is given it. zoomfactor_get reads the first view or the record to match.
    if (view_count(x) == 0)
        x->zoomfactor = z;
    else
        each(x->views, [&](t_object *v) { object_attr_setfloat(v, sym("zoomfactor"), z); });
    return 0;
}

// Creates or updates the tab implementation and adds the target as a tab.
void tabs_apply(t_jpatcher *x, long value, t_jpatcher *target)
{
    // The tab implementation is made the first time a value is set, and later calls only change
    // its value. If making it fails, the pointer stays null, no tab is added, and the next call
    // tries again.
    if (!x->tabimpl)
        x->tabimpl = patcherseam_tabimpl_new(self(x), value);
    else
        patcherseam_tabimpl_setshowontab(x->tabimpl, value);
    if (x->tabimpl && target)
        patcherseam_tabimpl_addtab(x->tabimpl, self(target));
}

long showontab_get(t_jpatcher *x, t_object *, long *argc, t_atom **argv)
{
    return answer_long(argc, argv, x->tabimpl ? patcherseam_tabimpl_getshowontab(x->tabimpl) : 0);
}

long showontab_set(t_jpatcher *x, t_object *, long argc, t_atom *argv)
{
    const long value = (argc > 0 && argv) ? static_cast<long>(atom_getlong(argv)) : 0;
    t_jpatcher *target = nullptr;
    // Only a patcher with a box or an associated object has somewhere to put a tab; for others
    // target stays null. With C inside B inside A, the value 2 on C picks A, the outermost, and 1
    // picks B.
    if (x->box || x->assoc)
        target = value == 2 ? top_of(x) : parent_of(x);
    tabs_apply(x, value, target);
    return 0;
}

long showrootpatcherontab_set(t_jpatcher *x, t_object *, long argc, t_atom *argv)
{
    jpatcher_set_showrootpatcherontab(self(x), (argc > 0 && argv && atom_getlong(argv) != 0) ? 1 : 0);
    return 0;
}

long snippet_text_set(t_jpatcher *x, t_object *attr, long argc, t_atom *argv)
{
    if (argc < 1 || !argv)
        return -1;
    t_symbol *name = reinterpret_cast<t_attr *>(attr)->name;
    t_symbol *s = atom_getsym(argv);
    if (!s)
        s = empty();
    if (name == sym("description"))
        x->description = s;
    else if (name == sym("tags"))
        x->tags = s;
    else
        x->digest = s;
    // Description and tags are also written to the snippet's dictionary, under the attribute's own
    // name, so that both copies agree. The digest is kept in the record alone.
    if (x->snippetinfo && name != sym("digest"))
        dictionary_appendsym(x->snippetinfo, name, s);
    return 0;
}

long workspacedisabled_set(t_jpatcher *x, t_object *, long argc, t_atom *argv)
{
    // No argument counts as 0 and enables the workspace. In both branches the flag changes after
    // the seam call, so during that call the record still shows the old state.
    if (argc > 0 && argv && atom_getlong(argv) != 0) {
        patcherseam_workspace_removeclient(self(x));
        x->workspacedisabled = 1;
    } else {
        patcherseam_workspace_addclient(self(x));
        x->workspacedisabled = 0;
    }
    return 0;
}

long globalpatchername_set(t_jpatcher *x, t_object *, long argc, t_atom *argv)
{
    t_hashtab *table = g_globalpatchernames;
    if (!table)
        return -1;
    // The old name is given up before a new one is sought. Otherwise this patcher's own entry
    // would still be in the table while the search runs.
    if (x->globalpatchername && *x->globalpatchername->name) {
        jpatcher_table_release(table, x->globalpatchername, x);
        x->globalpatchername = empty();
    }
    t_symbol *want = (argc > 0 && argv) ? atom_getsym(argv) : nullptr;
    // An empty name or no argument means that the patcher goes without one. The release above has
    // already done the work, so this is a success.
    if (!want || !*want->name)
        return 0;
    t_symbol *candidate = want;
    // Looks for a free name. If others hold "synth" and "synth[1]", the first lookup leads to
    // "synth[1]", the second to "synth[2]", and the third finds nothing and stops. The number is
    // always put after the wanted name, so suffixes do not pile up. An entry that is already this
    // patcher's own also ends the search.
    for (long i = 1;; i++) {
        t_object *o = nullptr;
        if (hashtab_lookup(table, candidate, &o) != 0 || o == self(x))
            break;
        char text[1024];
        snprintf(text, sizeof text, "%s[%ld]", want->name, i);
        candidate = gensym(text);
    }
    hashtab_storeflags(table, candidate, self(x), CONTAINER_FLAG_REF);
    // The record keeps the name that was found, not the one asked for. The attribute then reads
    // back what is in the table, and the next release looks for the right entry.
    x->globalpatchername = candidate;
    return 0;
}

// ---------------------------------------------------------------- declaration

using Decl = AttrDecl;

// Adds the attribute and, only if the class took it, appends its name to the order list. The
// returned Decl carries just the class and the name, so the chained calls that follow describe the
// attribute by name.
Decl add(t_kivclass *c, t_object *attr, const char *name)
{
    if (attr && class_addattr(c, attr) == 0)
        jpatcher_attrorder_push(gensym(name));
    return {c, name};
}

#define FIELD(f) static_cast<long>(offsetof(t_jpatcher, f))

// Without accessors the kernel reads and writes the record directly at this offset. The type given
// must therefore match the member's real size: "char" for one byte, "float64" for a double. A
// wrong type would also touch the neighbouring members.
Decl field(t_kivclass *c, const char *name, const char *type, long flags, long offset, method get = nullptr,
           method set = nullptr)
{
    return add(c, attr_offset_new(name, sym(type), flags, get, set, offset), name);
}

Decl array(t_kivclass *c, const char *name, long size, long flags, long offset, method get = nullptr,
           method set = nullptr)
{
    // The 0 before the offset stands where the offset of a length member would go; these arrays
    // have a fixed size and keep no length. The elements are always float64.
    return add(c, attr_offset_array_new(name, sym("float64"), size, flags, get, set, 0, offset), name);
}

// For attributes without storage of their own: the getter makes the answer on each read. Without a
// setter there is nowhere for a written value to go.
Decl computed(t_kivclass *c, const char *name, const char *type, long flags, method get, method set = nullptr)
{
    return add(c, attribute_new(name, sym(type), flags, get, set), name);
}

Decl colour(t_kivclass *c, const char *name, long offset, method set, const char *label)
{
    // A colour is declared as four float64 values and read straight from the record. This relies
    // on t_jrgba holding red, green, blue and alpha as consecutive doubles.
    return array(c, name, 4, 0, offset, nullptr, set).category("Color").style("rgba").label(label);
}

// An on-off setting the inspector shows and the document saves.
Decl toggle(t_kivclass *c, const char *name, long offset, const char *label, const char *category,
            method set = nullptr)
{
    return field(c, name, "char", 0, offset, nullptr, set)
        .style("onoff")
        .label(label)
        .category(category)
        .selfsave();
}

void pinned(t_kivclass *c, const char *name, long offset, const char *label)
{
    // The stored byte is the index into the list of words: 0 is "last saved", 1 is "pin" and 2 is
    // "unpin". Changing the order of the words would change the meaning of values already saved.
    field(c, name, "char", 0, offset)
        .style("enumindex")
        .enumvals({"last saved", "pin", "unpin"}, true)
        .label(label)
        .category("View")
        .selfsave();
}

} // namespace

// The order of these calls is the order that add records, so a new attribute belongs at the place
// it should have in that list, not simply at the end.
void jpatcher_addattrs_first(t_kivclass *c)
{
    field(c, "box", "object", k_readonly, FIELD(box)).inv();
    field(c, "locked", "char", k_readonly, FIELD(locked), nullptr, m(locked_set)).inv();
    field(c, "presentation", "char", 0, FIELD(presentation), m(presentation_get), m(presentation_set)).inv();
    field(c, "openinpresentation", "char", 0, FIELD(openinpresentation), nullptr, m(openinpresentation_set))
        .category("View")
        .style("onoff")
        .label("Open in Presentation")
        .basic()
        .selfsave();
    computed(c, "count", "long", k_readonly, m(count_get)).inv();
    computed(c, "fgcount", "long", k_readonly, m(fgcount_get)).inv();
    computed(c, "bgcount", "long", k_readonly, m(bgcount_get)).inv();
    computed(c, "numviews", "long", k_readonly, m(numviews_get)).inv();
    computed(c, "numwindowviews", "long", k_readonly, m(numwindowviews_get)).inv();
    computed(c, "firstobject", "object", k_readonly, m(firstobject_get)).inv();
    computed(c, "lastobject", "object", k_readonly, m(lastobject_get)).inv();
    computed(c, "firstline", "object", k_readonly, m(firstline_get)).inv();
    computed(c, "firstview", "object", k_readonly, m(firstview_get)).inv();
    field(c, "title", "symbol", 0, FIELD(title), nullptr, m(title_set))
        .label("Title")
        .selfsave()
        .category("Description");
    computed(c, "fulltitle", "symbol", k_readonly, m(fulltitle_get)).inv();
    field(c, "name", "symbol", k_readonly, FIELD(name)).inv();
    field(c, "filename", "symbol", 0, FIELD(filename), m(filename_get)).inv();
    field(c, "abstraction", "char", 0, FIELD(abstraction)).inv();
    field(c, "editedabstraction", "char", 0, FIELD(editedabstraction)).inv();
    computed(c, "filepath", "symbol", k_readonly, m(filepath_get))
        .label("File Path")
        .category("Description")
        .selfsave();
    computed(c, "vol", "long", k_readonly, m(vol_get)).inv();
    computed(c, "savefilepath", "symbol", k_readonly, m(savefilepath_get)).inv();
    computed(c, "pathname", "symbol", k_hidden, m(pathname_get)).inv();
    field(c, "fileversion", "long", 0, FIELD(fileversion)).inv();
    computed(c, "noedit", "char", 0, m(noedit_get), m(noedit_set)).inv();
    field(c, "collective", "object", 0, FIELD(collective), nullptr, m(collective_set)).inv();
    field(c, "cansave", "char", k_readonly, FIELD(cansave)).inv();
    computed(c, "dirty", "char", k_readonly, m(dirty_get), m(dirty_set)).inv();
    field(c, "bglocked", "char", 0, FIELD(bglocked), nullptr, m(bglocked_set)).inv();
    // Declared with accessors and not by offset, because the rectangle may live in a view;
    // defrect, declared next, is the part held in the record.
    add(c, attribute_new("rect", sym("float64"), 0, m(rect_get), m(rect_set)), "rect").inv();
    array(c, "defrect", 4, 0, FIELD(defrect)).inv();
    array(c, "openrect", 4, 0, FIELD(openrect), nullptr, m(openrect_set))
        .category("View")
        .style("rect")
        .label("Fixed Initial Window Location")
        .selfsave();
    field(c, "devicewidth", "float64", 0, FIELD(devicewidth), nullptr, m(devicewidth_set))
        .category("View")
        .label("Device Width")
        .inv();
    field(c, "deviceheight", "float64", 0, FIELD(deviceheight)).inv();
    computed(c, "parentpatcher", "object", k_readonly, m(parentpatcher_get)).inv();
    computed(c, "toppatcher", "object", k_readonly, m(toppatcher_get)).inv();
    computed(c, "kivclass", "object", k_readonly, m(kivclass_get)).inv();
    computed(c, "parentclass", "object", k_readonly, m(parentclass_get)).inv();
    field(c, "controller", "object", k_readonly, FIELD(controller)).inv();
    field(c, "classnamespace", "symbol", k_private, FIELD(classnamespace)).inv();
    computed(c, "filetype", "object", k_readonly, m(filetype_get)).inv();
    field(c, "project", "object", 0, FIELD(project), nullptr, m(project_set)).inv();
    colour(c, "default_plcolor", FIELD(default_plcolor), m(cordcolour_set), "Default Patchline Color")
        .deflt("float64", ".8 .8 .8 .9")
        .inv();
    colour(c, "default_sigplcolor", FIELD(default_sigplcolor), m(cordcolour_set),
           "Default Signal Patchline Color")
        .defaultname("0.854 1. 0.514 1.")
        .inv();
    colour(c, "default_matrixplcolor", FIELD(default_matrixplcolor), m(cordcolour_set),
           "Default Matrix Patchline Color")
        .defaultname("0.5 0.9 .5 1.")
        .inv();
    colour(c, "default_multichannelplcolor", FIELD(default_multichannelplcolor), m(cordcolour_set),
           "Default Multichannel Patchline Color")
        .defaultname("0.43 0.85 1. 1.")
        .inv();
    colour(c, "locked_iocolor", FIELD(locked_iocolor), m(iocolour_set), "Locked Inlet Outlet Color")
        .defaultname(".45 .45 .45 1.")
        .inv();
    colour(c, "unlocked_iocolor", FIELD(unlocked_iocolor), m(iocolour_set), "Unlocked Inlet Outlet Color")
        .defaultname(".33 .33 .33 1.")
        .inv();
    add(c, attribute_new("boguscolor", sym("float64"), 0, m(boguscolor_get), m(boguscolor_set)), "boguscolor")
        .category("Color")
        .style("rgba")
        .label("Bogus Object Color")
        .defaultname("0.73 0.62 0.52 0.35")
        .inv();
    array(c, "gridsize", 2, 0, FIELD(gridsize), nullptr, m(gridsize_set))
        .category("Editing")
        .label("Grid Size")
        .selfsave();
    toggle(c, "gridonopen", FIELD(gridonopen), "Show Grid on Open", "View");
    toggle(c, "gridsnaponopen", FIELD(gridsnaponopen), "Snap to Grid on Open", "View");
    toggle(c, "objectsnaponopen", FIELD(objectsnaponopen), "Snap to Objects on Open", "View");
    field(c, "defaultfocusbox", "symbol", 0, FIELD(defaultfocusbox))
        .label("Default Focus Box")
        .style("text_onesymbol")
        .category("View")
        .selfsave();
    field(c, "enablehscroll", "char", 0, FIELD(enablehscroll), nullptr, m(scroll_set))
        .category("View")
        .style("onoff")
        .label("Show Horizontal Scrollbar")
        .basic()
        .selfsave();
    field(c, "enablevscroll", "char", 0, FIELD(enablevscroll), nullptr, m(scroll_set))
        .category("View")
        .style("onoff")
        .label("Show Vertical Scrollbar")
        .basic()
        .selfsave();
    {
        // The filter is put on the attribute object itself, so the object is made by hand here
        // instead of through field(). Both limits are active: 12000 is stored as 10000 and -5 as
        // 0. If the object could not be made, the filter is skipped and add does not register it.
        t_object *a =
            attr_offset_new("boxanimatetime", sym("int32"), 0, nullptr, nullptr, FIELD(boxanimatetime));
        if (a)
            attr_addfilterset_clip(a, 0, 10000, 1, 1);
        add(c, a, "boxanimatetime").category("Editing").label("Box Animate Time").selfsave();
    }
    field(c, "fontname", "symbol", 0, FIELD(fontname))
        .selfsave()
        .paint()
        .style("font")
        .label("Default Font Name")
        .category("Font")
        .basic();
    // The index is what is stored, so 3 means bold italic.
    field(c, "fontface", "int32", 0, FIELD(fontface))
        .selfsave()
        .paint()
        .style("enumindex")
        .enumvals({"regular", "bold", "italic", "bold italic"}, true)
        .label("Default Font Style")
        .category("Font")
        .basic();
    field(c, "fontsize", "float64", 0, FIELD(fontsize)).selfsave().paint().style("enum");
    // The sizes are parsed from text as atoms, which makes them numbers; the enumvals call in the
    // chains here is given words. This interrupts the chain, so the next statement picks the
    // attribute up again by name, without adding it or recording its order a second time.
    class_attr_addattr_parse(c, "fontsize", "enumvals", sym("atom"), 0,
                             "8 9 10 11 12 13 14 16 18 20 24 30 36 48 64 72");
    Decl{c, "fontsize"}.label("Default Font Size").category("Font").basic();
    field(c, "statusbarvisible", "char", 0, FIELD(statusbarvisible)).inv();
    field(c, "toolbarvisible", "char", 0, FIELD(toolbarvisible), nullptr, m(toolbarvisible_set))
        .style("onoff")
        .label("Show Toolbar on Open")
        .category("View")
        .selfsave()
        .basic();
    pinned(c, "lefttoolbarpinned", FIELD(lefttoolbarpinned), "Pin Left Toolbar on Open");
    pinned(c, "toptoolbarpinned", FIELD(toptoolbarpinned), "Pin Top Toolbar on Open");
    pinned(c, "righttoolbarpinned", FIELD(righttoolbarpinned), "Pin Right Toolbar on Open");
    pinned(c, "bottomtoolbarpinned", FIELD(bottomtoolbarpinned), "Pin Bottom Toolbar on Open");
    field(c, "toolbars_unpinned_last_save", "char", 0, FIELD(toolbars_unpinned_last_save)).inv();
    field(c, "tallnewobj", "char", 0, FIELD(tallnewobj), nullptr, m(tallnewobj_set))
        .selfsave()
        .style("onoff")
        .label("Tall Object Box")
        .category("Editing")
        .deflt("char", "0")
        .basic();
    field(c, "subpatcher_template", "symbol", 0, FIELD(subpatcher_template))
        .label("Subpatcher Template")
        .category("Editing")
        .selfsave()
        .style("enum");
    // The choices are an attribute with a getter and not a fixed list, so templates_get is asked
    // when they are read and templates added later can appear. If it cannot be made, the attribute
    // simply has no choices.
    if (t_object *ev = attribute_new("enumvals", sym("atom"), 0, m(templates_get), nullptr))
        class_attr_addattr(c, sym("subpatcher_template"), ev);
    field(c, "toolbarid", "symbol", 0, FIELD(toolbarid), nullptr, m(toolbarid_set))
        .label("Toolbar ID")
        .category("View")
        .inv();
    field(c, "importing", "char", 0, FIELD(importing)).inv();
    field(c, "save_frozen_text", "char", 0, FIELD(save_frozen_text)).inv();
    field(c, "zoomfactor", "float64", 0, FIELD(zoomfactor), m(zoomfactor_get), m(zoomfactor_set)).inv();
    field(c, "inlettargetwidth", "float64", 0, FIELD(inlettargetwidth))
        .paint()
        .label("Inlet/Outlet Width")
        .inv();
    field(c, "inletscaleratio", "float64", 0, FIELD(inletscaleratio))
        .paint()
        .label("Inlet/Outlet Scale Ratio")
        .inv();
    field(c, "inletinset", "float64", 0, FIELD(inletinset)).paint().label("Inlet/Outlet Inset").inv();
    // The index of each word is the value showontab_set works with: 0 for none, 1 for the parent
    // and 2 for the top-level patcher.
    computed(c, "showontab", "atom", 0, m(showontab_get), m(showontab_set))
        .label("Show on Patcher Tab")
        .style("enumindex")
        .enumvals({"none", "parent", "top-level"}, true)
        .selfsave()
        .category("View");
    field(c, "showrootpatcherontab", "char", 0, FIELD(showrootpatcherontab), nullptr,
          m(showrootpatcherontab_set))
        .style("onoff")
        .label("Show Root Patcher on Tab")
        .inv();
    toggle(c, "helpsidebarclosed", FIELD(helpsidebarclosed), "Help File Sidebar Closed", "Editing");
    field(c, "description", "symbol", 0, FIELD(description), nullptr, m(snippet_text_set))
        .style("text_onesymbol")
        .deflt("symbol", "\"\"")
        .label("Description")
        .category("Description")
        .save();
    field(c, "digest", "symbol", 0, FIELD(digest), nullptr, m(snippet_text_set))
        .style("text_onesymbol")
        .deflt("symbol", "\"\"")
        .label("Digest")
        .category("Description")
        .save();
    field(c, "tags", "symbol", 0, FIELD(tags), nullptr, m(snippet_text_set))
        .style("text_onesymbol")
        .deflt("symbol", "\"\"")
        .label("Tags")
        .category("Description")
        .save();
    field(c, "saver", "object", k_private, FIELD(saver)).inv();
    field(c, "showcpuusage", "char", 0, FIELD(showcpuusage)).inv();
    field(c, "ishelpfile", "char", 0, FIELD(ishelpfile)).inv();
    field(c, "lockededit", "char", 0, FIELD(lockededit)).inv();
    field(c, "newviewdisabled", "char", 0, FIELD(newviewdisabled)).inv().deflt("char", "0");
    toggle(c, "workspacedisabled", FIELD(workspacedisabled), "Disable Workspace", "Editing",
           m(workspacedisabled_set));
    field(c, "globalpatchername", "symbol", 0, FIELD(globalpatchername), nullptr, m(globalpatchername_set))
        .save()
        .deflt("symbol", "\"\"")
        .label("Global Patcher Name")
        .category("Description")
        .selfsave();
}

// Adds to the same order list as jpatcher_addattrs_first, so the moment at which this is called
// decides where its attributes stand among the others.
void jpatcher_addattrs_rest(t_kivclass *c)
{
    toggle(c, "isolateaudio", FIELD(isolateaudio), "Isolate Start and Stop of Patcher Audio", "Editing");
    toggle(c, "assistshowspatchername", FIELD(assistshowspatchername), "Assistance Shows Patcher Name",
           "Description");
    field(c, "boxidprefix", "symbol", 0, FIELD(boxidprefix))
        .label("Box ID Prefix")
        .category("Description")
        .inv();
}

void jpatcher_class_style_init(t_kivclass *c)
{
    struct Row {
        const char *name;
        long offset;
        const char *label;
        const char *preview;
    };
    // One row per style colour, in the order of declaration. A row without a label is a derived
    // colour: it is hidden and closed to users. Two names may share an offset, as bgcolor and
    // bgfillcolor do, and setting one then changes the other.
    const Row rows[] = {
        {"bgcolor", FIELD(bgcolor), "Object Background Color", "rect_fill"},
        {"bgfillcolor", FIELD(bgcolor), "Object Background Gradient", "rect_fill"},
        {"color", FIELD(color), "Object Color", nullptr},
        {"elementcolor", FIELD(elementcolor), "Object Element Color", "circle_frame"},
        {"selectioncolor", FIELD(selectioncolor), "Object Selection Color", "rect_fill"},
        {"accentcolor", FIELD(accentcolor), "Object Accent Color", "horizontal_lines"},
        {"stripecolor", FIELD(stripecolor), "Background Stripe Color", "rect_fill"},
        {"textcolor", FIELD(textcolor), "Comment Text Color", "text_letter"},
        {"textcolor_inverse", FIELD(textcolor_inverse), "Object Text Color", "text_letter"},
        {"darkcolor", FIELD(textcolor), nullptr, nullptr},
        {"lightcolor", FIELD(textcolor), nullptr, nullptr},
        {"patchlinecolor", FIELD(patchlinecolor), "Patchline Color", "diagonal_line"},
        {"clearcolor", FIELD(clearcolor), "Comment Background Color", "rect_fill"},
        {"locked_bgcolor", FIELD(locked_bgcolor), "Locked Patcher Background Color", "rect_fill"},
        {"editing_bgcolor", FIELD(editing_bgcolor), "Unlocked Patcher Background Color", "rect_fill"},
    };
    for (const Row &r : rows) {
        const bool visible = r.label != nullptr;
        // This switch is declared from inside the loop so that it stands directly before the
        // unlocked background colour in the recorded order.
        if (std::strcmp(r.name, "editing_bgcolor") == 0)
            toggle(c, "enabletransparentbgwithtitlebar", FIELD(enabletransparentbgwithtitlebar),
                   "Enable Transparent Patcher With Title Bar", "Color");
        // Users cannot set the derived dark and light colours.
        const long flags = visible ? 0 : 0x200;
        // The two patcher backgrounds have setters that fill in missing numbers and send a notice,
        // so "0.2 0.3" is a colour for locked_bgcolor and is refused for textcolor. The patchline
        // colour also tells the cords. The rest are only stored.
        method set = std::strcmp(r.name, "patchlinecolor") == 0    ? m(cordcolour_set)
                     : std::strcmp(r.name, "locked_bgcolor") == 0  ? m(lockedbg_set)
                     : std::strcmp(r.name, "editing_bgcolor") == 0 ? m(editingbg_set)
                                                                   : m(stylecolour_set);
        Decl d = array(c, r.name, 4, flags, r.offset, nullptr, set).paint();
        if (visible) {
            d.style("rgba").category("Color").label(r.label);
            if (r.preview)
                d.aa_sym("preview", r.preview, false);
        } else {
            d.inv();
        }
        // The marks for style and fill look the attribute up by name, so they must come after the
        // array call that adds it.
        class_attr_setstyle(c, r.name);
        if (std::strcmp(r.name, "bgfillcolor") == 0)
            class_attr_setfill(c, r.name, 0);
    }
    field(c, "textjustification", "char", 0, FIELD(textjustification))
        .style("enumindex")
        .enumvals({"left", "center", "right"}, true)
        .label("Text Justification")
        .category("Font");
    class_attr_setstyle(c, "textjustification");
    // These three are declared in jpatcher_addattrs_first, which therefore has to run before this
    // function. Any that the class does not have yet are passed over without an error and would
    // then not follow the style.
    for (const char *name : {"fontname", "fontface", "fontsize"})
        if (class_attr_get(c, gensym(name)))
            class_attr_setstyle(c, name);
}
