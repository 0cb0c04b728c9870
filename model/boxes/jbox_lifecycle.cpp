// The box part of every object that stands in a patcher: set up from the
// construction dictionary, finished once the class made its inlets and
// outlets, and torn down first when the object is freed. Attribute values
// the dictionary gives before the box exists (frozen names, attribute
// attributes) are kept in the obex until the box is ready.

#include "kernel/data/linklist_internal.h"
#include "kernel/seams/patcher_services.h"
#include "model/boxes/jbox_internal.h"
#include "model/patcher/jpatcher_boxids.h"
#include "model/patcher/jpatcher_loadmemo.h"
#include "model/patcher/jpatcher_local.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Takes a box from construction to release, as three calls that belong in this order: jbox_new,
// then jbox_ready once the class has made its inlets and outlets, and finally jbox_free. jbox_new
// reads the dictionary, finds a free id and links the box into the patcher. What cannot be applied
// yet waits in the obex: frozen names and attribute attributes until jbox_ready, line counts until
// jbox_apply_deferredtext. The later readers take their record out of the obex and free it, so
// each is applied once.
t_atom_long s_instances = 0;
t_atom_long s_bytecount = 0;

// The deferred text measures, kept until the patcher first shows a view.
struct t_boxtextinfo {
    t_atom_long fixwidth;
    // The two line counts are -1 when the dictionary gave none, which keeps an absent count apart
    // from a given 0.
    t_atom_long linecount;
    t_atom_long presentation_linecount;
};

t_symbol *sym(const char *s)
{
    return gensym(s);
}

void count_instance(t_jbox *b, long delta)
{
    s_instances += delta;
    patcherseam_kivdebug_setformat("jbox_instances", "%lld", static_cast<long long>(s_instances));
    if (patcherseam_kivdebug_isenabled()) {
        t_kivclass *c = object_class(b);
        s_bytecount += delta * (c ? c->size : static_cast<t_atom_long>(sizeof(t_jbox)));
        patcherseam_kivdebug_setformat("jbox_bytecount", "%lld", static_cast<long long>(s_bytecount));
    }
}

// Copies text, replacing every byte that does not begin or continue a valid
// UTF-8 sequence by U+FFFD, so that nothing downstream reads a broken
// sequence.
std::string valid_utf8(const char *text)
{
    std::string out;
    const auto *s = reinterpret_cast<const unsigned char *>(text);
    const size_t n = strlen(text);
    for (size_t i = 0; i < n;) {
        const unsigned char c = s[i];
        // The lead byte alone tells the length. A continuation byte or another byte that cannot
        // lead gets 0 and is replaced. The length is tested against the rest of the text before a
        // further byte is read.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        bool ok = len > 0 && i + len <= n;
        for (size_t k = 1; ok && k < len; k++)
            ok = (s[i + k] & 0xC0) == 0x80;
        if (ok && len == 2 && c < 0xC2)
            ok = false; // overlong
        if (ok && len == 3) {
            const unsigned cp = ((c & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F);
            // Rejects three-byte forms of values below 0x800, which have a shorter form, and the
            // surrogate range. E0 80 80 decodes to 0 and fails here.
            ok = cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF);
        }
        if (ok && len == 4) {
            const unsigned cp =
                ((c & 0x07) << 18) | ((s[i + 1] & 0x3F) << 12) | ((s[i + 2] & 0x3F) << 6) | (s[i + 3] & 0x3F);
            // Four bytes must be needed for the value, and it may not pass the end of Unicode,
            // 0x10FFFF.
            ok = cp >= 0x10000 && cp <= 0x10FFFF;
        }
        if (ok) {
            out.append(text + i, len);
            i += len;
        } else {
            out.append("\xEF\xBF\xBD");
            // Moves on by one byte only, so that a good character after a broken lead is kept: E2
            // followed by "A" gives one U+FFFD and then "A". The overlong pair C0 AF gives two
            // replacements, one for each byte.
            i++;
        }
    }
    return out;
}

// The text under key: a string object or a symbol. Null when absent.
const char *dict_text(t_dictionary *d, t_symbol *key)
{
    if (!d)
        return nullptr;
    t_atom a;
    if (dictionary_getatom(d, key, &a) != 0)
        return nullptr;
    if (atom_gettype(&a) == A_SYM)
        return atom_getsym(&a)->name;
    // As with a symbol, the pointer leads to text the dictionary's value holds. It is not a copy,
    // and the caller must not free it.
    if (atom_gettype(&a) == A_OBJ && atom_getobj(&a) && object_classname(atom_getobj(&a)) == sym("string"))
        return string_getptr(reinterpret_cast<t_string *>(atom_getobj(&a)));
    // A text that begins with "$1" is read as an argument placeholder; its
    // text is the placeholder's.
    const char *text = nullptr;
    if ((atom_gettype(&a) == A_DOLLAR || atom_gettype(&a) == A_DOLLSYM) &&
        dictionary_getstring(d, key, &text) == 0)
        return text;
    return nullptr;
}

void parse_boxtext(t_jbox *b, const char *text)
{
    const std::string clean = valid_utf8(text);
    const long len = static_cast<long>(clean.size());
    t_handle h = sysmem_newhandle(len + 1);
    if (!h)
        return;
    memcpy(*h, clean.c_str(), len + 1);
    // The text of an object box is read with other comma and semicolon flags than ordinary text.
    // objectboxtext must therefore be set before this is called; jbox_updatetextfield_lock makes
    // the matching choice on the way back.
    const unsigned long flags = b->objectboxtext ? (READATOM_COMMA | READATOM_SEMICOLON) : 0;
    atombuf_text_flags(&b->boxtext, &h, len, flags);
    sysmem_freehandle(h);
}

