// The patcher class's message table: every message a patcher answers,
// registered in one pass in its fixed order, and the handlers of the
// messages that belong to the patcher as a container of nested patchers
// (imbed, allowmod, the no-edit marks, the subpatcher query).
//
// A message whose handler comes with a later part of the model is entered
// here with a stand-in that says it is not available; the part that brings
// the handler adds it again under the same name, which replaces the
// stand-in and keeps the message's place in the table.
#include "model/patcher/jpatcher_messages.h"

#include "model/patcher/jpatcher_internal.h"
#include "model/document/jpatcher_paste.h"
#include "model/patcher/jpatcher_traverse.h"
#include "model/patcher/patcher_seams.h"

#include <array>
#include <cstring>
#include <utility>

namespace
{

enum t_kind : int {
    K_NONE,
    K_LONG,
    K_FLOAT,
    K_SYM,
    K_DEFLONG,
    K_DEFSYM,
    K_GIMME,
    K_GIMMEBACK,
    K_CANT,
    K_LONGLONG,
};

struct t_entry {
    const char *name;
    t_kind kind;
};

// The declaration order. The fifteen old creation messages follow
// "scalefonts"; "noedit" and "allowedit" are added among the attributes.
constexpr t_entry k_table[] = {
    // the patcher as a container
    {"assist", K_CANT},
    {"imbed", K_CANT},
    {"allowmod", K_CANT},
    {"resolveconflicts", K_NONE},
    {"getsnippetinfo", K_CANT},
    {"inletinfo", K_CANT},
    // document format
    {"appendtodictionary", K_CANT},
    {"saveattributes", K_CANT},
    // boxes and cords
    {"newobject", K_GIMMEBACK},
    {"newpatchline", K_GIMMEBACK},
    {"connect", K_GIMME},
    {"disconnect", K_GIMME},
    {"sendpatchline", K_GIMME},
    {"remove", K_GIMME},
    {"replace", K_GIMME},
    {"deleteobj", K_CANT},
    {"objectname", K_GIMME},
    {"hidden", K_GIMME},
    {"fasten", K_GIMME},
    {"pop", K_DEFLONG},
    {"lcolor", K_LONG},
    {"background", K_NONE},
    {"noclick", K_NONE},
    {"linefromobjects", K_CANT},
    {"baglines", K_CANT},
    {"restorelines", K_CANT},
    {"freelinesconnectedto", K_CANT},
    // scripting
    {"script", K_GIMME},
    // stacking and geometry
    {"moveboxes", K_GIMME},
    {"sizeboxes", K_GIMME},
    {"bringtofront", K_GIMME},
    {"sendtoback", K_GIMME},
    {"bringforward", K_GIMME},
    {"sendbackward", K_GIMME},
    {"includebg", K_GIMME},
    {"excludebg", K_GIMME},
    {"offset", K_LONGLONG},
    {"border", K_LONG},
    {"boxspan", K_CANT},
    {"newboxgroup", K_GIMME},
    // drop-to-create
    {"acceptsdrag", K_CANT},
    {"couldacceptdrag", K_CANT},
    {"dragenter", K_CANT},
    {"dragmove", K_CANT},
    {"dragexit", K_CANT},
    {"dragdrop", K_CANT},
    {"dragfail", K_CANT},
    {"insertdrag", K_CANT},
    {"isindrop", K_CANT},
    {"drag_attr_dollarargs", K_CANT},
    {"drag_attr_noargs", K_CANT},
    {"drag_attr_values", K_CANT},
    {"drag_attr_attrui", K_CANT},
    {"drag_attreditor", K_CANT},
    {"drag_message", K_CANT},
    {"drag_patcher_abstraction", K_CANT},
    {"drag_patcher_subpatcher", K_CANT},
    {"drag_patcher_insert", K_CANT},
    {"drag_patcher_bpatcher", K_CANT},
    {"drag_patcher_open", K_CANT},
    {"drag_object_new", K_CANT},
    {"drag_prototype", K_CANT},
    {"drag_snippet", K_CANT},
    {"drag_clipping_patcher", K_CANT},
    {"drag_clipping_bpatcher", K_CANT},
    {"drag_clipping_open", K_CANT},
    {"drag_file_message", K_CANT},
    {"drag_image_fpic", K_CANT},
    {"drag_image_embedded", K_CANT},
    {"drag_audiofile_sound", K_CANT},
    {"drag_movie_playlist", K_CANT},
    {"drag_dict_playlist", K_CANT},
    {"drag_audiofile_sfplay", K_CANT},
    {"drag_audiofile_buffer", K_CANT},
    {"drag_patcher_pfft", K_CANT},
    {"drag_patcher_poly", K_CANT},
    {"drag_audioplugin_vst", K_CANT},
    {"drag_movie_imovie", K_CANT},
    {"drag_movie_qtmovie", K_CANT},
    {"drag_javascript_jsui", K_CANT},
    {"drag_javascript_js", K_CANT},
    {"drag_text_text", K_CANT},
    {"drag_shader_shader", K_CANT},
    {"drag_shader_slab", K_CANT},
    {"drag_pass", K_CANT},
    {"drag_model", K_CANT},
    {"drag_material", K_CANT},
    {"drag_vekdsp", K_CANT},
    {"drag_vekvzt", K_CANT},
    {"drag_webpage_jweb", K_CANT},
    {"drag_folder_umenu", K_CANT},
    {"drag_folder_folder", K_CANT},
    {"drag_color_bg", K_CANT},
    {"drag_color_editingbg", K_CANT},
    {"drag_url", K_CANT},
    {"drag_kivfortarn_okvd", K_CANT},
    {"drag_kivfortarn", K_CANT},
    {"drag_patcher_dictionary", K_CANT},
    // notifications
    {"snaptogrid_notify", K_CANT},
    {"notify", K_CANT},
    {"patchernotify", K_CANT},
    {"notifypreview", K_CANT},
    // dependencies
    {"dependency", K_GIMME},
    {"updatedependencies", K_NONE},
    {"getdependencylist", K_CANT},
    // walks, search, hit testing
    {"dumpboxes", K_NONE},
    {"iterate", K_CANT},
    {"traverse", K_CANT},
    {"traverseunique", K_CANT},
    {"traverseclear", K_CANT},
    {"subpatcher", K_CANT},
    {"getboxnames", K_CANT},
    {"getnamedbox", K_CANT},
    {"setrock", K_CANT},
    {"find", K_CANT},
    {"hittest", K_CANT},
    {"getneighbors", K_CANT},
    {"findconnected", K_CANT},
    // windows, views, loadbang
    {"dispose", K_NONE},
    {"frontcoll", K_CANT},
    {"setcoll", K_CANT},
    {"wclose", K_NONE},
    {"fullscreen", K_LONG},
    {"topmost", K_LONG},
    {"savewindow", K_CANT},
    {"getnextloadbang", K_CANT},
    {"setnextloadbang", K_CANT},
    {"loadbang", K_NONE},
    {"closebang", K_NONE},
    {"brgb", K_GIMME},
    {"brgba", K_GIMME},
    {"grabfocus", K_GIMME},
    {"mousedoubleclick", K_CANT},
    {"dblclick", K_CANT},
    {"editobject", K_CANT},
    {"vis", K_CANT},
    {"ownervis", K_CANT},
    {"front", K_NONE},
    {"frontnocheck", K_NONE},
    {"select", K_NONE},
    {"scale", K_CANT},
    {"scalefonts", K_FLOAT},
    // the old creation messages
    {"button", K_GIMME},
    {"toggle", K_GIMME},
    {"slider", K_GIMME},
    {"message", K_GIMME},
    {"newobj", K_GIMME},
    {"newex", K_GIMME},
    {"comment", K_GIMME},
    {"number", K_GIMME},
    {"flonum", K_GIMME},
    {"inlet", K_GIMME},
    {"outlet", K_GIMME},
    {"user", K_GIMME},
    {"bpatcher", K_GIMME},
    {"vpicture", K_GIMME},
    {"preset", K_GIMME},
    {"window", K_GIMME},
    {"setbglock", K_LONG},
    {"view", K_GIMME},
    {"makeview", K_CANT},
    {"getnthview", K_NONE},
    {"selectbox", K_GIMME},
    {"candisplayview", K_CANT},
    {"getboxview", K_CANT},
    // files, names and help
    {"dirty", K_NONE},
    {"clean", K_NONE},
    {"write", K_NONE},
    {"writeas", K_NONE},
    {"patcher", K_GIMME},
    {"p", K_GIMME},
    {"path", K_NONE},
    {"filename", K_CANT},
    {"getname", K_CANT},
    {"setname", K_CANT},
    {"settitle", K_CANT},
    {"extension", K_CANT},
    {"pupdate", K_CANT},
    {"filechanged", K_CANT},
    {"setclass", K_CANT},
    {"clearclass", K_CANT},
    {"openoriginal", K_CANT},
    {"openparent", K_CANT},
    {"opentoppatcher", K_CANT},
    {"listfiles", K_NONE},
    {"helpname", K_NONE},
    {"getmenuclassname", K_CANT},
    {"savetohandle", K_CANT},
    {"savetarndevicetohandle", K_CANT},
    {"buildtohandle", K_CANT},
    {"classupdate", K_CANT},
    {"updatepathids", K_CANT},
    {"releaseresources", K_CANT},
    {"getdontshowsubpatcher", K_CANT},
    {"setdontshowsubpatcher", K_CANT},
    {"lockdown", K_NONE},
    {"pastefrompatcher", K_CANT},
    // workspace data and crash recovery
    {"getkivworkspacedata", K_CANT},
    {"restorefromkivworkspace", K_CANT},
    {"restorefromkivworkspace_initsubpatcher", K_CANT},
    {"notifykivworkspacechange", K_CANT},
    // projects, devices, parameters, the signal chain
    {"defineattributes", K_CANT},
    {"getcompiledflag", K_CANT},
    {"setcompiledflag", K_CANT},
    {"getdspchain", K_CANT},
    {"setdspchain", K_CANT},
    {"getassoc", K_CANT},
    {"setassoc", K_CANT},
    {"addpvar", K_CANT},
    {"deletepvar", K_CANT},
    {"embedproject", K_CANT},
    {"gethub", K_CANT},
    {"makemixerpatcherowner", K_CANT},
    {"showproject", K_CANT},
    {"getproject", K_CANT},
    {"signal_getcpuusage", K_CANT},
    {"getoverriddenprototype", K_CANT},
    {"holdsokvd", K_CANT},
    {"getplugdevice", K_CANT},
    {"isintarn", K_CANT},
    {"isinkivtilde", K_CANT},
    {"startprogress", K_CANT},
    {"stopprogress", K_CANT},
    {"backtodefault", K_DEFSYM},
    {"preparetofree", K_CANT},
    // inspector, context menu, transforms, tabs
    {"setundoredopos", K_FLOAT},
    {"setclassnamespace", K_SYM},
    {"getlinecount", K_NONE},
    {"origin", K_LONGLONG},
    {"error", K_GIMME},
    {"errorwithlink", K_GIMME},
    {"getparent", K_CANT},
    {"getvnewobj", K_CANT},
    {"getfreed", K_CANT},
    {"getlocked", K_CANT},
    {"getvnewobjparent", K_CANT},
    {"inspector_rect", K_CANT},
    {"inspector_color", K_CANT},
    {"inspector_title", K_CANT},
    {"inspector_customize", K_CANT},
    {"inspector_fontattr", K_CANT},
    {"inspector_toolbarid", K_CANT},
    {"contextmenu", K_CANT},
    {"excludetoolbaritem", K_CANT},
    {"includetoolbaritem", K_CANT},
    {"transfprm_subpatcher_enable", K_CANT},
    {"gettabpatcherbyname", K_CANT},
    {"gettabpatcherbyindex", K_CANT},
};

constexpr size_t k_count = std::size(k_table);

t_jpatcher *jp(t_object *x)
{
    return reinterpret_cast<t_jpatcher *>(x);
}

bool is_patcher(t_object *x)
{
    return x && object_classname(x) == gensym("jpatcher");
}

// The patcher holding the box, or null.
t_object *box_patcher(t_object *box)
{
    return box ? reinterpret_cast<t_jbox *>(box)->patcher : nullptr;
}

t_object *parent_of(t_object *patcher)
{
    return box_patcher(jp(patcher)->box);
}

void unavailable(t_object *x, const char *name)
{
    object_error(x, "patcher: the message \"%s\" is not available", name);
}

// Messages users can send say so; internal messages, which other code sends
// to find out whether a service is there, answer nothing, as a patcher
// without that service does.
template <size_t I> void *later_fn(t_object *x)
{
    if (k_table[I].kind != K_CANT)
        unavailable(x, k_table[I].name);
    return nullptr;
}

template <size_t... I> std::array<method, sizeof...(I)> make_later(std::index_sequence<I...>)
{
    return {reinterpret_cast<method>(&later_fn<I>)...};
}

// ---------------------------------------------------------------- handlers

void *m_assist(t_object *, void *, long, long, char *)
{
    return nullptr;
}

void *m_inletinfo(t_object *, void *, long, char *)
{
    return nullptr;
}

// The dependency-conflict editor is a window of the view layer; there is
// none to show on this platform's headless model.
void m_resolveconflicts(t_object *x)
{
    unavailable(x, "resolveconflicts");
}

// Answers the patcher's snippet information (a dictionary it owns), made
// on first use.
void *m_getsnippetinfo(t_object *x)
{
    t_jpatcher *p = jp(x);
    if (!p->snippetinfo)
        p->snippetinfo = dictionary_new();
    return p->snippetinfo;
}

// A patcher answers itself as its one subpatcher: a box holding a patcher
// holds it as its object, and the walks ask that object for its subpatchers.
void *m_subpatcher(t_object *x, long index, void *)
{
    return index == 0 ? x : nullptr;
}

long imbed_box(void *box, void *containing)
{
    static t_symbol *const s_imbed = gensym("imbed");
    if (box && zgetfn(static_cast<t_object *>(box), s_imbed))
        object_method(box, s_imbed, containing);
    return 0;
}

void *m_getparent(t_object *x, t_object **out)
{
    if (out)
        *out = parent_of(x);
    return nullptr;
}

void *m_getvnewobj(t_object *x, t_object **out)
{
    if (out)
        *out = jp(x)->box;
    return nullptr;
}

void *m_getvnewobjparent(t_object *x, t_object **out)
{
    if (out)
        *out = parent_of(x);
    return nullptr;
}

void *m_getfreed(t_object *x, long *out)
{
    if (out)
        *out = jp(x)->freed || jp(x)->freeing;
    return nullptr;
}

void *m_getlocked(t_object *x, long *out)
{
    if (out)
        *out = jp(x)->locked;
    return nullptr;
}

t_atom_long m_getlinecount(t_object *x)
{
    return jp(x)->lines ? linklist_getsize(jp(x)->lines) : 0;
}

void m_error(t_object *x, t_symbol *, long argc, t_atom *argv)
{
    char *text = nullptr;
    long size = 0;
    if (argc > 0 && atom_gettext(argc, argv, &size, &text, 0) == 0 && text) {
        object_error(x, "%s", text);
        sysmem_freeptr(text);
    }
}

method own_handler(const char *name)
{
    struct t_own {
        const char *name;
        method fn;
    };
    static const t_own k_own[] = {
        {"assist", jp_method(m_assist)},
        {"imbed", jp_method(jpatcher_imbed)},
        {"allowmod", jp_method(jpatcher_allowmod)},
        {"resolveconflicts", jp_method(m_resolveconflicts)},
        {"getsnippetinfo", jp_method(m_getsnippetinfo)},
        {"inletinfo", jp_method(m_inletinfo)},
        {"subpatcher", jp_method(m_subpatcher)},
        {"getparent", jp_method(m_getparent)},
        {"getvnewobj", jp_method(m_getvnewobj)},
        {"getvnewobjparent", jp_method(m_getvnewobjparent)},
        {"getfreed", jp_method(m_getfreed)},
        {"getlocked", jp_method(m_getlocked)},
        {"getlinecount", jp_method(m_getlinecount)},
        {"error", jp_method(m_error)},
        {"errorwithlink", jp_method(m_error)},
    };
    for (const t_own &o : k_own)
        if (std::strcmp(o.name, name) == 0)
            return o.fn;
    return nullptr;
}

void add(t_kivclass *c, method fn, const char *name, t_kind kind)
{
    switch (kind) {
    case K_NONE:
        class_addmethod(c, fn, name, 0);
        break;
    case K_LONG:
        class_addmethod(c, fn, name, A_LONG, 0);
        break;
    case K_FLOAT:
        class_addmethod(c, fn, name, A_FLOAT, 0);
        break;
    case K_SYM:
        class_addmethod(c, fn, name, A_SYM, 0);
        break;
    case K_DEFLONG:
        class_addmethod(c, fn, name, A_DEFLONG, 0);
        break;
    case K_DEFSYM:
        class_addmethod(c, fn, name, A_DEFSYM, 0);
        break;
    case K_GIMME:
        class_addmethod(c, fn, name, A_GIMME, 0);
        break;
    case K_GIMMEBACK:
        class_addmethod(c, fn, name, A_GIMMEBACK, 0);
        break;
    case K_CANT:
        class_addmethod(c, fn, name, A_CANT, 0);
        break;
    case K_LONGLONG:
        class_addmethod(c, fn, name, A_LONG, A_LONG, 0);
        break;
    }
}

// No-edit marks over a tree: the traversal reaches every patcher below.
void set_noedit_below(t_object *patcher)
{
    if (is_patcher(patcher))
        jpatcher_traverse(patcher, jpatcher_noedit_fun, nullptr, nullptr);
}

} // namespace

