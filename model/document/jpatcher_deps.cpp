// A patcher's own dependency entries (files and folders it needs beyond
// what its boxes reveal), the `dependency` message that edits and shows
// them, and the patcher's full dependency list from the projects
// subsystem. Also the stand-ins of the window frame and projects seams that
// these messages call.

#include "model/editing/dependency_hooks.h"
#include "model/document/jpatcher_files_internal.h"
#include "model/document/jpatcher_paste.h"
#include "model/patcher/patcher_seams.h"

#include "kernel/seams/seam_table.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

using namespace jpfiles;

// ---------------------------------------------------------------- seams

namespace
{
// The frame and projects services sit in separate tables, so either can be installed or replaced
// without the other.
t_seam_table<t_patcher_frame_services> s_frame;
t_seam_table<t_patcher_project_services> s_project;
} // namespace

void patcher_frame_services_set(const t_patcher_frame_services *s)
{
    s_frame.set(s);
}

void patcherseam_frame_update_obtrusiveerrors(t_object *patcher)
{
    const t_patcher_frame_services *t = s_frame.get();
    if (t && t->update_obtrusiveerrors)
        t->update_obtrusiveerrors(patcher);
}

void patcherseam_frame_tabschanged(t_object *patcher)
{
    const t_patcher_frame_services *t = s_frame.get();
    if (t && t->tabschanged)
        t->tabschanged(patcher);
}

void patcherseam_receive_ui_initclass(void)
{
    const t_patcher_frame_services *t = s_frame.get();
    if (t && t->receive_ui_initclass)
        t->receive_ui_initclass();
}

void *patcherseam_playcircle_new(t_object *owner)
{
    const t_patcher_frame_services *t = s_frame.get();
    // With no frame service there is no component, and the caller gets null to keep as its handle.
    return (t && t->playcircle_new) ? t->playcircle_new(owner) : nullptr;
}

void patcherseam_playcircle_setprogress(void *component, double progress)
{
    const t_patcher_frame_services *t = s_frame.get();
    if (t && t->playcircle_setprogress)
        t->playcircle_setprogress(component, progress);
}

void patcherseam_playcircle_reset(void *component)
{
    const t_patcher_frame_services *t = s_frame.get();
    if (t && t->playcircle_reset)
        t->playcircle_reset(component);
}

void patcher_project_services_set(const t_patcher_project_services *s)
{
    s_project.set(s);
}

t_object *patcherseam_dependencylist_new(t_object *patcher)
{
    const t_patcher_project_services *t = s_project.get();
    return (t && t->dependencylist_new) ? t->dependencylist_new(patcher) : nullptr;
}

void patcherseam_dependencylist_refresh(t_object *list)
{
    const t_patcher_project_services *t = s_project.get();
    // A null list is stopped here and in the three list functions below, so the result of
    // jpatcher_getdependencylist can be passed on without a test.
    if (t && t->dependencylist_refresh && list)
        t->dependencylist_refresh(list);
}

long patcherseam_dependencylist_getsize(t_object *list)
{
    const t_patcher_project_services *t = s_project.get();
    // The 0 for a missing service or list makes a loop over the entries, such as the one in
    // dumpall, run no times.
    return (t && t->dependencylist_getsize && list) ? t->dependencylist_getsize(list) : 0;
}

t_object *patcherseam_dependencylist_getindex(t_object *list, long index)
{
    const t_patcher_project_services *t = s_project.get();
    return (t && t->dependencylist_getindex && list) ? t->dependencylist_getindex(list, index) : nullptr;
}

t_kiv_err patcherseam_buildcollective(t_object *list, const char *name, int16_t path, t_fourcc type)
{
    const t_patcher_project_services *t = s_project.get();
    // The -1 covers a missing service and a null list alike; any other value is the service's own
    // answer.
    return (t && t->buildcollective && list) ? t->buildcollective(list, name, path, type) : -1;
}

