// The object box: a box whose text names a class, an abstraction or a
// subpatcher followed by its arguments, holding the object made from it.
// A text that makes nothing leaves a placeholder, so that the document keeps
// the text, the rectangle and the connections; a text naming a
// user-interface class turns the box into a box of that class.

#include "kiv.h"
#include "kiv_jnewobj.h"
#include "kiv_jpatcher_api.h"
#include "kiv_loader.h"
#include "kiv_translation.h"
#include "model/boxes/jbox_save.h"
#include "model/boxes/jbox_transforms.h"
#include "model/boxes/jcomment.h"
#include "model/boxes/jnewobj_internal.h"
#include "model/document/patcher_load.h"
#include "model/editing/retype.h"
#include "model/patcher/jpatcher.h"
#include "model/patcher/jpatcher_script.h"
#include "model/patcher/patcher_seams.h"
#include "model/periphery/autocompletion.h"
#include "model/periphery/jdrag_seams.h"

#include "kernel/data/linklist_internal.h"
#include "kernel/object/attributes_internal.h"
#include "kernel/object/object_internal.h"
#include "kernel/prefs/style_internal.h"
#include "kiv_obex.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{

t_kivclass *s_jnewobj_class = nullptr;

struct t_nsyms {
    t_symbol *box, *nobox, *B, *fresh_B, *P, *N, *donewobj, *noeval, *save, *save2, *patcher, *p, *arguments,
        *vol, *saved_object_attributes, *frozen_object_attributes, *saved_attribute_attributes,
        *parameter_enable, *text, *jpatcher, *jbogus, *kivclass, *patching_position, *patching_rect,
        *presentation_position, *presentation_rect, *boxtext, *subpatcher_template,
        *newobj_subpatcher_template, *attr_attr_save, *frozen, *newobject, *imbed, *tallnewobj, *empty,
        *linecount, *fontname, *fontsize;
};

const t_nsyms &ns()
{
    static const t_nsyms s = {
        gensym("box"),
        gensym("nobox"),
        gensym("#B"),
        gensym("##fresh_#B##"),
        gensym("#P"),
        gensym("#N"),
        gensym("donewobj"),
        gensym("noeval"),
        gensym("save"),
        gensym("save2"),
        gensym("patcher"),
        gensym("p"),
        gensym("arguments"),
        gensym("vol"),
        gensym("saved_object_attributes"),
        gensym("frozen_object_attributes"),
        gensym("saved_attribute_attributes"),
        gensym("parameter_enable"),
        gensym("text"),
        gensym("jpatcher"),
        gensym("jbogus"),
        gensym("kivclass"),
        gensym("patching_position"),
        gensym("patching_rect"),
        gensym("presentation_position"),
        gensym("presentation_rect"),
        gensym("boxtext"),
        gensym("subpatcher_template"),
        gensym("newobj_subpatcher_template"),
        gensym("attr_attr_save"),
        gensym("frozen"),
        gensym("newobject"),
        gensym("imbed"),
        gensym("tallnewobj"),
        gensym(""),
        gensym("linecount"),
        gensym("fontname"),
        gensym("fontsize"),
    };
    return s;
}

t_jnewobj *as_newobj(t_object *x)
{
    return reinterpret_cast<t_jnewobj *>(x);
}

bool is_patcher(t_object *o)
{
    return o && !object_isnogood(o) && object_classname(o) == ns().jpatcher;
}

// The first atom of the box text when it is a symbol, else null.
t_symbol *first_word(t_jbox *b)
{
    if (!b->boxtext || b->boxtext->count < 1 || b->boxtext->atoms[0].type != A_SYM)
        return nullptr;
    return b->boxtext->atoms[0].value.w_sym;
}

bool begins_with_patcher(t_jbox *b)
{
    t_symbol *w = first_word(b);
    return w && (w == ns().p || w == ns().patcher);
}

bool has_separator(t_jbox *b)
{
    if (!b->boxtext)
        return false;
    for (t_atom_long i = 0; i < b->boxtext->count; ++i)
        if (b->boxtext->atoms[i].type == A_SEMI || b->boxtext->atoms[i].type == A_COMMA)
            return true;
    return false;
}

// The patcher's arguments, in a new array the caller frees.
void patcher_arguments(t_object *patcher, long *ac, t_atom **av)
{
    *ac = 0;
    *av = nullptr;
    if (patcher && !object_isnogood(patcher) && object_attr_get(patcher, ns().arguments))
        object_attr_getvalueof(patcher, ns().arguments, ac, av);
}

// Evaluates atoms as message text, $-arguments replaced by the patcher's.
void eval_atoms(long ac, t_atom *av, t_object *patcher, bool replace, void *receiver)
{
    if (ac <= 0 || !av)
        return;
    t_atombuf *ab = atombuf_new(ac, av);
    if (!ab)
        return;
    if (replace) {
        long pac = 0;
        t_atom *pav = nullptr;
        patcher_arguments(patcher, &pac, &pav);
        atombuf_replaceargs(ab, pac, pav, '$', 1);
        if (pav)
            sysmem_freeptr(pav);
    }
    atombuf_eval(ab, 0, nullptr, receiver);
    atombuf_free(ab);
}

// Copies key from src to dst when dst lacks it (values cloned).
void copy_missing(t_dictionary *dst, t_dictionary *src, t_symbol *key, t_symbol *as = nullptr)
{
    if (!as)
        as = key;
    if (dictionary_hasentry(dst, as) || !dictionary_hasentry(src, key))
        return;
    t_atom a;
    if (dictionary_getatom(src, key, &a) != 0)
        return;
    if (a.type == A_OBJ && a.value.w_obj) {
        t_object *copy = object_clone(a.value.w_obj);
        if (!copy)
            return;
        atom_setobj(&a, copy);
    }
    dictionary_appendatom(dst, as, &a);
}

// Copies the first two values of a position or rectangle into position.
void copy_position(t_dictionary *dst, t_dictionary *src, t_symbol *position, t_symbol *rect)
{
    if (dictionary_hasentry(dst, position) || dictionary_hasentry(dst, rect))
        return;
    long ac = 0;
    t_atom *av = nullptr;
    if (dictionary_getatoms(src, position, &ac, &av) != 0 || ac < 1)
        if (dictionary_getatoms(src, rect, &ac, &av) != 0 || ac < 1)
            return;
    t_atom two[2];
    const long n = std::min(ac, 2L);
    for (long i = 0; i < n; ++i)
        two[i] = av[i];
    dictionary_appendatoms(dst, position, n, two);
}

bool names_ui_class(t_jbox *b)
{
    t_symbol *name = first_word(b);
    t_kivclass *c = name ? class_getifloaded_casefree(ns().box, name) : nullptr;
    return c && class_is_ui(c) && c != s_jnewobj_class;
}

// What the held object would have saved, kept from the document while the
// box holds a placeholder, so that saving writes it back.
constexpr const char *k_kept_keys[] = {"save", "save2", "saved_object_attributes", "frozen_object_attributes",
                                       "saved_attribute_attributes"};

t_symbol *kept_key()
{
    static t_symbol *s = gensym("jnewobj_keptcontent");
    return s;
}

void keep_saved_content(t_object *box, t_dictionary *d)
{
    t_dictionary *kept = nullptr;
    for (const char *k : k_kept_keys) {
        if (!dictionary_hasentry(d, gensym(k)))
            continue;
        if (!kept && !(kept = dictionary_new()))
            return;
        copy_missing(kept, d, gensym(k));
    }
    if (kept && object_obex_store(box, kept_key(), reinterpret_cast<t_object *>(kept)) != 0)
        object_free(kept);
}

t_dictionary *kept_content(t_object *box)
{
    t_object *kept = nullptr;
    object_obex_lookup(box, kept_key(), &kept);
    return kept ? reinterpret_cast<t_dictionary *>(kept) : nullptr;
}

// A position and a rectangle both in d become the rectangle at the position.
void merge_position(t_dictionary *d, t_symbol *position, t_symbol *rect)
{
    long pc = 0, rc = 0;
    t_atom *pv = nullptr, *rv = nullptr;
    if (dictionary_getatoms(d, position, &pc, &pv) != 0 || pc < 2 ||
        dictionary_getatoms(d, rect, &rc, &rv) != 0 || rc < 4)
        return;
    t_atom r[4] = {pv[0], pv[1], rv[2], rv[3]};
    dictionary_appendatoms(d, rect, 4, r);
    dictionary_deleteentry(d, position);
}