extern "C" {

long jpatcher_messages_count(void)
{
    return long(k_count);
}

const char *jpatcher_messages_name(long index)
{
    return (index >= 0 && index < long(k_count)) ? k_table[index].name : nullptr;
}

void jpatcher_messages_addedit(t_kivclass *c)
{
    if (!c)
        return;
    class_addmethod(c, jp_method(jpatcher_noedit), "noedit", A_CANT, 0);
    class_addmethod(c, jp_method(jpatcher_allowedit), "allowedit", A_CANT, 0);
}

void jpatcher_messages_addmethods(t_kivclass *c)
{
    if (!c)
        return;
    static const std::array<method, k_count> s_later = make_later(std::make_index_sequence<k_count>{});
    for (size_t i = 0; i < k_count; i++) {
        method fn = own_handler(k_table[i].name);
        add(c, fn ? fn : s_later[i], k_table[i].name, k_table[i].kind);
    }
}

void jpatcher_noedit(t_object *x)
{
    if (is_patcher(x))
        set_noedit_below(x);
}

void jpatcher_allowedit(t_object *x, t_symbol *how)
{
    if (is_patcher(x) && how == gensym("gently"))
        jpatcher_traverse(x, jpatcher_allowedit_fun, nullptr, nullptr);
}

void jpatcher_imbed(t_object *x, t_object *box)
{
    if (!is_patcher(x) || !box)
        return;
    t_jpatcher *p = jp(x);
    // The same box announcing itself again (it rebuilt its inlets and
    // outlets) is not a second box.
    if (p->box && p->box != box && !p->editedabstraction) {
        object_error(x, "patcher: already in a box");
        return;
    }
    p->box = box;
    if (p->boxes)
        linklist_funall(p->boxes, imbed_box, box);
    static t_symbol *const s_imbed = gensym("imbed");
    jpatcher_patchernotify(x, s_imbed);
    object_notify(x, s_imbed, box);
    t_object *outer = box_patcher(box);
    if (is_patcher(outer)) {
        t_jpatcher *o = jp(outer);
        if (!p->noedit)
            p->noedit = o->noedit;
        if (!p->abstraction)
            p->abstraction = o->abstraction;
        if (!p->editedabstraction)
            p->editedabstraction = o->editedabstraction;
        if (p->tabimpl)
            patcherseam_tabimpl_addtab(p->tabimpl, outer);
    }
}

void jpatcher_allowmod(t_object *x)
{
    if (!is_patcher(x))
        return;
    t_object *p = x;
    // Up to the nearest patcher with a file of its own; a cycle of boxes
    // cannot hang the walk.
    for (int guard = 0; guard < 100000 && !jp(p)->path; guard++) {
        t_object *up = parent_of(p);
        if (!up)
            break;
        p = up;
    }
    jp(p)->editedabstraction = 1;
    jpatcher_traverse_flags(p, jpatcher_allowmod_fun, nullptr, nullptr, JPATCHER_TRAVERSE_NOABSTRACTIONS);
    // The warning of the older format is a clue text of the documentation,
    // which offers none yet: nothing is shown.
}

} // extern "C"
