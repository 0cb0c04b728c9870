// Commands of the global receiver `kiv` that work on files, patchers,
// colours and the kernel's state: opening patchers under a name, exporting
// a patcher's image, the legacy box palette and colour themes, device files
// for the host application, and small diagnostics.
#include "app/kiv_commands.h"

#include "kernel/seams/app_services.h"

#include "app/interface_glue.h"
#include "app/workspace.h"
#include "kernel/console/reveal.h"
#include "console/kivwindowcontroller.h"
#include "docs/clue/jclue.h"
#include "kernel/files/loader_filetypes.h"
#include "kernel/files/path_internal.h"
#include "kernel/seams/docs_services.h"
#include "kiv.h"
#include "kiv_boxcolor.h"
#include "kiv_class.h"
#include "kiv_compat.h"
#include "kiv_dialog.h"
#include "kiv_dictionary.h"
#include "kiv_digest.h"
#include "kiv_external.h"
#include "kiv_fileformat.h"
#include "kiv_fontpanel.h"
#include "kiv_hashtab.h"
#include "kiv_jcolor.h"
#include "kiv_jdialog.h"
#include "kiv_jmenu.h"
#include "kiv_jmouse.h"
#include "kiv_jpatcher_api.h"
#include "kiv_json.h"
#include "kiv_linklist.h"
#include "kiv_loader.h"
#include "kiv_locate.h"
#include "kiv_memory.h"
#include "kiv_nametab.h"
#include "kiv_objdata.h"
#include "kiv_osutils.h"
#include "kiv_prefs.h"
#include "kiv_quit.h"
#include "kiv_schedule.h"
#include "kiv_style.h"
#include "kiv_symbols.h"
#include "kiv_systemclip.h"
#include "kiv_systime.h"
#include "kiv_through.h"
#include "kiv_translation.h"
#include "model/document/jpatcher_files.h"
#include "model/document/patcher_load.h"
#include "model/editing/retype.h"
#include "model/patcher/jpatcher_traverse.h"
#include "patcher/view/patcherview.h"
#include "kernel/platform/opener.h"
#include "projects/packages.h"
#include "ui/windows/jdialog_credentials.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

// Carries out messages sent to the global receiver by checking their atoms and passing the work to
// the kernel, patcher and window services. kiv_commands_initclass ties each message name to a
// function, and has to run before the messages can arrive. Some commands only queue a second
// function ending in _now, which does the work later. Three pieces of state outlive a call: the
// table of patchers opened by "openfilefront", the jargon dictionary and the hidden-cursor flag.
// The table is filled by m_openfilefront, read through kiv_commands_openfront, and cleared of a
// patcher by m_notify when that patcher is freed.
template <class Fn> method M(Fn f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(f));
}

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// The patchers opened by "openfilefront", by name; kept for the run.
t_hashtab *s_openfront = nullptr;

// ---------------------------------------------------------------- opening patchers under a name

void openfile_now(t_object *, t_symbol *, short argc, t_atom *argv)
{
    // Both the name and the file have to be symbols; anything else is dropped without a message.
    if (argc < 2 || atom_gettype(argv) != A_SYM || atom_gettype(argv + 1) != A_SYM)
        return;
    t_symbol *name = atom_getsym(argv);
    // The name will point at the new patcher, so one that already stands for an object is refused
    // rather than overwritten.
    if (name->thing) {
        error("openfile: %s: symbol in use", name->name);
        return;
    }
    char file[2049];
    std::snprintf(file, sizeof file, "%s", atom_getsym(argv + 1)->name);
    short path = argc > 2 ? short(atom_getlong(argv + 2)) : 0;
    t_fourcc type = 0;
    // Only a file without a folder id is searched for, and only the search yields a type. With an
    // id the file goes straight to fileload below, whatever its kind.
    if (!path) {
        const t_fourcc types[] = {KIV_FOURCC('k', 'i', 'v', 'b'), KIV_FOURCC('T', 'E', 'X', 'T'),
                                  KIV_FOURCC('J', 'S', 'O', 'N'), KIV_FOURCC('k', 'P', 'r', 'j'),
                                  KIV_FOURCC('k', 'Z', 'i', 'p'), KIV_FOURCC('k', 'L', 's', 'n'),
                                  KIV_FOURCC('k', 'P', 'a', 'k')};
        int16_t found = 0;
        if (locatefile_extended(file, &found, &type, types, 7) != 0) {
            error("openfile: %s: file not found", file);
            return;
        }
        path = found;
        // Lessons and projects open by their kind, under no name.
        if (type == KIV_FOURCC('k', 'L', 's', 'n') || type == KIV_FOURCC('k', 'P', 'a', 'k') ||
            type == KIV_FOURCC('k', 'Z', 'i', 'p') || type == KIV_FOURCC('k', 'P', 'r', 'j')) {
            dropload(file, path);
            return;
        }
    }
    // The name is bound only after a successful load; when fileload returns null it stays free for
    // another try.
    if (auto *o = static_cast<t_object *>(fileload(file, path))) {
        object_method(o, sym("front"));
        name->thing = o;
    }
}

// Queues the opening, since nothing here needs its result. m_openfilefront calls openfile_now
// directly instead, because it reads the patcher from the name right afterwards.
void m_openfile(t_object *x, t_symbol *s, long argc, t_atom *argv)
{
    defer(x, M(openfile_now), s, short(argc), argv);
}

void m_openfilefront(t_object *x, t_symbol *s, long argc, t_atom *argv)
{
    if (argc < 2 || atom_gettype(argv) != A_SYM)
        return;
    t_symbol *name = atom_getsym(argv);
    t_object *open = nullptr;
    // A name already in the table only gets its patcher shown again; the file given with the
    // message is not looked at.
    if (s_openfront && hashtab_lookup(s_openfront, name, &open) == 0 && open) {
        object_method(open, sym("vis"));
        return;
    }
    if (!s_openfront) {
        s_openfront = hashtab_new(0);
        // The patchers are their windows': the table never frees them.
        hashtab_flags(s_openfront, CONTAINER_FLAG_REF);
    }
    openfile_now(x, s, short(argc), argv);
    t_object *o = name->thing;
    if (!o)
        return;
    hashtab_store(s_openfront, name, o);
    // Keeps the name with the patcher itself, so that m_notify can get from the freed patcher to
    // its key in the table without searching it.
    object_obex_store(o, sym("openfrontname"), reinterpret_cast<t_object *>(name));
    // Attaching works only on a registered object. When the first try fails, the patcher is
    // registered under a unique name and attached again; without this no "free" notification would
    // come and the table would keep a dead pointer.
    if (object_attach_byptr(x, o) != 0) {
        object_register(sym("nobox"), symbol_unique(), o);
        object_attach_byptr(x, o);
    }
    // The table keeps the patcher: a later "openfile" of the name opens a
    // second copy.
    name->thing = nullptr;
}

// The stored value is a symbol passed off as an object pointer, so it may only be cast back, never
// sent a message. Null means the object did not come from "openfilefront".
t_symbol *openfront_name(t_object *o)
{
    t_object *name = nullptr;
    if (object_obex_lookup(o, sym("openfrontname"), &name) != 0)
        return nullptr;
    return reinterpret_cast<t_symbol *>(name);
}

// Works on names bound by "openfile". A patcher opened by "openfilefront" is not found this way,
// because that command clears the name's pointer once the patcher is in its table.
void m_closefile(t_object *, t_symbol *name)
{
    t_object *o = name ? name->thing : nullptr;
    if (!o || object_classname(o) != sym("jpatcher")) {
        error("closefile: no patcher associated with %s", name ? name->name : "");
        return;
    }
    object_method(o, sym("clean"));
    // Cleared before the free, so that the symbol never points at a patcher that is being
    // destroyed.
    name->thing = nullptr;
    object_free(o);
}

// Called by the objects m_openfilefront attached to. Once a freed patcher's key is gone, the next
// "openfilefront" of that name loads the file again instead of showing a dead window.
void m_notify(t_object *x, t_symbol *, t_symbol *msg, void *sender, void *)
{
    if (msg != sym("free") || !s_openfront || !sender)
        return;
    if (t_symbol *name = openfront_name(static_cast<t_object *>(sender))) {
        hashtab_chuckkey(s_openfront, name);
        object_detach_byptr(x, static_cast<t_object *>(sender));
    }
}