// The patcher's "arguments", copied; count 0 when it has none.
long patcher_arguments(t_object *patcher, t_atom **argv)
{
    *argv = nullptr;
    if (!patcher)
        return 0;
    long ac = 0;
    // On failure or an empty result the array is freed here and argv is null again, so callers can
    // free on a plain null test. With a count above 0 the array is the caller's to free.
    if (object_attr_getvalueof(patcher, jbox_syms().arguments, &ac, argv) != 0 || ac <= 0) {
        if (*argv)
            sysmem_freeptr(*argv);
        *argv = nullptr;
        return 0;
    }
    return ac;
}

void set_attr_from(t_jbox *b, t_dictionary *d, t_symbol *key)
{
    long ac = 0;
    t_atom *av = nullptr;
    // An absent or empty entry leaves the attribute as it is; it does not reset it.
    if (dictionary_getatoms(d, key, &ac, &av) == 0 && ac > 0 && av)
        object_attr_setvalueof(&b->ob, key, ac, av);
}

// The keys of the box dictionary, so that the attributes it does not give
// are passed over without a lookup each. Taken again when a setter changed
// how many entries the dictionary has.
class t_givenkeys
{
  public:
    explicit t_givenkeys(t_dictionary *d) : d_(d) { take(); }

    // Whether the dictionary has the key now: a setter or a step of the
    // construction may have added entries since the keys were taken.
    bool has(t_symbol *key)
    {
        if (d_ && dictionary_getentrycount(d_) != count_)
            take();
        // Most keys asked for are not given: a bit of the key's address
        // that no given key sets rules it out without a search.
        if (!(mask_ & bit_of(key)))
            return false;
        // The bit can only rule a key out. Two keys may share one, so a set bit still needs this
        // comparison by pointer.
        return std::find(keys_.begin(), keys_.end(), key) != keys_.end();
    }

    void set_attr_from(t_jbox *b, t_symbol *key)
    {
        if (!has(key))
            return;
        ::set_attr_from(b, d_, key);
    }

  private:
    // Maps a symbol to one of 64 bits. An address ending in 0x1230 gives 0x123 & 63 = 35, so bit
    // 35.
    static uint64_t bit_of(const t_symbol *key)
    {
        // Symbols are allocated apart: the bits above their alignment vary.
        return uint64_t(1) << ((reinterpret_cast<uintptr_t>(key) >> 4) & 63);
    }

    // Starts from an empty state, so a null dictionary or a failed key lookup leaves mask 0 and
    // has() answers false for any key.
    void take()
    {
        keys_.clear();
        mask_ = 0;
        count_ = 0;
        if (!d_)
            return;
        long n = 0;
        t_symbol **keys = nullptr;
        if (dictionary_getkeys(d_, &n, &keys) == 0 && keys)
            keys_.assign(keys, keys + n);
        if (keys)
            dictionary_freekeys(d_, n, keys);
        for (t_symbol *k : keys_)
            mask_ |= bit_of(k);
        count_ = dictionary_getentrycount(d_);
    }

    t_dictionary *d_;
    std::vector<t_symbol *> keys_;
    uint64_t mask_ = 0;
    t_atom_long count_ = 0;
};

// Writes v only on success, so callers preset it with their default and may ignore the result.
// Other types, text among them, count as absent.
bool dict_long(t_dictionary *d, t_symbol *key, t_atom_long *v)
{
    t_atom a;
    if (!d || dictionary_getatom(d, key, &a) != 0)
        return false;
    if (atom_gettype(&a) != A_LONG && atom_gettype(&a) != A_FLOAT)
        return false;
    *v = atom_getlong(&a);
    return true;
}

// The unreplaced box text becomes the invisible instance attribute
// "frozen_text", owned by the box.
void keep_frozen_text(t_jbox *b, const char *text)
{
    const t_jbox_syms &s = jbox_syms();
    t_object *attr = attribute_new("frozen_text", s.sym_object, 0, nullptr, nullptr);
    if (!attr)
        return;
    // The attribute belongs to the box only once it has been added; until then it has to be freed
    // here.
    if (object_addattr(&b->ob, attr) != 0) {
        object_free(attr);
        return;
    }
    // The box has to release this string itself, which jbox_free does after clearing the
    // attribute.
    t_string *str = string_new(text);
    object_attr_setobj(&b->ob, s.frozen_text, reinterpret_cast<t_object *>(str));
    object_attr_addattr_parse(&b->ob, "frozen_text", "invisible", s.sym_long, 0, "1");
}

void replace_entry_args(t_jbox *b, t_dictionary *d, long argc, t_atom *argv)
{
    const t_jbox_syms &s = jbox_syms();
    long nkeys = 0;
    t_symbol **keys = nullptr;
    // The keys are taken before the loop, so the replaced_args entry added to d along the way is
    // not visited.
    if (dictionary_getkeys_ordered(d, &nkeys, &keys) != 0 || !keys)
        return;
    t_dictionary *replaced = nullptr;
    for (long i = 0; i < nkeys; i++) {
        t_symbol *key = keys[i];
        // The box text has its own replacement in jbox_new, and the record of replacements must
        // not be treated as an attribute.
        if (key == s.text || key == s.replaced_args || key == s.textfield)
            continue;
        long ac = 0;
        t_atom *av = nullptr;
        // A result above 0 marks an entry in which arguments were replaced. The record dictionary
        // is made for the first such entry, so a box without arguments in its entries gets none.
        if (dictionary_replaceargs(d, key, argc, argv, '#', 0, &ac, &av) > 0 && av) {
            if (!replaced) {
                replaced = dictionary_new();
                dictionary_appenddictionary(d, s.replaced_args, reinterpret_cast<t_object *>(replaced));
            }
            dictionary_appendatoms(replaced, key, ac, av);
            t_atom one;
            atom_setlong(&one, 1);
            // Marks the attribute as frozen, notes that this came from an argument and not from
            // the user's own freezing, and keeps the value to go with it.
            jbox_attrattr_set(&b->ob, key, s.frozen, 1, &one);
            jbox_attrattr_set(&b->ob, key, s.autofrozen, 1, &one);
            jbox_attrattr_set(&b->ob, key, s.freezevalue, ac, av);
        }
        if (av)
            sysmem_freeptr(av);
    }
    dictionary_freekeys(d, nkeys, keys);
}

