// Path objects: one folder each, the record behind a path id and the
// working copy every path operation takes out of the table.

#include "kernel/files/path_internal.h"
#include "kiv_symbols.h"
#include "kernel/platform/fsref.h"
#include "kernel/platform/user_folders.h"

#include <cctype>
#include <cstring>

namespace
{

// The key is derived from the text, so both go together; an old key beside new text would mislead
// pathobject_equal. pathobject_ensuretext fills them again from the reference when next asked.
void clear_text(t_pathobject *po)
{
    po->text[0] = 0;
    po->key = nullptr;
}

} // namespace

// Lowercases the bytes and reverses their order, so "/Lib/Ab" gives "ba/bil/". gensym returns one
// symbol per string, so two keys compare by pointer. Paths that differ only in case share a key,
// hence a matching key alone does not prove the same folder.
t_symbol *pathobject_revlowerhash(const char *text)
{
    if (!text)
        return nullptr;
    size_t n = strlen(text);
    std::string key(n, 0);
    for (size_t i = 0; i < n; i++)
        key[i] = (char)tolower((unsigned char)text[n - 1 - i]);
    return gensym(key.c_str());
}

bool pathobject_ensuretext(t_pathobject *po)
{
    if (!po || !po->ref.path[0])
        return false;
    if (!po->text[0]) {
        // The reference is canonical already; its path is the boot form.
        strcpy(po->text, po->ref.path);
        po->key = nullptr;
    }
    if (!po->key)
        po->key = pathobject_revlowerhash(po->text);
    return po->key != nullptr;
}

t_kiv_err pathobject_fromstring(t_pathobject *po, const char *text)
{
    if (!po || !text)
        return -1;
    // The id and text are dropped before the parse, so after a failure the object no longer
    // carries its earlier id; its reference is replaced only once the new folder has been found.
    po->id = 0;
    clear_text(po);
    char boot[MAX_PATH_CHARS];
    if (path_nameconform(text, boot, PATH_STYLE_NATIVE, PATH_TYPE_PATH) != 0 || boot[0] != '/')
        return -1;
    t_fsref ref;
    if (fsref_make(boot, &ref, FSREF_RESOLVE) != 0 || !fsref_isfolder(&ref))
        return -1;
    po->ref = ref;
    return pathobject_ensuretext(po) ? 0 : -1;
}

t_kiv_err pathobject_fromfsref(t_pathobject *po, const t_fsref *ref)
{
    if (!po || !ref || !fsref_isfolder(ref))
        return -1;
    po->ref = *ref;
    // Id 0 marks a working copy not tied to an id, which makes pathobject_equal compare by key and
    // reference. The text is left empty and built on demand.
    po->id = 0;
    clear_text(po);
    return 0;
}

t_kiv_err pathobject_tofsref(const t_pathobject *po, t_fsref *ref)
{
    if (!po || !ref)
        return -1;
    *ref = po->ref;
    return 0;
}

t_kiv_err pathobject_tostring(t_pathobject *po, char *text)
{
    if (!po || !text || !pathobject_ensuretext(po))
        return -1;
    return path_nameconform(po->text, text, PATH_STYLE_DEFAULT, PATH_TYPE_ABSOLUTE) == 0 ? 0 : -1;
}

t_kiv_err pathobject_getname(t_pathobject *po, char *name)
{
    if (!po || !name || !pathobject_ensuretext(po))
        return -1;
    // For "/" the strrchr step below would give an empty name, so the root needs its own case.
    if (strcmp(po->text, "/") == 0) {
        // The root folder is named after its volume.
        strcpy(name, path_bootname());
        return 0;
    }
    const char *slash = strrchr(po->text, '/');
    strcpy(name, slash ? slash + 1 : po->text);
    return 0;
}

