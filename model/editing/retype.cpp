// Retyping of object boxes. A box whose class allows it, and a subpatcher
// typed again as a subpatcher, keep their object and are sent the new text;
// any other retyping makes a new object box from the text and the old box's
// appearance and has the patcher put it in the old box's place, cords and
// id included.
#include "model/editing/retype.h"

#include "model/editing/boxgroups.h"
#include "model/boxes/jbox_save.h"
#include "model/patcher/jpatcher_local.h"

#include "kiv_jbox.h"
#include "kiv_jnewobj.h"
#include "kiv_jpatcher_api.h"
#include "kernel/seams/seam_table.h"

#include <atomic>
#include <cstring>
#include <string>

using jplocal::sym;

namespace
{

// Stays empty until editaids_services_set runs, so get() can return null. jnewobj_retype checks
// the table and then each function in it before a call.
t_seam_table<t_editaids_services> s_aids;

// The first word: up to a blank, tab, carriage return or line feed, at most
// 1,023 characters.
std::string first_word(const char *text)
{
    // No leading blank is skipped here: "foo 12" gives "foo", while " foo 12" gives an empty word.
    std::string w;
    for (const char *p = text; *p && w.size() < 1023; p++) {
        if (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')
            break;
        w += *p;
    }
    return w;
}

// Returns one word, not the rest of the text: "  foo 12" gives "foo".
std::string skip_blanks(const char *text)
{
    while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n')
        text++;
    return first_word(text);
}

bool is_subpatcher_word(const std::string &w)
{
    return w == "p" || w == "patcher";
}

// Maps a name to the replacement text for it, and is made on first use. The values are plain
// memory blocks cast to t_object pointers, hence the memory flag: they must not be freed as
// objects.
t_hashtab *substitutions()
{
    static t_hashtab *table = nullptr;
    if (!table) {
        table = hashtab_new(0);
        if (table)
            hashtab_flags(table, CONTAINER_FLAG_MEMORY);
    }
    return table;
}

// The text the box holds now, as typed.
std::string box_text(t_jbox *b)
{
    if (!b->boxtext || b->boxtext->count <= 0)
        return "";
    long size = 0;
    char *text = nullptr;
    // atom_gettext allocates the text, so it is copied into a string and freed here; callers have
    // nothing to release.
    if (atom_gettext(long(b->boxtext->count), b->boxtext->atoms, &size, &text, 0) != 0 || !text)
        return "";
    std::string out = text;
    sysmem_freeptr(text);
    return out;
}

// True when the word, in any letter case, names a box class that is a UI class. Empty and
// subpatcher words are ruled out before the class lookup.
bool names_ui_class(const std::string &word)
{
    if (word.empty() || is_subpatcher_word(word))
        return false;
    t_kivclass *c = class_findbyname_casefree(sym("box"), sym(word.c_str()));
    return c && class_is_ui(c);
}

// Tested against the class flags of the held object. Without this bit, typing the same class name
// again still makes a new box, except for subpatchers.
const long k_retype_in_place = 0x80000;

// Keeps the object: the new text becomes the box text and is sent to it.
void retype_in_place(t_jbox *b, const char *text)
{
    object_attr_setvalueof(&b->ob, sym("frozen_text"), 0, nullptr);
    const std::string clean = text;
    // atombuf_text_flags takes a handle, so the text is copied into one. The block has room for
    // the terminator but the length passed leaves it out: "p foo" takes 6 bytes and is passed as
    // 5.
    t_handle h = sysmem_newhandle(long(clean.size()) + 1);
    if (!h)
        return;
    std::memcpy(*h, clean.c_str(), clean.size() + 1);
    atombuf_text_flags(&b->boxtext, &h, long(clean.size()), READATOM_COMMA | READATOM_SEMICOLON);
    sysmem_freehandle(h);
    // Text that yields no atoms has already changed the box text by now, but nothing is sent to
    // the object.
    if (!b->boxtext || b->boxtext->count <= 0)
        return;
    t_binbuf *bb = binbuf_new();
    if (!bb)
        return;
    binbuf_insert(bb, nullptr, long(b->boxtext->count), b->boxtext->atoms);
    // Evaluating the atoms sends them to the held object as a message, with the first word as its
    // name. The caller must have made sure that there is a held object.
    binbuf_eval(bb, 0, nullptr, b->heldobject);
    object_free(bb);
}

// The old box's appearance that a new object box takes over.
void carry_appearance(t_object *box, t_dictionary *nd)
{
    t_dictionary *old = dictionary_new();
    if (!old)
        return;
    // The box's own writing leaves out what is at its default.
    jbox_appendtodictionary(box, old);
    // The box may write its keys directly or inside a nested "box" dictionary. od points to
    // whichever holds them; it belongs to old and must not be freed separately.
    t_dictionary *od = old;
    t_object *inner = nullptr;
    if (dictionary_getdictionary(old, sym("box"), &inner) == 0 && inner)
        od = reinterpret_cast<t_dictionary *>(inner);
    static const char *const when_set[] = {"patching_rect", "presentation_rect", "fontname", "fontsize",
                                           "fontface", "textjustification", "color", "bgcolor", "textcolor",
                                           "style", "varname", "annotation", "hint", "presentation"};
    for (const char *k : when_set) {
        long ac = 0;
        t_atom *av = nullptr;
        if (dictionary_getatoms(od, sym(k), &ac, &av) == 0 && ac > 0) {
            // A lone symbol that fails nonempty is passed over, so the new box gets no such key.
            // Lists such as a rectangle's four numbers are copied whole.
            if (ac == 1 && atom_gettype(av) == A_SYM && !jplocal::nonempty(atom_getsym(av)))
                continue;
            dictionary_appendatoms(nd, sym(k), ac, av);
        }
    }
    const t_jbox *b = jplocal::jb(box);
    // These three come from the box's own fields and are written even when zero, since the
    // dictionary above may lack them.
    dictionary_appendlong(nd, sym("background"), b->background);
    dictionary_appendlong(nd, sym("hidden"), b->hidden);
    dictionary_appendlong(nd, sym("ignoreclick"), b->ignoreclick);
    // Heights are measured again from the new text.
    dictionary_appendlong(nd, sym("linecount"), -1);
    dictionary_appendlong(nd, sym("presentation_linecount"), -1);
    object_free(old);
}

} // namespace

extern "C" {

void editaids_services_set(const t_editaids_services *s)
{
    s_aids.set(s);
}

void substitute_set(t_symbol *name, long count, t_atom *atoms)
{
    if (!name || count <= 0 || !atoms)
        return;
    long size = 0;
    char *text = nullptr;
    if (atom_gettext(count, atoms, &size, &text, 0) != 0 || !text)
        return;
    if (!*text) {
        sysmem_freeptr(text);
        return;
    }
    // On success the table takes over the text block; without a table it is freed here.
    if (t_hashtab *t = substitutions())
        hashtab_store(t, name, reinterpret_cast<t_object *>(text));
    else
        sysmem_freeptr(text);
}

const char *substitute_get(t_symbol *name)
{
    t_object *v = nullptr;
    if (!name || hashtab_lookup(substitutions(), name, &v) != 0)
        return nullptr;
    // The text still belongs to the table, so the caller must not free it.
    return reinterpret_cast<const char *>(v);
}

// First tries to keep the held object, and otherwise builds a one-box patcher dictionary and sends
// it to the patcher with "replace". After a replacement the caller should not rely on box still
// being there.
void jnewobj_retype(t_object *box, const char *text)
{
    t_jbox *b = jplocal::jb(box);
    if (!b || !text)
        return;
    // Empty text on a box that holds nothing is ignored. With a held object it goes on and
    // replaces the box with an empty one.
    if (!*text && !b->heldobject)
        return;
    const std::string word = first_word(text);
    t_object *patcher = b->patcher;
    if (const t_editaids_services *a = s_aids.get()) {
        if (a->filedb_typed)
            a->filedb_typed(sym(word.c_str()));
        if (a->userhistory_add)
            a->userhistory_add(sym("newobj"), word.c_str(), sym("object"), nullptr);
    }
    const bool ui = names_ui_class(word);
    // A box can be its own held object; that counts as holding nothing separate, so it is always
    // replaced, never retyped in place.
    t_object *held = b->heldobject && b->heldobject != box ? b->heldobject : nullptr;
    if (held) {
        t_kivclass *c = object_class(held);
        const std::string newname = skip_blanks(text);
        // This comparison is exact, letter case included. With the flag set on a class named
        // "foo", "foo 12" keeps the object and "Foo 12" makes a new box.
        const bool same_class = c && (c->flags & k_retype_in_place) && c->name && newname == c->name->name;
        // The old text must be read before retype_in_place overwrites it. "patcher a" retyped as
        // "p b" passes and keeps its contents.
        const bool subpatcher = is_subpatcher_word(word) && is_subpatcher_word(skip_blanks(box_text(b).c_str()));
        if (same_class || subpatcher) {
            retype_in_place(b, text);
            return;
        }
    }
    t_dictionary *nd = dictionary_new();
    if (!nd || !patcher)
        return;
    dictionary_appendsym(nd, sym("kivclass"), sym("newobj"));
    // The new object's constructor may take over the old one's state.
    t_symbol *oldsym = sym("__newobj_old_object__");
    t_dictionary *olddict = nullptr;
    if (held && zgetfn(held, sym("appendtodictionary"))) {
        t_dictionary *state = dictionary_new();
        olddict = dictionary_new();
        if (state && olddict) {
            object_method(held, sym("appendtodictionary"), state);
            dictionary_appendsym(olddict, sym("newobj_old_object_classname"), object_classname(held));
            dictionary_appenddictionary(olddict, sym("newobj_old_object_dictionary"),
                                        reinterpret_cast<t_object *>(state));
            // The symbol's thing carries the old state to the constructor that runs inside
            // "replace". olddict owns state from here, so freeing olddict later releases both.
            oldsym->thing = reinterpret_cast<t_object *>(olddict);
        } else if (state) {
            object_free(state);
        }
    }
    if (!ui) {
        carry_appearance(box, nd);
    } else {
        // A class with a size of its own takes it; one without keeps the
        // object box's.
        const t_rect r = b->patching_rect;
        t_atom av[4];
        atom_setfloat(av, r.x);
        atom_setfloat(av + 1, r.y);
        atom_setfloat(av + 2, r.width);
        atom_setfloat(av + 3, r.height);
        // With a zero width or height the whole key is left out, position included.
        if (r.width > 0 && r.height > 0)
            dictionary_appendatoms(nd, sym("patching_rect"), 4, av);
    }
    // The lookup comes after the in-place and UI decisions, which therefore go by the word as
    // typed and not by its substitute.
    const char *sub = substitute_get(sym(word.c_str()));
    dictionary_appendstring(nd, sym("text"), sub ? sub : text);
    t_dictionary *entry = dictionary_new();
    t_dictionary *outer = dictionary_new();
    if (entry && outer) {
        // The nesting is outer, "boxes", entry, "box", nd. Each dictionary belongs to the one
        // around it, so the success path frees only outer, while the failure path frees all three
        // one by one.
        dictionary_appenddictionary(entry, sym("box"), reinterpret_cast<t_object *>(nd));
        t_atom a;
        atom_setobj(&a, entry);
        dictionary_appendatoms(outer, sym("boxes"), 1, &a);
        if (t_dictionary *v = jpatcher_fallback_version())
            dictionary_appenddictionary(outer, sym("appversion"), reinterpret_cast<t_object *>(v));
        t_atom av[2];
        atom_setobj(av, outer);
        atom_setobj(av + 1, box);
        // The new box takes the old one's place in its groups.
        t_atom *places = nullptr;
        // Group places and id are read while the old box is still in the patcher. The new box
        // takes over the id, which is how it is found again after "replace".
        const long nplaces = jboxgroup_places_forbox(box, &places);
        t_symbol *id = jbox_get_id(box);
        object_method_typed(patcher, sym("replace"), 2, av, nullptr);
        if (places) {
            if (t_object *now = id ? jpatcher_getboxfromid(patcher, id) : nullptr)
                jboxgroup_restoreplaces(patcher, box, now, nplaces, places);
            sysmem_freeptr(places);
        }
        object_free(outer);
    } else {
        if (entry)
            object_free(entry);
        if (outer)
            object_free(outer);
        object_free(nd);
    }
    if (olddict) {
        // Cleared before the free, so that no later constructor finds a pointer to a freed
        // dictionary.
        oldsym->thing = nullptr;
        object_free(olddict);
    }
}

// Retypes the box with what its text field holds now. A missing field or text is reported and
// leaves the box as it was.
void jnewobj_enter_retype(t_object *box)
{
    t_jbox *b = jplocal::jb(box);
    if (!b)
        return;
    if (!b->textfield) {
        error("jnewobj_enter: no textfield!");
        return;
    }
    const char *text = zgetfn(b->textfield, sym("getptr"))
                           ? static_cast<const char *>(object_method(b->textfield, sym("getptr")))
                           : nullptr;
    if (!text) {
        error("jnewobj_enter: textPtr is NULL!");
        return;
    }
    // The pointer comes from the text field, which retyping may change or remove, so
    // jnewobj_retype works on a copy.
    const std::string copy = text;
    jnewobj_retype(box, copy.c_str());
}

} // extern "C"

namespace
{
// The first atom is the name and the rest become its text: "definesubstitution foo bar 3" stores
// "bar 3" under foo. Fewer than two atoms, or a name that is not a symbol, are ignored.
void definesubstitution(t_object *, t_symbol *, long argc, t_atom *argv)
{
    if (argc >= 2 && atom_gettype(argv) == A_SYM)
        substitute_set(atom_getsym(argv), argc - 1, argv + 1);
}
} // namespace

// s_done is set only once the class is found, so a call made too early can be repeated, and the
// method is added just once.
extern "C" void jnewobj_retype_init(void)
{
    static bool s_done = false;
    if (s_done)
        return;
    if (t_kivclass *k = class_findbyname(sym("nobox"), sym("kiv"))) {
        class_addmethod(k, reinterpret_cast<method>(reinterpret_cast<void (*)()>(definesubstitution)),
                        "definesubstitution", A_GIMME, 0);
        s_done = true;
    }
}