// A class without a default size of its own (the message box) would come
// out a sliver at the position: it keeps the object box's rectangle, in
// the presentation too.
void keep_unsized_rect(t_dictionary *nd, t_dictionary *d, t_symbol *position, t_symbol *rect)
{
    long ac = 0;
    t_atom *av = nullptr;
    if (dictionary_hasentry(nd, rect) || !dictionary_hasentry(nd, position) ||
        dictionary_getatoms(d, rect, &ac, &av) != 0 || ac < 4 || atom_getfloat(av + 2) <= 0 ||
        atom_getfloat(av + 3) <= 0)
        return;
    long pc = 0;
    t_atom *pv = nullptr;
    if (dictionary_getatoms(nd, position, &pc, &pv) != 0 || pc < 2)
        return;
    t_atom r[4] = {pv[0], pv[1], av[2], av[3]};
    dictionary_appendatoms(nd, rect, 4, r);
    dictionary_deleteentry(nd, position);
}

// Step 5 of construction: the text names a user-interface class. Answers
// true (with the replacement, possibly null) when the object box was freed.
bool replace_by_ui(t_jnewobj *x, t_dictionary *d, t_object **replacement)
{
    t_jbox *b = &x->b;
    t_symbol *name = first_word(b);
    if (!name)
        return false;
    t_kivclass *c = class_getifloaded_casefree(ns().box, name);
    if (!names_ui_class(b))
        return false;
    t_object *patcher = b->patcher;
    // Only the patcher can make the box that takes this one's place.
    if (!patcher || object_isnogood(patcher) || !zgetfn(patcher, ns().newobject))
        return false;
    t_dictionary *nd = dictionary_sprintf("@kivclass %s", c->name->name);
    if (!nd)
        return false;
    if (b->boxtext && b->boxtext->count > 1)
        attr_args_dictionary(nd, short(std::min<t_atom_long>(b->boxtext->count - 1, 32767)),
                             b->boxtext->atoms + 1);
    dictionary_appendobject_flags(nd, ns().P, patcher, DICTIONARY_ENTRY_FLAG_REF);
    copy_position(nd, d, ns().patching_position, ns().patching_rect);
    copy_position(nd, d, ns().presentation_position, ns().presentation_rect);
    for (const char *k : {"id", "varname", "hidden", "orderfront", "orderbefore", "presentation"})
        copy_missing(nd, d, gensym(k));
    copy_missing(nd, d, ns().text, ns().boxtext);
    dictionary_copyunique_defaults(nd, c);
    // The class's default rectangle gives the size; the position stays the
    // object box's whatever order the attributes are applied in.
    merge_position(nd, ns().patching_position, ns().patching_rect);
    merge_position(nd, ns().presentation_position, ns().presentation_rect);
    if (!dictionary_hasentry(nd, ns().patching_rect)) {
        keep_unsized_rect(nd, d, ns().patching_position, ns().patching_rect);
        keep_unsized_rect(nd, d, ns().presentation_position, ns().presentation_rect);
    }
    object_free(x);
    *replacement = newobject_fromdictionary(patcher, nd);
    object_free(nd);
    return true;
}

// Step 6: a subpatcher typed or loaded.
void *make_subpatcher(t_jnewobj *x, t_dictionary *d)
{
    const t_nsyms &s = ns();
    t_jbox *b = &x->b;
    t_object *pd = nullptr;
    bool scratch = false;
    if (dictionary_getdictionary(d, s.patcher, &pd) != 0 || !pd ||
        object_classname(pd) != gensym("dictionary")) {
        pd = reinterpret_cast<t_object *>(dictionary_fromtext("@visible 1 @locked 0"));
        if (!pd)
            return nullptr;
        scratch = true;
        if (is_patcher(b->patcher)) {
            t_symbol *tmpl = reinterpret_cast<t_jpatcher *>(b->patcher)->subpatcher_template;
            if (tmpl && tmpl->name[0])
                dictionary_appendsym(reinterpret_cast<t_dictionary *>(pd), s.newobj_subpatcher_template,
                                     tmpl);
        }
        dictionary_readonly(reinterpret_cast<t_dictionary *>(pd), 1);
    } else {
        long pac = 0;
        t_atom *pav = nullptr;
        patcher_arguments(b->patcher, &pac, &pav);
        if (pac > 0)
            dictionary_appendatoms(reinterpret_cast<t_dictionary *>(pd), s.arguments, pac, pav);
        if (pav)
            sysmem_freeptr(pav);
        dictionary_appendlong(reinterpret_cast<t_dictionary *>(pd), s.vol, 0);
    }
    auto *pdict = reinterpret_cast<t_dictionary *>(pd);
    dictionary_appendobject_flags(pdict, s.B, &b->ob, DICTIONARY_ENTRY_FLAG_REF);
    t_atom a;
    atom_setobj(&a, pd);
    void *sub = object_new_typed(s.nobox, s.jpatcher, 1, &a);
    g_kiv_newest = sub;
    dictionary_deleteentry(pdict, s.arguments);
    dictionary_chuckentry(pdict, s.B);
    if (scratch)
        object_free(pd);
    return sub;
}

void *make_placeholder()
{
    return object_new_typed(ns().box, ns().jbogus, 0, nullptr);
}

// Sets each entry of a saved-attributes dictionary on the target; the
// parameter switch is remembered for last.
void apply_object_attributes(t_object *target, t_dictionary *attrs, bool freeze, long *parameter_enable)
{
    long n = 0;
    t_symbol **keys = nullptr;
    if (!attrs || dictionary_getkeys_ordered(attrs, &n, &keys) != 0 || !keys)
        return;
    eventcontext_begin(EVENTCONTEXT_CLASS_LOADING, 0x2000, target, target);
    for (long i = 0; i < n; ++i) {
        long ac = 0;
        t_atom *av = nullptr;
        if (dictionary_getatoms(attrs, keys[i], &ac, &av) != 0)
            continue;
        if (keys[i] == ns().parameter_enable) {
            *parameter_enable = ac > 0 ? atom_getlong(av) : 0;
            continue;
        }
        object_attr_setvalueof(target, keys[i], ac, av);
        if (freeze)
            object_attr_freeze(target, keys[i], 1);
    }
    eventcontext_end();
    dictionary_freekeys(attrs, n, keys);
}

void apply_attribute_attributes(t_object *target, t_dictionary *attrs)
{
    long n = 0;
    t_symbol **keys = nullptr;
    if (!attrs || dictionary_getkeys_ordered(attrs, &n, &keys) != 0 || !keys)
        return;
    for (long i = 0; i < n; ++i) {
        t_object *sub = nullptr;
        if (dictionary_getdictionary(attrs, keys[i], &sub) != 0 || !sub ||
            object_classname(sub) != gensym("dictionary"))
            continue;
        t_object *attr = object_attr_get(target, keys[i]);
        if (!attr)
            continue;
        auto *sd = reinterpret_cast<t_dictionary *>(sub);
        long m = 0;
        t_symbol **names = nullptr;
        if (dictionary_getkeys_ordered(sd, &m, &names) != 0 || !names)
            continue;
        for (long j = 0; j < m; ++j) {
            long ac = 0;
            t_atom *av = nullptr;
            if (dictionary_getatoms(sd, names[j], &ac, &av) == 0)
                object_attr_attr_setvalueof(target, keys[i], names[j], ac, av);
        }
        dictionary_freekeys(sd, m, names);
    }
    dictionary_freekeys(attrs, n, keys);
}

void set_text_margins(t_jnewobj *x, t_object *patcher)
{
    t_object *tf = x->b.textfield;
    if (!tf || !object_attr_get(tf, gensym("textmargins")))
        return;
    const bool tall = is_patcher(patcher) && reinterpret_cast<t_jpatcher *>(patcher)->tallnewobj;
    const double v = tall ? 6 : 4;
    double margins[4] = {4, v, 4, v};
    object_attr_setdouble_array(tf, gensym("textmargins"), 4, margins);
}

void set_textfield_char(t_object *tf, const char *name, char v)
{
    if (tf && object_attr_get(tf, gensym(name)))
        object_attr_setchar(tf, gensym(name), v);
}

// ---------------------------------------------------------------- saving

bool atoms_equal(long ac, const t_atom *av, long bc, const t_atom *bv)
{
    if (ac != bc)
        return false;
    for (long i = 0; i < ac; ++i) {
        if (av[i].type != bv[i].type) {
            const bool num = (av[i].type == A_LONG || av[i].type == A_FLOAT) &&
                             (bv[i].type == A_LONG || bv[i].type == A_FLOAT);
            if (!num || atom_getfloat(av + i) != atom_getfloat(bv + i))
                return false;
            continue;
        }
        switch (av[i].type) {
        case A_LONG:
            if (av[i].value.w_long != bv[i].value.w_long)
                return false;
            break;
        case A_FLOAT:
            if (av[i].value.w_float != bv[i].value.w_float)
                return false;
            break;
        case A_SYM:
            if (av[i].value.w_sym != bv[i].value.w_sym)
                return false;
            break;
        default:
            return false;
        }
    }
    return true;
}