void link_into_patcher(t_jbox *b, t_symbol *orderbefore, t_atom_long orderfront)
{
    t_jpatcher *p = jbox_patcher(&b->ob);
    if (!p || !p->boxes)
        return;
    // The box goes to the front of the list first and is moved only if an order was given. A box
    // named by orderbefore wins over orderfront, but only if it is another box already in this
    // list; otherwise orderfront puts the new one at the end. With neither it stays at index 0.
    linklist_insertindex(p->boxes, b, 0);
    t_object *other = orderbefore ? patcherseam_getboxfromid(&p->ob, orderbefore) : nullptr;
    if (other && other != &b->ob && linklist_objptr2index(p->boxes, other) >= 0) {
        linklist_chuckobject(p->boxes, b);
        linklist_insertbeforeobjptr(p->boxes, b, other);
    } else if (orderfront) {
        linklist_chuckobject(p->boxes, b);
        linklist_append(p->boxes, b);
    }
}

t_object *frozen_string(t_jbox *b)
{
    // Asks whether the attribute exists before reading it, since only a box whose text had
    // arguments replaced gets one.
    t_object *attr = object_attr_get(&b->ob, jbox_syms().frozen_text);
    return attr ? object_attr_getobj(&b->ob, jbox_syms().frozen_text) : nullptr;
}

} // namespace

// ---------------------------------------------------------------- creation