// ---------------------------------------------------------------- images

t_object *first_view(t_object *patcher)
{
    t_object *view = nullptr;
    if (patcher && object_classname(patcher) == sym("jpatcher"))
        view = jpatcher_get_firstview(patcher);
    return view;
}

// Expects the name of an open patcher, then optionally a file, a resolution and four rectangle
// values.
void m_exportimage(t_object *, t_symbol *, long argc, t_atom *argv)
{
    if (argc < 1) {
        error("exportimage: missing arguments\n");
        return;
    }
    t_object *patcher = atom_gettype(argv) == A_SYM ? atom_getsym(argv)->thing : nullptr;
    if (!patcher || object_classname(patcher) != sym("jpatcher")) {
        error("exportimage: no patcher associated with %s",
              atom_gettype(argv) == A_SYM ? atom_getsym(argv)->name : "");
        return;
    }
    t_object *view = first_view(patcher);
    if (!view) {
        error("exportimage: no patcherview for patcher");
        return;
    }
    // Each optional atom is used up only when its type fits, and the later ones move forward. "p
    // 144 0 0 400 300" has no file, so 144 is the dpi and the last four atoms are the rectangle. A
    // rectangle in whole numbers needs the dpi before it: in "p out 0 0 400 300" the first 0 is
    // taken as dpi, three atoms remain and the rectangle stays all zero.
    long i = 1;
    const char *file = "";
    long dpi = 0;
    t_rect r{};
    if (i < argc && atom_gettype(argv + i) == A_SYM)
        file = atom_getsym(argv + i++)->name;
    if (i < argc && atom_gettype(argv + i) == A_LONG)
        dpi = atom_getlong(argv + i++);
    if (argc - i >= 4)
        r = t_rect{atom_getfloat(argv + i), atom_getfloat(argv + i + 1), atom_getfloat(argv + i + 2),
                   atom_getfloat(argv + i + 3)};
    patcherview_doexportimage(view, file, dpi, &r);
}

// ---------------------------------------------------------------- colours and themes

void m_boxcolor(t_object *, long index, long red, long green, long blue, long save)
{
    // Entry 0 can be read by m_getboxcolor but not set here. Of each component only the low byte
    // counts: 255 becomes 0xff00, while 256 becomes 0.
    if (index < 1 || index > 15)
        return;
    // The palette holds 16-bit components; the message gives their high byte.
    const t_rgbcolor c{static_cast<unsigned short>((red & 0xff) << 8),
                       static_cast<unsigned short>((green & 0xff) << 8),
                       static_cast<unsigned short>((blue & 0xff) << 8)};
    boxcolor_setcolor(index, &c, save);
}

// Answers with a "list" message to the object bound to `to`, and does nothing when there is none.
// The shift undoes the one in m_boxcolor: 0xff00 is reported as 255.
void m_getboxcolor(t_object *x, long index, t_symbol *to)
{
    if (index < 0 || index > 15 || !to || !to->thing)
        return;
    t_rgbcolor c{};
    box_getcolor(x, index, &c);
    t_atom av[3];
    atom_setlong(av, c.red >> 8);
    atom_setlong(av + 1, c.green >> 8);
    atom_setlong(av + 2, c.blue >> 8);
    object_method_typed(to->thing, sym("list"), 3, av, nullptr);
}

void m_setcolor(t_object *, t_symbol *, long argc, t_atom *argv)
{
    // Exactly a colour name and four components; a colour without its alpha is ignored.
    if (argc != 5 || atom_gettype(argv) != A_SYM)
        return;
    const t_jrgba c{atom_getfloat(argv + 1), atom_getfloat(argv + 2), atom_getfloat(argv + 3),
                    atom_getfloat(argv + 4)};
    jcolor_setcolor(atom_getsym(argv), &c, nullptr);
}

// The "themes" folder of the interfaces folder; 0 without one.
short themes_folder()
{
    int16_t interfaces = 0, themes = 0;
    if (path_sysnameinpath("interfaces", &interfaces) != 0 || !interfaces) {
        int16_t support = path_getsupportpath();
        if (!support || path_getpath(support, "interfaces", &interfaces) != 0)
            interfaces = 0;
    }
    if (interfaces && path_getpath(interfaces, "themes", &themes) == 0)
        return themes;
    return 0;
}

void m_savetheme(t_object *, t_symbol *, long argc, t_atom *argv)
{
    char name[MAX_PATH_CHARS] = "default.kivtheme";
    short path = 0;
    // A name that resolves to a folder is written there. A bare name keeps folder 0 for now and
    // ends up in the themes folder below. Without a name the user is asked, and a dialog left
    // without a choice writes nothing.
    if (argc > 0 && atom_gettype(argv) == A_SYM) {
        const char *given = atom_getsym(argv)->name;
        if (path_frompotentialpathname(given, &path, name) != 0) {
            std::snprintf(name, sizeof name, "%s", given);
            path = 0;
        }
    } else {
        t_fourcc type = KIV_FOURCC('k', 'v', 'C', 'T'), types[1] = {type};
        if (saveasdialog_extended(name, &path, &type, types, 1) != 0)
            return;
    }
    if (!path)
        path = themes_folder();
    // `path` can still be 0 here when there is no themes folder; the call is made all the same,
    // and a non-zero answer is reported.
    if (jcolor_savetheme(name, path, 2) != 0)
        error("savetheme: %s could not be written", name);
}

void m_loadtheme(t_object *, t_symbol *, long argc, t_atom *argv)
{
    // An empty symbol counts as no name, so it loads the default theme too.
    const char *name = argc > 0 && atom_gettype(argv) == A_SYM && *atom_getsym(argv)->name
                           ? atom_getsym(argv)->name
                           : "default.kivtheme";
    char file[MAX_PATH_CHARS];
    std::snprintf(file, sizeof file, "%s", name);
    short path = themes_folder();
    // A name with a folder, or one on the search path, is found there too.
    int16_t given = 0;
    // The folder and the leaf name are taken over only when the name resolves to a folder;
    // otherwise the name is looked for as given in the themes folder.
    char leaf[MAX_PATH_CHARS];
    if (path_frompotentialpathname(name, &given, leaf) == 0 && given) {
        path = given;
        std::snprintf(file, sizeof file, "%s", leaf);
    }
    // Else the themes folder of each package's interfaces folder, in order.
    bool loaded = jcolor_loadtheme(file, path, 2) == 0;
    // The package list is made only after the first attempt failed, and it is freed here. Its
    // entries are folder ids stored as pointers, hence the cast through an integer. The loop stops
    // at the first package whose theme loads, so earlier packages win.
    if (t_linklist *packages = loaded ? nullptr : packages_createsubpathlist("interfaces", 0)) {
        for (long i = 0; !loaded && i < linklist_getsize(packages); i++) {
            int16_t themes = 0;
            const auto id = int16_t(reinterpret_cast<intptr_t>(linklist_getindex(packages, i)));
            if (id && path_getpath(id, "themes", &themes) == 0 && themes)
                loaded = jcolor_loadtheme(file, themes, 2) == 0;
        }
        object_free(packages);
    }
    // A file that is no theme leaves the colours as they are.
    if (!loaded)
        error("loadtheme: %s is not a colour theme that could be read", name);
    // Runs after a failed load as well.
    kiv_refreshall();
}

// ---------------------------------------------------------------- device files