// A style value the object inherits is not its own: written as its own it
// would come back as a local value. "style" and "parentstyle" name the
// style itself and are always the object's.
bool inherited_style(t_object *obj, t_symbol *name, t_object *attr)
{
    static t_symbol *const s_style = gensym("style"), *const s_parentstyle = gensym("parentstyle");
    return name != s_style && name != s_parentstyle && attribute_isstyleattr(attr) &&
           object_attr_getinherited(obj, name);
}

t_atom_long attr_flag(t_object *attr, t_symbol *flag);

// The names of obj's attributes (of its `n` names) whose attribute
// attribute `flag` is nonzero.
std::vector<t_symbol *> flagged_attributes(t_object *obj, long n, t_symbol **names, t_symbol *flag)
{
    std::vector<t_symbol *> chosen;
    for (long i = 0; i < n; ++i) {
        t_object *attr = names[i] ? object_attr_get(obj, names[i]) : nullptr;
        if (attr && attr_flag(attr, flag) != 0 && !inherited_style(obj, names[i], attr))
            chosen.push_back(names[i]);
    }
    return chosen;
}

// ---------------------------------------------------------------- the class's saved attributes

// During a save, what each class's attribute table says of its attributes,
// asked once for all the objects of the class rather than for each: which
// are saved, frozen, have attributes of their own saved, and are styles.
// It lives for one save only, so that nothing a class changes between
// saves can go stale in it.
enum : uint8_t { k_bit_save = 1, k_bit_frozen = 2, k_bit_attr_save = 4, k_bit_style = 8 };

struct t_classattrs {
    t_hashtab *table = nullptr;
    uint64_t generation = 0;
    std::vector<t_symbol *> names; // in the order the object's names list them
    std::vector<uint8_t> bits;
    std::unordered_map<t_symbol *, size_t> index;
};

struct t_savecache {
    long depth = 0;
    std::unordered_map<t_kivclass *, t_classattrs> classes;
    // The classes of the attributes asked for their flags: whether those
    // flags can only be attributes of each attribute's own, and whether an
    // attribute's attributes are read by their getters on the attribute
    // itself. A save goes between a few such classes box after box.
    struct t_flagclass {
        bool own = false, direct = false;
    };
    std::unordered_map<t_kivclass *, t_flagclass> attrclasses;
    t_kivclass *lastclass = nullptr;
    t_flagclass last;
    // The saved lists met, each of a class: the boxes of a save ask for the
    // same few over and over.
    std::map<std::pair<t_kivclass *, std::vector<t_symbol *>>, std::shared_ptr<struct t_savelist>> lists;
};

t_savecache &savecache()
{
    static thread_local t_savecache c;
    return c;
}

bool class_lists_names_itself(t_object *obj, t_kivclass *c)
{
    static t_symbol *const s_getnames = gensym("attr_getnames");
    return (c->flags & CLASS_FLAG_NOATTRIBUTES) || zgetfn(obj, s_getnames) != nullptr;
}

// The class's record, made on its first object of the save; null outside a
// save or for a class whose objects answer their names themselves.
const t_classattrs *class_attrs(t_object *obj)
{
    t_savecache &cache = savecache();
    t_kivclass *c = obj ? object_class(obj) : nullptr;
    if (!cache.depth || !c || !c->attributes || class_lists_names_itself(obj, c))
        return nullptr;
    t_classattrs &r = cache.classes[c];
    const uint64_t generation = class_attributes_generation();
    if (r.table == c->attributes && r.generation == generation)
        return &r;
    const t_nsyms &s = ns();
    r = t_classattrs{};
    t_atom_long n = 0;
    t_symbol **keys = nullptr;
    if (hashtab_getkeys(c->attributes, &n, &keys) != 0) {
        cache.classes.erase(c);
        return nullptr;
    }
    r.table = c->attributes;
    r.generation = generation;
    for (t_atom_long i = 0; i < n; ++i) {
        t_object *attr = nullptr;
        if (!keys[i] || hashtab_lookup(c->attributes, keys[i], &attr) != 0)
            attr = nullptr;
        uint8_t b = 0;
        if (attr) {
            b |= object_attr_getlong(attr, s.save) ? k_bit_save : 0;
            b |= object_attr_getlong(attr, s.frozen) ? k_bit_frozen : 0;
            b |= object_attr_getlong(attr, s.attr_attr_save) ? k_bit_attr_save : 0;
            if (keys[i] != gensym("style") && keys[i] != gensym("parentstyle") && attribute_isstyleattr(attr))
                b |= k_bit_style;
        }
        r.index.emplace(keys[i], r.names.size());
        r.names.push_back(keys[i]);
        r.bits.push_back(b);
    }
    if (keys)
        sysmem_freeptr(keys);
    return &r;
}

// An attribute's attribute `flag` as object_attr_getlong reads it. When
// the attribute's class holds no such flag and answers for no names it
// does not hold, a flag the attribute does not hold itself is 0: the one
// look-up in its own table says so.
// What the save knows of the attribute's class, learnt on its first
// attribute of the save.
const t_savecache::t_flagclass &flag_class(t_savecache &cache, t_object *attr)
{
    t_kivclass *c = object_class(attr);
    if (c && c == cache.lastclass)
        return cache.last;
    auto [known, made] = cache.attrclasses.try_emplace(c);
    if (made) {
        const t_nsyms &s = ns();
        bool own = c && zgetfn(attr, gensym("attr_get")) == nullptr;
        for (t_symbol *f : {s.save, s.frozen, s.attr_attr_save}) {
            t_object *held = nullptr;
            if (own && c->attributes && hashtab_lookup(c->attributes, f, &held) == 0 && held)
                own = false;
        }
        known->second.own = own;
        known->second.direct = c && t_attr_peeker(attr).direct;
    }
    cache.lastclass = c;
    cache.last = known->second;
    return cache.last;
}

t_atom_long attr_flag(t_object *attr, t_symbol *flag)
{
    t_savecache &cache = savecache();
    // Outside a save nothing clears what it learnt of attribute classes.
    if (!cache.depth)
        return object_attr_getlong(attr, flag);
    if (flag_class(cache, attr).own) {
        t_obex_side *side = object_obex_side(attr);
        t_object *held = nullptr;
        if (!side || !side->attributes || !obex_side_mayholdattr(side, flag) ||
            hashtab_lookup(side->attributes, flag, &held) != 0 || !held)
            return 0;
    }
    return object_attr_getlong(attr, flag);
}

// The attribute's save, frozen and attribute-saving flags, each as
// attr_flag reads it, with the look at its class and side record shared.
struct t_saveflags {
    bool save, frozen, attrsave;
};

// What object_attr_getlong reads of the attribute's flag `h` found as it
// finds it, for an attribute whose class reads its attributes directly:
// the flag's getter asked of the attribute for one value.
bool read_flag(t_object *attr, t_object *h)
{
    if (!h)
        return false;
    t_atom one;
    atom_setlong(&one, 0);
    long n = 1;
    t_atom *av = &one;
    if (t_attr_peeker::get({attr, reinterpret_cast<t_attr *>(h)}, &n, &av) != 0)
        return false;
    if (av != &one) {
        if (n > 0 && av)
            one = av[0];
        if (av)
            sysmem_freeptr(av);
    }
    return atom_getlong(&one) != 0;
}

t_saveflags attr_saveflags(t_object *attr)
{
    t_savecache &cache = savecache();
    const t_nsyms &s = ns();
    if (!cache.depth)
        return {attr_flag(attr, s.save) != 0, attr_flag(attr, s.frozen) != 0,
                attr_flag(attr, s.attr_attr_save) != 0};
    const t_savecache::t_flagclass k = flag_class(cache, attr);
    if (!k.own && !k.direct)
        return {object_attr_getlong(attr, s.save) != 0, object_attr_getlong(attr, s.frozen) != 0,
                object_attr_getlong(attr, s.attr_attr_save) != 0};
    if (!k.own)
        return {read_flag(attr, object_attr_get(attr, s.save)), read_flag(attr, object_attr_get(attr, s.frozen)),
                read_flag(attr, object_attr_get(attr, s.attr_attr_save))};
    t_obex_side *side = object_obex_side(attr);
    auto held = [&](t_symbol *flag) {
        t_object *h = nullptr;
        if (!side || !side->attributes || !obex_side_mayholdattr(side, flag) ||
            hashtab_lookup(side->attributes, flag, &h) != 0 || !h)
            return false;
        // object_attr_getlong finds first the flag just found in the
        // attribute's own table.
        return k.direct ? read_flag(attr, h) : object_attr_getlong(attr, flag) != 0;
    };
    return {held(s.save), held(s.frozen), held(s.attr_attr_save)};
}