t_kiv_err jbox_new(t_jbox *b, long flags, long argc, t_atom *argv)
{
    // The class calls this first in its own constructor, before it sets a field of the box. The
    // steps build on each other: find patcher and dictionary, set defaults from the flags and the
    // patcher, read text and attributes, settle the id, then link the box in. The result is -2 for
    // a null box and otherwise 0.
    if (!b)
        return -2;
    const t_jbox_syms &s = jbox_syms();
    // Objects made while the box is built do not count as the newest.
    void *saved_newest = g_kiv_newest;
    // Both records of the newest object are saved, and both are put back near the end.
    t_object *saved_newest_thing = s.g_newest->thing;

    // Clears the box from patcher to its end. Members declared before patcher keep what the
    // allocation gave them, and fields a class adds behind the t_jbox are not touched.
    memset(&b->patcher, 0, sizeof(t_jbox) - offsetof(t_jbox, patcher));
    t_kivclass *c = object_class(b);
    const bool dictonly = c && (c->flags & CLASS_FLAG_NEWDICTIONARY);
    t_object *patcher = nullptr;
    t_dictionary *d = nullptr;
    t_dictionary *owned = nullptr;
    auto obj_at = [&](long i) -> t_object * {
        return (argv && i < argc && atom_gettype(argv + i) == A_OBJ)
                   ? static_cast<t_object *>(atom_getobj(argv + i))
                   : nullptr;
    };
    // Classes marked for a new dictionary get it as their one argument, with the patcher inside it
    // under sharp_p. Other classes get the patcher first and the dictionary second.
    if (dictonly) {
        t_object *o = obj_at(0);
        if (jplocal::is_dictionary(o))
            d = reinterpret_cast<t_dictionary *>(o);
        if (!d || dictionary_getobject(d, s.sharp_p, &patcher) != 0 || !patcher) {
            patcher = nullptr;
            // Reported, but not fatal: the box is built without a patcher, and the steps that need
            // one are passed over.
            object_error(&b->ob, "no patcher in box dictionary constructor");
        }
    } else {
        patcher = obj_at(0);
        t_object *o = obj_at(1);
        if (jplocal::is_dictionary(o))
            d = reinterpret_cast<t_dictionary *>(o);
        else if (c && (d = dictionary_prototypefromclass(c)))
            // The class's prototype is shared by every instance: the box
            // works on its own copy.
            d = owned = dictionary_clone(d);
    }
    // An object of another class is treated as no patcher, because the pointer is read as a
    // t_jpatcher from here on.
    if (patcher && object_classname(patcher) != JP_SYM("jpatcher"))
        patcher = nullptr;
    t_jpatcher *p = reinterpret_cast<t_jpatcher *>(patcher);

    // Stored early, since lookups from an object to its box go through this entry.
    object_obex_store(b, s.sharp_b, &b->ob);
    b->patcher = patcher;
    b->hidden = (p && p->hidenext) ? 1 : 0;
    // The names are the empty symbol and not null, so later code may compare them or read their
    // text without a test for null.
    b->varname = b->id = b->prototypename = s.empty;
    b->hint = b->annotation = nullptr;

    b->drawfirstin = (flags & JBOX_FLAG_DRAWFIRSTIN) ? 1 : 0;
    b->drawborder = (flags & JBOX_FLAG_NODRAWBORDER) ? 0 : 1;
    b->drawinlast = (flags & JBOX_FLAG_DRAWINLAST) ? 1 : 0;
    b->nogrow = (flags & JBOX_FLAG_NOGROW) ? 1 : 0;
    b->growy = (flags & JBOX_FLAG_GROWY) ? 1 : 0;
    b->growboth = (flags & JBOX_FLAG_GROWBOTH) ? 1 : 0;
    b->ignoreclick = (flags & JBOX_FLAG_IGNORECLICK) ? 1 : 0;
    // A class with a nextfocus attribute takes part in moving the focus, so its boxes can be
    // highlighted even without the flag.
    b->canhilite = ((flags & JBOX_FLAG_CANHILITE) || (c && class_attr_get(c, s.nextfocus))) ? 1 : 0;
    b->background = (flags & JBOX_FLAG_BACKGROUND) ? 1 : 0;
    b->mousedragdelta = (flags & JBOX_FLAG_MOUSEDRAGDELTA) ? 1 : 0;
    b->drawiolocked = (flags & JBOX_FLAG_DRAWIOLOCKED) ? 1 : 0;
    b->drawfill = (flags & JBOX_FLAG_DRAWFILL) ? 1 : 0;
    b->color = {1, 1, 1, 1};
    b->useimagebuffer = 1;

    if (p) {
        b->fontname = p->fontname ? p->fontname : s.empty;
        b->fontsize = p->fontsize > 0 ? p->fontsize : 12;
        // Only the two low bits of the patcher's face are taken over: 5 becomes 1.
        b->fontface = static_cast<char>(p->fontface & 3);
        // Every box a load makes reads the same patcher's justification.
        thread_local t_loadmemo<long> memo;
        const long j = loadmemo_read(memo, patcher,
                                     [&] { return long(object_attr_getlong(patcher, s.textjustification)); });
        // Values other than 1 and 2 fall back to 0.
        b->textjustification = static_cast<char>(j == 1 || j == 2 ? j : 0);
    } else {
        b->fontname = s.empty;
        b->fontsize = 12;
    }

    // Only a box with this flag owns a boxtext. The later steps test the pointer and not the flag.
    if (flags & JBOX_FLAG_BOXTEXT)
        b->boxtext = atombuf_new(0, nullptr);
    // While no view of the patcher is visible, the text measures are put off. A box without a
    // patcher is measured at once.
    b->textstate = (p && jbox_patcher_visibleviews(p) <= 0) ? JBOX_TEXTSTATE_DEFERRED : 0;

    const char *dtext = nullptr;
    t_symbol *given_id = nullptr;
    t_symbol *orderbefore = nullptr;
    t_atom_long orderfront = 0, fixwidth = 0, linecount = 0, plinecount = 0;
    bool has_linecount = false, has_plinecount = false;
    // Most boxes give few of the keys asked for below: a key the dictionary
    // lacks is passed over without a search of it.
    t_givenkeys given(d);
    if (d) {
        dtext = dict_text(d, s.text);
        // The text may stand one level down, in the dictionary of the text field.
        if (!dtext) {
            t_object *sub = nullptr;
            if (dictionary_getdictionary(d, s.textfield, &sub) == 0 && sub)
                dtext = dict_text(reinterpret_cast<t_dictionary *>(sub), s.text);
        }
        t_atom *args = nullptr;
        const long nargs = patcher_arguments(patcher, &args);
        std::string textcopy = dtext ? dtext : "";
        if (dtext && b->boxtext) {
            t_symbol *kc = nullptr;
            // Must come before parse_boxtext, which picks its flags from objectboxtext.
            b->objectboxtext = (dictionary_getsym(d, s.kivclass, &kc) == 0 && kc == s.newobj) ? 1 : 0;
            parse_boxtext(b, textcopy.c_str());
            // The text as written is kept only if an argument was in fact replaced. Without it,
            // the argument could not be told from the value now standing in boxtext.
            if (nargs > 0 && atombuf_replacepoundargs(b->boxtext, nargs, args))
                keep_frozen_text(b, textcopy.c_str());
        }
        // Styles: the box's inheritance record, then the style it names.
        object_style_init(&b->ob);
        set_attr_from(b, d, s.style);
        if (nargs > 0)
            replace_entry_args(b, d, nargs, args);
        if (args)
            sysmem_freeptr(args);

        // patching_rect is filled in when missing: from the dictionary's own rect, or else from
        // the rect of the class's prototype. The new entry changes the entry count, so the key
        // list in given is taken again when it is next asked.
        if (!dictionary_hasentry(d, s.patching_rect)) {
            long ac = 0;
            t_atom *av = nullptr;
            if (dictionary_getatoms(d, s.rect, &ac, &av) == 0 && ac > 0) {
                dictionary_appendatoms(d, s.patching_rect, ac, av);
            } else if (c) {
                t_dictionary *proto = dictionary_prototypefromclass(c);
                if (proto && proto != d && dictionary_getatoms(proto, s.rect, &ac, &av) == 0 && ac > 0)
                    dictionary_appendatoms(d, s.patching_rect, ac, av);
            }
        }

        given.set_attr_from(b, s.patching_rect);
        given.set_attr_from(b, s.patching_position);
        given.set_attr_from(b, s.presentation);
        {
            long ac = 0;
            t_atom *av = nullptr;
            // A presentation rectangle counts only with four values and a positive width and
            // height. One of 10, 10, 0, 20 is passed over and the attribute keeps its default.
            if (dictionary_getatoms(d, s.presentation_rect, &ac, &av) == 0 && ac >= 4 && av &&
                atom_getfloat(av + 2) > 0 && atom_getfloat(av + 3) > 0)
                object_attr_setvalueof(&b->ob, s.presentation_rect, ac, av);
        }
        for (t_symbol *key : {s.presentation_position, s.hint, s.hidden, s.fontname, s.fontface, s.fontsize,
                              s.color, s.varname})
            given.set_attr_from(b, key);
        t_symbol *idsym = nullptr;
        // An empty id is treated as none, and the box gets a new one below.
        if (dictionary_getsym(d, s.id, &idsym) == 0 && idsym && *idsym->name)
            given_id = idsym;
        for (t_symbol *key : {s.background, s.ignoreclick, JP_SYM("boxalpha"), s.annotation, s.hinttrack})
            given.set_attr_from(b, key);
        t_symbol *proto = nullptr;
        if (given.has(s.prototypename) && dictionary_getsym(d, s.prototypename, &proto) == 0 && proto)
            b->prototypename = proto;
        if (!given.has(s.orderbefore) || dictionary_getsym(d, s.orderbefore, &orderbefore) != 0)
            orderbefore = nullptr;
        if (given.has(s.orderfront))
            dict_long(d, s.orderfront, &orderfront);
        if (given.has(s.fixwidth))
            dict_long(d, s.fixwidth, &fixwidth);
        // Remembers whether a count was given, since linecount is 0 in both cases when it is
        // absent or given as 0.
        has_linecount = given.has(s.linecount) && dict_long(d, s.linecount, &linecount);
        has_plinecount =
            given.has(s.presentation_linecount) && dict_long(d, s.presentation_linecount, &plinecount);
        given.set_attr_from(b, s.nextfocus);
        given.set_attr_from(b, s.prevfocus);

        // The values read above are parked for jbox_apply_deferredtext. The record is a plain
        // block of memory and not an object, which the storage flag tells the obex.
        if (b->textstate & JBOX_TEXTSTATE_DEFERRED) {
            auto *info = static_cast<t_boxtextinfo *>(sysmem_newptrclear(sizeof(t_boxtextinfo)));
            if (info) {
                info->fixwidth = fixwidth;
                info->linecount = has_linecount ? linecount : -1;
                info->presentation_linecount = has_plinecount ? plinecount : -1;
                object_obex_storeflags(b, s.boxtextinfo, reinterpret_cast<t_object *>(info),
                                       CONTAINER_FLAG_MEMORY);
            }
        }
    }

    // The id: the given one unless another box already has it.
    if (given_id && patcher) {
        // An id found on another box is left to that box. This happens, for example, when boxes
        // are pasted next to their originals.
        t_object *holder = patcherseam_getboxfromid(patcher, given_id);
        if (!holder || holder == &b->ob)
            b->id = given_id;
    } else if (given_id) {
        b->id = given_id;
    }
    if (b->id == s.empty && patcher) {
        b->id = patcherseam_newobjid(patcher);
        // Reached with given_id set only if that id was taken. The patcher is told the old and the
        // new id, so references to the old one can be followed.
        if (given_id)
            patcherseam_appendnamechange(patcher, given_id, b->id);
    }
    // jbox_free takes the box out under b->id, so the table entry and the field must be changed
    // together.
    jpatcher_boxids_enter(p, &b->ob, b->id);

    if (d) {
        // Instance attributes are created and set right here. The other two kinds are only stored,
        // because they may name attributes the class has not made yet; jbox_ready applies them.
        if (given.has(s.instance_attributes))
            jbox_getinstanceattributes(b, d);
        if (given.has(s.frozen_box_attributes))
            jbox_markfrozenattributes(b, d);
        if (given.has(s.saved_attribute_attributes))
            jbox_cacheattrattributes(b, d);
    }

    // The text field class is built in and registers itself with the
    // text-editing layer; until it has, a box has no text field, and asking
    // the loader for it would search the disk once per box.
    if ((flags & JBOX_FLAG_TEXTFIELD) && class_getifloaded(s.nobox, s.textfield)) {
        t_atom a;
        atom_setobj(&a, &b->ob);
        b->textfield = static_cast<t_object *>(object_new_typed(s.nobox, s.textfield, 1, &a));
        if (b->textfield) {
            // The patcher's justification is handed to the text field only if the dictionary does
            // not give one of its own.
            if (!d || !given.has(s.textjustification))
                jbox_settextjustification(&b->ob, b->textjustification);
            // With a boxtext the field shows the parsed text, arguments replaced. Without one it
            // gets the dictionary's text, cleaned of broken UTF-8.
            if (b->boxtext)
                jbox_updatetextfield(&b->ob);
            else if (dtext && *dtext)
                jbox_settext(&b->ob, valid_utf8(dtext).c_str());
            if (d)
                given.set_attr_from(b, s.textcolor);
        }
    }
    if (d)
        given.set_attr_from(b, s.jspainterfile);

    if (!(b->textstate & JBOX_TEXTSTATE_DEFERRED))
        jbox_applylinecounts(b, fixwidth, has_linecount ? linecount : -1, has_plinecount ? plinecount : -1);

    // Done late, when the box has its id, rectangle and attributes, so that what walks the
    // patcher's list does not meet a box without them.
    link_into_patcher(b, orderbefore, orderfront);

    g_kiv_newest = saved_newest;
    s.g_newest->thing = saved_newest_thing;

    t_symbol *cname = c ? c->name : nullptr;
    // Boxes of these three classes are not registered under a name. A box without a class is
    // registered, as null equals none of the three.
    if (cname != s.newobj && cname != s.message && cname != s.comment) {
        object_register(s.box, symbol_unique(), &b->ob);
        if (dictonly)
            object_attach_byptr(&b->ob, &b->ob);
    }
    count_instance(b, 1);
    // The clone of the prototype is freed only here, since d and the key list refer to it up to
    // this point.
    if (owned)
        object_free(owned);
    return 0;
}