void put32(std::vector<unsigned char> &out, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// Copies four characters without a terminator, so a tag must have at least four.
void puttag(std::vector<unsigned char> &out, const char *tag)
{
    out.insert(out.end(), tag, tag + 4);
}

// Wraps a patcher file in a device file: a header with the kind, an optional annotation, then the
// file's bytes unchanged. The result is written beside the source.
void m_makeokvd(t_object *, t_symbol *, long argc, t_atom *argv)
{
    const char *kind = "aaaa";
    bool kindword = false;
    if (argc > 0 && atom_gettype(argv) == A_SYM) {
        const std::string k = atom_getsym(argv)->name;
        // Assumed true and taken back in the last branch, so that an empty symbol counts as a kind
        // word and means audio.
        kindword = true;
        if (k.empty() || k == "audio" || k == "a")
            kind = "aaaa";
        else if (k == "midi" || k == "m")
            kind = "mmmm";
        else if (k == "instrument" || k == "i")
            kind = "iiii";
        else
            kindword = false;
    }
    char file[MAX_PATH_CHARS] = "";
    int16_t path = 0;
    std::string annotation;
    const t_fourcc types[] = {KIV_FOURCC('J', 'S', 'O', 'N'), KIV_FOURCC('k', 'i', 'v', 'b'),
                              KIV_FOURCC('T', 'E', 'X', 'T')};
    t_fourcc type = 0;
    // With two atoms, or one that names no kind, the file is searched for. With three or more the
    // order is fixed as kind, file, folder id and annotation, and nothing is searched. What
    // remains, no atoms or a lone kind word, opens the dialog. So "midi tone" searches for "tone"
    // as a MIDI device, while "midi" alone asks for a file.
    if (argc == 2 || (argc == 1 && !kindword)) {
        // A first atom that names no kind is the file itself.
        t_atom *at = argc == 2 && kindword ? argv + 1 : argv;
        std::snprintf(file, sizeof file, "%s", atom_getsym(at)->name);
        if (locatefile_extended(file, &path, &type, types, 3) != 0) {
            error("makeokvd: %s: file not found", file);
            return;
        }
    } else if (argc >= 3) {
        std::snprintf(file, sizeof file, "%s", atom_getsym(argv + 1)->name);
        path = int16_t(atom_getlong(argv + 2));
        if (argc >= 4)
            annotation = atom_getsym(argv + 3)->name;
    } else if (open_dialog(file, &path, &type, const_cast<t_fourcc *>(types), 3) != 0) {
        return;
    }
    char full[MAX_PATH_CHARS] = "";
    if (path_toabsolutesystempath(path, file, full) != 0)
        return;
    std::ifstream in(full, std::ios::binary);
    if (!in)
        return;
    std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An empty source ends here, before the target is opened, so an earlier device file is left as
    // it was.
    if (data.empty())
        return;
    // The length field has 32 bits, so the data is limited to what it can express.
    if (data.size() > 0xffffffffu)
        data.resize(0xffffffffu);
    // Every chunk is a tag, a length and its bytes. The header takes 4 + 4 + 4 = 12 bytes; a
    // 10-byte patcher adds 8 + 10, which makes 30 bytes in all without an annotation.
    std::vector<unsigned char> out;
    puttag(out, "viru");
    put32(out, 4);
    puttag(out, kind);
    if (!annotation.empty()) {
        puttag(out, "anno");
        // The length counts the terminator pushed below: the annotation "hi" is stored with length
        // 3.
        put32(out, uint32_t(annotation.size() + 1));
        out.insert(out.end(), annotation.begin(), annotation.end());
        out.push_back(0);
    }
    puttag(out, "ptch");
    put32(out, uint32_t(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    std::string target = full;
    // The dot must come after the last slash to start an extension. "/a/tone.json" becomes
    // "/a/tone.okvd", but "/a.b/tone" keeps its folder and becomes "/a.b/tone.okvd".
    const size_t dot = target.rfind('.'), slash = target.rfind('/');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        target.erase(dot);
    target += ".okvd";
    // An existing device file of that name is replaced.
    std::ofstream o(target, std::ios::binary | std::ios::trunc);
    if (!o || !o.write(reinterpret_cast<const char *>(out.data()), std::streamsize(out.size()))) {
        error("Could not open %s for writing", target.c_str());
        return;
    }
}

// ---------------------------------------------------------------- diagnostics and small commands

void m_sendtonamed(t_object *, t_symbol *, long argc, t_atom *argv)
{
    if (argc < 2 || atom_gettype(argv) != A_SYM || atom_gettype(argv + 1) != A_SYM)
        return;
    t_object *o = atom_getsym(argv)->thing;
    if (o && !object_isnogood(o))
        object_method_typed(o, atom_getsym(argv + 1), argc - 2, argv + 2, nullptr);
}

void m_printsymvalue(t_object *, t_symbol *s)
{
    if (s)
        post("%s value %lx (%ld)", s->name, long(reinterpret_cast<intptr_t>(s->thing)),
             long(reinterpret_cast<intptr_t>(s->thing)));
}

void m_size(t_object *)
{
    post("%lld symbols in memory", (long long)symtab_total());
}

// The four "test…floats" messages share this function, and the number printed follows the atoms
// received, not the message name. 1.5 and 2 print as "f1=1.500000, f2=2.000000".
void m_testfloats(t_object *, t_symbol *s, long argc, t_atom *argv)
{
    std::string line;
    for (long i = 0; i < argc; i++) {
        char part[64];
        std::snprintf(part, sizeof part, "%sf%ld=%f", i ? ", " : "", i + 1, atom_getfloat(argv + i));
        line += part;
    }
    (void)s;
    post("%s", line.c_str());
}

void m_checkpatcherversion(t_object *, long major)
{
    const long v = kivversion();
    // The version has one hexadecimal digit per part: 0x912 reads as 9.1.2. With it a `major` of 9
    // prints nothing and 10 prints the notice. The mask limits this program's own major number to
    // 15.
    const long mine = (v >> 8) & 0xf;
    if (mine >= major)
        return;
    post("You are opening a patcher or device created with Kiv %ld in an older", major);
    post("version of the software (%ld.%ld.%ld). It's possible that everything", mine, (v >> 4) & 0xf,
         v & 0xf);
    post("will work just fine, but please be aware that some functionality");
    post("may not be backward-compatible. The newest version of the software");
    post("is available from the project's web site");
}

// The text is a constant; callers must neither free nor change it.
const char *m_getpattr_separator(t_object *)
{
    return "::";
}

long m_vstscan_getprogress(t_object *)
{
    // The symbol holds a plain function pointer, not an object, so it is called and never sent a
    // message. -1 says that no scan function is bound, which keeps it apart from a progress of 0.
    auto fn = reinterpret_cast<long (*)(long)>(sym("##setplugpath_vstscan_percent##")->thing);
    return fn ? fn(0) : -1;
}

char *m_vstscan_gettooltip(t_object *)
{
    // Bound in the same way as the progress function; null when there is nothing to show.
    auto fn = reinterpret_cast<char *(*)(long)>(sym("##setplugpath_vstscan_progressmsg##")->thing);
    return fn ? fn(0) : nullptr;
}

void m_dialogsuppress(t_object *, long on)
{
    fileutils_dialogsuppress(on);
}

// Serves both "loadbangsuspend" and "loadbangresume" and tells them apart by the selector. The
// reply atom is set to 0 first, so a caller that reads it does not get a stale value.
void m_loadbang(t_object *, t_symbol *s, long, t_atom *, t_atom *rv)
{
    if (rv)
        atom_setlong(rv, 0);
    if (s == sym("loadbangsuspend"))
        loadbang_suspend();
    else
        loadbang_resume();
}

void m_objectfile(t_object *, t_symbol *a, t_symbol *b, t_symbol *c, t_symbol *d)
{
    // The last argument is a number sent as a symbol: "12" is passed on as 12, and a missing or
    // empty one as 0.
    nametab_add(a, b, c, d && *d->name ? atol(d->name) : 0);
}

void m_searchpathfile(t_object *, t_symbol *s, t_symbol *file)
{
    if (!file)
        return;
    if (s == sym("addfiletosearchpath"))
        path_addfile(file->name);
    else
        path_removefile(file->name);
}

void m_clean(t_object *)
{
    wind_allclean();
}

void m_ignore(t_object *) {}

void m_addobjecttocategory(t_object *, t_symbol *name, t_symbol *category)
{
    objdata_addobjecttocategory(name, category);
}

void m_setbadgeforcategory(t_object *, t_symbol *category, t_symbol *badge)
{
    objdata_setcategorybadge(category, badge);
}

// ---------------------------------------------------------------- more diagnostics, cursor and menus

void m_counter(t_object *)
{
    utils_report();
}

void m_reset(t_object *)
{
    utils_resetcount();
}

void m_goto(t_object *, long month, long day, long year)
{
    // The braces zero the fields not set below, so the time of day is midnight. The count of
    // seconds is printed in hexadecimal.
    t_datetime d{};
    d.year = int32_t(year);
    d.month = int32_t(month);
    d.day = int32_t(day);
    post("%llx", (unsigned long long)systime_datetoseconds(&d));
}

void m_paths(t_object *)
{
    post("-- startup paths:");
    path_printnamed("kiv-startup");
    post("-- search paths:");
    path_printlist(*path_searchlist());
    post("-- help paths:");
    path_printlist(*path_helplist());
    post("-- action paths:");
    path_printlist(*path_startuplist());
    post("-- current default paths:");
    path_printlist(path_defaultlist());
}

void m_hidemenubar(t_object *)
{
    cocoa_utils_showmenubar(0, 0);
}

void m_showmenubar(t_object *)
{
    cocoa_utils_showmenubar(1, 0);
}

// Whether "hidecursor" hid the cursor, so that "showcursor" only undoes it.
bool s_cursorhidden = false;

// A second "hidecursor" is swallowed by the flag, so one "showcursor" is enough however often the
// cursor was hidden.
void m_hidecursor(t_object *)
{
    if (s_cursorhidden)
        return;
    cocoa_utils_hidecursor();
    s_cursorhidden = true;
}

void m_showcursor(t_object *)
{
    if (!s_cursorhidden)
        return;
    cocoa_utils_showcursor();
    s_cursorhidden = false;
}

void m_movecursor(t_object *, long x, long y)
{
    // Packs both coordinates into one number, x in the upper 16 bits and y in the lower: 100 and
    // 50 give 0x00640032. The masks keep a negative y from spilling into x.
    movecursor(((x & 0xffff) << 16) | (y & 0xffff));
}

void m_pupdate(t_object *, long x, long y)
{
    jmouse_setposition_global(int(x), int(y));
}

void m_editmenustatus(t_object *)
{
    cocoa_utils_editmenustatus();
}

void m_updateclippings(t_object *)
{
    jmenu_command_invalidate(sym("pastefrom"), nullptr, nullptr);
}

void m_favoritefont(t_object *, t_symbol *font)
{
    if (font)
        fontpanel_addfavorite(font);
}

void m_setdefaultstylecolor(t_object *, t_symbol *, long argc, t_atom *argv)
{
    if (argc >= 1 && atom_gettype(argv) == A_SYM)
        style_setdefaultvalue(atom_getsym(argv), argc - 1, argv + 1);
}

void m_resetdefaultstyle(t_object *, t_symbol *, long, t_atom *)
{
    style_resetdefault();
}

void refresh_now(t_object *, t_symbol *, short, t_atom *)
{
    kiv_refreshall();
}

// Goes through the low-priority queue, so the windows are not refreshed inside the message that
// asked for it. m_loadtheme calls kiv_refreshall directly instead.
void m_refresh(t_object *x)
{
    defer_low(x, M(refresh_now), nullptr, 0, nullptr);
}

void m_definesubstitution(t_object *, t_symbol *, long argc, t_atom *argv)
{
    // The first symbol is the name being replaced, and all the atoms after it are the replacement;
    // a name without a replacement is ignored.
    if (argc >= 2 && atom_gettype(argv) == A_SYM)
        substitute_set(atom_getsym(argv), argc - 1, argv + 1);
}

void m_fileformat(t_object *, t_symbol *, long argc, t_atom *argv)
{
    if (argc < 2 || atom_gettype(argv) != A_SYM || atom_gettype(argv + 1) != A_SYM)
        return;
    std::vector<t_symbol *> kinds;
    // The kinds start at the fifth atom, and atoms there that are not symbols are skipped.
    for (long i = 4; i < argc; i++)
        if (atom_gettype(argv + i) == A_SYM)
            kinds.push_back(atom_getsym(argv + i));
    // Keeps the list from being empty, so that the call below has at least one entry to point at.
    if (kinds.empty())
        kinds.push_back(sym(""));
    // Missing arguments get defaults: with just two symbols the number is 0, the fourth value is
    // the empty symbol and the list holds one empty symbol.
    fileformat_addmulti(atom_getsym(argv), atom_getsym(argv + 1), argc > 2 ? atom_getlong(argv + 2) : 0,
                        argc > 3 && atom_gettype(argv + 3) == A_SYM ? atom_getsym(argv + 3) : sym(""),
                        long(kinds.size()), kinds.data());
}

void m_testdialog(t_object *, t_symbol *title, t_symbol *text)
{
    char *answer = nullptr;
    const long r = jdialog_showtext(title ? title->name : "", text ? text->name : "", 0, &answer);
    post("result is %d", int(r));
    // The dialog may give back no text; when it does, the block is freed here after printing.
    if (answer) {
        post("and text is %s", answer);
        sysmem_freeptr(answer);
    }
}

void m_midi(t_object *, t_symbol *, long argc, t_atom *argv)
{
    // Looked up on each message, because the object behind the name may come and go; without one
    // the message is dropped.
    t_object *midi = sym("#SM")->thing;
    if (argc >= 1 && atom_gettype(argv) == A_SYM && midi)
        object_method_typed(midi, atom_getsym(argv), argc - 1, argv + 1, nullptr);
}

// ---------------------------------------------------------------- jargon

t_dictionary *s_jargon = nullptr;

void m_definejargon(t_object *, t_symbol *, long argc, t_atom *argv)
{
    // "clear" cannot be defined as a term, because m_jargon takes that word as the order to empty
    // the window.
    if (argc < 2 || atom_gettype(argv) != A_SYM || atom_getsym(argv) == sym("clear"))
        return;
    if (!s_jargon && !(s_jargon = dictionary_new())) {
        error("could not initialize jargon dictionary");
        return;
    }
    long size = 0;
    char *text = nullptr;
    // All atoms after the term are joined into one text, so an explanation of several words needs
    // no quotes.
    if (atom_gettext(argc - 1, argv + 1, &size, &text, 0) == 0 && text) {
        dictionary_appendstring(s_jargon, atom_getsym(argv), text);
        sysmem_freeptr(text);
    }
}

void m_killjargon(t_object *)
{
    if (s_jargon)
        object_free(reinterpret_cast<t_object *>(s_jargon));
    // Reset so that a later "definejargon" starts a new dictionary instead of writing to the freed
    // one.
    s_jargon = nullptr;
}

// The explanation of a term shows in the clue window, under the term;
// "clear" (or no term) empties it.
void m_jargon(t_object *, t_symbol *, long argc, t_atom *argv)
{
    if (!s_jargon)
        return;
    if (argc < 1 || atom_gettype(argv) != A_SYM || atom_getsym(argv) == sym("clear")) {
        jclue_writetext(-1, "", "");
        return;
    }
    // A term without an explanation leaves the clue window as it is.
    const char *text = nullptr;
    if (dictionary_getstring(s_jargon, atom_getsym(argv), &text) == 0 && text)
        jclue_writetext(-1, atom_getsym(argv)->name, text);
}

// ---------------------------------------------------------------- the browser

void launch_now(t_object *, t_symbol *s, short, t_atom *)
{
    // A message is outside input: only a well-formed address reaches the
    // desktop's opener, and as one argument, never through a shell.
    std::string why;
    const int err = opener_open(s ? s->name : "", &why);
    if (err != 0)
        error("Kiv could not launch URL. err = %d (%s)", err, why.c_str());
}

// The first argument's text as a symbol (a number becomes its text), handed
// to the deferred step; nothing without an argument.
void defer_with_first_text(t_object *x, method now, long argc, t_atom *argv)
{
    if (argc < 1)
        return;
    // A symbol's text is its name: the message-text form would escape the
    // characters an address may hold ("$", quotes).
    if (atom_gettype(argv) == A_SYM) {
        // The text travels in the selector's place with no atoms, which is why launch_now and
        // htmlref_now read it from `s`.
        defer_medium(x, now, atom_getsym(argv), 0, nullptr);
        return;
    }
    long size = 0;
    char *text = nullptr;
    if (atom_gettext(1, argv, &size, &text, 0) != 0 || !text)
        return;
    // Turned into a symbol before the buffer is freed: the deferred step runs after this function
    // has returned and may not point into the buffer.
    t_symbol *s = sym(text);
    sysmem_freeptr(text);
    defer_medium(x, now, s, 0, nullptr);
}

void m_launchbrowser(t_object *x, t_symbol *, long argc, t_atom *argv)
{
    defer_with_first_text(x, M(launch_now), argc, argv);
}

// ---------------------------------------------------------------- revealing files

void reveal(short path, const char *name)
{
    // The file manager's side is the `workspace` class's; without it nothing
    // is shown.
    t_object *ws = static_cast<t_object *>(object_new(sym("nobox"), sym("workspace")));
    if (!ws)
        return;
    // The folder id is widened to pointer size because object_method passes its arguments untyped.
    // The workspace object serves this one call and is freed right after it.
    object_method(ws, sym("revealinfinder"), reinterpret_cast<void *>(long(path)), const_cast<char *>(name));
    object_free(ws);
}

void m_reveal(t_object *x, t_symbol *file)
{
    char name[MAX_PATH_CHARS];
    std::snprintf(name, sizeof name, "%s", file ? file->name : "");
    int16_t path = 0;
    t_fourcc type = 0;
    // The empty name is tested first, so it is reported without a search. No type list is given,
    // so the search is not narrowed to certain kinds of file.
    if (!*name || locatefile_extended(name, &path, &type, nullptr, 0) != 0) {
        // Prints the name as it was sent and not the local buffer, which was handed to the search.
        object_warn(x, "Could not locate file at path %s", file ? file->name : "");
        return;
    }
    reveal(path, name);
}

// Every external object under the support folder, at any depth, that its
// bundle does not mark as one of the program's own. A bundle is a folder:
// what is inside it is not walked.
void m_reportnonfactoryexternals(t_object *)
{
    char full[MAX_PATH_CHARS] = "";
    if (path_toabsolutesystempath(path_getsupportpath(), "", full) != 0 || !*full)
        return;
    t_fourcc types[16];
    const short ntypes = ldr_typelist(LDR_TYPES_EXTERNALS, types);
    std::error_code ec;
    std::filesystem::recursive_directory_iterator it(
        full, std::filesystem::directory_options::skip_permission_denied, ec),
        end;
    // The error code takes the place of exceptions: when stepping fails, the walk ends quietly
    // with what was printed so far.
    for (; !ec && it != end; it.increment(ec)) {
        const std::filesystem::path p = it->path();
        // The suffix alone decides. An entry that is not an external is skipped, but if it is a
        // folder its contents are still visited.
        const t_fourcc type = ldr_suffixtype(p.extension().string().c_str());
        if (!type || std::find(types, types + ntypes, type) == types + ntypes)
            continue;
        // Comes before the next `continue`, so a bundle stays closed even when its parent folder
        // cannot be turned into an id.
        if (it->is_directory(ec))
            it.disable_recursion_pending();
        short folder = 0;
        char ignored[MAX_FILENAME_CHARS];
        if (path_frompathname(p.parent_path().string().c_str(), &folder, ignored) != 0)
            continue;
        const std::string name = p.filename().string();
        // Anything but "yes" is reported, and that includes a bundle without the property.
        if (classfilename_getproperty_forfile(sym(name.c_str()), folder, sym("vlufactoryexternal")) !=
            sym("yes"))
            post("%s: non-factory external\n", name.c_str());
    }
}

// The support folder, shown selected in the folder that holds it.
void m_reveal_resources(t_object *)
{
    char name[MAX_FILENAME_CHARS] = "";
    short parent = 0;
    // Without a parent folder there is nothing to select the support folder in, so the command
    // does nothing.
    if (path_getname(path_getsupportpath(), name, &parent) < 0 || !parent)
        return;
    reveal(parent, name);
}

// ---------------------------------------------------------------- boxes of open-front patchers

void tinge(t_symbol *, long argc, t_atom *argv, bool always)
{
    if (argc < 2 || atom_gettype(argv) != A_SYM)
        return;
    // Only patchers opened by "openfilefront" are found; one opened by "openfile" is not in that
    // table.
    t_object *patcher = kiv_commands_openfront(atom_getsym(argv));
    if (!patcher)
        return;
    // At most 256 boxes; the names beyond are left out.
    std::vector<t_object *> boxes;
    // The limit counts the boxes found, not the names given; a name without a box takes up no
    // place.
    for (long i = 1; i < argc && boxes.size() < 256; i++)
        if (atom_gettype(argv + i) == A_SYM)
            if (t_object *b = jpatcher_getnamedbox(patcher, atom_getsym(argv + i)))
                boxes.push_back(b);
    if (boxes.empty())
        return;
    // "showtinge" shows the boxes in any case, "tinge" leaves that to object_show_ifvisible.
    if (always)
        object_show(long(boxes.size()), boxes.data(), nullptr);
    else
        object_show_ifvisible(long(boxes.size()), boxes.data(), nullptr);
}

void m_tinge(t_object *, t_symbol *s, long argc, t_atom *argv)
{
    tinge(s, argc, argv, false);
}

void m_showtinge(t_object *, t_symbol *s, long argc, t_atom *argv)
{
    tinge(s, argc, argv, true);
}

// ---------------------------------------------------------------- device files, back

void m_openokvd(t_object *, t_symbol *, long argc, t_atom *argv)
{
    char name[MAX_PATH_CHARS] = "";
    int16_t path = 0;
    t_fourcc type = KIV_FOURCC('o', 'k', 'v', 'd'), types[1] = {type};
    // A missing or empty name opens the dialog; a given name must be found or the command ends
    // with an error.
    if (argc > 0 && atom_gettype(argv) == A_SYM && *atom_getsym(argv)->name) {
        std::snprintf(name, sizeof name, "%s", atom_getsym(argv)->name);
        if (locatefile_extended(name, &path, &type, types, 1) != 0) {
            error("openokvd: %s: file not found", name);
            return;
        }
    } else if (open_dialog(name, &path, &type, types, 1) != 0) {
        return;
    }
    t_handle data = nullptr;
    if (loader_loadokvd_tohandle(name, path, &data) != 0 || !data) {
        error("openokvd: %s is not a device file", name);
        return;
    }
    if (t_object *p = lowload_jpatcher_fromokvd_data("testdevice", *data, sysmem_handlesize(data), nullptr))
        object_method(p, sym("vis"));
    // Runs whether or not a patcher could be made from the data. It has to stay behind the call
    // above, which reads through the handle.
    sysmem_freehandle(data);
}

// ---------------------------------------------------------------- the console, sends, support

void m_clearkivwindow(t_object *)
{
    kivwindowcontroller_clearall();
}

void m_handleremotesend(t_object *, t_symbol *, long argc, t_atom *argv)
{
    if (argc < 2 || atom_gettype(argv) != A_SYM || atom_gettype(argv + 1) != A_SYM)
        return;
    t_object *o = atom_getsym(argv)->thing;
    // The class is checked because the next line casts to t_through; an object of another class
    // would be read with the wrong layout. The validity test comes first, since asking for the
    // class name already reads the object.
    if (!o || object_isnogood(o) || object_classname(o) != sym("through"))
        return;
    through_scheduler_sendit(reinterpret_cast<t_through *>(o), nullptr, nullptr, 0, atom_getsym(argv + 1),
                             argc - 2, argv + 2);
}

long m_dictionarytosignedtext(t_object *, const char *key, t_dictionary *d, t_handle h)
{
    return jcrypto_dictionarytosignedtext(key, d, h);
}

long m_signedtexttodictionary(t_object *, const char *key, const char *text, long length, t_dictionary **d)
{
    return jcrypto_signedtexttodictionary(key, text, length, d);
}

// One message per entry, named by the entry's path, in the list's order.
void send_recent(t_symbol *name, void (*getlist)(long *, t_atom **))
{
    t_object *to = name ? name->thing : nullptr;
    if (!to)
        return;
    // Both start out empty, so a getter that leaves them alone leads to no message and no free.
    long n = 0;
    t_atom *av = nullptr;
    getlist(&n, &av);
    for (long i = 0; i < n; ++i)
        object_method_typed(to, atom_getsym(av + i), 0, nullptr, nullptr);
    // The array filled by `getlist` belongs to this function, while the symbols in it do not.
    if (av)
        sysmem_freeptr(av);
}

void m_sendrecentlist(t_object *, t_symbol *name)
{
    send_recent(name, app_recent_getlist);
}

void m_sendrecentprojectlist(t_object *, t_symbol *name)
{
    send_recent(name, app_recent_project_getlist);
}

void m_setrefgensourcepath(t_object *, t_symbol *path)
{
    object_refpage_setsourcepath(path);
}
void m_setrefgendestinationpath(t_object *, t_symbol *path)
{
    object_refpage_setdestinationpath(path);
}
void m_setrefgentestpath(t_object *, t_symbol *path)
{
    object_refpage_settestpath(path);
}
void m_invalidaterefcache(t_object *)
{
    object_refpage_invalidate_cache();
}

void m_openrefbar(t_object *, t_symbol *)
{
    // The reference bar does nothing in this system.
}

void m_copysupportinfo(t_object *)
{
    // Collects everything in one dictionary, writes it as JSON and puts the text on the clipboard.
    // The dictionary lives until the end, because the writer reads it.
    t_dictionary *d = dictionary_new();
    if (!d)
        return;
    dictionary_appendsym(d, sym("version"), sym(KIV_VERSION_STRING));
    dictionary_appendsym(d, sym("platform"), sym("linux"));
    dictionary_appendsym(d, sym("arch"), sym("x64"));
    dictionary_appendsym(d, sym("osversion"), sym(juce::SystemStats::getOperatingSystemName().toRawUTF8()));
    // The scheduler's and the mixer's settings under the names a support
    // request reads them by, which are not all the preferences' own.
    t_object *kiv = sym("kiv")->thing;
    // Without a bound `kiv` object both helpers give 0, so the report keeps all its entries rather
    // than losing some.
    auto attr_long = [kiv](const char *name) { return kiv ? object_attr_getlong(kiv, sym(name)) : 0; };
    auto attr_float = [kiv](const char *name) { return kiv ? object_attr_getfloat(kiv, sym(name)) : 0.0; };
    dictionary_appendlong(d, sym("eventinterval"), attr_long("eventinterval"));
    dictionary_appendfloat(d, sym("schedinterval"), preferences_getfloat("setinterval"));
    dictionary_appendsym(d, sym("overdrive"), sym(g_kiv_wantpreempt ? "on" : "off"));
    // In each pair the first name is the key in the report and the second the preference it is
    // read from.
    const char *throttles[][2] = {
        {"pollthrottle", "setpollthrottle"},
        {"queuethrottle", "setqueuethrottle"},
        {"sysqelemthrottle", "setsysqelemthrottle"},
    };
    for (const auto &t : throttles)
        dictionary_appendlong(d, sym(t[0]), preferences_getlong(t[1]));
    dictionary_appendfloat(d, sym("refreshrate"), preferences_getfloat("refreshrate"));
    dictionary_appendfloat(d, sym("schedslop"), preferences_getfloat("setslop"));
    dictionary_appendlong(d, sym("eventprobing"), preferences_getlong("eventprobing"));
    dictionary_appendsym(d, sym("mixerparallel"), sym(attr_long("mixerparallel") ? "on" : "off"));
    dictionary_appendlong(d, sym("mixercrossfade"), attr_long("mixergbitmode"));
    dictionary_appendfloat(d, sym("mixerlatency"), attr_float("mixerlatency"));
    dictionary_appendfloat(d, sym("mixerramptime"), attr_float("mixerramptime"));
    for (const char *pref : {"videoengine", "glengine"}) {
        t_symbol *v = preferences_getsym(pref);
        // A preference that is not set is reported as an empty symbol, so the key is there in any
        // case.
        dictionary_appendsym(d, sym(pref), v ? v : sym(""));
    }
    if (t_dictionary *packages = packages_cloneinfo(1))
        dictionary_appenddictionary(d, sym("packages"), reinterpret_cast<t_object *>(packages));
    t_jsonwriter *w = jsonwriter_new();
    t_handle out = nullptr;
    // Each step runs only when the one before succeeded, so a failure leaves the clipboard as it
    // was. The text must be taken before the writer is freed below.
    if (w && jsonwriter_writedictionary(w, d) == 0 && jsonwriter_getoutput(w, &out) == 0 && out && *out)
        systemclip_puttext_open(*out, long(std::strlen(*out)));
    if (w)
        jsonwriter_free(w);
    object_free(reinterpret_cast<t_object *>(d));
}

void m_openprojecturl(t_object *, t_symbol *, long argc, t_atom *argv)
{
    if (argc < 1 || atom_gettype(argv) != A_SYM || !std::strstr(atom_getsym(argv)->name, "http")) {
        error("openprojecturl: malformed URL");
        return;
    }
    // The outside URL loader class is not part of this system.
    t_object *url = static_cast<t_object *>(object_new(sym("box"), sym("kivurl")));
    if (!url) {
        error("openprojecturl: no URL loader to fetch %s", atom_getsym(argv)->name);
        return;
    }
    object_free(url);
}

void log_hello(t_object *, t_symbol *s, short, t_atom *)
{
    cpost("%s\n", s ? s->name : "");
}

void m_testschedulepurge(t_object *)
{
    // Freeing an owner purges what it scheduled: no line is ever logged.
    t_object *one = static_cast<t_object *>(object_new(sym("nobox"), sym("string")));
    if (one) {
        schedule_defer(one, M(log_hello), 1000000, sym("hello"), 0, nullptr);
        object_free(one);
    }
    // Three owners with growing delays are freed in the order they were made, which exercises the
    // purge with several entries waiting at once. An owner that could not be made is skipped in
    // both loops.
    const char *texts[] = {"hello again", "hello", "again"};
    t_object *three[3] = {};
    for (int i = 0; i < 3; i++)
        if ((three[i] = static_cast<t_object *>(object_new(sym("nobox"), sym("string")))))
            schedule_defer(three[i], M(log_hello), 1000000 * (i + 1), sym(texts[i]), 0, nullptr);
    for (t_object *o : three)
        if (o)
            object_free(o);
}

// ---------------------------------------------------------------- classes, audio, documentation, servers

void m_printproperty(t_object *, t_symbol *cls, t_symbol *property)
{
    // A missing class, a missing argument and an unset property all end in a null `v`, and then
    // nothing is printed.
    t_kivclass *c = cls ? class_findbyname(sym("box"), cls) : nullptr;
    t_symbol *v = c && property ? class_getproperty(c, property) : nullptr;
    if (v)
        post("property %s of %s is %s", property->name, cls->name, v->name);
}

void m_externs(t_object *)
{
    post("%s", str_tr("Installed external objects"));
    long n = 0;
    t_symbol **names = nullptr;
    if (class_namespace_getclassnames(sym("box"), &n, &names) != 0)
        return;
    for (long i = 0; i < n; i++) {
        t_kivclass *c = class_findbyname(sym("box"), names[i]);
        const short path = c ? class_getpath(c) : 0;
        // The sign of the folder id picks the case: 0 has no place to show and is skipped, a
        // negative id is a folder that can be turned into a path, and a positive one is reported
        // as coming from a collective.
        if (!path)
            continue;
        if (path < 0) {
            char folder[MAX_PATH_CHARS] = "";
            path_toabsolutesystempath(path, "", folder);
            std::string full = folder;
            // Adds a slash only where none is there, so the printed path has no double one.
            if (full.empty() || full.back() != '/')
                full += "/";
            post(" %s", (full + names[i]->name).c_str());
        } else {
            post(" %s (%s)", names[i]->name, str_tr("installed from a collective"));
        }
    }
    if (names)
        sysmem_freeptr(names);
}

void m_dspstatus(t_object *, t_symbol *, long, t_atom *)
{
    if (t_object *dsp = sym("dsp")->thing) {
        object_method_typed(dsp, sym("status"), 0, nullptr, nullptr);
        return;
    }
    // Making an oscillator loads the audio engine, where there is one.
    if (t_object *osc = static_cast<t_object *>(object_new(sym("box"), sym("cycle~")))) {
        // The symbol is looked up again, because its object may have come into being while the
        // oscillator was made. The oscillator must live until the status message is sent, so it is
        // freed last.
        if (t_object *dsp = sym("dsp")->thing)
            object_method_typed(dsp, sym("status"), 0, nullptr, nullptr);
        object_free(osc);
    }
}

void htmlref_now(t_object *x, t_symbol *s, short, t_atom *)
{
    char name[MAX_PATH_CHARS];
    // The object's name is completed to the name of its reference file: "cycle~" is searched for
    // as "cycle~.kivref.xml".
    std::snprintf(name, sizeof name, "%s.kivref.xml", s ? s->name : "");
    int16_t path = 0;
    t_fourcc type = 0;
    char full[MAX_PATH_CHARS] = "";
    if (locatefile_extended(name, &path, &type, nullptr, 0) == 0 &&
        path_toabsolutesystempath(path, name, full) == 0) {
        t_atom a;
        atom_setsym(&a, sym(full));
        // Both the search and the path conversion must succeed before the page is requested; the
        // receiver gets the full path in a "showdoc" message to itself.
        object_method_typed(x, sym("showdoc"), 1, &a, nullptr);
        return;
    }
    post("Kiv could not locate %s.kivref.xml", s ? s->name : "");
    post("Please make sure that the xml object ");
    post("reference is in the Kiv search path.");
}

void m_htmlref(t_object *x, t_symbol *, long argc, t_atom *argv)
{
    // Shares its helper with m_launchbrowser, so a name given as a number is accepted here too.
    defer_with_first_text(x, M(htmlref_now), argc, argv);
}

// The allocator's benchmark, on the main thread: four series of sizes,
// each allocation and free timed.
void m_membench(t_object *)
{
    struct Series {
        long lo, hi;
        const char *entering;
    } series[] = {{0, 32750, "entering getbytes iteration in %s thread%s\n"},
                  {32752, 65502, "entering 1. > getbytes iteration in %s thread%s\n"},
                  {1048576, 2097151, "entering 2. > getbytes iteration in %s thread%s\n"},
                  {20971521, 22020096, "entering 3. > getbytes iteration in %s thread%s\n"}};
    cpost("membench: overdrive is %s\n", preferences_getlong("overdrive") ? "on" : "off");
    // The fixed seed gives the same sizes in each run, which makes two runs comparable.
    juce::Random random(0);
    for (const Series &s : series) {
        cpost(s.entering, "main", "");
        double longestAlloc = 0, totalAlloc = 0, longestFree = 0, totalFree = 0;
        long longestAllocSize = 0, longestFreeSize = 0;
        double totalSize = 0;
        const int n = 10240;
        for (int i = 0; i < n; i++) {
            // The upper end of a JUCE range is left out, so 1 is added to make `hi` itself
            // possible.
            const long size = random.nextInt(juce::Range<int>(int(s.lo), int(s.hi) + 1));
            const double t0 = systimer_gettime();
            // The block is never written to, so only the two calls are timed. The middle time
            // stamp ends the allocation and starts the free.
            t_ptr p = sysmem_newptr(size);
            const double t1 = systimer_gettime();
            sysmem_freeptr(p);
            const double t2 = systimer_gettime();
            if (t1 - t0 > longestAlloc) {
                longestAlloc = t1 - t0;
                longestAllocSize = size;
            }
            if (t2 - t1 > longestFree) {
                longestFree = t2 - t1;
                longestFreeSize = size;
            }
            totalAlloc += t1 - t0;
            totalFree += t2 - t1;
            totalSize += double(size);
        }
        // The longest times are printed with the block size at which they occurred, the averages
        // over all 10240 rounds of the series.
        cpost("%s thread, SYSMEM_ONLY_MALLOC_POOL enabled: longest alloc %f ms (%ld bytes), average %f ms "
              "(%f bytes); "
              "longest free %f ms (%ld bytes), average %f ms\n",
              "main", longestAlloc, longestAllocSize, totalAlloc / n, totalSize / n, longestFree,
              longestFreeSize, totalFree / n);
    }
}

// ---------------------------------------------------------------- patchers to snippets

void convert_folder(const juce::File &from, const juce::File &to)
{
    // Lists one level only; the function calls itself for the folders and so rebuilds the same
    // tree under `to`.
    for (const juce::File &f : from.findChildFiles(juce::File::findFilesAndDirectories, false)) {
        if (f.isDirectory()) {
            const juce::File sub = to.getChildFile(f.getFileName());
            // The subfolder is made before its contents are known, so a folder without patchers
            // leaves an empty one behind.
            if (sub.createDirectory())
                convert_folder(f, sub);
            continue;
        }
        char name[MAX_PATH_CHARS];
        short path = 0;
        t_fourcc type = 0;
        // The detected type decides, not the suffix: only files recognised as JSON are converted
        // and the rest are passed over.
        if (path_frompathname(f.getFullPathName().toRawUTF8(), &path, name) != 0 ||
            fileformat_filetype(name, path, &type, nullptr, 0, 1) != 0 ||
            type != KIV_FOURCC('J', 'S', 'O', 'N'))
            continue;
        const juce::File copy = to.getChildFile(f.getFileNameWithoutExtension() + ".kivsnip");
        if (!f.copyFileTo(copy))
            continue;
        // The copy needs a folder id and name of its own, as the patcher functions do not take a
        // full path.
        char cname[MAX_PATH_CHARS];
        short cpath = 0;
        if (path_frompathname(copy.getFullPathName().toRawUTF8(), &cpath, cname) != 0)
            continue;
        // Loaded and saved again, so that the snippet is in today's form.
        if (t_object *p = jpatcher_load(cname, cpath, 0, nullptr)) {
            // The patcher is shown, saved over the copy and freed again. A copy that cannot be
            // loaded stays as the plain copy made above.
            object_method(p, sym("vis"));
            jpatcher_saveto(p, nullptr, cname, cpath, 0);
            object_free(p);
        }
    }
}

void m_kivpat_to_kivsnip(t_object *, t_symbol *, long, t_atom *)
{
    short source = 0;
    // The folder choice and both paths are settled before anything is created, so a cancelled
    // dialog leaves no trace on the desktop.
    if (getfolder(&source) != 0 || !source)
        return;
    char full[MAX_PATH_CHARS] = "";
    if (path_toabsolutesystempath(source, "", full) != 0)
        return;
    char desktop[MAX_PATH_CHARS] = "";
    if (path_toabsolutesystempath(path_desktopfolder(), "", desktop) != 0 || !*desktop)
        return;
    const juce::File base(juce::String::fromUTF8(desktop));
    juce::File dest = base.getChildFile("Converted Snippets");
    // Takes the first free name, so an earlier conversion is never written into: "Converted
    // Snippets", then "Converted Snippets 1", "Converted Snippets 2" and so on.
    for (int n = 1; dest.exists(); n++)
        dest = base.getChildFile("Converted Snippets " + juce::String(n));
    if (!dest.createDirectory())
        return;
    convert_folder(juce::File(juce::String::fromUTF8(full)), dest);
}
} // namespace

// The pointer is only lent: the patcher belongs to its window, and its entry goes when m_notify
// hears of its end. Look it up again for each use instead of keeping it.
t_object *kiv_commands_openfront(t_symbol *name)
{
    t_object *o = nullptr;
    if (!s_openfront || !name || hashtab_lookup(s_openfront, name, &o) != 0)
        return nullptr;
    return o;
}

void kiv_commands_initclass(t_kivclass *c)
{
    // What "reveal" and the windows' reveal commands create.
    workspace_initclass();
    // A service that needs a login asks the user through these symbols.
    sym("name+password")->thing =
        reinterpret_cast<t_object *>(reinterpret_cast<void *>(jdialog_getnameandpassword));
    // This symbol and the one above hold plain functions dressed up as objects. Whoever reads them
    // has to cast back and call, never send a message.
    sym("name+password+remember")->thing =
        reinterpret_cast<t_object *>(reinterpret_cast<void *>(jdialog_getnameandpasswordandremember));
    // M removes the functions' signatures, so the type list after each name is all that tells the
    // dispatcher how to call them. Change a parameter list and its types together, because the
    // compiler cannot notice a mismatch.
    class_addmethod(c, M(m_openfile), "openfile", A_GIMME, 0);
    class_addmethod(c, M(m_openfilefront), "openfilefront", A_GIMME, 0);
    class_addmethod(c, M(m_closefile), "closefile", A_SYM, 0);
    class_addmethod(c, M(m_notify), "notify", A_CANT, 0);
    class_addmethod(c, M(m_exportimage), "exportimage", A_GIMME, 0);
    class_addmethod(c, M(m_boxcolor), "boxcolor", A_LONG, A_LONG, A_LONG, A_LONG, A_LONG, 0);
    class_addmethod(c, M(m_getboxcolor), "getboxcolor", A_LONG, A_SYM, 0);
    class_addmethod(c, M(m_setcolor), "setcolor", A_GIMME, 0);
    class_addmethod(c, M(m_savetheme), "savetheme", A_GIMME, 0);
    class_addmethod(c, M(m_loadtheme), "loadtheme", A_GIMME, 0);
    class_addmethod(c, M(m_makeokvd), "makeokvd", A_GIMME, 0);
    class_addmethod(c, M(m_sendtonamed), "sendtonamed", A_GIMME, 0);
    class_addmethod(c, M(m_printsymvalue), "printsymvalue", A_SYM, 0);
    class_addmethod(c, M(m_size), "size", 0);
    for (const char *n : {"test2floats", "test3floats", "test4floats", "test5floats"})
        class_addmethod(c, M(m_testfloats), n, A_GIMME, 0);
    class_addmethod(c, M(m_checkpatcherversion), "checkpatcherversion", A_CANT, 0);
    class_addmethod(c, M(m_getpattr_separator), "getpattr_separator", A_CANT, 0);
    class_addmethod(c, M(m_vstscan_getprogress), "vstscan_getprogress", A_CANT, 0);
    class_addmethod(c, M(m_vstscan_gettooltip), "vstscan_gettooltip", A_CANT, 0);
    // The argument is optional: without one the function gets 0, which is passed on as off.
    class_addmethod(c, M(m_dialogsuppress), "testing_dialogsuppress", A_DEFLONG, 0);
    class_addmethod(c, M(m_loadbang), "loadbangsuspend", A_GIMMEBACK, 0);
    class_addmethod(c, M(m_loadbang), "loadbangresume", A_GIMMEBACK, 0);
    class_addmethod(c, M(m_objectfile), "objectfile", A_SYM, A_SYM, A_DEFSYM, A_DEFSYM, 0);
    class_addmethod(c, M(m_searchpathfile), "addfiletosearchpath", A_SYM, 0);
    class_addmethod(c, M(m_searchpathfile), "removefilefromsearchpath", A_SYM, 0);
    class_addmethod(c, M(m_clean), "clean", 0);
    class_addmethod(c, M(m_counter), "counter", 0);
    class_addmethod(c, M(m_reset), "reset", 0);
    class_addmethod(c, M(m_goto), "goto", A_LONG, A_LONG, A_LONG, 0);
    class_addmethod(c, M(m_paths), "paths", 0);
    class_addmethod(c, M(m_hidemenubar), "hidemenubar", 0);
    class_addmethod(c, M(m_showmenubar), "showmenubar", 0);
    class_addmethod(c, M(m_hidecursor), "hidecursor", 0);
    class_addmethod(c, M(m_showcursor), "showcursor", 0);
    class_addmethod(c, M(m_movecursor), "movecursor", A_DEFLONG, A_DEFLONG, 0);
    class_addmethod(c, M(m_pupdate), "pupdate", A_LONG, A_LONG, 0);
    class_addmethod(c, M(m_editmenustatus), "editmenustatus", 0);
    class_addmethod(c, M(m_updateclippings), "updateclippings", 0);
    class_addmethod(c, M(m_favoritefont), "favoritefont", A_SYM, 0);
    class_addmethod(c, M(m_setdefaultstylecolor), "setdefaultstylecolor", A_GIMME, 0);
    class_addmethod(c, M(m_resetdefaultstyle), "resetdefaultstyle", A_GIMME, 0);
    class_addmethod(c, M(m_refresh), "refresh", 0);
    class_addmethod(c, M(m_definesubstitution), "definesubstitution", A_GIMME, 0);
    class_addmethod(c, M(m_fileformat), "fileformat", A_GIMME, 0);
    class_addmethod(c, M(m_testdialog), "testdialog", A_SYM, A_SYM, 0);
    class_addmethod(c, M(m_midi), "midi", A_GIMME, 0);
    class_addmethod(c, M(m_definejargon), "definejargon", A_GIMME, 0);
    class_addmethod(c, M(m_killjargon), "killjargon", 0);
    class_addmethod(c, M(m_jargon), "jargon", A_GIMME, 0);
    // Two spellings of the same command, like "htmlref" and "html_ref" further down.
    class_addmethod(c, M(m_launchbrowser), "launchbrowser", A_GIMME, 0);
    class_addmethod(c, M(m_launchbrowser), "launch_browser", A_GIMME, 0);
    class_addmethod(c, M(m_reveal), "reveal", A_SYM, 0);
    class_addmethod(c, M(m_reveal_resources), "reveal_resources", 0);
    class_addmethod(c, M(m_tinge), "tinge", A_GIMME, 0);
    class_addmethod(c, M(m_showtinge), "showtinge", A_GIMME, 0);
    class_addmethod(c, M(m_openokvd), "openokvd", A_GIMME, 0);
    class_addmethod(c, M(m_clearkivwindow), "clearkivwindow", 0);
    class_addmethod(c, M(m_handleremotesend), "handleremotesend", A_GIMME, 0);
    class_addmethod(c, M(m_dictionarytosignedtext), "dictionarytosignedtext", A_CANT, 0);
    class_addmethod(c, M(m_signedtexttodictionary), "signedtexttodictionary", A_CANT, 0);
    class_addmethod(c, M(m_sendrecentlist), "sendrecentlist", A_SYM, 0);
    class_addmethod(c, M(m_sendrecentprojectlist), "sendrecentprojectlist", A_SYM, 0);
    class_addmethod(c, M(m_openrefbar), "openrefbar", A_SYM, 0);
    class_addmethod(c, M(m_copysupportinfo), "copysupportinfotoclipboard", 0);
    class_addmethod(c, M(m_openprojecturl), "openprojecturl", A_GIMME, 0);
    class_addmethod(c, M(m_testschedulepurge), "testschedulepurge", 0);
    class_addmethod(c, M(m_printproperty), "printproperty", A_SYM, A_SYM, 0);
    class_addmethod(c, M(m_externs), "externs", 0);
    class_addmethod(c, M(m_dspstatus), "dspstatus", A_GIMME, 0);
    class_addmethod(c, M(m_htmlref), "htmlref", A_GIMME, 0);
    class_addmethod(c, M(m_htmlref), "html_ref", A_GIMME, 0);
    class_addmethod(c, M(m_membench), "membench", 0);
    class_addmethod(c, M(m_kivpat_to_kivsnip), "kivpat_to_kivsnip", A_GIMME, 0);
    class_addmethod(c, M(m_reportnonfactoryexternals), "reportnonfactoryexternals", 0);
    class_addmethod(c, M(m_addobjecttocategory), "addobjecttocategory", A_SYM, A_SYM, 0);
    class_addmethod(c, M(m_setbadgeforcategory), "setbadgeforcategory", A_SYM, A_SYM, 0);
    // The reference generator's folders and the documentation cache.
    class_addmethod(c, M(m_setrefgensourcepath), "setrefgensourcepath", A_DEFSYM, 0);
    class_addmethod(c, M(m_setrefgendestinationpath), "setrefgendestinationpath", A_DEFSYM, 0);
    class_addmethod(c, M(m_setrefgentestpath), "setrefgentestpath", A_DEFSYM, 0);
    class_addmethod(c, M(m_invalidaterefcache), "invalidaterefcache", 0);
    // These names are accepted and do nothing. Without the entries the class would not know the
    // messages, and sending one would be an error.
    for (const char *n :
         {"buildcollective",   "updatepath",        "newfilebrowser",       "packagebrowser",
          "showmatrixprobe",   "showwiretaps",      "showwatchpoints",      "refgen",
          "ref_generate",      "db.filter",         "db.flushorphans",      "db.object_addinternal",
          "db.addvirtual",     "db.object_typed",   "db.addobjectmetadata", "db.addmetadata",
          "db.updatemetadata", "db.exportmetadata", "db.importmetadata",    "db.log",
          "db.dump",           "db.search"})
        class_addmethod(c, M(m_ignore), n, 0);
}
