// Finding boxes by scripting name, by a path of names through nested
// patchers (a::b::c) or by a path of box ids; the helpers of the script
// message (argument checks, sending a list as a message, finding a box by
// class and text or by class and position); scripted replacement.
#include "model/patcher/jpatcher.h"
#include "model/document/jpatcher_paste.h"
#include "model/patcher/jpatcher_script.h"
#include "model/document/jpatcher_write.h"

#include "kiv_jpatcher_api.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

t_jpatcher *jp(t_object *x)
{
    return reinterpret_cast<t_jpatcher *>(x);
}

t_jbox *jb(t_object *x)
{
    return reinterpret_cast<t_jbox *>(x);
}

bool is_patcher(t_object *x)
{
    return x && !object_isnogood(x) && object_classname(x) == sym("jpatcher");
}

constexpr char k_separator = ':';
// Limits for names and paths: characters in one element, elements in one path, and characters
// before an instance suffix. Going over one makes the lookup fail; nothing is cut short.
constexpr size_t k_maxelement = 511;
constexpr size_t k_maxelements = 255;
constexpr size_t k_maxbase = 255;

// Looks in this patcher's own name table only, with no suffix or path handling. A box that is no
// longer valid counts as not found.
t_object *lookup_name(t_object *patcher, t_symbol *name)
{
    t_jpatcher *p = jp(patcher);
    t_object *o = nullptr;
    if (!p->varnames || !name || hashtab_lookup(p->varnames, name, &o) != 0 || !o || object_isnogood(o))
        return nullptr;
    return o;
}

// A name ending in "." and a positive number: the base and the number.
bool instance_suffix(const char *name, std::string &base, long &n)
{
    const size_t len = std::strlen(name);
    // Scans from the end and stops before index 0, so the base has at least one character: ".5"
    // has no suffix, while "a.5" gives base a and number 5.
    for (size_t i = len; i-- > 1;) {
        if (name[i] != '.')
            continue;
        // atol answers 0 when no number follows the dot, and the scan then goes on to an earlier
        // dot. "v.0" therefore has no suffix, and "a.3.x" gives base a and number 3.
        const long v = std::atol(name + i + 1);
        if (v <= 0)
            continue;
        if (i > k_maxbase)
            return false;
        base.assign(name, i);
        n = v;
        return true;
    }
    return false;
}

// Shared by the lookups by name and by id. The full text is tried first, so a box really named
// "v.2" wins over instance 2 of a box named "v".
t_object *resolve_suffixed(t_object *patcher, t_symbol *name, t_object **instance, bool byid)
{
    if (instance)
        *instance = nullptr;
    if (!is_patcher(patcher) || !name)
        return nullptr;
    t_object *box = byid ? jpatcher_getboxfromid(patcher, name) : lookup_name(patcher, name);
    if (box)
        return box;
    std::string base;
    long n = 0;
    if (!instance_suffix(name->name, base, n))
        return nullptr;
    box = byid ? jpatcher_getboxfromid(patcher, sym(base.c_str())) : lookup_name(patcher, sym(base.c_str()));
    if (!box)
        return nullptr;
    t_object *o = jbox_get_object(box);
    // Only for poly~ does the number select something. For other classes it is dropped, and the
    // box of the base name is answered with no instance.
    if (o && object_classname(o) == sym("poly~")) {
        // Suffixes count from 1 and the subpatcher index from 0: "v.3" asks for index 2.
        long index = n - 1;
        t_object *sub = static_cast<t_object *>(object_subpatcher(o, &index, nullptr));
        if (sub) {
            if (instance)
                *instance = sub;
        } else if (byid) {
            // By id, a missing poly~ instance makes the whole lookup fail. By name, the poly~ box
            // is still answered, with instance left null.
            return nullptr;
        }
    }
    return box;
}

