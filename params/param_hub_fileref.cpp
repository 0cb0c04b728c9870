// File parameters for the host's device: the file references of the current
// view by index and long name, the host opening, clearing and decoding
// their files, and the file-reference dictionary of the values dictionary.

#include "params/param_hub_internal.h"

#include "kernel/platform/host_device.h"

#include <cstring>

using namespace params;

namespace
{

// Built anew on each call, in the order of the current view. The host's file index is a place in
// this list, not the parameter's own index, so it can shift after a gather.
std::vector<t_param_object *> filerefs(t_param_hub *x)
{
    std::vector<t_param_object *> out;
    if (x->st->current)
        for (t_param_object *p : x->st->current->list)
            if (p->type == k_file && p->bogus == 0)
                out.push_back(p);
    return out;
}

t_param_object *fileref(t_param_hub *x, const char *name)
{
    if (!name)
        return nullptr;
    t_symbol *s = gensym(name);
    // Symbols are unique for their text, so comparing pointers compares names. A parameter without
    // an owner is passed over, though filerefs lists it.
    for (t_param_object *p : filerefs(x))
        if (p->longname == s && p->owner)
            return p;
    return nullptr;
}

bool in_decode(t_param_object *p)
{
    t_atom_long mark = 0;
    // A parameter that was never marked fails the lookup and counts as not decoding, as does one
    // marked 0.
    return object_obex_lookuplong(p, gensym("fileref_indecode"), &mark) == 0 && mark;
}

// The owner takes the path as its value, marked as the host's doing.
void set_path(t_param_hub *x, t_param_object *p, t_symbol *path)
{
    t_atom a;
    atom_setsym(&a, path);
    // In an open restore the path is only collected under the long name, and the owner is not
    // touched yet.
    if (x->st->open) {
        hub_restore_store(x, p->longname, 1, &a);
        return;
    }
    // The context has to be open while the owner takes the value and closed again right after; a
    // return added between the two would leave it open.
    eventcontext_begin(PARAM_EVENTCONTEXT_KIND, 0x906 | PARAM_SETTING_NOTIFY, nullptr, &p->ob);
    object_attr_setvalueof(p->owner, syms().valueof, 1, &a);
    eventcontext_end();
}

void *getfilerefcount(t_param_hub *x, long *count)
{
    // Gathers first if there is no view yet. getfilerefname does not, so a host that asks for
    // names before the count may find an empty list.
    ensure_gathered(x);
    if (count)
        *count = long(filerefs(x).size());
    return answer(0);
}

void *getfilerefname(t_param_hub *x, long index, const char **out)
{
    const std::vector<t_param_object *> refs = filerefs(x);
    // Outside the list the name is an empty text rather than null: with two references, -1 and 2
    // both give it. The text belongs to the symbol and is not the caller's to free.
    if (out)
        *out = index >= 0 && size_t(index) < refs.size() ? refs[size_t(index)]->longname->name : "";
    return answer(0);
}

void *openfileref(t_param_hub *x, const char *name, const char *displayname, const char *displaypath,
                  const char *path)
{
    t_param_object *p = fileref(x, name);
    if (!p)
        return answer(0);
    // The three fields are set before set_path, so code that runs when the owner takes the path
    // already finds them. They change at once even in an open restore, where only the value waits.
    p->fileref_path = gensym(path ? path : "");
    p->fileref_displayname = gensym(displayname ? displayname : "");
    p->fileref_displaypath = gensym(displaypath ? displaypath : "");
    set_path(x, p, p->fileref_path);
    return answer(0);
}

void *clearfileref(t_param_hub *x, const char *name)
{
    t_param_object *p = fileref(x, name);
    if (!p)
        return answer(0);
    p->fileref_path = p->fileref_displayname = p->fileref_displaypath = syms().empty;
    set_path(x, p, syms().empty);
    return answer(0);
}

void *filerefprogress(t_param_hub *x, const char *name, long progress)
{
    if (t_param_object *p = fileref(x, name))
        if (object_attr_get(p->owner, gensym("filerefprogress")))
            object_attr_setlong(p->owner, gensym("filerefprogress"), progress);
    return answer(0);
}

void *filerefdecodemode(t_param_hub *x, const char *name, long *mode)
{
    t_param_object *p = fileref(x, name);
    // Without a matching parameter or attribute *mode keeps what the caller put there, and the
    // answer is 0 all the same, so the caller should set it beforehand.
    if (p && mode && object_attr_get(p->owner, gensym("decodemode")))
        *mode = long(object_attr_getlong(p->owner, gensym("decodemode")));
    return answer(0);
}

void decode_mark(t_param_hub *x, const char *name, long on)
{
    if (t_param_object *p = fileref(x, name))
        object_obex_storelong(p, gensym("fileref_indecode"), on);
}

void *filerefdecode_begin(t_param_hub *x, const char *name)
{
    decode_mark(x, name, 1);
    return nullptr;
}

void *filerefdecode_end(t_param_hub *x, const char *name)
{
    decode_mark(x, name, 0);
    return nullptr;
}

// Which file parameters travel as references rather than in the blob.
bool referenced(t_param_object *p)
{
    // An owner is needed here, since the last test asks about it.
    return p->type == k_file && p->owner && (p->invisible == 2 || object_parameter_is_in_Tarn(p->owner));
}

} // namespace