void jbox_ready(t_jbox *b)
{
    if (!b)
        return;
    const t_jbox_syms &s = jbox_syms();
    // Frozen names come first: they record the attribute's current value. The saved attribute
    // attributes follow and so have the last word where both set the same one.
    jbox_process_frozen_pendingattrs(b);
    jbox_getattrattributes(b);
    // Reads the list heads now that the class has made its inlets and outlets. In jbox_new they
    // did not exist yet.
    jbox_io(&b->ob);
    if (b->textfield)
        object_attr_setchar(b->textfield, s.ready, 1);
    object_obex_autostimulate_set(&b->ob, 1);
    jbox_validaterects(&b->ob);
    // The patcher hears of the box only after the kept values, the ports and the rectangles are in
    // place.
    if (b->patcher)
        patcherseam_boxnotify(b->patcher, &b->ob, s.newobject);
    s.g_newest_box->thing = &b->ob;
    b->textstate |= JBOX_TEXTSTATE_READY;
}

void jbox_free(t_jbox *b)
{
    if (!b)
        return;
    const t_jbox_syms &s = jbox_syms();
    t_jpatcher *p = jbox_patcher(&b->ob);
    if (p) {
        // The patcher is told first, while the box is still in its list and has its id, name and
        // text.
        patcherseam_boxnotify(&p->ob, &b->ob, s.free);
        // While the patcher frees itself it takes each box out of its list
        // before freeing it; a search of the rest for a box that is no
        // longer there would make the teardown quadratic. A box is in the
        // list once: found from both ends, the boxes of a large paste go
        // again (its undo) in the time of their count.
        if (p->boxes && !p->freeing)
            linklist_chuckunique(p->boxes, b);
        else if (p->boxes && linklist_getindex(p->boxes, 0) == b)
            linklist_chuckindex(p->boxes, 0);
        t_object *o = nullptr;
        jpatcher_boxids_leave(p, &b->ob, b->id);
        // The name is removed only if it still leads to this box. Another box may have taken it
        // since, and its entry must stay.
        if (p->varnames && b->varname && *b->varname->name &&
            hashtab_lookup(p->varnames, b->varname, &o) == 0 && o == &b->ob)
            hashtab_chuckkey(p->varnames, b->varname);
    }
    // An object box shows its held object's lists; they are not the box's
    // to free.
    if (b->heldobject && b->heldobject != &b->ob) {
        b->ob.inlets = nullptr;
        b->ob.outlets = nullptr;
    }
    if (s.g_newest_box->thing == &b->ob)
        s.g_newest_box->thing = nullptr;
    if (t_object *str = frozen_string(b)) {
        // The attribute is cleared before the string is freed, so it does not point to freed
        // memory in between.
        object_attr_setobj(&b->ob, s.frozen_text, nullptr);
        object_free(str);
    }
    if (b->textfield) {
        object_free(b->textfield);
        b->textfield = nullptr;
    }
    if (b->boxtext) {
        atombuf_free(b->boxtext);
        b->boxtext = nullptr;
    }
    if (b->annotation) {
        sysmem_freeptr(b->annotation);
        b->annotation = nullptr;
    }
    if (b->hint) {
        sysmem_freeptr(b->hint);
        b->hint = nullptr;
    }
    // Balances the count of jbox_new; a box that is built must be freed through here exactly once
    // for the number to hold.
    count_instance(b, -1);
}