// A patcher loaded by poly~ may have no parent patcher of its own; the poly~ it is associated with
// is then asked. The zgetfn test keeps the message from going to an object that does not implement
// it.
t_object *parent_of(t_object *patcher)
{
    t_object *parent = jpatcher_get_parentpatcher(patcher);
    if (parent)
        return parent;
    // The association the patcher's "getassoc" answers, read in place.
    t_object *assoc = jp(patcher)->assoc;
    if (assoc && !object_isnogood(assoc) && object_classname(assoc) == sym("poly~") &&
        zgetfn(assoc, sym("parentpatcher")))
        return static_cast<t_object *>(object_method(assoc, sym("parentpatcher")));
    return nullptr;
}

// Looks the name up in a registered table that is shared, not tied to one patcher. A missing table
// and an unknown name both give null.
t_object *global_patcher(t_symbol *name)
{
    t_object *tab = static_cast<t_object *>(object_findregistered(sym("nobox"), sym("__pattr_marker_tab")));
    t_object *found = nullptr;
    if (tab && hashtab_lookup(reinterpret_cast<t_hashtab *>(tab), name, &found) == 0)
        return found;
    return nullptr;
}

// Owns the array made by jpatcher_namepath_symarray_new and frees it when the caller's scope ends,
// whichever return is taken.
struct t_idarray {
    t_symbol **a = nullptr;
    ~t_idarray()
    {
        if (a)
            sysmem_freeptr(a);
    }
};

// Splits at the separator; "::" counts as one separator.
std::vector<t_symbol *> split_path(const char *text, bool global)
{
    std::vector<t_symbol *> out;
    if (!text)
        return out;
    // A leading separator is turned into the element "global": "::g::b" becomes global, g, b. Id
    // paths pass false, and their leading separators are just skipped.
    if (global && *text == k_separator)
        out.push_back(sym("global"));
    const char *c = text;
    while (*c) {
        while (*c == k_separator)
            c++;
        // Reached after trailing separators, so "a::" yields one element and no empty name.
        if (!*c)
            break;
        const char *start = c;
        while (*c && *c != k_separator)
            c++;
        std::string e(start, size_t(c - start));
        // A path over a limit comes back empty and not truncated, since a shortened path could
        // resolve to the wrong box.
        if (e.size() > k_maxelement || out.size() >= k_maxelements)
            return {};
        out.push_back(sym(e.c_str()));
    }
    return out;
}

// One step of the box search by class: boxes in list order, the first
// atom the class name.
bool class_matches(t_object *box, t_symbol *cls)
{
    // When the box has no separate object, the box itself is taken as the object and its own class
    // is compared.
    t_object *o = jbox_get_object(box);
    if (!o)
        o = box;
    return object_classname(o) == cls;
}

// Copies the box pointers in list order, starting at index 0, so callers walk a snapshot and not
// the live list.
std::vector<t_object *> boxes_backmost_first(t_object *patcher)
{
    std::vector<t_object *> out;
    t_linklist *l = jp(patcher)->boxes;
    const t_atom_long n = l ? linklist_getsize(l) : 0;
    for (t_atom_long i = 0; i < n; i++)
        if (auto *b = static_cast<t_object *>(linklist_getindex(l, i)))
            out.push_back(b);
    return out;
}

} // namespace

