// The loader: class names become objects (loaded classes, external
// bundles, abstractions) and files become loaded documents, all documents
// through one dispatcher that guards against a patcher loading itself and
// runs loadbang once when the outermost load ends.

#include "kernel/files/loader_filetypes.h"
#include "kernel/files/loader_internal.h"
#include "kernel/files/path_internal.h"
#include "kernel/files/path_services.h"
#include "kernel/object/globalsymbol_internal.h"
#include "kernel/object/oldclass_internal.h"
#include "kernel/object/seams.h"
#include "kernel/seams/app_services.h"
#include "kernel/seams/builtin_services.h"
#include "kernel/seams/docs_services.h"
#include "kiv_translation.h"
#include "kernel/seams/patcher_services.h"
#include "kernel/seams/projects_services.h"
#include "kernel/seams/windows_services.h"
#include "kiv_atoms.h"
#include "kiv_atomtext.h"
#include "kiv_attributes.h"
#include "kiv_binbuf.h"
#include "kiv_class.h"
#include "kiv_classinfo.h"
#include "kiv_dialog.h"
#include "kiv_dictionary.h"
#include "kiv_dispatch.h"
#include "kiv_eventcontext.h"
#include "kiv_external.h"
#include "kiv_filekind.h"
#include "kiv_loader.h"
#include "kiv_memory.h"
#include "kiv_nametab.h"
#include "kiv_object.h"
#include "kiv_oldclass.h"
#include "kiv_oldpatcher.h"
#include "kiv_path.h"
#include "kiv_post.h"
#include "kiv_preferences.h"
#include "kiv_symbols.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace
{

constexpr t_fourcc k_iLaX = KIV_FOURCC('i', 'L', 'a', 'X');
constexpr t_fourcc k_JSON = KIV_FOURCC('J', 'S', 'O', 'N');
constexpr t_fourcc k_kivb = KIV_FOURCC('k', 'i', 'v', 'b');
constexpr t_fourcc k_TEXT = KIV_FOURCC('T', 'E', 'X', 'T');
constexpr t_fourcc k_VekX = KIV_FOURCC('V', 'e', 'k', 'X');
constexpr t_fourcc k_kSnp = KIV_FOURCC('k', 'S', 'n', 'p');
constexpr t_fourcc k_okvd = KIV_FOURCC('o', 'k', 'v', 'd');
constexpr t_fourcc k_kivc = KIV_FOURCC('k', 'i', 'v', 'c');
constexpr t_fourcc k_kvac = KIV_FOURCC('k', 'v', '@', 'c');
constexpr t_fourcc k_kPrj = KIV_FOURCC('k', 'P', 'r', 'j');
constexpr t_fourcc k_kLsn = KIV_FOURCC('k', 'L', 's', 'n');

// Shared by menuload, nameload_unique and dropload, so a group added here reaches all three.
constexpr long k_document_groups =
    LDR_TYPES_PATCHERS | LDR_TYPES_COLLECTIVES | LDR_TYPES_DEVICES | LDR_TYPES_SNIPPETS;

// State that outlives a single call. Several functions return their object and leave a second
// result here, so a caller must read it before another load overwrites it.
struct t_loader {
    // True from the outermost lowload_type until its lowload_postload; loads started in between
    // see it and leave the loadbang to the outer one.
    bool inload = false;
    // Counts loadbang_suspend calls that are not yet resumed; it never goes below zero.
    long suspended = 0;
    std::vector<t_symbol *> recursion; // innermost last
    // Marks the next two fields as valid for one object: newload_internal uses them up, and
    // newload drops them if they were not needed.
    bool override_set = false;
    t_fourcc override_type = 0;
    short override_path = 0;
    bool oldreadatom_disabled = false;
    bool dropready = false;
    bool read_ok = false; // the last message file was read
    bool to_editor = false; // the last message file opened in a text editor
};

t_loader &ld()
{
    // Built on first use, so it does not depend on the order in which static objects are set up.
    static t_loader s_loader;
    return s_loader;
}

// The target must hold MAX_FILENAME_CHARS; a longer name is cut and a null one becomes empty.
void copy_name(char *out, const char *name)
{
    std::snprintf(out, MAX_FILENAME_CHARS, "%s", name ? name : "");
}

// The object's method of that name, when it has one.
void send(void *x, const char *selector)
{
    if (x && zgetfn(static_cast<t_object *>(x), gensym(selector)))
        object_method(x, gensym(selector));
}

// A type of zero, meaning unknown, belongs to no group.
bool in_groups(t_fourcc type, long groups)
{
    t_fourcc types[16];
    const short n = ldr_typelist(groups, types);
    return type && std::find(types, types + n, type) != types + n;
}

// Returns a pointer into the name, dot included. "a.b.json" gives ".json", while ".json" alone has
// no suffix, because its dot is the first character.
const char *suffix_of(const char *name)
{
    const char *dot = name ? std::strrchr(name, '.') : nullptr;
    return dot && dot != name ? dot : nullptr;
}

bool has_suffix(const char *name, const char *suffix)
{
    const char *s = suffix_of(name);
    return s && strcasecmp(s, suffix) == 0;
}

// The road a document takes through lowload_type.
enum class Road { json, messages, none };

struct t_plan {
    Road road = Road::none;
    bool binary = false;
    bool docpage = false;
};

// The road of a "TEXT" file, by its suffixes.
t_plan text_plan(const char *name, short id)
{
    // Messages are the default road, and a name without a suffix keeps it. A file with a JSON
    // suffix changes road only when its content proves to be a patcher.
    t_plan p;
    p.road = Road::messages;
    const char *last = suffix_of(name);
    if (!last)
        return p;
    if (strcasecmp(last, ".xml") != 0) {
        if (ldr_suffixtype(last) == k_JSON && patcherseam_dictionaryfile_isjpatcher(name, id))
            p.road = Road::json;
        return p;
    }
    // A double suffix ending in ".xml": the inner suffix decides.
    std::string inner(name, static_cast<size_t>(last - name));
    // For "osc.kivref.xml" the inner name is "osc.kivref", whose suffix marks a documentation
    // page. Plain "osc.xml" leaves "osc", without a dot, and stays an ordinary message file.
    for (const char *doc : {".kivref", ".kivtut", ".kivvig"})
        if (const char *dot = std::strrchr(inner.c_str(), '.'); dot && strcasecmp(dot, doc) == 0)
            p.docpage = true;
    return p;
}

void post_recursion(const char *name)
{
    error("patcher attempting to load itself: %s", name);
    error("perhaps you have mistakenly named a patcher file the same name as an object it contains. this is "
          "not "
          "permitted.");
}

// Reads a file of messages and evaluates it when it builds something; with
// `open`, a file that builds nothing opens in the text editor instead.
void *load_messages(const char *name, short id, const t_plan &plan, long argc, t_atom *argv, long open)
{
    // Reset before anything can fail, so that loadfile and dropload do not take the result of an
    // earlier file for this one.
    ld().read_ok = false;
    ld().to_editor = false;
    t_binbuf *b = binbuf_new();
    if (!b)
        return nullptr;
    const long oldmode = ld().oldreadatom_disabled ? cmdlex_setoldreadatom(0) : cmdlex_setoldreadatom(1);
    const short err = binbuf_read(b, name, id, plan.binary ? 1 : 0);
    // Put back right after the reading and before the evaluation, so that files loaded by the
    // messages themselves start from the caller's mode.
    cmdlex_setoldreadatom(oldmode);
    void *x = nullptr;
    if (!err) {
        // Noted apart from the returned object, because a file of messages can be read well and
        // still build nothing; loadfile depends on this.
        ld().read_ok = true;
        if (binbuf_chkload(b)) {
            // Cleared just before the evaluation, so that a shortage left over from earlier work
            // does not make finish_object give up this object.
            g_kiv_memislow = 0;
            x = binbuf_loadeval(b, static_cast<short>(argc), argv, nullptr);
        } else if (open && !plan.docpage) {
            if (plan.binary)
                windows_jed_binbuf(b);
            else
                ld().to_editor = windows_jed_openfile(name, id) != 0;
            // Named as a patcher, it would otherwise open as text without
            // a word.
            if (ld().to_editor && (has_suffix(name, ".kivpat") || has_suffix(name, ".kivhelp")))
                post("%s is not a patcher: it opens as text", name);
        }
    }
    freeobject(b);
    return x;
}

// Step 5 of a load: an object made while memory is short is given up.
void *finish_object(void *x, const char *name, short id, long kind)
{
    if (!x)
        return nullptr;
    if (g_kiv_memislow) {
        // Only the value 1 posts a message; with any other non-zero value the object is freed
        // silently.
        if (g_kiv_memislow == 1)
            error("%s: can't load, out of memory", name);
        freeobject(x);
        return nullptr;
    }
    // Tells the object where it came from. The last argument is the kind set by lowload_type: 0
    // for JSON and text, 1 for a binary file read as messages, 2 for one read by bf_fastload.
    if (zgetfn(static_cast<t_object *>(x), gensym("filename")))
        object_method(x, gensym("filename"), const_cast<char *>(name), reinterpret_cast<void *>(intptr_t(id)),
                      reinterpret_cast<void *>(intptr_t(kind)));
    return x;
}

// Step 9: the class name cannot be made; say so, and where it could come from.
void no_such_object(t_symbol *classname)
{
    t_object *box = gensym("#B")->thing;
    object_error(box, "%s: %s", classname->name, str_tr("No such object"));
    t_dictionary *packages = projects_serverpackages();
    long count = 0;
    t_symbol **keys = nullptr;
    if (!packages || dictionary_getkeys(packages, &count, &keys) != 0)
        return;
    for (long i = 0; i < count; i++) {
        t_object *info = nullptr, *filelist = nullptr;
        long ac = 0;
        t_atom *av = nullptr;
        // A package without a file list or without externals is passed over and the search goes on
        // with the next one.
        if (dictionary_getdictionary(packages, keys[i], &info) != 0 ||
            dictionary_getdictionary(reinterpret_cast<t_dictionary *>(info), gensym("filelist"), &filelist) !=
                0 ||
            dictionary_getatoms(reinterpret_cast<t_dictionary *>(filelist), gensym("externals"), &ac, &av) !=
                0)
            continue;
        for (long j = 0; j < ac; j++) {
            char file[MAX_FILENAME_CHARS];
            copy_name(file, atom_getsym(av + j)->name);
            // Package lists hold file names, so the suffix is cut before the comparison:
            // "wavetool.ext" matches the class name "wavetool".
            if (char *dot = std::strrchr(file, '.'))
                *dot = 0;
            if (std::strcmp(file, classname->name) == 0) {
                object_bug(box, "%s: object is available in the %s package", classname->name, keys[i]->name);
                dictionary_freekeys(packages, count, keys);
                return;
            }
        }
    }
    if (keys)
        dictionary_freekeys(packages, count, keys);
}

// The class registry's on-demand load: finds the class's file among the
// externals and patchers and loads it when it is an external.
long class_load(t_symbol *name)
{
    // A name that is not bare is refused, so a class name cannot lead to a file outside the search
    // path.
    if (!name || !ldr_isbarename(name->name))
        return -1;
    char file[MAX_FILENAME_CHARS];
    copy_name(file, name->name);
    int16_t path = 0;
    t_fourcc type = 0;
    {
        // The inner block ends the quiet state before external_load runs, so it covers the search
        // alone.
        t_locate_quietly quietly;
        // Patchers are searched too, although only an external is accepted: when the search
        // settles on a patcher, -1 leaves the name to newload_internal, which loads it as an
        // abstraction.
        if (ldr_locate(file, &path, &type, LDR_TYPES_EXTERNALS | LDR_TYPES_PATCHERS) != 0 || type != k_iLaX)
            return -1;
    }
    return external_load(file, path, name) == 0 ? 0 : -1;
}

void strip_external_suffix(char *name)
{
    const t_fourcc types[] = {k_iLaX};
    ldr_stripsuffix(name, types, 1);
}

const t_objseam_loader s_loader_seam = {class_load, strip_external_suffix};

// The text preference files' primitive load: 0 when the file was read.
short loadfile(const char *name, int16_t path)
{
    // The type is forced to text, whatever the file's own type is, and primload_type never opens
    // an editor. The returned object is ignored, since a preference file usually builds none.
    primload_type(name, path, k_TEXT);
    return ld().read_ok ? 0 : -1;
}

t_object *unique_fileload(const char *name, short path, long type, long unique)
{
    return static_cast<t_object *>(fileload_unique(name, path, static_cast<t_fourcc>(type), unique));
}

const t_gsymseam_loader s_gsym_seam = {unique_fileload};

struct t_windowsearch {
    t_symbol *filepath;
    t_object *patcher;
};

long match_window(t_object *window, void *data)
{
    auto *w = static_cast<t_windowsearch *>(data);
    // Compares symbols by address, which is why loader_findtoplevelwindow turns the full name into
    // a symbol first.
    if (object_attr_getsym(window, gensym("filepath")) != w->filepath)
        return 0;
    w->patcher = object_attr_getobj(window, gensym("patcher"));
    return 1;
}

// Finds a document by name among the groups (its name, folder and type);
// with unique, *open is the patcher of a window that already shows it.
bool find_document(const char *name, long groups, long unique, char *file, int16_t *path, t_fourcc *type,
                   t_object **open)
{
    // The search works on a copy, so file must hold MAX_FILENAME_CHARS. On failure *open is left
    // as it was, so callers set it to null beforehand.
    copy_name(file, name);
    if (ldr_locate(file, path, type, groups) != 0)
        return false;
    *open = unique ? loader_findtoplevelwindow(file, *path) : nullptr;
    return true;
}

// The kiv messages of the file layer.
void kiv_setdialogpath(t_object *, t_symbol *key, t_symbol *path)
{
    fileutils_setdialogpath(key, path);
}
void kiv_setdlgtofilepath(t_object *, long on)
{
    fileutils_setdlgtofilepath(on);
}
void kiv_dialogsuppress(t_object *, long on)
{
    fileutils_dialogsuppress(on);
}
void kiv_disablecfm(t_object *, long on)
{
    external_disablecfm(on);
}
void kiv_definekind(t_object *x, t_symbol *s, long argc, t_atom *argv)
{
    filekind_define(x, s, argc, argv);
}
void kiv_dumpkinds(t_object *)
{
    filekind_dump();
}

// The step through a plain function pointer lets one template take handlers of any signature; the
// argument types given at registration must then match the real function.
template <class F> method as_method(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

void add_kiv_messages(t_kivclass *c)
{
    class_addmethod(c, as_method(nametab_objectfile), "objectfile", A_GIMME, 0);
    for (const char *sel : {"classnamehelpcategory", "texthelpcategory", "taghelpcategory",
                            "generalhelpcategory", "categoryhelp"})
        class_addmethod(c, as_method(nametab_helpcategory), sel, A_GIMME, 0);
    class_addmethod(c, as_method(classprops_printproperty), "printproperty", A_GIMME, 0);
    class_addmethod(c, as_method(finder_oblist), "oblist", A_GIMME, 0);
    class_addmethod(c, as_method(finder_test), "findertest", 0);
    class_addmethod(c, as_method(kiv_definekind), "definekind", A_GIMME, 0);
    class_addmethod(c, as_method(kiv_dumpkinds), "dumpkinds", 0);
    class_addmethod(c, as_method(kiv_setdialogpath), "setdialogpath", A_SYM, A_SYM, 0);
    class_addmethod(c, as_method(kiv_setdlgtofilepath), "setdlgtofilepath", A_LONG, 0);
    class_addmethod(c, as_method(kiv_dialogsuppress), "testing_dialogsuppress", A_LONG, 0);
    class_addmethod(c, as_method(kiv_disablecfm), "disablecfmobjects", A_LONG, 0);
}

} // namespace

extern "C" {

// ---------------------------------------------------------------- objects from class names

void *newload(t_symbol *classname, long argc, t_atom *argv)
{
    void *x = newload_internal(classname, argc, argv, 1);
    // Dropped even when unused: a class that was already known returns before the override is
    // looked at, and it would otherwise apply to the next, unrelated object.
    ld().override_set = false;
    return x;
}

// Tries the sources in a fixed order: classes already known, an external loaded on demand, a
// message of the object-creation receiver, and last a file found on the search path or given by
// loader_setpath. The first that answers wins, so moving a step changes which object a name gives.
void *newload_internal(t_symbol *classname, long argc, t_atom *argv, long mark)
{
    if (!classname)
        return nullptr;
    t_symbol *P = gensym("#P");
    // Kept because loading can leave "#P" bound to another patcher; putting it back lets the
    // caller go on filling the patcher it began with.
    t_object *patcher = P->thing;
    long found = 0;
    // found tells a class that is known but made no object from a class that does not exist. In
    // the first case null is the final answer and no file is searched.
    void *x = auxtable_search(&found, classname, argc, argv);
    if (found)
        return x;
    // Loading only makes the class known; the object comes from the second search.
    if (class_load(classname) == 0) {
        x = auxtable_search(&found, classname, argc, argv);
        if (found) {
            P->thing = patcher;
            return x;
        }
    }
    char file[MAX_FILENAME_CHARS];
    const bool mapped = nametab_filename(file, classname) != 0;
    // A mapped name that the creation receiver has a message for is made by that message, and no
    // file is looked for.
    if (mapped && zgetfn(&g_kiv_qnewobj, gensym(file))) {
        x = typedmess(&g_kiv_qnewobj, gensym(file), static_cast<short>(argc), argv);
        P->thing = patcher;
        return x;
    }
    t_loader &s = ld();
    int16_t path = 0;
    t_fourcc type = 0;
    // A name typed in a box never names a file outside the search path.
    const bool bare = ldr_isbarename(file);
    bool located = false;
    if (s.override_set) {
        located = bare;
        type = s.override_type;
        path = s.override_path;
        // Cleared before the load, so that objects inside the loaded file are searched for in the
        // normal way.
        s.override_set = false;
    } else if (bare) {
        located = ldr_locate(file, &path, &type, LDR_TYPES_EXTERNALS | LDR_TYPES_PATCHERS) == 0;
    }
    if (located) {
        if (!mapped && type == k_iLaX) {
            x = auxtable_checkname(gensym(file), argc, argv);
            if (x) {
                P->thing = patcher;
                return x;
            }
        }
        if (type == k_iLaX) {
            x = extload(file, path, classname, argc, argv);
            if (x)
                return x;
        } else {
            t_symbol *kind = nullptr;
            // A reference page can share its name with a class. It is text but no object, so it is
            // left unloaded and the name ends in no_such_object.
            const bool reference_page =
                type == k_TEXT && filekind_getname(file, path, &kind) == 0 && kind == gensym("reffile");
            if (!reference_page) {
                // The final 0 keeps a text that builds nothing from opening in an editor just
                // because its name was typed in a box.
                x = intload_type(file, path, type, classname, argc, argv, 0);
                if (x && mark && patcherseam_ispatcher(static_cast<t_object *>(x)))
                    send(x, "setclass");
            }
            if (x) {
                P->thing = patcher;
                return x;
            }
        }
    }
    no_such_object(classname);
    P->thing = patcher;
    return nullptr;
}

void loader_setpath(t_fourcc type, short id)
{
    // Holds for the next object only; newload clears it whether or not it was used.
    t_loader &s = ld();
    s.override_set = true;
    s.override_type = type;
    s.override_path = id;
}

void *extload(const char *file, short id, t_symbol *classname, long argc, t_atom *argv)
{
    if (!file || external_load(file, id, classname) != 0)
        return nullptr;
    long found = 0;
    void *x = auxtable_search(&found, classname, argc, argv);
    // A class that was found but returned null has refused to make the object, so no other name is
    // tried.
    if (x || found)
        return x;
    // An external may register its class under its file's name instead of the name typed. The file
    // name without suffix is tried next, unless it equals the typed name, which has just been
    // searched.
    char base[MAX_FILENAME_CHARS];
    copy_name(base, file);
    strip_external_suffix(base);
    if (classname && std::strcmp(base, classname->name) == 0)
        return nullptr;
    return auxtable_search(&found, gensym(base), argc, argv);
}

void *intload_type(const char *file, short id, t_fourcc type, t_symbol *, long argc, t_atom *argv, long open)
{
    // Ten atoms, the same size as the argument list that crosshatch fills for documents opened
    // without arguments.
    t_atom frame[10];
    long framecount = 0;
    argpad(argc, argv, &framecount, frame);
    return lowload_type(file, id, type, framecount, frame, open);
}

void *intload(const char *file, short id, t_symbol *ignored, long argc, t_atom *argv, long open)
{
    // Only patcher types are loaded; any other type, or an unknown one, gives null.
    const t_fourcc type = ldr_filetype(file, id);
    return in_groups(type, LDR_TYPES_PATCHERS) ? intload_type(file, id, type, ignored, argc, argv, open)
                                               : nullptr;
}

// ---------------------------------------------------------------- documents from files

void crosshatch(t_atom *atoms)
{
    // Fills exactly ten atoms, "#0" to "#9", so the array must have room for them. Each
    // placeholder then stands for itself, and a document opened without arguments keeps "#1" as
    // "#1".
    for (int i = 0; i < 10; i++) {
        const char text[3] = {'#', static_cast<char>('0' + i), 0};
        atom_setsym(atoms + i, gensym(text));
    }
}

void *fileload(const char *name, short id)
{
    return fileload_type(name, id, 0);
}

void *fileload_type(const char *name, short id, t_fourcc type)
{
    t_atom args[10];
    crosshatch(args);
    return fileload_extended(name, id, type, 10, args, nullptr);
}

void *fileload_extended(const char *name, short id, t_fourcc type, long argc, t_atom *argv, long *result)
{
    // Set to 0 whenever it is given, and not changed afterwards.
    if (result)
        *result = 0;
    char file[MAX_FILENAME_CHARS];
    copy_name(file, name);
    path_setdefault(id, 0);
    // A type of 0 asks for the type to be worked out from the file.
    if (!type)
        type = ldr_filetype(file, id);
    // A document opened this way begins a new chain of names. primload_type does not clear the
    // list, so its files are still checked against the loads around them.
    loader_startrecursecheck();
    return lowload_type(file, id, type, argc, argv, 1);
}

void *fileload_unique(const char *name, short id, t_fourcc type, long unique)
{
    // A document already shown is returned as it is, without being brought forward; that is left
    // to the caller.
    if (unique)
        if (t_object *patcher = loader_findtoplevelwindow(name, id))
            return patcher;
    t_atom args[10];
    crosshatch(args);
    return fileload_extended(name, id, type, 10, args, nullptr);
}

t_object *loader_findtoplevelwindow(const char *name, short id)
{
    char full[MAX_PATH_CHARS];
    // Only a negative id is turned into a full path name. With any other id, or when that fails,
    // the name is compared as given, so it matches only a window whose file path is exactly that
    // text.
    if (id >= 0 || path_topathname(id, name, full) != 0)
        std::snprintf(full, sizeof full, "%s", name ? name : "");
    t_windowsearch search = {gensym(full), nullptr};
    windows_iterate(match_window, &search);
    return search.patcher;
}

void *stringload(const char *name)
{
    return stringload_unique(name, 0);
}

void *stringload_unique(const char *name, long unique)
{
    char file[MAX_FILENAME_CHARS];
    int16_t path = 0;
    t_fourcc type = 0;
    t_object *open = nullptr;
    if (!find_document(name, LDR_TYPES_PATCHERS, unique, file, &path, &type, &open))
        return nullptr;
    // The copy already open is shown again instead of loading the file a second time.
    if (open) {
        send(open, "vis");
        return open;
    }
    t_atom args[10];
    crosshatch(args);
    void *x = fileload_extended(file, path, type, 10, args, nullptr);
    send(x, "vis");
    return x;
}

void *nameload(const char *name, long argc, t_atom *argv, long vis)
{
    return nameload_unique(name, argc, argv, vis, 0);
}

void *nameload_unique(const char *name, long argc, t_atom *argv, long vis, long unique)
{
    char file[MAX_FILENAME_CHARS];
    int16_t path = 0;
    t_fourcc type = 0;
    t_object *open = nullptr;
    // Passes 0 for unique because nameload_unique_internal makes the same check itself.
    if (!find_document(name, k_document_groups, 0, file, &path, &type, &open))
        return nullptr;
    return nameload_unique_internal(file, path, type, argc, argv, vis, unique);
}

void *nameload_unique_internal(const char *file, short path, t_fourcc type, long argc, t_atom *argv, long vis,
                               long unique)
{
    if (!file)
        return nullptr;
    // The arguments have no effect on a document that is already open, and without vis it is
    // returned but stays where it is.
    if (t_object *open = unique ? loader_findtoplevelwindow(file, path) : nullptr) {
        if (vis)
            send(open, "front");
        return open;
    }
    if (type == k_JSON || type == k_TEXT || type == k_kSnp || type == k_kivb) {
        loader_startrecursecheck();
        void *x = intload_type(file, path, type, nullptr, argc, argv, 0);
        if (x && vis) {
            // Set before "vis", so that the patcher already counts as a help file when its window
            // appears.
            if (has_suffix(file, ".kivhelp"))
                object_attr_setlong(static_cast<t_object *>(x), gensym("ishelpfile"), 1);
            send(x, "vis");
        }
        return x;
    }
    // A collective is opened by the projects service and yields no object here, so null from this
    // function does not always mean failure.
    if (type == k_kivc || type == k_kvac)
        projects_xpcoll_open(file, path, argc, argv);
    return nullptr;
}

void *primload(const char *name, short id)
{
    return primload_type(name, id, ldr_filetype(name, id));
}

void *primload_type(const char *name, short id, t_fourcc type)
{
    path_setdefault(id, 0);
    t_atom args[10];
    crosshatch(args);
    // The last 0 means that a text which builds nothing is not opened in an editor, unlike in
    // fileload_extended.
    return lowload_type(name, id, type, 10, args, 0);
}

long startupfile(const char *name, short id, t_fourcc type)
{
    // Comment lines of message files ("//") go to kiv while it loads.
    t_symbol *comment = gensym("//");
    t_object *saved = comment->thing;
    comment->thing = gensym("kiv")->thing;
    void *x = primload_type(name, id, type);
    // Put back as soon as the load is over, so that the binding holds for this file only.
    comment->thing = saved;
    send(x, "front");
    return x ? 1 : 0;
}

void *menuload(void)
{
    t_fourcc types[16];
    const short count = ldr_typelist(k_document_groups, types);
    char name[MAX_FILENAME_CHARS] = "";
    short path = 0;
    t_fourcc type = 0;
    // Any non-zero result, such as a cancelled dialog, ends here without touching the recent
    // files.
    if (open_dialog(name, &path, &type, types, count) != 0)
        return nullptr;
    // Two types go along: the dialog's type picks out lessons, projects and collectives, while the
    // file's own type decides how a document is loaded.
    void *x = menuload_doload(name, path, type, ldr_filetype(name, path));
    send(x, "vis");
    // Does not depend on x, because lessons, projects and collectives open without returning an
    // object.
    app_recent_add(name, path);
    return x;
}

void *menuload_doload(const char *name, short id, t_fourcc type, t_fourcc filetype)
{
    if (type == k_kLsn) {
        docs_lesson_open(name, id, 1);
        return nullptr;
    }
    if (type == k_kPrj) {
        projects_project_load(name, id);
        return nullptr;
    }
    if (type == k_kivc || type == k_kvac) {
        projects_xpcoll_open(name, id, 0, nullptr);
        return nullptr;
    }
    // A document shown already comes forward (its caller shows it): a
    // second live copy would run its loadbang again.
    if (t_object *open = loader_findtoplevelwindow(name, id))
        return open;
    t_atom args[10];
    crosshatch(args);
    return fileload_extended(name, id, filetype, 10, args, nullptr);
}

// Returns 1 when the file was dealt with as a document or an external, and 0 when it was only
// announced to the "opened" objects, so that the caller can say that nothing opened.
long dropload(const char *name, short id)
{
    char file[MAX_FILENAME_CHARS];
    copy_name(file, name);
    const t_fourcc type = ldr_filetype(file, id);
    if (!in_groups(type, LDR_TYPES_EXTERNALS | k_document_groups)) {
        builtin_opened_load(file, id, type);
        return 0;
    }
    t_atom args[10];
    crosshatch(args);
    if (type == k_kivc || type == k_kvac) {
        path_setdefault(id, 0);
        projects_xpcoll_open(file, id, 10, args);
    } else if (type == k_iLaX) {
        // An external is only loaded, which makes its class available; no object is made and it
        // does not enter the recent files.
        t_symbol *object = nullptr;
        nametab_objectname(file, &object);
        external_load(file, id, object);
        return 1;
    } else if (type == k_JSON || type == k_TEXT || type == k_okvd || type == k_kSnp || type == k_kivb) {
        // Reset here too, because a device or a JSON patcher does not pass through load_messages,
        // and a value left by an earlier file would be taken for this one's.
        ld().to_editor = false;
        void *x = fileload_unique(file, id, type, 1);
        // A text that is no patcher opens in a text editor where there are
        // windows.
        if (!x && ld().to_editor)
            return 1;
        // A file that makes no patcher opened nothing: the "opened" objects
        // hear of it, and the caller says so.
        if (!x) {
            builtin_opened_load(file, id, type);
            return 0;
        }
        send(x, "vis");
    } else if (type == k_kLsn) {
        docs_lesson_open(file, id, 1);
        builtin_opened_load(file, id, type);
        return 1;
    } else if (type == k_kPrj) {
        projects_project_load(file, id);
    } else {
        builtin_opened_load(file, id, type);
        return 0;
    }
    // Reached by collectives, projects and documents that made an object; the other cases have
    // returned above.
    app_recent_add(file, id);
    return 1;
}

void dropload_markready(void)
{
    ld().dropready = true;
}

// Chooses a road by type, guards against recursion, loads, then closes the books in a fixed order.
// After loader_checkrecurse has accepted the name, the code must run through to
// loader_collapserecurse and lowload_postload: an early return in between would leave the name on
// the list and inload set, and later loads would then count as nested.
void *lowload_type(const char *name, short id, t_fourcc type, long argc, t_atom *argv, long open)
{
    if (!name)
        return nullptr;
    t_plan plan;
    switch (type) {
    case k_kivb:
        plan.road = Road::messages;
        plan.binary = true;
        break;
    case k_kSnp:
    case k_JSON:
        // JSON that is no patcher goes down the message road, where it can still open in the text
        // editor if open is set.
        plan.road = patcherseam_dictionaryfile_isjpatcher(name, id) ? Road::json : Road::messages;
        break;
    case k_okvd:
        // Devices are handed over before the recursion check and the loadbang bookkeeping, so
        // neither applies to them here.
        return patcherseam_load_device(name, id, argc, argv);
    case k_VekX:
        plan.road = Road::messages;
        break;
    case k_TEXT:
        plan = text_plan(name, id);
        break;
    default:
        return nullptr;
    }
    // The check uses the name without its folder: when A contains B and B contains A, the third
    // load is refused, and so is a different file that is also named A. Nothing was pushed in that
    // case, so nothing has to be popped.
    if (loader_checkrecurse(gensym(name))) {
        post_recursion(name);
        return nullptr;
    }
    t_loader &s = ld();
    const bool nested = s.inload;
    if (!nested) {
        // Entries left from before must not fire with this document. While loadbangs are suspended
        // the queue is kept, because loadbang_resume will send it.
        if (!s.suspended)
            builtin_loadbang_clearqueue();
        s.inload = true;
    }
    // The page is shown by the kiv object, and the file is still read below; the same flag keeps
    // load_messages from opening it in an editor as well.
    if (plan.docpage) {
        char full[MAX_PATH_CHARS];
        if (path_topathname(id, name, full) == 0)
            if (t_object *kiv = gensym("kiv")->thing; kiv && zgetfn(kiv, gensym("showdoc")))
                object_method(kiv, gensym("showdoc"), gensym(full));
    }
    void *x = nullptr;
    long kind = 0;
    short isnew = 0;
    if (plan.road == Road::json) {
        x = patcherseam_load_namespace(name, id, argc, argv, gensym("#B")->thing);
    } else if (plan.binary && bf_newformat(name, id, &isnew) != 0) {
        x = nullptr; // the reader has said why
    } else if (plan.binary && isnew) {
        x = bf_fastload(name, id, 1, static_cast<short>(argc), argv);
        kind = 2;
    } else {
        x = load_messages(name, id, plan, argc, argv, open);
        kind = plan.binary ? 1 : 0;
    }
    // Comes before lowload_postload, so that an object given up for lack of memory is already null
    // and gets no loadbang.
    x = finish_object(x, name, id, kind);
    loader_collapserecurse();
    lowload_postload(x, nested);
    return x;
}

void lowload_postload(void *object, long nested)
{
    if (nested)
        return;
    t_loader &s = ld();
    // Cleared before the loadbang is sent, so that a file loaded by a loadbang counts as an
    // outermost load and gets a loadbang of its own.
    s.inload = false;
    // While suspended, the queue stays as it is and loadbang_resume delivers it.
    if (s.suspended)
        return;
    eventcontext_begin(EVENTCONTEXT_CLASS_LOADING, EVENTCONTEXT_VARIANT_LOADBANG, nullptr,
                       static_cast<t_object *>(object));
    if (object)
        builtin_loadbang_patcher(static_cast<t_object *>(object));
    builtin_loadbang_clearqueue();
    eventcontext_end();
}

// ---------------------------------------------------------------- loadbang and recursion

long loadbang_suspend(void)
{
    t_loader &s = ld();
    // Only the first of several nested suspensions empties the queue; a later one would throw away
    // entries collected since.
    if (s.suspended == 0)
        builtin_loadbang_clearqueue();
    return ++s.suspended;
}

long loadbang_resume(void)
{
    t_loader &s = ld();
    if (s.suspended > 0)
        --s.suspended;
    // Two suspensions need two resumes: the count goes 2, 1, 0 and the queue is sent at 0. If a
    // load is still running, the sending is left to its lowload_postload.
    if (s.suspended == 0 && !s.inload)
        builtin_loadbang_dequeue();
    return s.suspended;
}

// Returns the previous setting, so that a caller can put it back; load_messages reads it each time
// it reads a file.
long loader_setdisablesetoldreadatom(long flag)
{
    const long previous = ld().oldreadatom_disabled ? 1 : 0;
    ld().oldreadatom_disabled = flag != 0;
    return previous;
}

void loader_startrecursecheck(void)
{
    ld().recursion.clear();
}

// A result of 0 has pushed the name and must be matched by one loader_collapserecurse; a result of
// 1 has changed nothing.
long loader_checkrecurse(t_symbol *name)
{
    std::vector<t_symbol *> &list = ld().recursion;
    for (t_symbol *s : list)
        if (s == name)
            return 1;
    list.push_back(name);
    return 0;
}

void loader_collapserecurse(void)
{
    std::vector<t_symbol *> &list = ld().recursion;
    // The list can be empty here: a document opened through fileload_extended in the middle of
    // another load clears it, and the outer load still pops on its way out.
    if (!list.empty())
        list.pop_back();
}

// Connects the loader to the layers that call it through function tables. Until this has run, the
// class registry has no on-demand load from here and the kiv object lacks the file messages.
void loader_init(void)
{
    objseam_set_loader(&s_loader_seam);
    gsymseam_set_loader(&s_gsym_seam);
    oldclass_set_nametab_aliases(nametab_classaliases);
    path_services_get()->loadfile = loadfile;
    if (t_kivclass *c = preferences_class()) {
        add_kiv_messages(c);
        // The receiver was made before these messages were added, and adding
        // methods may move the class's message list (an object points one
        // entry past its start).
        if (t_object *kiv = kiv_globalreceiver())
            kiv->messlist = c->messlist + 1;
    }
}

} // extern "C"