// ---------------------------------------------------------------- legacy defaults

void jbox_processlegacydefaults(t_jbox *b, t_dictionary *d, long flags)
{
    if (!b || !d)
        return;
    const t_jbox_syms &s = jbox_syms();
    // Only a document of the earlier interface generation being loaded.
    if (patcherseam_dictionary_modernui() != 0)
        return;
    t_kivclass *c = object_class(b);
    // Without a table of earlier defaults there is nothing to add, whether
    // or not the dictionary names an attribute that had one.
    auto *table = static_cast<t_dictionary *>(c ? class_extra_lookup(c, s.legacydefaults) : nullptr);
    if (!table)
        return;
    bool legacy = false;
    long nkeys = 0;
    t_symbol **keys = nullptr;
    // The lowest bit of flags skips this search and has the defaults added in any case. Otherwise
    // the dictionary must show that it relies on them.
    if (!(flags & 1) && dictionary_getkeys(d, &nkeys, &keys) == 0 && keys) {
        for (long i = 0; i < nkeys && !legacy; i++) {
            if (!c || !class_attr_get(c, keys[i]))
                continue;
            // Most attributes have no earlier default: looked up, not copied.
            t_object *attr = object_attr_get(&b->ob, keys[i]);
            if (!attr || !object_attr_get(attr, s.legacydefault))
                continue;
            long ac = 0;
            t_atom *av = nullptr;
            const bool hasdef = object_attr_getvalueof(attr, s.legacydefault, &ac, &av) == 0 && ac > 0;
            if (av)
                sysmem_freeptr(av);
            if (!hasdef)
                continue;
            ac = 0;
            av = nullptr;
            // An attribute whose legacyexception is nonzero does not count as a sign. The search
            // ends at the first attribute that has an earlier default and no such exception.
            const bool exception = object_attr_getvalueof(attr, s.legacyexception, &ac, &av) == 0 && ac > 0 &&
                                   atom_getlong(av) != 0;
            if (av)
                sysmem_freeptr(av);
            legacy = !exception;
        }
        dictionary_freekeys(d, nkeys, keys);
    }
    if (!legacy && !(flags & 1))
        return;
    nkeys = 0;
    keys = nullptr;
    if (dictionary_getkeys_ordered(table, &nkeys, &keys) != 0 || !keys)
        return;
    for (long i = 0; i < nkeys; i++) {
        // The table maps the name of an attribute to the key its earlier default is stored under,
        // and the two may differ.
        t_symbol *key = nullptr;
        if (dictionary_getsym(table, keys[i], &key) != 0 || !key)
            continue;
        // A value the document gives under either name wins, so a default is not laid over it.
        if (dictionary_hasentry(d, keys[i]) || dictionary_hasentry(d, key))
            continue;
        long ac = 0;
        t_atom *av = nullptr;
        // The default goes into the dictionary and not onto the box, so it takes effect when the
        // dictionary is read.
        if (object_attr_attr_getvalueof(&b->ob, keys[i], s.legacydefault, &ac, &av) == 0 && ac > 0)
            dictionary_appendatoms(d, key, ac, av);
        if (av)
            sysmem_freeptr(av);
    }
    dictionary_freekeys(table, nkeys, keys);
}

// ---------------------------------------------------------------- kept attributes