extern "C" {

t_object *jpatcher_getnamedbox_ex(t_object *patcher, t_symbol *name, t_object **instance)
{
    return resolve_suffixed(patcher, name, instance, false);
}

t_object *jpatcher_getboxfromid_ex(t_object *patcher, t_symbol *id, t_object **instance)
{
    return resolve_suffixed(patcher, id, instance, true);
}

// Answers the number of elements and hands out a null-terminated array that the caller frees with
// sysmem_freeptr. An empty or refused path gives 0 together with an array holding only the
// terminator, so the array must be freed even then.
long jpatcher_namepath_symarray_new(t_symbol *name, t_symbol ***array)
{
    if (!array)
        return 0;
    *array = nullptr;
    if (!name)
        return 0;
    const std::vector<t_symbol *> parts = split_path(name->name, true);
    // The extra slot stays zero from the cleared allocation and is the terminator on which the
    // walks below rely.
    auto *out = static_cast<t_symbol **>(sysmem_newptrclear(long((parts.size() + 1) * sizeof(t_symbol *))));
    if (!out)
        return 0;
    for (size_t i = 0; i < parts.size(); i++)
        out[i] = parts[i];
    *array = out;
    return long(parts.size());
}

// An object that is itself a patcher is answered whatever the index; the index only matters for
// objects that hold several patchers.
t_object *jpatcher_subpatcherfrombox_withindex(t_object *box, long index)
{
    if (!box || object_isnogood(box))
        return nullptr;
    t_object *o = jbox_get_object(box);
    if (!o)
        return nullptr;
    if (is_patcher(o))
        return o;
    long i = index;
    return static_cast<t_object *>(object_subpatcher(o, &i, nullptr));
}

// All elements but the last move P to another patcher, and the last is looked up as a box in P.
// For a::b::c, P becomes the patcher in a, then the one in b, and c is searched there. A null
// answer may still come with a patcher in patcherout, when the path names a patcher and not a box.
t_object *jpatcher_resolvebox_symarray_ex(t_object *patcher, t_symbol **e, t_symbol **attr,
                                          t_object **patcherout)
{
    if (patcherout)
        *patcherout = nullptr;
    if (!is_patcher(patcher) || !e || !e[0])
        return nullptr;
    t_object *P = patcher;
    size_t i = 0;
    // The path has at most k_maxelements elements, so the walk ends.
    while (e[i + 1]) {
        t_symbol *el = e[i];
        // "parent" is a reserved word before the last element, so a box with that name cannot be
        // entered through a path.
        if (el == sym("parent")) {
            P = parent_of(P);
            if (!P)
                return nullptr;
        } else if (el == sym("global") && i == 0) {
            // "global" uses up two elements, the word and the patcher's name; i moves once here
            // and once at the end of the loop. If nothing follows the name, the path means the
            // patcher itself: it goes to patcherout and no box is answered.
            t_object *g = global_patcher(e[i + 1]);
            if (!e[i + 2]) {
                if (patcherout)
                    *patcherout = g;
                return nullptr;
            }
            if (!is_patcher(g))
                return nullptr;
            P = g;
            i++;
        } else {
            t_object *instance = nullptr;
            t_object *box = jpatcher_getnamedbox_ex(P, el, &instance);
            if (!box)
                return nullptr;
            // A poly~ instance such as "v.2" already is the patcher to enter, so the search for a
            // subpatcher is skipped.
            if (instance) {
                P = instance;
            } else {
                t_object *sub = jpatcher_subpatcherfrombox_withindex(box, 0);
                // True when the element after the next one exists, that is, when e[i + 1] is not
                // the last. Only a last element can be an attribute name.
                const bool two_left = e[i + 2] != nullptr;
                t_symbol *ns = is_patcher(sub) ? jp(sub)->classnamespace : nullptr;
                // With more elements to come, a subpatcher is entered whatever its namespace. For
                // the final step its namespace must be unset, empty or "box"; otherwise the last
                // element is tried as an attribute.
                if (sub && is_patcher(sub) && (two_left || !ns || ns == sym("box") || !*ns->name)) {
                    P = sub;
                } else if (!two_left) {
                    t_object *o = jbox_get_object(box);
                    // For "dial::size", where dial holds no patcher, the box dial is answered,
                    // attr receives size, and patcherout receives the patcher containing dial.
                    if (o && object_attr_get(o, e[i + 1])) {
                        if (attr)
                            *attr = e[i + 1];
                        if (patcherout)
                            *patcherout = P;
                        return box;
                    }
                    return nullptr;
                } else {
                    return nullptr;
                }
            }
        }
        // Guards the next round, which reads P as a patcher: a parent or a subpatcher found above
        // may be some other object.
        if (!is_patcher(P))
            return nullptr;
        i++;
    }
    t_object *instance = nullptr;
    t_object *box = jpatcher_getnamedbox_ex(P, e[i], &instance);
    if (box) {
        if (patcherout)
            *patcherout = instance ? instance : P;
        return box;
    }
    // A path ending in "parent" names a patcher, so it can only be answered through patcherout;
    // jpatcher_resolvepatcher depends on this.
    if (e[i] == sym("parent") && patcherout)
        *patcherout = parent_of(P);
    return nullptr;
}

// Clears both outputs, tries the whole text as one name, and only then splits it. A box whose name
// contains "::" is thus found directly, while "v.2" becomes a one-element path and gets its suffix
// handled there.
t_object *jpatcher_resolvebox_ex(t_object *patcher, t_symbol *name, t_symbol **attr, t_object **patcherout)
{
    if (attr)
        *attr = nullptr;
    if (patcherout)
        *patcherout = nullptr;
    if (!is_patcher(patcher) || !name)
        return nullptr;
    if (t_object *b = lookup_name(patcher, name)) {
        if (patcherout)
            *patcherout = patcher;
        return b;
    }
    t_symbol **e = nullptr;
    jpatcher_namepath_symarray_new(name, &e);
    t_idarray hold{e};
    return e ? jpatcher_resolvebox_symarray_ex(patcher, e, attr, patcherout) : nullptr;
}

t_object *jpatcher_resolvebox(t_object *patcher, t_symbol *name, t_symbol **attr)
{
    return jpatcher_resolvebox_ex(patcher, name, attr, nullptr);
}

t_object *jpatcher_resolveobj(t_object *patcher, t_symbol *name, t_symbol **attr)
{
    t_object *box = jpatcher_resolvebox(patcher, name, attr);
    return box ? jbox_get_object(box) : nullptr;
}

// Resolves to a patcher: a poly~ instance directly, otherwise the first subpatcher of the box
// found.
t_object *jpatcher_resolvepatcher(t_object *patcher, t_symbol *name)
{
    if (!is_patcher(patcher) || !name)
        return nullptr;
    t_object *instance = nullptr;
    t_object *box = jpatcher_getnamedbox_ex(patcher, name, &instance);
    if (box && instance)
        return instance;
    if (!box) {
        t_symbol **e = nullptr;
        jpatcher_namepath_symarray_new(name, &e);
        t_idarray hold{e};
        t_object *pout = nullptr;
        box = e ? jpatcher_resolvebox_symarray_ex(patcher, e, nullptr, &pout) : nullptr;
        // pout is set without a box for paths that name a patcher, such as "a::parent" or "::g";
        // for a path that fails it is still null.
        if (!box)
            return pout;
    }
    return jpatcher_subpatcherfrombox_withindex(box, 0);
}

// Same walk as for names but over box ids: each id but the last must lead into a patcher. "parent"
// and "global" have no special meaning here.
t_object *jpatcher_resolvebox_boxpath_symarray(t_object *patcher, t_symbol **ids)
{
    if (!is_patcher(patcher) || !ids || !ids[0])
        return nullptr;
    t_object *P = patcher;
    size_t i = 0;
    for (; ids[i + 1]; i++) {
        t_object *instance = nullptr;
        t_object *box = jpatcher_getboxfromid_ex(P, ids[i], &instance);
        if (!box)
            return nullptr;
        P = instance ? instance : jpatcher_subpatcherfrombox_withindex(box, 0);
        if (!is_patcher(P))
            return nullptr;
    }
    return jpatcher_getboxfromid_ex(P, ids[i], nullptr);
}

t_object *jpatcher_resolvebox_boxpath(t_object *patcher, t_symbol *path)
{
    if (!is_patcher(patcher) || !path)
        return nullptr;
    // The whole text is tried as a single id first, which also covers a plain id with an instance
    // suffix.
    if (t_object *b = jpatcher_getboxfromid_ex(patcher, path, nullptr))
        return b;
    const std::vector<t_symbol *> parts = split_path(path->name, false);
    if (parts.empty())
        return nullptr;
    // The walk reads up to a null element, so the terminator has to be appended before the
    // vector's data is passed on.
    std::vector<t_symbol *> ids(parts);
    ids.push_back(nullptr);
    return jpatcher_resolvebox_boxpath_symarray(patcher, ids.data());
}

t_object *jpatcher_resolveobj_boxpath(t_object *patcher, t_symbol *path)
{
    t_object *box = jpatcher_resolvebox_boxpath(patcher, path);
    return box ? jbox_get_object(box) : nullptr;
}

// Answers the path of the box that holds the patcher, or the empty symbol when there is none. A
// patcher without a box is traced through its associated object, and if that has no box, through
// the object's owner.
t_symbol *jpatcher_get_boxpath(t_object *patcher)
{
    if (!is_patcher(patcher))
        return sym("");
    if (jp(patcher)->box)
        return jbox_get_boxpath(jp(patcher)->box);
    t_object *assoc = jp(patcher)->assoc;
    if (!assoc || object_isnogood(assoc))
        return sym("");
    t_object *box = nullptr;
    if (object_obex_lookup(assoc, sym("#B"), &box) != 0 || !box) {
        box = nullptr;
        if (object_attr_get(assoc, sym("owner")))
            if (t_object *owner = object_attr_getobj(assoc, sym("owner")))
                if (object_obex_lookup(owner, sym("#B"), &box) != 0)
                    box = nullptr;
    }
    if (!box)
        return sym("");
    t_symbol *path = jbox_get_boxpath(box);
    if (zgetfn(assoc, sym("getindex"))) {
        const long long i = static_cast<long long>(
            reinterpret_cast<intptr_t>(object_method(assoc, sym("getindex"), patcher)));
        // A negative index adds no suffix and the plain path is answered. With path obj-1 and
        // index 2 the result is "obj-1.2".
        if (i >= 0) {
            char buf[2048];
            std::snprintf(buf, sizeof buf, "%s.%lld", path->name, i);
            return sym(buf);
        }
    }
    return path;
}

void jpatcher_forceboxname(t_object *patcher, t_object *box, t_symbol *name)
{
    if (!is_patcher(patcher) || !box || object_isnogood(box) || !name)
        return;
    t_object *other = lookup_name(patcher, name);
    // The current holder must give up the name first so that two boxes do not claim it. A box that
    // already has the name is not cleared.
    if (other && other != box)
        jbox_setname(other, sym(""));
    jbox_setname(box, name);
}

// Checks the first n atoms against the n types that follow; further atoms are allowed. The types
// are read as long, so callers must pass them as long. The match is exact: an integer where
// A_FLOAT is expected fails.
long jpatcher_script_validate_args(long argc, t_atom *argv, long n, ...)
{
    if (argc < n || (n > 0 && !argv))
        return 0;
    va_list ap;
    va_start(ap, n);
    long ok = 1;
    for (long i = 0; i < n; i++) {
        const long t = va_arg(ap, long);
        if (atom_gettype(argv + i) != t) {
            ok = 0;
            break;
        }
    }
    va_end(ap);
    return ok;
}

// The first atom decides the message: 5 goes out as "int", 5 6 as "list", and set 5 as "set" with
// the argument 5. A list that starts with any other type is not sent.
void jpatcher_sendmessage(t_object *x, long argc, t_atom *argv)
{
    if (!x || argc < 1 || !argv)
        return;
    switch (atom_gettype(argv)) {
    case A_LONG:
        object_method_typed(x, sym(argc < 2 ? "int" : "list"), argc, argv, nullptr);
        break;
    case A_FLOAT:
        object_method_typed(x, sym(argc < 2 ? "float" : "list"), argc, argv, nullptr);
        break;
    case A_SYM:
        object_method_typed(x, atom_getsym(argv), argc - 1, argv + 1, nullptr);
        break;
    default:
        break;
    }
}

// Counts, types and values must all agree, so the integer 1 does not match the float 1.0. Symbols
// are compared by pointer, which works because gensym gives one symbol per text.
long jpatcher_atombuf_match(long count, t_atom *a, long othercount, t_atom *b)
{
    if (count != othercount)
        return 0;
    for (long i = 0; i < count; i++) {
        if (atom_gettype(a + i) != atom_gettype(b + i))
            return 0;
        switch (atom_gettype(a + i)) {
        case A_LONG:
            if (atom_getlong(a + i) != atom_getlong(b + i))
                return 0;
            break;
        case A_FLOAT:
            if (atom_getfloat(a + i) != atom_getfloat(b + i))
                return 0;
            break;
        case A_SYM:
            if (atom_getsym(a + i) != atom_getsym(b + i))
                return 0;
            break;
        default:
            if (atom_getobj(a + i) != atom_getobj(b + i))
                return 0;
        }
    }
    return 1;
}

// Finds the first box in list order whose class is the first atom and whose full text, class name
// included, equals argv. A box without text does not match.
t_object *jpatcher_classintobox(t_object *patcher, long argc, t_atom *argv)
{
    if (!is_patcher(patcher) || argc < 1 || !argv || atom_gettype(argv) != A_SYM || !jp(patcher)->boxes)
        return nullptr;
    t_symbol *cls = atom_getsym(argv);
    for (t_object *b : boxes_backmost_first(patcher)) {
        if (!class_matches(b, cls))
            continue;
        t_atombuf *t = jb(b)->boxtext;
        if (t && jpatcher_atombuf_match(long(t->count), t->atoms, argc, argv))
            return b;
    }
    return nullptr;
}

t_object *jpatcher_nthintobox(t_object *patcher, long argc, t_atom *argv)
{
    if (!is_patcher(patcher) || argc < 2 || !argv || atom_gettype(argv) != A_SYM)
        return nullptr;
    t_symbol *cls = atom_getsym(argv);
    const t_atom_long n = atom_getlong(argv + 1);
    if (n < 1)
        return nullptr;
    // Counts from 1 and only over boxes of this class: "button 2" answers the second button in the
    // list, whatever lies between them.
    t_atom_long seen = 0;
    for (t_object *b : boxes_backmost_first(patcher))
        if (class_matches(b, cls) && ++seen == n)
            return b;
    return nullptr;
}

// argv holds the scripting name, a creation message and its arguments. If the message is handled
// by jpatcher_newinstance, the new box is described in a dictionary without being made first;
// otherwise the message is run and the box it makes is turned into a dictionary. Both ways end in
// jpatcher_replace.
void jpatcher_script_replace(t_object *patcher, long argc, t_atom *argv)
{
    if (!is_patcher(patcher) || argc < 2 || !argv || atom_gettype(argv) != A_SYM ||
        atom_gettype(argv + 1) != A_SYM)
        return;
    t_symbol *name = atom_getsym(argv);
    t_object *old = lookup_name(patcher, name);
    if (!old)
        return;
    t_symbol *msg = atom_getsym(argv + 1);
    // The symbol's binding is put back after the arguments are prepared, on success and on failure
    // alike, so that the caller's current patcher is kept.
    t_object *savedP = sym("#P")->thing;

    t_rect where{};
    jbox_get_patching_rect(old, &where);
    // The new box keeps the old one's place even where its template gave
    // only a size of 0, which places nothing.
    auto keep_place = [&]() {
        // The new box is a different object from the old one, so it has to be found again by the
        // name it took over.
        t_object *fresh = lookup_name(patcher, name);
        t_rect r{};
        if (fresh && jbox_get_patching_rect(fresh, &r) == 0 && (r.x != where.x || r.y != where.y)) {
            const t_pt at{where.x, where.y};
            jbox_set_patching_position(fresh, &at);
        }
    };
    auto replace_with = [&](t_dictionary *wrapper) {
        // The name is released first because the dictionary gives it to the new box.
        jbox_setname(old, sym(""));
        t_atom av[2];
        atom_setobj(av, wrapper);
        atom_setobj(av + 1, old);
        jpatcher_replace(patcher, sym("replace"), 2, av);
        keep_place();
    };

    // The handler is compared by address, not by message name. Both sides are cast to one function
    // type because their own types differ.
    const method creator = zgetfn(patcher, msg);
    if (creator &&
        reinterpret_cast<void (*)()>(creator) == reinterpret_cast<void (*)()>(jpatcher_newinstance)) {
        t_symbol *cls = msg;
        long outc = 0;
        t_atom *outv = nullptr;
        if (jpatcher_newinstance_prepareargs(patcher, &cls, argc - 2, argv + 2, &outc, &outv) == 0 &&
            outc == 1 && atom_gettype(outv) == A_OBJ &&
            object_classname(atom_getobj(outv)) == sym("dictionary")) {
            auto *boxd = reinterpret_cast<t_dictionary *>(atom_getobj(outv));
            dictionary_appendsym(boxd, sym("kivclass"), sym("newobj"));
            dictionary_appendsym(boxd, sym("varname"), name);
            // Builds the nesting that jpatcher_replace is given: a "boxes" array with one entry,
            // whose "box" is the prepared dictionary.
            t_dictionary *entry = dictionary_new();
            t_dictionary *wrapper = dictionary_new();
            dictionary_appenddictionary(entry, sym("box"), reinterpret_cast<t_object *>(boxd));
            t_atom e;
            atom_setobj(&e, entry);
            dictionary_appendatoms(wrapper, sym("boxes"), 1, &e);
            replace_with(wrapper);
            // Only the outermost dictionary is freed, since the append calls handed it the inner
            // ones; outv is just the array of atoms.
            object_free(wrapper);
            sysmem_freeptr(outv);
            sym("#P")->thing = savedP;
            return;
        }
        if (outv) {
            // Nothing took over the prepared dictionaries on this path, so they are freed one by
            // one before their array. Control then goes on to the general way below.
            for (long i = 0; i < outc; i++)
                if (atom_gettype(outv + i) == A_OBJ &&
                    object_classname(atom_getobj(outv + i)) == sym("dictionary"))
                    object_free(atom_getobj(outv + i));
            sysmem_freeptr(outv);
        }
        sym("#P")->thing = savedP;
    }

    // A log that is already running belongs to someone else, so it is neither restarted here nor
    // ended below.
    const bool ownlog = !jp(patcher)->newobjlog;
    if (ownlog)
        jpatcher_beginlognewobjects(patcher);
    object_method_typed(patcher, msg, argc - 2, argv + 2, nullptr);
    long n = 0;
    t_atom *made = nullptr;
    jpatcher_getnewobjects(patcher, &n, &made);
    // Nothing is replaced unless the log holds an object: a message that creates no box leaves the
    // old one with its name and place.
    if (n > 0 && made && atom_gettype(made) == A_OBJ) {
        t_object *fresh = static_cast<t_object *>(atom_getobj(made));
        t_dictionary *d = dictionary_new();
        jbox_setname(old, sym(""));
        // The name must be set before the box is written to the dictionary, so that the box
        // rebuilt from it carries the name and keep_place can find it.
        jbox_setname(fresh, name);
        const t_kiv_err err = jpatcher_appendboxestodictionary(patcher, d, 1, made);
        // The box made by the message was only a model for the dictionary. It is removed before
        // the replacement, or the patcher would hold two.
        jpatcher_deleteobj(patcher, fresh);
        if (!err) {
            t_atom av[2];
            atom_setobj(av, d);
            atom_setobj(av + 1, old);
            jpatcher_replace(patcher, sym("replace"), 2, av);
            keep_place();
        }
        object_free(d);
    }
    if (made)
        sysmem_freeptr(made);
    if (ownlog)
        jpatcher_endlognewobjects(patcher);
}

} // extern "C"