long pathobject_equal(t_pathobject *a, t_pathobject *b)
{
    if (!a || !b)
        return 0;
    // Two ids settle the question without building any text. If either is 0, the keys act as a
    // quick rejection and the references decide.
    if (a->id && b->id)
        return a->id == b->id;
    if (!pathobject_ensuretext(a) || !pathobject_ensuretext(b))
        return 0;
    if (a->key != b->key)
        return 0;
    if (fsref_same(&a->ref, &b->ref))
        return 1;
    // Same text, different items: the folder changed on disk since one of
    // them was read. Read both names again from their references.
    clear_text(a);
    clear_text(b);
    pathobject_ensuretext(a);
    pathobject_ensuretext(b);
    return 0;
}

// Nonzero means the root, a null object or a folder that is gone; 0 means an existing folder below
// the root. Callers that only test for nonzero treat all three alike.
long pathobject_isroot(const t_pathobject *po)
{
    if (!po || !fsref_exists(&po->ref))
        return -1;
    return fsref_isroot(&po->ref) ? -1 : 0;
}

t_kiv_err pathobject_getparent(const t_pathobject *po, t_pathobject *parent)
{
    if (!po || !parent)
        return -1;
    t_fsref up;
    if (fsref_parent(&po->ref, &up) != 0)
        return -1;
    return pathobject_fromfsref(parent, &up);
}

t_kiv_err pathobject_getparent_inplace(t_pathobject *po)
{
    // The parent is built in a local copy, so po keeps its value when the step fails. A null po is
    // turned away by pathobject_getparent before it is written.
    t_pathobject up;
    if (pathobject_getparent(po, &up) != 0)
        return -1;
    *po = up;
    return 0;
}

t_kiv_err pathobject_subfolder(const t_pathobject *po, const char *name, t_pathobject *result)
{
    if (!po || !name || !result)
        return -1;
    t_fsref sub;
    if (fsref_child(&po->ref, name, &sub, FSREF_RESOLVE) != 0)
        return -1;
    return pathobject_fromfsref(result, &sub);
}

t_kiv_err pathobject_subfolder_inplace(t_pathobject *po, const char *name)
{
    // Built aside and copied over only on success, as for the parent.
    t_pathobject sub;
    if (pathobject_subfolder(po, name, &sub) != 0)
        return -1;
    *po = sub;
    return 0;
}

// Splits a path into folder and name. "/a/b.txt" gives the folder "/a" and the name "b.txt"; a
// plain folder gives itself and an empty name. A package counts as a file, so its parent is
// returned with its name. Bit 0 of flags leaves aliases unresolved.
t_kiv_err pathobject_parse(const char *text, t_pathobject *po, char *name, long flags)
{
    if (!text || !po || !name)
        return -1;
    t_fileref ref;
    t_kiv_err err =
        (flags & 0x1) ? fileref_fromstring_no_alias_resolution(&ref, text) : fileref_fromstring(&ref, text);
    if (err)
        return err;
    if (fileref_isfolder(&ref) && !fileref_ispackage(&ref)) {
        name[0] = 0;
        return pathobject_fromfsref(po, &ref.ref);
    }
    t_fsref up;
    if (fsref_parent(&ref.ref, &up) != 0)
        return -1;
    strcpy(name, fsref_name(&ref.ref));
    return pathobject_fromfsref(po, &up);
}

t_kiv_err pathobject_topotentialname(t_pathobject *po, const char *name, char *text, long check)
{
    if (!po || !text)
        return -1;
    if (!name || !*name)
        return pathobject_tostring(po, text);
    std::string sys;
    if (fsref_childpath(&po->ref, name, sys) != 0) {
        text[0] = 0;
        return -1;
    }
    // Without check the item need not exist, so the result can name a file still to be made. With
    // it, a missing item empties text and its error is passed on.
    if (check) {
        t_fsref item;
        int err = fsref_make(sys.c_str(), &item, FSREF_RESOLVE);
        if (err) {
            text[0] = 0;
            return err;
        }
    }
    std::string abs;
    if (!path_absname_from_syspath(sys.c_str(), abs) || !path_copyout(abs, text))
        return -1;
    return 0;
}