void jbox_getinstanceattributes(t_jbox *b, t_dictionary *d)
{
    if (!b || !d)
        return;
    const t_jbox_syms &s = jbox_syms();
    t_object *subo = nullptr;
    if (dictionary_getdictionary(d, s.instance_attributes, &subo) != 0 || !subo)
        return;
    auto *sub = reinterpret_cast<t_dictionary *>(subo);
    long nkeys = 0;
    t_symbol **keys = nullptr;
    if (dictionary_getkeys_ordered(sub, &nkeys, &keys) != 0 || !keys)
        return;
    for (long i = 0; i < nkeys; i++) {
        t_symbol *key = keys[i];
        // An attribute the box already has is used as it stands. One that is missing is created
        // first, because its value cannot be set otherwise.
        if (!object_attr_get(&b->ob, key)) {
            t_object *attr = attribute_new(key->name, s.sym_atom, 768, nullptr, nullptr);
            if (!attr || object_addattr(&b->ob, attr) != 0) {
                // If the box did not take the attribute, it is freed and the entry skipped. The
                // other entries are still read.
                if (attr)
                    object_free(attr);
                continue;
            }
        }
        object_attr_addattr_parse(&b->ob, key->name, "instanceattr", s.sym_long, 0, "1");
        long ac = 0;
        t_atom *av = nullptr;
        if (dictionary_getatoms(sub, key, &ac, &av) == 0 && ac > 0 && av)
            object_attr_setvalueof(&b->ob, key, ac, av);
    }
    dictionary_freekeys(sub, nkeys, keys);
}

void jbox_markfrozenattributes(t_jbox *b, t_dictionary *d)
{
    if (!b || !d)
        return;
    long ac = 0;
    t_atom *av = nullptr;
    if (dictionary_getatoms(d, jbox_syms().frozen_box_attributes, &ac, &av) != 0 || !av)
        return;
    for (long i = 0; i < ac; i++) {
        // Names may come as symbols or as string objects; atoms of another type are ignored.
        if (atom_gettype(av + i) == A_SYM) {
            jbox_markattributefrozen(b, atom_getsym(av + i));
        } else if (atom_gettype(av + i) == A_OBJ && atom_getobj(av + i) &&
                   object_classname(atom_getobj(av + i)) == gensym("string")) {
            jbox_markattributefrozen(
                b, gensym(string_getptr(reinterpret_cast<t_string *>(atom_getobj(av + i)))));
        }
    }
}

void jbox_markattributefrozen(t_jbox *b, t_symbol *name)
{
    if (!b || !name)
        return;
    const t_jbox_syms &s = jbox_syms();
    t_object *list = nullptr;
    // The list is made with the first name, so most boxes carry none. A name given twice is kept
    // twice, which only repeats the same marks later.
    if (object_obex_lookup(b, s.frozen_pendingattrs, &list) != 0 || !list) {
        list = reinterpret_cast<t_object *>(linklist_new());
        if (!list)
            return;
        // The entries are symbols, shared by the whole program. They are flagged as plain data so
        // that freeing the list does not free them.
        linklist_flags(reinterpret_cast<t_linklist *>(list), CONTAINER_FLAG_DATA);
        object_obex_store(b, s.frozen_pendingattrs, list);
    }
    linklist_append(reinterpret_cast<t_linklist *>(list), name);
}

void jbox_process_frozen_pendingattrs(t_jbox *b)
{
    if (!b)
        return;
    const t_jbox_syms &s = jbox_syms();
    t_object *list = nullptr;
    if (object_obex_lookup(b, s.frozen_pendingattrs, &list) != 0 || !list)
        return;
    auto *ll = reinterpret_cast<t_linklist *>(list);
    const t_atom_long n = linklist_getsize(ll);
    for (t_atom_long i = 0; i < n; i++) {
        auto *name = static_cast<t_symbol *>(linklist_getindex(ll, i));
        // A name without an attribute on this box is passed over, as when a class no longer has
        // it.
        if (!name || !object_attr_get(&b->ob, name))
            continue;
        long ac = 0;
        t_atom *av = nullptr;
        t_atom one;
        atom_setlong(&one, 1);
        jbox_attrattr_set(&b->ob, name, s.frozen, 1, &one);
        // The value at this moment becomes the frozen one, so the class must have finished setting
        // its attributes. An attribute without a value is marked as frozen but gets no
        // freezevalue.
        if (object_attr_getvalueof(&b->ob, name, &ac, &av) == 0 && ac > 0 && av)
            jbox_attrattr_set(&b->ob, name, s.freezevalue, ac, av);
        if (av)
            sysmem_freeptr(av);
    }
    // Taken out of the obex before it is freed, so that the obex is not left with a pointer to it
    // and a second call finds nothing.
    object_obex_chuck(b, s.frozen_pendingattrs);
    object_free(list);
}

void jbox_cacheattrattributes(t_jbox *b, t_dictionary *d)
{
    if (!b || !d)
        return;
    const t_jbox_syms &s = jbox_syms();
    t_object *subo = nullptr;
    if (dictionary_getdictionary(d, s.saved_attribute_attributes, &subo) != 0 || !subo)
        return;
    // Works on a copy, since replacing arguments below would otherwise change the dictionary the
    // box was made from, which may be used again.
    t_dictionary *copy = dictionary_clone(reinterpret_cast<t_dictionary *>(subo));
    if (!copy)
        return;
    t_atom *args = nullptr;
    const long nargs = patcher_arguments(b->patcher, &args);
    if (nargs > 0) {
        t_object *valueof = nullptr;
        // Only the entries under valueof have their arguments replaced. The other groups are
        // stored as they stand.
        if (dictionary_getdictionary(copy, s.valueof, &valueof) == 0 && valueof) {
            auto *vd = reinterpret_cast<t_dictionary *>(valueof);
            long nkeys = 0;
            t_symbol **keys = nullptr;
            if (dictionary_getkeys(vd, &nkeys, &keys) == 0 && keys) {
                for (long i = 0; i < nkeys; i++) {
                    long oc = 0;
                    t_atom *ov = nullptr;
                    // Called for its effect on vd. The atoms it hands back are not needed and are
                    // freed.
                    dictionary_replaceargs(vd, keys[i], nargs, args, '#', 0, &oc, &ov);
                    if (ov)
                        sysmem_freeptr(ov);
                }
                dictionary_freekeys(vd, nkeys, keys);
            }
        }
    }
    if (args)
        sysmem_freeptr(args);
    t_object *old = nullptr;
    // A second call replaces the earlier copy, which has to be freed here because nothing else
    // would refer to it.
    if (object_obex_lookup(b, s.saved_attribute_attributes, &old) == 0 && old) {
        object_obex_chuck(b, s.saved_attribute_attributes);
        object_free(old);
    }
    object_obex_store(b, s.saved_attribute_attributes, reinterpret_cast<t_object *>(copy));
}