// An attribute's flags are read through its object, its table and the
// table's side record, each elsewhere in memory and seldom in the cache
// when a save comes to them. Fetching those of all of an object's own
// attributes a step at a time lets the fetches overlap instead of each
// waiting for the one before.
void prefetch_flag_tables(const std::vector<t_object *> &attrs)
{
    for (t_object *a : attrs)
        __builtin_prefetch(a);
    for (t_object *a : attrs)
        if (t_hashtab *t = object_obex_get(a))
            __builtin_prefetch(&t->extension);
    for (t_object *a : attrs)
        if (t_obex_side *side = object_obex_side(a))
            __builtin_prefetch(&side->attributes);
}

// The object's saved, frozen and attribute-saving attribute names, as the
// walks over its names list would find them, from its class's record and
// its own attributes; false when the class has no record.
bool saved_names_of(t_object *obj, std::vector<t_symbol *> &saved, std::vector<t_symbol *> &frozen,
                    std::vector<t_symbol *> &attrsaved)
{
    const t_classattrs *r = class_attrs(obj);
    if (!r)
        return false;
    t_obex_side *side = object_obex_side(obj);
    t_hashtab *own = side ? side->attributes : nullptr;
    // The object's own attributes replace the class's of their names: those
    // are asked of the object itself, as is every other own attribute.
    // Their lists are kept between objects, the boxes of a save asking one
    // after another; a call made while they are in use has its own.
    struct t_scratch {
        bool busy = false;
        std::vector<uint8_t> replaced;
        std::vector<t_object *> replacing, asked;
        std::vector<std::pair<t_symbol *, t_object *>> entries, extra;
    };
    static thread_local t_scratch kept;
    t_scratch mine;
    t_scratch &w = kept.busy ? mine : kept;
    struct t_release {
        t_scratch &w;
        ~t_release() { w.busy = false; }
    } release{w};
    w.busy = true;
    std::vector<uint8_t> &replaced = w.replaced;
    std::vector<t_object *> &replacing = w.replacing, &asked = w.asked;
    std::vector<std::pair<t_symbol *, t_object *>> &entries = w.entries, &extra = w.extra;
    replaced.assign(r->names.size(), 0);
    replacing.assign(r->names.size(), nullptr);
    asked.clear();
    entries.clear();
    extra.clear();
    // The own table's entries in the order its keys are listed, read in
    // place under one hold of each slot's lock.
    for (t_atom_long i = 0; own && own->slots && i < own->slotcount; ++i)
        if (t_linklist *list = own->slots[i])
            linklist_peekall(
                list,
                [](void *element, void *arg) {
                    auto *e = static_cast<t_hashtab_entry *>(element);
                    static_cast<std::vector<std::pair<t_symbol *, t_object *>> *>(arg)->emplace_back(e->key,
                                                                                                     e->value);
                },
                &entries);
    for (auto [name, attr] : entries) {
        // What object_attr_get finds: the first entry of the name, unless it
        // holds nothing.
        const auto at = name ? r->index.find(name) : r->index.end();
        if (at != r->index.end() && replaced[at->second])
            continue;
        if (!name)
            attr = nullptr;
        else if (!attr)
            attr = object_attr_get(obj, name);
        if (at != r->index.end()) {
            replaced[at->second] = 1;
            replacing[at->second] = attr;
        } else {
            // A name listed twice is asked twice, of its first entry.
            for (const auto &[seen, first] : extra)
                if (seen == name && name) {
                    attr = first;
                    break;
                }
            extra.emplace_back(name, attr);
        }
        if (attr)
            asked.push_back(attr);
    }
    prefetch_flag_tables(asked);
    saved.reserve(saved.size() + r->names.size() + extra.size());
    auto ask = [&](t_symbol *name, t_object *attr) {
        if (!attr)
            return;
        const t_saveflags f = attr_saveflags(attr);
        if (f.save || f.frozen) {
            const bool skip = inherited_style(obj, name, attr);
            if (f.save && !skip)
                saved.push_back(name);
            if (f.frozen && !skip)
                frozen.push_back(name);
        }
        if (f.attrsave)
            attrsaved.push_back(name);
    };
    for (size_t i = 0; i < r->names.size(); ++i) {
        t_symbol *name = r->names[i];
        const uint8_t b = r->bits[i];
        if (replaced[i]) {
            ask(name, replacing[i]);
            continue;
        }
        if (!name || !(b & (k_bit_save | k_bit_frozen | k_bit_attr_save)))
            continue;
        const bool skip = (b & k_bit_style) && object_attr_getinherited(obj, name);
        if ((b & k_bit_save) && !skip)
            saved.push_back(name);
        if ((b & k_bit_frozen) && !skip)
            frozen.push_back(name);
        if (b & k_bit_attr_save)
            attrsaved.push_back(name);
    }
    for (const auto &[name, attr] : extra)
        ask(name, attr);
    return true;
}

} // namespace

void jnewobj_savecache_enter(void)
{
    savecache().depth++;
}

void jnewobj_savecache_leave(void)
{
    t_savecache &cache = savecache();
    if (cache.depth > 0 && --cache.depth == 0) {
        cache.classes.clear();
        cache.attrclasses.clear();
        cache.lists.clear();
        cache.lastclass = nullptr;
    }
}