namespace params
{
bool fileref_in_decode(t_param_object *p)
{
    return in_decode(p);
}

t_dictionary *hub_getfileref_dictionary(t_param_hub *x)
{
    t_dictionary *d = nullptr;
    if (x->st->current)
        for (t_param_object *p : x->st->current->list)
            if (referenced(p)) {
                // Made at the first reference, so null means the view has none. A parameter
                // without a path still gets an entry, with the empty symbol.
                if (!d)
                    d = dictionary_new();
                if (d)
                    dictionary_appendsym(d, p->longname, p->fileref_path ? p->fileref_path : syms().empty);
            }
    return d;
}

long hub_setfileref_dictionary(t_param_hub *x, t_dictionary *d)
{
    // Paths are taken only inside an open restore, where they join the other collected values;
    // otherwise the answer is -1.
    if (!x->st->open || !d)
        return -1;
    if (x->st->current)
        for (t_param_object *p : x->st->current->list) {
            t_atom a;
            // Accepts every file parameter the dictionary names, not just those referenced would
            // pick, so a saved path is still collected when the parameter now travels in the blob.
            if (p->type == k_file && dictionary_getatom(d, p->longname, &a) == 0)
                hub_restore_store(x, p->longname, 1, &a);
        }
    return 0;
}

void hub_fileref_init(t_kivclass *c)
{
    const t_method_entry k[] = {{fn(getfilerefcount), "getfilerefcount"},
                                {fn(getfilerefname), "getfilerefname"},
                                {fn(openfileref), "openfileref"},
                                {fn(clearfileref), "clearfileref"},
                                {fn(filerefprogress), "filerefprogress"},
                                {fn(filerefdecodemode), "filerefdecodemode"},
                                {fn(filerefdecode_begin), "filerefdecode_begin"},
                                {fn(filerefdecode_end), "filerefdecode_end"}};
    add_cant_methods(c, k, sizeof k / sizeof k[0]);
}
} // namespace params

void param_object_fileref_changed(_param_object *pp)
{
    auto *p = reinterpret_cast<t_param_object *>(pp);
    if (!p || !p->owner)
        return;
    auto *x = reinterpret_cast<t_param_hub *>(param_object_get_hub(pp));
    if (!x || !x->device)
        return;
    // The device is told only about a parameter that filerefs lists: a placeholder, or one outside
    // the current view, changes without a message.
    for (t_param_object *q : filerefs(x))
        if (q == p) {
            t_atom av[2];
            atom_setsym(av, p->longname);
            atom_setsym(av + 1, p->fileref_path ? p->fileref_path : syms().empty);
            object_method_typed(x->device, gensym("fileref_changed"), 2, av, nullptr);
            return;
        }
}