void jbox_getattrattributes(t_jbox *b)
{
    if (!b)
        return;
    const t_jbox_syms &s = jbox_syms();
    t_object *o = nullptr;
    if (object_obex_lookup(b, s.saved_attribute_attributes, &o) != 0 || !o)
        return;
    auto *d = reinterpret_cast<t_dictionary *>(o);
    long nkeys = 0;
    t_symbol **keys = nullptr;
    if (dictionary_getkeys_ordered(d, &nkeys, &keys) == 0 && keys) {
        for (long i = 0; i < nkeys; i++) {
            t_object *subo = nullptr;
            // The outer key names an attribute and the inner keys its attribute attributes. An
            // outer key that this box has no attribute for is skipped.
            if (dictionary_getdictionary(d, keys[i], &subo) != 0 || !subo ||
                !object_attr_get(&b->ob, keys[i]))
                continue;
            auto *sub = reinterpret_cast<t_dictionary *>(subo);
            long n2 = 0;
            t_symbol **k2 = nullptr;
            if (dictionary_getkeys_ordered(sub, &n2, &k2) != 0 || !k2)
                continue;
            for (long j = 0; j < n2; j++) {
                long ac = 0;
                t_atom *av = nullptr;
                if (dictionary_getatoms(sub, k2[j], &ac, &av) == 0 && ac > 0 && av)
                    jbox_attrattr_set(&b->ob, keys[i], k2[j], ac, av);
            }
            dictionary_freekeys(sub, n2, k2);
        }
        dictionary_freekeys(d, nkeys, keys);
    }
    // Removed after use even if nothing could be applied: the record serves one jbox_ready only.
    object_obex_chuck(b, s.saved_attribute_attributes);
    object_free(o);
}

// ---------------------------------------------------------------- deferred text measures

void jbox_apply_deferredtext(t_object *box)
{
    t_jbox *b = jbox_cast(box);
    if (!b || !(b->textstate & JBOX_TEXTSTATE_DEFERRED))
        return;
    const t_jbox_syms &s = jbox_syms();
    // The flag is cleared first, so a second call, or one made by the steps below, returns at
    // once.
    b->textstate &= ~JBOX_TEXTSTATE_DEFERRED;
    t_object *o = nullptr;
    // The same values that stand for "not given" in jbox_new. They are used when no record was
    // stored, as for a box made without a dictionary.
    t_boxtextinfo info = {0, -1, -1};
    if (object_obex_lookup(b, s.boxtextinfo, &o) == 0 && o) {
        info = *reinterpret_cast<t_boxtextinfo *>(o);
        object_obex_chuck(b, s.boxtextinfo);
        sysmem_freeptr(o);
    }
    jbox_applylinecounts(b, info.fixwidth, info.linecount, info.presentation_linecount);
    // The line counts can change the size of the box, so the rectangles are checked after them.
    jbox_validaterects(box);
}

// ---------------------------------------------------------------- text into the text field

void jbox_updatetextfield_lock(t_object *box, long lockflag, t_systhread_mutex mutex)
{
    t_jbox *b = jbox_cast(box);
    if (!b || !b->boxtext)
        return;
    t_handle h = nullptr;
    long len = 0;
    const long flags = b->objectboxtext ? (SLASH_KEEP_COMMA | SLASH_KEEP_SEMICOLON) : 0;
    // Three ways to guard the read of boxtext: none if lockflag is 0, the caller's mutex, or the
    // critical region of the box's scheduler if no mutex is given. Only the conversion is guarded;
    // the text field is set after the lock is released, from a private copy.
    if (!lockflag) {
        atombuf_totext_flags(b->boxtext, &h, &len, flags);
    } else if (mutex) {
        systhread_mutex_lock(mutex);
        atombuf_totext_flags(b->boxtext, &h, &len, flags);
        systhread_mutex_unlock(mutex);
    } else {
        t_critical region = scheduler_get_timer_critical(scheduler_fromobject(box));
        critical_enter(region);
        atombuf_totext_flags(b->boxtext, &h, &len, flags);
        critical_exit(region);
    }
    if (!h)
        return;
    const long size = sysmem_handlesize(h);
    // A length that does not fit the handle gives an empty text instead of a read past its end.
    // With "hello" and a reported length of 6, the loop below drops the terminator and leaves 5
    // characters.
    std::string text(*h, static_cast<size_t>(len >= 0 && len <= size ? len : 0));
    sysmem_freehandle(h);
    // The text handle may carry its terminator inside the length.
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    jbox_settext(box, text.c_str());
}

void jbox_updatetextfield(t_object *box)
{
    jbox_updatetextfield_lock(box, 0, nullptr);
}

void jbox_updatetextfield_safe(t_object *box, long lockflag)
{
    // Passes no mutex, so a nonzero lockflag selects the scheduler's critical region.
    jbox_updatetextfield_lock(box, lockflag, nullptr);
}

void jbox_updatetextfield_lockmutex(t_object *box, t_systhread_mutex mutex)
{
    jbox_updatetextfield_lock(box, 1, mutex);
}

// ---------------------------------------------------------------- small readers

t_object *jbox_getobject(t_object *box)
{
    t_jbox *b = jbox_cast(box);
    if (!b)
        return nullptr;
    // Falls back to the box itself while nothing is held, so for a valid box the result is not
    // null. jbox_getinlet relies on this for port 0.
    return b->heldobject ? b->heldobject : box;
}

char jbox_get_bogus(t_object *box)
{
    return box ? jbox_cast(box)->bogus : 0;
}