namespace
{

// One list of saved names of a class, in the order they are written, with
// what the class's attribute table and prototype hold for each: found once
// for all the objects of the class a save writes instead of for each. A
// name an object holds an attribute of its own for is asked of the object.
struct t_saveslot {
    t_symbol *name = nullptr;
    t_attr *attr = nullptr; // the class's attribute of the name, or null
    bool isarray = false;
    bool hasdefault = false;
    long dc = 0;
    size_t dfirst = 0; // the default's first atom in the list's defaults
    // What a forwarding getter of the attribute reads, on objects of fclass.
    t_kivclass *fclass = nullptr;
    t_attr *fattr = nullptr;
};

struct t_savelist {
    uint64_t generation = 0;
    std::vector<t_symbol *> order;
    std::vector<t_saveslot> slots;
    std::vector<t_atom> defaults;
};

bool by_name(t_symbol *a, t_symbol *b)
{
    return std::strcmp(a->name, b->name) < 0;
}

bool is_array_attr(t_object *attr)
{
    static t_symbol *const s_array = gensym("attr_offset_array");
    return attr && object_classname(attr) == s_array;
}

// False only when the object's own attributes never held the name.
bool may_own(const t_obex_side *side, t_symbol *name)
{
    return side && side->attributes && obex_side_mayholdattr(side, name);
}

std::shared_ptr<t_savelist> make_savelist(t_kivclass *c, const std::vector<t_symbol *> &chosen,
                                          t_dictionary *proto)
{
    auto list = std::make_shared<t_savelist>();
    list->generation = class_attributes_generation();
    list->order = chosen;
    std::sort(list->order.begin(), list->order.end(), by_name);
    for (t_symbol *name : list->order) {
        t_saveslot slot;
        slot.name = name;
        slot.attr = reinterpret_cast<t_attr *>(c ? class_attr_get(c, name) : nullptr);
        slot.isarray = is_array_attr(reinterpret_cast<t_object *>(slot.attr));
        long dc = 0;
        t_atom *dv = nullptr;
        if (proto && dictionary_getatoms(proto, name, &dc, &dv) == 0) {
            slot.hasdefault = true;
            slot.dc = dc;
            slot.dfirst = list->defaults.size();
            if (dc > 0 && dv)
                list->defaults.insert(list->defaults.end(), dv, dv + dc);
            else
                slot.dc = 0;
        }
        list->slots.push_back(slot);
    }
    return list;
}

// The list of the save for obj's class and these names, made on first need
// and again after any class's attributes changed.
std::shared_ptr<t_savelist> save_list(t_savecache &cache, t_kivclass *c, std::vector<t_symbol *> &&chosen,
                                      t_dictionary *proto)
{
    const uint64_t generation = class_attributes_generation();
    auto key = std::make_pair(c, std::move(chosen));
    auto known = cache.lists.find(key);
    if (known != cache.lists.end() && known->second->generation == generation)
        return known->second;
    auto list = make_savelist(c, key.second, proto);
    if (known != cache.lists.end())
        known->second = list;
    else
        cache.lists.emplace(std::move(key), list);
    return list;
}

// Where the value of the slot's class attribute is read on obj, as
// t_attr_peeker::place finds it for an object holding no attribute of the
// name itself; the forwarded-to object is asked only when it might hold one.
bool place_known(const t_attr_peeker &peeker, t_saveslot &slot, const t_obex_side *fside, t_kivclass *fc,
                 t_attr_peeker::t_place *at)
{
    if (!peeker.direct)
        return false;
    t_attr *a = slot.attr;
    if (peeker.forward && a->get == peeker.forwarder && !a->getfilter) {
        t_attr *to = nullptr;
        if (may_own(fside, a->name)) {
            to = reinterpret_cast<t_attr *>(object_attr_get(peeker.forward, a->name));
        } else if (slot.fattr && slot.fclass == fc) {
            to = slot.fattr;
        } else if ((to = reinterpret_cast<t_attr *>(fc ? class_attr_get(fc, a->name) : nullptr))) {
            slot.fclass = fc;
            slot.fattr = to;
        } else {
            to = reinterpret_cast<t_attr *>(object_attr_get(peeker.forward, a->name));
        }
        if (!to)
            return false;
        *at = {peeker.forward, to};
        return true;
    }
    *at = {peeker.obj, a};
    return true;
}

// Those attributes of obj, each under its name, with what differs from the
// class defaults, sorted by key.
t_dictionary *collect_attributes(t_object *obj, std::vector<t_symbol *> chosen, bool frozen)
{
    if (chosen.empty())
        return nullptr;
    t_dictionary *proto = dictionary_prototypefromclass(object_class(obj));
    // A list kept for the save stays alive while it is written, even should
    // a getter change a class and so have it made anew.
    std::shared_ptr<t_savelist> list;
    if (t_savecache &cache = savecache(); cache.depth) {
        list = save_list(cache, object_class(obj), std::move(chosen), proto);
    } else {
        list = std::make_shared<t_savelist>();
        list->order = std::move(chosen);
        std::sort(list->order.begin(), list->order.end(), by_name);
    }
    const bool recorded = !list->slots.empty();
    t_dictionary *out = nullptr;
    // Most attributes are at their defaults and are not written: those read
    // straight from where they live are compared without asking their
    // getters for a copy, and each is looked up once. A frozen value comes
    // from a getter of its own.
    const t_attr_peeker peeker(frozen || !proto ? nullptr : obj);
    const t_obex_side *side = object_obex_side(obj);
    const t_obex_side *fside = peeker.forward ? object_obex_side(peeker.forward) : nullptr;
    t_kivclass *fc = peeker.forward ? object_class(peeker.forward) : nullptr;
    for (size_t i = 0; i < list->order.size(); ++i) {
        t_symbol *name = list->order[i];
        t_saveslot *slot = recorded ? &list->slots[i] : nullptr;
        // The class's record holds for a name the object has no attribute of
        // its own for, while no class's attributes changed.
        const bool known = slot && slot->attr && !frozen && proto && !may_own(side, name) &&
                           list->generation == class_attributes_generation();
        long ac = 0;
        t_atom *av = nullptr;
        // The default is read before the value: without one, or away from
        // it, the value is asked of the getter as ever.
        long dc = 0;
        t_atom *dv = nullptr;
        bool hasdefault = false;
        t_attr_peeker::t_place at;
        bool placed = false;
        if (known) {
            hasdefault = slot->hasdefault;
            dc = slot->dc;
            dv = dc ? &list->defaults[slot->dfirst] : nullptr;
            placed = place_known(peeker, *slot, fside, fc, &at);
        } else {
            hasdefault = proto && dictionary_getatoms(proto, name, &dc, &dv) == 0;
            placed = peeker.place(name, &at);
        }
        if (t_atom one;
            placed && hasdefault && dc == 1 && t_attr_peeker::peek(at, &one) && atoms_equal(1, &one, dc, dv))
            continue;
        const t_kiv_err err = frozen   ? object_attr_getvalueof_frozen(obj, name, 1, &ac, &av)
                              : placed ? t_attr_peeker::get(at, &ac, &av)
                                       : object_attr_getvalueof(obj, name, &ac, &av);
        if (err != 0 || ac <= 0 || !av) {
            if (av)
                sysmem_freeptr(av);
            continue;
        }
        // At its default an attribute comes back the same without being
        // written; a frozen value is kept whatever it is.
        if ((hasdefault && atoms_equal(ac, av, dc, dv)) || (!frozen && jbox_isdefaultattribute(obj, name))) {
            sysmem_freeptr(av);
            continue;
        }
        if (!out)
            out = dictionary_new();
        if (out) {
            const bool isarray = known ? slot->isarray : is_array_attr(object_attr_get(obj, name));
            if (ac > 1 || isarray)
                dictionary_appendatoms_flags(out, name, ac, av, DICTIONARY_ENTRY_FLAG_CLONE);
            else
                dictionary_appendatom_flags(out, name, av, DICTIONARY_ENTRY_FLAG_CLONE);
        }
        sysmem_freeptr(av);
    }
    return out;
}

// The attributes of obj whose attribute attribute `flag` is nonzero, as above.
t_dictionary *collect_attributes(t_object *obj, t_symbol *flag, bool frozen)
{
    // During a save the saved names come from the class's record, as an
    // object's own do: the attributes of attributes are asked box after box.
    if (flag == ns().save) {
        std::vector<t_symbol *> saved, frozennames, attrsaved;
        if (saved_names_of(obj, saved, frozennames, attrsaved))
            return collect_attributes(obj, std::move(saved), frozen);
    }
    long n = 0;
    t_symbol **names = nullptr;
    if (object_attr_getnames(obj, &n, &names) != 0 || !names)
        return nullptr;
    std::vector<t_symbol *> chosen = flagged_attributes(obj, n, names, flag);
    sysmem_freeptr(names);
    return collect_attributes(obj, std::move(chosen), frozen);
}

// ---------------------------------------------------------------- painting

void jnewobj_paint(t_jnewobj *x, t_object *view)
{
    t_jgraphics *g = patcherseam_view_get_jgraphics(view);
    if (!g)
        return;
    t_rect vr{0, 0, x->b.patching_rect.width, x->b.patching_rect.height};
    t_rect got;
    if (jbox_get_rect_for_view(&x->b.ob, view, &got) == 0)
        vr = {0, 0, got.width, got.height};
    // Through the attributes, not the fields: a colour the box inherits
    // from its style is not in the field.
    t_jrgba fill = x->bgcolor, band = x->b.color;
    static t_symbol *const s_bgcolor = gensym("bgcolor"), *const s_color = gensym("color");
    jnewobj_attr_colour(&x->b.ob, s_bgcolor, &fill);
    jnewobj_attr_colour(&x->b.ob, s_color, &band);
    if (x->b.bogus)
        fill = band = jnewobj_boguscolor();
    patcherseam_fill_rect(g, &vr, &fill);
    double top = 4, bottom = 4;
    if (x->b.textfield && object_attr_get(x->b.textfield, gensym("textmargins"))) {
        double m[4] = {4, 4, 4, 4};
        if (object_attr_getdouble_array(x->b.textfield, gensym("textmargins"), 4, m) == 4) {
            top = m[1];
            bottom = m[3];
        }
    }
    if (top > 4)
        top -= 1;
    if (bottom > 4)
        bottom -= 1;
    const t_rect t{0, 0, vr.width, top};
    const t_rect bt{0, vr.height - bottom, vr.width, bottom};
    patcherseam_fill_rect(g, &t, &band);
    patcherseam_fill_rect(g, &bt, &band);
}

// A placeholder's ground is the light error colour: its text is written dark
// there, where the box's own light text colour could hardly be read. Nonzero
// for other boxes, which write in their text colour.
long jnewobj_gettextdisplaycolor(t_jnewobj *x, t_jrgba *colour)
{
    if (!x->b.bogus || !colour)
        return 1;
    *colour = t_jrgba{0.2, 0.2, 0.2, 1};
    return 0;
}

// ---------------------------------------------------------------- messages

long jnewobj_noautolockunselected(t_jnewobj *)
{
    // No contained view is shown by an object box of this model.
    return 1;
}

void jnewobj_preset(t_jnewobj *) {}

void *jnewobj_getimage(t_jnewobj *)
{
    return nullptr;
}

void jnewobj_setimage(t_jnewobj *, void *) {}

void jnewobj_mousedoubleclick(t_jnewobj *x, t_object *view, t_pt pt, long modifiers)
{
    t_object *held = x->b.heldobject;
    if (!held || held == &x->b.ob || object_isnogood(held))
        return;
    if (method m = zgetfn(held, gensym("dblclick"))) {
        reinterpret_cast<void (*)(t_object *)>(reinterpret_cast<void (*)()>(m))(held);
        return;
    }
    if (method m = zgetfn(held, gensym("mousedoubleclick")))
        reinterpret_cast<void (*)(t_object *, t_object *, t_pt, long)>(reinterpret_cast<void (*)()>(m))(
            held, view, pt, modifiers);
}

void jnewobj_enter(t_jnewobj *x)
{
    jnewobj_enter_retype(&x->b.ob);
}

// The file behind the held object changed: retyped from its frozen text
// when it has one, else from the text field.
void jnewobj_pupdate(t_jnewobj *x)
{
    long ac = 0;
    t_atom *av = nullptr;
    t_object *frozen = nullptr;
    if (object_attr_getvalueof(&x->b.ob, gensym("frozen_text"), &ac, &av) == 0 && ac > 0 && av &&
        atom_gettype(av) == A_OBJ)
        frozen = static_cast<t_object *>(atom_getobj(av));
    sysmem_freeptr(av);
    if (frozen && object_classname(frozen) == gensym("string")) {
        const std::string text = string_getptr(reinterpret_cast<t_string *>(frozen));
        jbox_settext(&x->b.ob, text.c_str());
        jnewobj_retype(&x->b.ob, text.c_str());
        return;
    }
    jnewobj_enter_retype(&x->b.ob);
}

void jnewobj_postname(t_jnewobj *x, t_symbol **out)
{
    if (!out)
        return;
    // A placeholder, whether asked for ("noeval", an empty text) or left by
    // a text that made nothing, posts under the text's first word.
    if (x->b.bogus || !x->b.heldobject || object_classname(x->b.heldobject) == ns().jbogus) {
        t_symbol *w = first_word(&x->b);
        *out = w ? w : ns().empty;
        return;
    }
    *out = object_classname(x->b.heldobject);
}

void jnewobj_autocompletion(t_jnewobj *x, t_object **out)
{
    if (out)
        *out = &x->b.ob;
}

void jnewobj_updatetextmargins(t_jnewobj *x, t_object *patcher)
{
    set_text_margins(x, patcher ? patcher : x->b.patcher);
}

void jnewobj_forward_enumerate(t_jnewobj *x, void *a, void *b, void *c)
{
    t_object *held = x->b.heldobject;
    if (held && held != &x->b.ob && zgetfn(held, gensym("objectspecific_enumerate")))
        object_method(held, gensym("objectspecific_enumerate"), a, b, c);
}

// Each item of a drag dropped on the box reaches the held object as the
// selector with the item's text.
void jnewobj_drag_newobj_message(t_jnewobj *x, t_object *drag, t_symbol *selector)
{
    t_object *held = x->b.heldobject;
    if (!drag || !selector || !held || held == &x->b.ob)
        return;
    const long n = dragseam_itemcount(drag);
    for (long i = 0; i < n; i++) {
        t_atom a;
        t_symbol *text = dragseam_getitemstring(drag, i, 0);
        atom_setsym(&a, text ? text : gensym(""));
        typedmess(held, selector, 1, &a);
    }
}

void jnewobj_forward_itemchosen(t_jnewobj *x, void *a, void *b, void *c)
{
    t_object *held = x->b.heldobject;
    if (held && held != &x->b.ob && zgetfn(held, gensym("objectspecific_itemchosen")))
        object_method(held, gensym("objectspecific_itemchosen"), a, b, c);
}

// Sets the background colour from three or four numbers (alpha 1 when
// left out); anything else leaves it as it was.
long jnewobj_bgcolor_set(t_jnewobj *x, t_object *, long argc, t_atom *argv)
{
    if (argc < 3 || !argv)
        return 0;
    double v[4] = {0, 0, 0, 1};
    for (long i = 0; i < argc && i < 4; ++i) {
        if (argv[i].type != A_LONG && argv[i].type != A_FLOAT)
            return 0;
        v[i] = std::clamp(atom_getfloat(argv + i), 0.0, 1.0);
    }
    x->bgcolor = {v[0], v[1], v[2], v[3]};
    return 0;
}

// The attribute attributes of the class (beyond the common box ones).
void aa_sym(t_kivclass *c, const char *attr, const char *key, const char *value)
{
    t_atom a;
    atom_setsym(&a, gensym(value));
    class_attr_addattr_atoms(c, attr, key, gensym("symbol"), 0, 1, &a);
}

void aa_long(t_kivclass *c, const char *attr, const char *key, long value)
{
    t_atom a;
    atom_setlong(&a, value);
    class_attr_addattr_atoms(c, attr, key, gensym("long"), 0, 1, &a);
}

void legacy_table_add(t_kivclass *c, const char *attr)
{
    t_symbol *key = gensym("legacydefaults");
    auto *table = static_cast<t_dictionary *>(class_extra_lookup(c, key));
    if (!table) {
        table = dictionary_new();
        if (!table || class_extra_store(c, key, reinterpret_cast<t_object *>(table)) != 0) {
            if (table)
                object_free(table);
            return;
        }
    }
    dictionary_appendsym(table, gensym(attr), gensym(attr));
}

void declare_attributes(t_kivclass *c)
{
    if (class_attr_get(c, ns().patching_rect))
        class_attr_addattr_parse(c, "patching_rect", "default", gensym("float64"), 0, "0. 0. 100. 0.");

    class_addattr(c, attr_offset_array_new("bordercolor", gensym("float64"), 4, 0, nullptr, nullptr, 0,
                                           long(offsetof(t_jbox, color))));
    aa_sym(c, "bordercolor", "alias", "color");
    aa_long(c, "bordercolor", "save", 0);
    aa_long(c, "bordercolor", "nodefaultname", 1);
    aa_long(c, "bordercolor", "invisible", 1);

    if (class_attr_get(c, gensym("color"))) {
        aa_sym(c, "color", "label", str_tr("Border Color"));
        aa_sym(c, "color", "msgattrname", "bordercolor");
        aa_sym(c, "color", "preview", "horizontal_lines");
        class_attr_setstyle(c, "color");
        class_attr_stylemap(c, "color", "accentcolor");
    }
    if (class_attr_get(c, gensym("textcolor"))) {
        aa_sym(c, "textcolor", "preview", "text_letter");
        class_attr_addattr_parse(c, "textcolor", "legacydefault", gensym("float64"), 0, "0. 0. 0. 1.");
        class_attr_setstyle(c, "textcolor");
        class_attr_stylemap(c, "textcolor", "textcolor_inverse");
        legacy_table_add(c, "textcolor");
    }
    class_addattr(c,
                  attr_offset_array_new("bgcolor", gensym("float64"), 4, 0, nullptr,
                                        jp_fn(jnewobj_bgcolor_set), 0, long(offsetof(t_jnewobj, bgcolor))));
    aa_long(c, "bgcolor", "paint", 1);
    aa_sym(c, "bgcolor", "style", "rgba");
    aa_sym(c, "bgcolor", "label", str_tr("Background Color"));
    aa_long(c, "bgcolor", "save", 1);
    aa_sym(c, "bgcolor", "preview", "rect_fill");
    aa_sym(c, "bgcolor", "category", str_tr("Color"));
    class_attr_addattr_parse(c, "bgcolor", "legacydefault", gensym("float64"), 0, "1. 1. 1. 1.");
    class_attr_setstyle(c, "bgcolor");
    legacy_table_add(c, "bgcolor");
    for (const char *name : {"fontname", "fontface", "fontsize", "textjustification"})
        if (class_attr_get(c, gensym(name)))
            class_attr_setstyle(c, name);
}

} // namespace