// ---------------------------------------------------------------- entries

namespace
{

// Marks an entry as a folder. The "addfolder" command stores this type instead of asking
// fileformat_type about the name.
constexpr t_fourcc k_fold = KIV_FOURCC('f', 'o', 'l', 'd');

// Makes the list only when an entry is about to be added. With create false the result is null for
// a patcher that has no list yet, and the readers below take that as an empty list. With create
// true, null means the list could not be allocated.
t_linklist *entries(t_jpatcher *x, bool create)
{
    if (!x->deplist && create) {
        t_linklist *l = linklist_new();
        if (!l)
            return nullptr;
        // Entries are plain blocks that the list frees with itself.
        linklist_flags(l, CONTAINER_FLAG_MEMORY);
        // The field is declared as a t_object pointer, so the list is cast on the way in and back
        // again on each read.
        x->deplist = reinterpret_cast<t_object *>(l);
    }
    return reinterpret_cast<t_linklist *>(x->deplist);
}

// Answers null for a missing list and for any index outside 0 to size - 1. Callers count on this:
// the -1 that index_of gives for an unknown name can be passed straight on. The entry still
// belongs to the list, so the pointer dies when the entry is deleted.
t_jpatcher_dependency *entry_at(t_jpatcher *x, long index)
{
    t_linklist *l = entries(x, false);
    if (!l || index < 0 || index >= linklist_getsize(l))
        return nullptr;
    return static_cast<t_jpatcher_dependency *>(linklist_getindex(l, index));
}

// Finds the first entry with this name, or -1. Symbols are unique per text, so comparing pointers
// is enough. A name may be stored more than once with different types, and then only the earliest
// entry is found.
long index_of(t_jpatcher *x, t_symbol *name)
{
    t_linklist *l = entries(x, false);
    const long n = l ? long(linklist_getsize(l)) : 0;
    for (long i = 0; i < n; i++)
        if (entry_at(x, i)->name == name)
            return i;
    return -1;
}

void type_text(t_fourcc type, char *text)
{
    // Type 0 stands for "no type" and leaves an empty string, so the caller can print the text in
    // either case.
    text[0] = 0;
    if (type)
        fileformat_typetostring(type, text);
}

// The class name is checked before the cast, so a controller of another class counts as none and
// gives null.
t_jpatchercontroller *ctl(t_jpatcher *x)
{
    t_object *c = x->controller;
    return c && object_classname(c) == sym("jpatchercontroller") ? reinterpret_cast<t_jpatchercontroller *>(c)
                                                                 : nullptr;
}

// The editing controller is told first; it keeps no undo step of
// dependency edits, so the patcher makes the change itself.
void step(t_jpatcher *x, t_symbol *op, t_symbol *name, t_fourcc type, long index)
{
    t_object *patcher = self(x);
    t_jpatchercontroller *c = ctl(x);
    // Each operation reads only some of the arguments: "add" uses name and type, "remove" only the
    // index, and "clear" none. Callers fill the rest with 0, -1 or null.
    if (op == sym("add")) {
        if (c)
            jpatchercontroller_adddependency(c, name, type);
        jpatcher_adddependency(patcher, name, type);
    } else if (op == sym("remove")) {
        if (c)
            jpatchercontroller_removedependencyat(c, index);
        jpatcher_removedependencyat(patcher, index);
    } else if (op == sym("clear")) {
        if (c)
            jpatchercontroller_cleardependencies(c);
        jpatcher_cleardependencies(patcher);
    }
}

void dump(t_jpatcher *x)
{
    post("patcher dependencies:");
    const long n = jpatcher_getdependencycount(self(x));
    for (long i = 0; i < n; i++) {
        // The count and entry_at read the same list, so an index below the count gives a real
        // entry here.
        t_jpatcher_dependency *e = entry_at(x, i);
        char text[16];
        type_text(e->type, text);
        post("  %s (%s)", e->name->name, text);
    }
}

// Seconds since 1 January 1904 (local time) to the calendar.
void from1904(double seconds, struct tm *out)
{
    // The constant is the number of seconds from the start of 1904 to the start of 1970, where
    // time_t begins. An input of 2082844800 becomes 0, which prints as 1970-01-01 00:00:00, and
    // 2082931200 is one day later.
    const time_t t = time_t(seconds) - time_t(2082844800);
    std::memset(out, 0, sizeof *out);
    // The input is already local time, so gmtime_r is right here: localtime_r would apply the time
    // zone a second time.
    gmtime_r(&t, out);
}

void dumpall(t_jpatcher *x)
{
    // This is the patcher's cached list, not a copy, so it must not be freed here.
    t_object *list = jpatcher_getdependencylist(self(x));
    const long n = patcherseam_dependencylist_getsize(list);
    post("dependencies: %d total\n", int(n));
    for (long i = 0; i < n; i++) {
        t_object *e = patcherseam_dependencylist_getindex(list, i);
        // A null entry is skipped, but it was still counted in the total printed above.
        if (!e)
            continue;
        t_symbol *name = object_attr_getsym(e, sym("name"));
        post("  name=%s\n", nonempty(name) ? name->name : "");
        post("    type=%lld\n", (long long)object_attr_getlong(e, sym("type")));
        const t_atom_long flags = object_attr_getlong(e, sym("flags"));
        // strcat does not check bounds. The prefix and both flag names come to 66 characters, so
        // they fit in 128, but a further name has to be counted in.
        char line[128] = "    flags=";
        if (flags & 1)
            std::strcat(line, "DEPENDENCY_FLAG_EXPLICIT");
        if (flags & 2)
            std::strcat(line, ", DEPENDENCY_FLAG_FROMONLYFOLDER");
        post("%s\n", line);
        struct tm tm;
        from1904(object_attr_getfloat(e, sym("modtime")), &tm);
        post("    diskfilemodtime=%.4d-%.2d-%.2d %.2d:%.2d:%.2d\n", tm.tm_year + 1900, tm.tm_mon + 1,
             tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
        post("    diskfilesize=%ld\n", long(object_attr_getlong(e, sym("size"))));
        // Starting from zero and null lets the getter supply the atom array itself, which is why
        // it is released with sysmem_freeptr after the loop.
        long ac = 0;
        t_atom *av = nullptr;
        std::string sources;
        if (object_attr_getvalueof(e, sym("sources"), &ac, &av) == 0) {
            for (long k = 0; k < ac; k++) {
                // A source may be a symbol or a patcher object, and a patcher is shown by its
                // name. Any other atom leaves s null and adds empty text, so the symbols a and b
                // with a number between them print as "a, , b".
                t_symbol *s = nullptr;
                if (atom_gettype(av + k) == A_SYM)
                    s = atom_getsym(av + k);
                else if (atom_gettype(av + k) == A_OBJ &&
                         is_patcher(static_cast<t_object *>(atom_getobj(av + k))))
                    s = jp(static_cast<t_object *>(atom_getobj(av + k)))->name;
                if (!sources.empty())
                    sources += ", ";
                sources += nonempty(s) ? s->name : "";
            }
            sysmem_freeptr(av);
        }
        post("    sources=[%s]\n", sources.c_str());
    }
}

void build(t_jpatcher *x)
{
    // Builds from a fresh list rather than the one in depcache. This function owns it and frees it
    // at the end, whether or not the dialog was confirmed.
    t_object *list = patcherseam_dependencylist_new(self(x));
    if (!list)
        return;
    char name[MAX_FILENAME_CHARS];
    // The patcher's name is only the dialog's proposal. The buffer is passed to the dialog as
    // well, and what it holds afterwards names the collective.
    std::snprintf(name, sizeof name, "%s", nonempty(x->name) ? x->name->name : "");
    short path = 0;
    t_fourcc types[2] = {KIV_FOURCC('k', 'v', '@', 'c'), KIV_FOURCC('A', 'P', 'P', 'L')};
    t_fourcc type = types[0];
    dialog_setkey(KIV_FOURCC('c', 'b', 'l', 'd'));
    // Only a result of 0 builds anything. A type left at 0 falls back to the first of the two
    // offered.
    if (saveasdialog_extended(name, &path, &type, types, 2) == 0)
        patcherseam_buildcollective(list, name, int16_t(path), type ? type : types[0]);
    object_free(list);
}

} // namespace

// Adds an entry and tells the dependencies editor. Returns 0 when stored, -2 for a null patcher or
// an empty name, -4 when memory runs out and -1 when a matching entry exists.
t_kiv_err jpatcher_adddependency(t_object *patcher, t_symbol *name, t_fourcc type)
{
    if (!patcher || !nonempty(name))
        return -2;
    t_jpatcher *x = jp(patcher);
    t_linklist *l = entries(x, true);
    if (!l)
        return -4;
    const long n = long(linklist_getsize(l));
    for (long i = 0; i < n; i++) {
        const t_jpatcher_dependency *e = entry_at(x, i);
        // Type 0 matches an entry of any type. With "samples" stored as a folder, adding it again
        // with type 0 or as a folder is refused, while adding it with another nonzero type makes a
        // second entry.
        if (e->name == name && (type == 0 || e->type == type))
            return -1;
    }
    // The block has to come from sysmem, because the list was flagged to free its entries as plain
    // memory. After the append the list owns it.
    auto *e = static_cast<t_jpatcher_dependency *>(sysmem_newptrclear(sizeof(t_jpatcher_dependency)));
    if (!e)
        return -4;
    e->name = name;
    e->type = type;
    linklist_append(l, e);
    jpatcher_updatedependencies(patcher);
    return 0;
}

void jpatcher_restoredependency(t_object *patcher, t_symbol *name, t_fourcc type)
{
    // Takes the same path as a normal add, so duplicates are refused here too. The error code is
    // dropped, which means the caller does not learn of it.
    jpatcher_adddependency(patcher, name, type);
}

t_kiv_err jpatcher_removedependency(t_object *patcher, t_symbol *name)
{
    if (!patcher || !name)
        return -1;
    // An unknown name gives index -1, which the call rejects with -1, so no separate test is
    // needed.
    return jpatcher_removedependencyat(patcher, index_of(jp(patcher), name));
}

t_kiv_err jpatcher_removedependencyat(t_object *patcher, long index)
{
    if (!patcher || !entry_at(jp(patcher), index))
        return -1;
    // Deleting the index also frees the entry's block, so no pointer from entry_at to this entry
    // may be used afterwards.
    linklist_deleteindex(entries(jp(patcher), false), index);
    jpatcher_updatedependencies(patcher);
    return 0;
}

void jpatcher_cleardependencies(t_object *patcher)
{
    if (!patcher)
        return;
    t_linklist *l = entries(jp(patcher), false);
    // Nothing to clear means no message to the editor either.
    if (!l || linklist_getsize(l) == 0)
        return;
    // Only the entries go. The empty list stays in deplist and is used again by the next add.
    linklist_clear(l);
    jpatcher_updatedependencies(patcher);
}

long jpatcher_getdependencycount(t_object *patcher)
{
    t_linklist *l = patcher ? entries(jp(patcher), false) : nullptr;
    return l ? long(linklist_getsize(l)) : 0;
}

t_kiv_err jpatcher_getdependency(t_object *patcher, long index, t_symbol **name, t_fourcc *type)
{
    const t_jpatcher_dependency *e = patcher ? entry_at(jp(patcher), index) : nullptr;
    if (!e)
        return -1;
    // Either output may be null when the caller wants only the other one. On failure neither is
    // written.
    if (name)
        *name = e->name;
    if (type)
        *type = e->type;
    return 0;
}

void jpatcher_updatedependencies(t_object *patcher)
{
    // The editor is found through the patcher's obex storage under this key. When none is attached
    // the call does nothing, so the editing functions can call it after each change.
    if (t_object *editor = patcher ? obex_get(patcher, "dependencies_editor") : nullptr)
        object_method(editor, sym("updatedependencies"));
}

t_object *jpatcher_getdependencylist(t_object *patcher)
{
    if (!patcher)
        return nullptr;
    t_jpatcher *x = jp(patcher);
    // The list is built on the first request and then kept. Later requests refresh it only while
    // the patcher is dirty; a clean patcher gets the cached list as it stands. If building it gave
    // null, the next request tries again. The patcher owns the result, so callers must not free
    // it.
    if (!x->depcache) {
        x->depcache = patcherseam_dependencylist_new(patcher);
    } else if (jpatcher_getdirty(patcher)) {
        patcherseam_dependencylist_refresh(x->depcache);
    }
    return x->depcache;
}

void jpatcher_dependency(t_object *patcher, t_symbol *, long argc, t_atom *argv)
{
    if (!patcher || argc < 1 || !argv || atom_gettype(argv) != A_SYM)
        return;
    t_jpatcher *x = jp(patcher);
    t_symbol *cmd = atom_getsym(argv);
    // Stays null when the second atom is missing or is not a symbol. The commands that need a name
    // test for this and otherwise do nothing.
    t_symbol *arg = argc > 1 && atom_gettype(argv + 1) == A_SYM ? atom_getsym(argv + 1) : nullptr;
    if (cmd == sym("add") && nonempty(arg)) {
        t_fourcc type = 0;
        // The type starts at 0, so a name for which fileformat_type sets nothing is added without
        // a type.
        fileformat_type(arg->name, &type);
        step(x, sym("add"), arg, type, -1);
    } else if (cmd == sym("addfolder") && nonempty(arg)) {
        step(x, sym("add"), arg, k_fold, -1);
    } else if (cmd == sym("remove") && arg) {
        const long i = index_of(x, arg);
        // The index is checked first so that the controller is not told of a removal that cannot
        // happen.
        if (i >= 0)
            step(x, sym("remove"), arg, 0, i);
    } else if (cmd == sym("removeat") && argc > 1 &&
               (atom_gettype(argv + 1) == A_LONG || atom_gettype(argv + 1) == A_FLOAT)) {
        const long i = long(atom_getlong(argv + 1));
        // The entry is looked up before step is called, which drops an index out of range. Its
        // name and type are passed by value, so they outlive the entry.
        if (t_jpatcher_dependency *e = entry_at(x, i))
            step(x, sym("remove"), e->name, e->type, i);
    } else if (cmd == sym("clear")) {
        // An already empty list stops here, before the controller hears of a clear.
        if (jpatcher_getdependencycount(patcher) > 0)
            step(x, sym("clear"), nullptr, 0, -1);
    } else if (cmd == sym("dump")) {
        dump(x);
    } else if (cmd == sym("dumpall")) {
        dumpall(x);
    } else if (cmd == sym("cleardependencylist")) {
        if (x->depcache)
            object_free(x->depcache);
        // The field must be reset after the free: jpatcher_getdependencylist would otherwise
        // refresh and return a dead object. With null it builds a new list on the next request.
        x->depcache = nullptr;
    } else if (cmd == sym("build")) {
        build(x);
    }
}

void jpatcher_deps_addmethods(t_kivclass *c)
{
    class_addmethod(c, jp_method(jpatcher_dependency), "dependency", A_GIMME, 0);
    class_addmethod(c, jp_method(jpatcher_updatedependencies), "updatedependencies", 0);
    // A_CANT keeps this one from being sent as an ordinary message, since its result is a raw
    // object pointer meant for C callers.
    class_addmethod(c, jp_method(jpatcher_getdependencylist), "getdependencylist", A_CANT, 0);
}