// ---------------------------------------------------------------- shared inside the model

void jnewobj_patcher_byreference(t_dictionary *d)
{
    if (!d)
        return;
    t_symbol *key = ns().P;
    t_object *found = nullptr;
    if (!d->entries || hashtab_lookup(d->entries, key, &found) != 0 || !found)
        return;
    auto *entry = reinterpret_cast<t_dictionary_entry *>(found);
    if (entry->flags & (DICTIONARY_ENTRY_FLAG_REF | DICTIONARY_ENTRY_FLAG_DATA) || entry->value.type != A_OBJ)
        return;
    t_object *patcher = entry->value.value.w_obj;
    dictionary_chuckentry(d, key);
    dictionary_appendobject_flags(d, key, patcher, DICTIONARY_ENTRY_FLAG_REF);
}

t_object *jnewobj_heldobject(t_object *x)
{
    if (!x || object_isnogood(x) || !s_jnewobj_class || object_class(x) != s_jnewobj_class)
        return nullptr;
    return as_newobj(x)->b.heldobject;
}

std::string jnewobj_boxtext(t_object *box)
{
    if (!box || object_isnogood(box))
        return {};
    auto *b = reinterpret_cast<t_jbox *>(box);
    if (!b->boxtext)
        return {};
    char **h = nullptr;
    long len = 0;
    const long flags = b->objectboxtext ? (SLASH_KEEP_COMMA | SLASH_KEEP_SEMICOLON) : 0;
    atombuf_totext_flags(b->boxtext, &h, &len, flags);
    std::string out = (h && *h) ? std::string(*h, size_t(std::max(0L, len))) : std::string();
    while (!out.empty() && out.back() == 0)
        out.pop_back();
    if (h && *h)
        sysmem_freehandle(h);
    return out;
}

t_jrgba jnewobj_boguscolor(void)
{
    t_jrgba on{}, off{};
    if (jcolor_getcolor(gensym("object_bogus_color"), &on, &off) == 0)
        return on;
    return s_jpatcher_boguscolor;
}

t_symbol *jnewobj_systemfont(void)
{
    return gensym("Arial");
}

extern "C" {

// Old documents set a border width for all object boxes; boxes now draw
// their own borders, so the message is taken and changes nothing.
void jnewobj_setborder(t_object *, t_symbol *, long, t_atom *) {}

void *jnewobj_new(t_symbol *, long argc, t_atom *argv)
{
    const t_nsyms &s = ns();
    if (argc < 1 || !argv || !s_jnewobj_class)
        return nullptr;
    t_dictionary *d = object_dictionaryarg(1, argv + argc - 1);
    if (!d)
        return nullptr;
    jnewobj_patcher_byreference(d);
    t_atom_long donewobj = 0;
    dictionary_getlong(d, s.donewobj, &donewobj);
    t_object *dictpatcher = nullptr;
    dictionary_getobject(d, s.P, &dictpatcher);

    auto *x = static_cast<t_jnewobj *>(object_alloc(s_jnewobj_class));
    if (!x)
        return nullptr;
    t_jbox *b = &x->b;
    t_object *self = &b->ob;
    s.B->thing = self;
    s.fresh_B->thing = reinterpret_cast<t_object *>(1);

    jbox_processlegacydefaults(b, d, 0);
    jbox_new(b, JBOX_FLAGS_OBJECTBOX, 1, argv + argc - 1);
    t_object *patcher = b->patcher ? b->patcher : dictpatcher;
    // Allocations inside jbox_new must not take the marker meant for the
    // object made from the text.
    s.B->thing = self;
    s.fresh_B->thing = reinterpret_cast<t_object *>(1);
    t_object *savedP = s.P->thing;
    if (patcher)
        s.P->thing = patcher;

    t_symbol *name_space = s.box;
    if (is_patcher(patcher)) {
        t_symbol *cn = reinterpret_cast<t_jpatcher *>(patcher)->classnamespace;
        if (cn && cn->name[0])
            name_space = cn;
    }
    t_object *factory = s.N->thing;
    if (name_space != s.box)
        if (t_object *f = jpatcher_getclassfactory(patcher))
            factory = f;
    t_atom_long noeval = 0;
    dictionary_getlong(d, s.noeval, &noeval);
    if (!donewobj)
        g_kiv_newest = nullptr;

    bool retried = false;
    bool asked_placeholder = false;
    for (;;) {
        if (g_jpatcher_loaddepth == 0 || retried) {
            t_object *replacement = nullptr;
            if (replace_by_ui(x, d, &replacement)) {
                s.P->thing = savedP;
                s.fresh_B->thing = nullptr;
                return replacement;
            }
        }
        if (retried) {
            // Evaluating made a user-interface object although the text names
            // no user-interface class: the box keeps a placeholder instead of
            // going round again.
            g_kiv_newest = make_placeholder();
            b->bogus = 1;
            break;
        }
        if (!donewobj && begins_with_patcher(b) && name_space == s.box) {
            make_subpatcher(x, d);
        } else if (dictionary_hasentry(d, s.save)) {
            long ac = 0;
            t_atom *av = nullptr;
            if (dictionary_getatoms(d, s.save, &ac, &av) == 0)
                eval_atoms(ac, av, patcher, true, nullptr);
        } else if (!donewobj) {
            if (has_separator(b)) {
                object_error(self, "object box has comma or semicolon");
            } else if (noeval || !b->boxtext || b->boxtext->count == 0) {
                g_kiv_newest = make_placeholder();
                asked_placeholder = true;
            } else if (factory) {
                atombuf_eval(b->boxtext, 0, nullptr, factory);
            } else if (t_symbol *w = first_word(b)) {
                // Without the creation receiver the loader makes the object
                // by name, as the receiver would.
                g_kiv_newest = newload(w, long(b->boxtext->count - 1), b->boxtext->atoms + 1);
            }
        }
        // While loading, a user-interface class whose constructor takes no
        // plain arguments makes nothing here: it is replaced as one that did.
        if (!asked_placeholder && !g_kiv_newest && !retried && names_ui_class(b)) {
            retried = true;
            continue;
        }
        if (!asked_placeholder && !g_kiv_newest) {
            g_kiv_newest = make_placeholder();
            b->bogus = 1;
        }
        auto *newest = static_cast<t_object *>(g_kiv_newest);
        if (newest && !object_isnogood(newest) && class_is_ui(object_class(newest))) {
            object_free(newest);
            g_kiv_newest = nullptr;
            retried = true;
            continue;
        }
        break;
    }
    s.fresh_B->thing = nullptr;
    if (b->bogus)
        keep_saved_content(self, d);

    if (auto *newest = static_cast<t_object *>(g_kiv_newest); newest && !object_isnogood(newest)) {
        t_object *held_box = nullptr;
        object_obex_lookup(newest, s.B, &held_box);
        if (held_box != self)
            object_obex_store(newest, s.B, self);
        t_object *held_patcher = nullptr;
        if (object_obex_lookup(newest, s.P, &held_patcher) != 0 || !held_patcher)
            if (patcher)
                object_obex_store(newest, s.P, patcher);
        // The held object's inlets and outlets become the box's (an object
        // that answers imbed places its own inlet and outlet boxes).
        jbox_setinlet(self, newest);
        if (asked_placeholder) {
            jbogus_makeinlet(self, 0);
            jbogus_makeoutlet(self, 0);
        }
    }
    g_kiv_newest = nullptr;

    if (dictionary_hasentry(d, s.save2)) {
        long ac = 0;
        t_atom *av = nullptr;
        if (dictionary_getatoms(d, s.save2, &ac, &av) == 0)
            eval_atoms(ac, av, patcher, false, nullptr);
    }
    t_object *target = b->heldobject ? b->heldobject : self;
    long parameter_enable = 0;
    t_object *sub = nullptr;
    if (dictionary_getdictionary(d, s.saved_object_attributes, &sub) == 0 && sub &&
        object_classname(sub) == gensym("dictionary"))
        apply_object_attributes(target, reinterpret_cast<t_dictionary *>(sub), false, &parameter_enable);
    sub = nullptr;
    if (dictionary_getdictionary(d, s.frozen_object_attributes, &sub) == 0 && sub &&
        object_classname(sub) == gensym("dictionary"))
        apply_object_attributes(target, reinterpret_cast<t_dictionary *>(sub), true, &parameter_enable);
    sub = nullptr;
    if (dictionary_getdictionary(d, s.saved_attribute_attributes, &sub) == 0 && sub &&
        object_classname(sub) == gensym("dictionary"))
        apply_attribute_attributes(target, reinterpret_cast<t_dictionary *>(sub));
    if (parameter_enable && object_attr_get(target, s.parameter_enable))
        object_attr_setlong(target, s.parameter_enable, 1);

    // A subpatcher box's dictionary holds its patcher's content under
    // "patcher", the name of the box's own (read-only) patcher attribute:
    // it is kept out of the attributes, so the box stays in its patcher.
    t_object *content = nullptr;
    long content_flags = 0;
    if (t_object *found = nullptr;
        d->entries && hashtab_lookup(d->entries, gensym("patcher"), &found) == 0 && found) {
        auto *entry = reinterpret_cast<t_dictionary_entry *>(found);
        if (entry->value.type == A_OBJ) {
            content = entry->value.value.w_obj;
            content_flags = long(entry->flags);
            dictionary_chuckentry(d, gensym("patcher"));
        }
    }
    attr_dictionary_process(self, d);
    if (content)
        dictionary_appendobject_flags(d, gensym("patcher"), content, content_flags);

    if (t_object *tf = b->textfield) {
        set_textfield_char(tf, "editwhenunlocked", 1);
        set_textfield_char(tf, "autofixwidth", 1);
        set_textfield_char(tf, "editonclick", 0);
        set_textfield_char(tf, "wantsreturn", 0);
        set_text_margins(x, patcher);
    }
    if (is_patcher(b->heldobject) && begins_with_patcher(b))
        atombuf_eval(b->boxtext, 0, nullptr, b->heldobject);

    s.P->thing = savedP;
    jbox_ready(b);
    return x;
}

void jnewobj_free(t_object *box)
{
    if (!box)
        return;
    t_jbox *b = &as_newobj(box)->b;
    t_object *held = b->heldobject;
    b->heldobject = nullptr;
    // The box's chains are the held object's own lists: they go with it.
    b->ob.inlets = nullptr;
    b->ob.outlets = nullptr;
    if (t_dictionary *kept = kept_content(box)) {
        object_obex_chuck(box, kept_key());
        object_free(kept);
    }
    if (held && held != box && !object_isnogood(held))
        object_free(held);
    jbox_free(b);
}

void jnewobj_jsave(t_object *box, t_dictionary *d)
{
    if (!box || !d || object_isnogood(box))
        return;
    const t_nsyms &s = ns();
    t_jbox *b = &as_newobj(box)->b;
    t_object *obj = b->heldobject;
    if (!obj || obj == box || object_isnogood(obj))
        return;
    if (t_dictionary *kept = kept_content(box)) {
        for (const char *k : k_kept_keys)
            copy_missing(d, kept, gensym(k));
        return;
    }
    // An abstraction's content is its file.
    if (is_patcher(obj) && !begins_with_patcher(b))
        return;
    if (zgetfn(obj, s.save)) {
        if (t_binbuf *bb = binbuf_new()) {
            object_method(obj, s.save, bb);
            dictionary_appendbinbuf(d, s.save, bb);
            freeobject(bb);
        }
    }
    if (zgetfn(obj, s.save2)) {
        if (t_binbuf *bb = binbuf_new()) {
            object_method(obj, s.save2, bb);
            if (t_atombuf *ab = atombuf_frombinbuf(bb, 0, 0, 0)) {
                if (ab->count > 0)
                    dictionary_appendatoms_flags(d, s.save2, long(ab->count), ab->atoms,
                                                 DICTIONARY_ENTRY_FLAG_CLONE);
                atombuf_free(ab);
            }
            freeobject(bb);
        }
    }
    if (zgetfn(obj, gensym("appendtodictionary")))
        object_method(obj, gensym("appendtodictionary"), d);
    // The saved, frozen and attribute-saving names: from the class's record
    // during a save, else from one list of the object's attributes.
    std::vector<t_symbol *> savednames, frozennames, attrsaved;
    if (!saved_names_of(obj, savednames, frozennames, attrsaved)) {
        long n = 0;
        t_symbol **names = nullptr;
        if (object_attr_getnames(obj, &n, &names) != 0)
            names = nullptr;
        if (names) {
            savednames = flagged_attributes(obj, n, names, s.save);
            frozennames = flagged_attributes(obj, n, names, s.frozen);
            for (long i = 0; i < n; ++i)
                if (names[i] && object_attr_attr_getlong(obj, names[i], s.attr_attr_save) != 0)
                    attrsaved.push_back(names[i]);
            sysmem_freeptr(names);
        }
    }
    if (t_dictionary *saved = collect_attributes(obj, std::move(savednames), false))
        dictionary_appenddictionary(d, s.saved_object_attributes, reinterpret_cast<t_object *>(saved));
    if (t_dictionary *frozen = collect_attributes(obj, std::move(frozennames), true))
        dictionary_appenddictionary(d, s.frozen_object_attributes, reinterpret_cast<t_object *>(frozen));

    // Attributes of attributes marked to be saved.
    t_dictionary *aa = nullptr;
    for (t_symbol *name : attrsaved) {
        t_object *attr = object_attr_get(obj, name);
        if (!attr)
            continue;
        if (t_dictionary *one = collect_attributes(attr, s.save, false)) {
            if (!aa)
                aa = dictionary_new();
            if (aa)
                dictionary_appenddictionary(aa, name, reinterpret_cast<t_object *>(one));
            else
                object_free(one);
        }
    }
    if (aa)
        dictionary_appenddictionary(d, s.saved_attribute_attributes, reinterpret_cast<t_object *>(aa));
}

long jnewobj_containspatcher(t_object *box)
{
    if (!box || object_isnogood(box))
        return 0;
    return begins_with_patcher(reinterpret_cast<t_jbox *>(box)) ? 1 : 0;
}

void jnewobj_stdargs(t_dictionary *d, t_symbol *s, long argc, t_atom *argv)
{
    if (!d || argc < 4 || !argv)
        return;
    const t_nsyms &n = ns();
    if (s == gensym("newobj"))
        dictionary_appendlong(d, n.donewobj, 1);
    t_atom rect[4];
    atom_setfloat(rect, atom_getfloat(argv));
    atom_setfloat(rect + 1, atom_getfloat(argv + 1));
    atom_setfloat(rect + 2, atom_getfloat(argv + 2));
    atom_setfloat(rect + 3, 0);
    dictionary_appendatoms(d, n.patching_rect, 4, rect);
    const t_atom_long word = atom_getlong(argv + 3);
    const double size = fontinfo_getsize(double(word & 0xffff));
    t_symbol *font = fontinfo_getname(short((word >> 16) & 0xffff));
    t_object *patcher = n.P->thing;
    if (is_patcher(patcher)) {
        t_jpatcher *p = reinterpret_cast<t_jpatcher *>(patcher);
        if ((word >> 16) == 0 && p->fontname && p->fontname->name[0])
            font = p->fontname;
        dictionary_appendlong(d, n.linecount, long(p->linecount));
    }
    if (font && font->name[0])
        dictionary_appendsym(d, n.fontname, font);
    if (size > 0)
        dictionary_appendfloat(d, n.fontsize, size);
    if (argc > 4) {
        t_binbuf *bb = binbuf_new();
        if (!bb)
            return;
        binbuf_insert(bb, nullptr, argc - 4, argv + 4);
        char **h = nullptr;
        long len = 0;
        if (binbuf_totext(bb, &h, &len) == 0 && h && *h) {
            std::string t(*h, size_t(std::max(0L, len)));
            while (!t.empty() && std::strchr(";\r\n ", t.back()) && t.back())
                t.pop_back();
            dictionary_appendstring(d, n.text, t.c_str());
        }
        if (h)
            sysmem_freehandle(h);
        freeobject(bb);
    }
}

void jnewobj_initclass(void)
{
    if (s_jnewobj_class)
        return;
    prototypes_init();
    jbogus_initclass();
    jcomment_initclass();
    t_kivclass *c = class_new("newobj", jp_fn(jnewobj_new), jp_fn(jnewobj_free), long(sizeof(t_jnewobj)),
                              nullptr, A_GIMME, 0);
    if (!c)
        return;
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0xe82800);
    class_addmethod(c, jp_fn(jnewobj_noautolockunselected), "noautolockunselected", A_CANT, 0);
    class_addmethod(c, jp_fn(jnewobj_paint), "paint", A_CANT, 0);
    class_addmethod(c, jp_fn(jnewobj_gettextdisplaycolor), "gettextdisplaycolor", A_CANT, 0);
    class_addmethod(c, jp_fn(jnewobj_jsave), "jsave", A_CANT, 0);
    class_addmethod(c, jp_fn(jnewobj_preset), "preset", 0);
    class_addmethod(c, jp_fn(jnewobj_getimage), "getimage", A_CANT, 0);
    class_addmethod(c, jp_fn(jnewobj_setimage), "setimage", A_CANT, 0);
    class_addmethod(c, jp_fn(jnewobj_mousedoubleclick), "mousedoubleclick", A_CANT, 0);
    class_addmethod(c, jp_fn(jnewobj_enter), "enter", A_CANT, 0);
    class_addmethod(c, jp_fn(jnewobj_pupdate), "pupdate", A_CANT, 0);
    class_addmethod(c, jp_fn(jnewobj_postname), "postname", A_CANT, 0);
    class_addmethod(c, jp_fn(jnewobj_autocompletion), "autocompletion", A_CANT, 0);
    autocomplete_addmethods(c);
    class_addmethod(c, jp_fn(jnewobj_updatetextmargins), "updatetextmargins", A_CANT, 0);
    class_addmethod(c, jp_fn(jnewobj_forward_enumerate), "objectspecific_enumerate", A_CANT, 0);
    class_addmethod(c, jp_fn(jnewobj_forward_itemchosen), "objectspecific_itemchosen", A_CANT, 0);
    class_addmethod(c, jp_fn(jnewobj_drag_newobj_message), "drag_newobj_message", A_CANT, 0);
    declare_attributes(c);
    jnewobj_addstandardtransforms(c);
    class_register(ns().box, c);
    class_alias(c, gensym("newex"));
    s_jnewobj_class = c;

    // The global receiver takes the old border message and ignores it.
    if (t_kivclass *k = class_findbyname(gensym("nobox"), gensym("kiv")))
        class_addmethod(k, jp_fn(jnewobj_setborder), "newobj_border", A_GIMME, 0);
    jnewobj_retype_init();
}

t_kivclass *jnewobj_class(void)
{
    return s_jnewobj_class;
}

} // extern "C"

namespace
{
// The patcher model's start-up makes the object box and the placeholders in
// their places in its order.
struct t_startup_slots {
    t_startup_slots()
    {
        jpatcher_api_setinitfn("jnewobj_initclass", jnewobj_initclass);
        jpatcher_api_setinitfn("jbogus_initclass", jbogus_initclass);
    }
} s_startup_slots;
} // namespace

void jnewobj_attr_colour(t_object *x, t_symbol *name, t_jrgba *c)
{
    long n = 0;
    t_atom *av = nullptr;
    if (x && object_attr_getvalueof(x, name, &n, &av) == 0 && n >= 4 && av)
        *c = {atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2), atom_getfloat(av + 3)};
    if (av)
        sysmem_freeptr(av);
}
