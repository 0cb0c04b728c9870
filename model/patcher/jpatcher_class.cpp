// The patcher class: its set-up, the class-wide state that patchers share,
// the patcher ids and the initial values of a patcher's record.

#include "kernel/prefs/style_generation.h"
#include "kiv_translation.h"
#include "model/boxes/jbox_cords.h"
#include "model/document/jpatcher_files.h"
#include "model/patcher/jpatcher_inspector.h"
#include "model/patcher/jpatcher_internal.h"
#include "model/patcher/jpatcher_script.h"
#include "model/patcher/jpatcher_messages.h"
#include "model/patcher/jpatcher_names.h"
#include "model/document/jpatcher_paste.h"
#include "model/document/jpatcher_workspace.h"
#include "model/patcher/jpatcher_traverse.h"
#include "model/patcher/jpatcher_window.h"
#include "model/periphery/jpatcher_drop.h"
#include "model/periphery/wiretap.h"
#include "model/editing/filedrop.h"
#include "model/patcher/patcher_seams.h"

#include <cstddef>
#include <cstdio>
#include <vector>

// Null until jpatcher_initclass has registered the class; that function and jpatcher_getattrorder
// both test it to tell whether set-up has got that far.
t_kivclass *s_jpatcher_class = nullptr;
// Maps a patcher's id to the patcher by reference. It is made during class set-up, so
// jpatcher_registerpatcherid does nothing before then.
t_hashtab *s_patcherid_to_patcher = nullptr;
// Null before class set-up and again after jpatcher_quittask; jpatcher_table_release accepts a
// null table, so patchers may still be freed at either time.
t_hashtab *g_globalpatchernames = nullptr;
t_atom_long s_jpatcher_instances = 0;
t_atom_long s_jpatcher_bytecount = 0;
long g_dont_show_subpatchers = 0;
t_jrgba s_jpatcher_boguscolor = {0.73, 0.62, 0.52, 0.35};

namespace
{

t_atom_long s_patcherid_counter = 1;
// Attribute names in the order they were first pushed, each held once.
std::vector<t_symbol *> s_attrorder;

// Interned once at set-up so later lookups find them made.
const char *const k_premade[] = {"filechanged",
                                 "##nextobexprototype##",
                                 "##mixerengineinstance##",
                                 "##pluginterface##",
                                 "##plugdevice##",
                                 "viewownswindow",
                                 "#S",
                                 "pluginterface",
                                 "plugcontext",
                                 "##obexprototype##",
                                 "inhibit_subpatcher_vis",
                                 "###pluginvol###",
                                 "###pluginfilename###",
                                 "###dropitem###",
                                 "param_valuechanged",
                                 "logfilename",
                                 "subpatchers",
                                 "defaultupdatetransaction",
                                 "patcherattrchange",
                                 "notifypreview",
                                 "styles",
                                 "projectpatcher",
                                 "saveundostack",
                                 "snippetinfo",
                                 "enabletransparentbgwithtitlebar"};

// The style colours as the style layer declares them, in its order.
const char *const k_style_attrs[] = {"bgcolor",         "bgfillcolor",      "color",
                                     "elementcolor",    "selectioncolor",   "accentcolor",
                                     "stripecolor",     "textcolor",        "textcolor_inverse",
                                     "darkcolor",       "lightcolor",       "patchlinecolor",
                                     "clearcolor",      "locked_bgcolor",   "enabletransparentbgwithtitlebar",
                                     "editing_bgcolor", "textjustification"};

// Adapts jpatcher_quittask, which takes no argument, to the one-argument callback that the quit
// task calls.
void quittask_trampoline(void *)
{
    jpatcher_quittask();
}

// The transforms run with the class's transform machinery.

t_object *sticky_long(const char *name, long value)
{
    t_atom a;
    atom_setlong(&a, value);
    return attribute_new_atoms(name, gensym("long"), 0, 1, &a);
}

// Called by the queue element that jpatcher_initfields makes with the patcher as its argument;
// jpatcher_freefields unsets that element before the record goes, so x is still valid here.
void redraw_service(t_jpatcher *x, void *)
{
    if (x)
        jpatcher_redrawqfn(&x->ob);
}

// A lookup result of 0 means the object defaults hold the colour, and it then replaces all four
// given components; otherwise the given ones come back unchanged.
t_jrgba default_colour(const char *attr, double r, double g, double b, double a)
{
    t_jrgba c = {r, g, b, a};
    t_jrgba d;
    if (patcherseam_objdefaults_getcolor(gensym(attr), &d) == 0)
        c = d;
    return c;
}

// The global style's value when the object defaults have none.
t_jrgba style_default_colour(const char *attr, t_jrgba fallback)
{
    t_jrgba d;
    if (patcherseam_objdefaults_getcolor(gensym(attr), &d) == 0)
        return d;
    // The value is read back through ap and n, not av, since the call receives the addresses of
    // both and may change them.
    t_atom av[4];
    t_atom *ap = av;
    long n = 4;
    if (style_getvalueof(style_getglobal(), gensym(attr), gensym(attr), gensym("default"), &n, &ap,
                         nullptr) == 0 &&
        n >= 3) {
        // Three atoms are enough, so a colour stored without alpha is accepted, while one or two
        // atoms give the fallback.
        jpatcher_atoms_to_colour(n, ap, &d);
        return d;
    }
    return fallback;
}

} // namespace

void jpatcher_attrorder_push(t_symbol *name)
{
    // Symbols are interned, so comparing pointers compares names. A repeated name keeps its first
    // place: pushing color, bgcolor, color leaves color, bgcolor.
    for (t_symbol *s : s_attrorder)
        if (s == name)
            return;
    s_attrorder.push_back(name);
}

// Hands out a copy of the order in an array the caller must free with sysmem_freeptr; the symbols
// in it are shared and must not be freed. Returns 0 on success, -2 for a null argument, -1 before
// the class exists and -4 when memory runs out. After -1 or -4 the count is 0 and the array null,
// because both are cleared first and the count is set last.
t_kiv_err jpatcher_getattrorder(long *count, t_symbol ***names)
{
    if (!count || !names)
        return -2;
    *count = 0;
    *names = nullptr;
    if (!s_jpatcher_class)
        return -1;
    const long n = static_cast<long>(s_attrorder.size());
    *names = static_cast<t_symbol **>(sysmem_newptr(n * static_cast<long>(sizeof(t_symbol *))));
    if (!*names)
        return -4;
    for (long i = 0; i < n; i++)
        (*names)[i] = s_attrorder[static_cast<size_t>(i)];
    *count = n;
    return 0;
}

// Sets up the class and the tables patchers share. A second call returns at once, while a failed
// class_new leaves the class null, so a later call tries again.
void jpatcher_initclass(void)
{
    if (s_jpatcher_class)
        return;
    t_symbol *nobox = gensym("nobox");
    t_kivclass *c = class_new("jpatcher", jp_method(jpatcher_new), jp_method(jpatcher_free),
                              static_cast<long>(sizeof(t_jpatcher)), nullptr, A_GIMME, 0);
    if (!c)
        return;
    // Tells the class where each record keeps its obex pointer; it is taken with offsetof, so
    // fields may move within t_jpatcher without a change here.
    class_obexoffset_set(c, offsetof(t_jpatcher, obex));

    jpatcher_addattrs_first(c);
    g_globalpatchernames = hashtab_new(0);
    // Other components find the table by this name; the registry's answer is
    // the object they then hold.
    if (t_object *r = object_register(nobox, gensym("__pattr_marker_tab"),
                                      reinterpret_cast<t_object *>(g_globalpatchernames)))
        g_globalpatchernames = reinterpret_cast<t_hashtab *>(r);
    jpatcher_class_style_init(c);
    // Runs after the style set-up, since only names the class already has as attributes enter the
    // order, and before the remaining attributes are added.
    for (const char *name : k_style_attrs)
        if (class_attr_get(c, gensym(name)))
            jpatcher_attrorder_push(gensym(name));
    for (const char *name : {"locked_bgcolor", "editing_bgcolor"})
        if (class_attr_get(c, gensym(name)))
            class_attr_addattr_parse(c, name, "selfsave", gensym("long"), 0, "1");
    jpatcher_addattrs_rest(c);
    jpatcher_messages_addedit(c);

    patcherseam_quittask_install(quittask_trampoline, nullptr);

    // Until the matching class_sticky_clear, methods added to the class take the undocumented
    // attribute. Moving a registration across either call changes whether it gets that mark.
    class_sticky(c, gensym("sticky_method"), gensym("undocumented"), sticky_long("undocumented", 1));
    jpatcher_messages_addmethods(c);
    patcherseam_class_addtransform(c, jp_method(jpatcher_transform_tobpatcher), "transform_tobpatcher", nullptr,
                                   str_tr("Patcher to Bpatcher"));
    patcherseam_class_addtransform(c, jp_method(jpatcher_transform_tosubpatcher), "transform_tosubpatcher",
                                   "transfprm_subpatcher_enable",
                                   str_tr("Abstraction to Embedded Subpatcher"));
    class_sticky_clear(c, gensym("sticky_method"), gensym("undocumented"));
    class_register(nobox, c);
    // Set before the set-up below, so code called from there already finds the class and a nested
    // jpatcher_initclass returns at once.
    s_jpatcher_class = c;

    for (const char *s : k_premade)
        gensym(s);

    s_patcherid_to_patcher = hashtab_new(497);
    hashtab_readonly(s_patcherid_to_patcher, 1);
    // The table only refers to patchers. Without this flag, clearing or freeing it could free
    // patchers that others still own.
    hashtab_flags(s_patcherid_to_patcher, CONTAINER_FLAG_REF);

    patcherseam_companions_initclass();
    // Creating, removing and pasting boxes and cords, and the notifications
    // boxes and cords send their patcher.
    jpatcher_editing_init();
    // Cords with a watchpoint make their probe.
    wiretap_init();
    // The handlers of the files, walks, windows and loadbang messages take
    // their places in the table, so that no message of a built part is left
    // with its stand-in.
    jpatcher_files_init();
    jpatcher_traverse_addmethods(c);
    jpatcher_names_addmethods(c);
    jpatcher_window_addmethods(c);
    jpatcher_drop_addmethods(c);
    jpatcher_filedrop_addmethods(c);
    jpatcher_services_addmethods(c);
    jpatcher_workspace_addmethods(c);
    jpatcher_inspector_addmethods(c);
}

// Lets go of the names table when the application quits. The global is nulled before the table is
// taken apart, so a second call does nothing and a patcher freed later doesn't look itself up in a
// freed table.
void jpatcher_quittask(void)
{
    if (!g_globalpatchernames)
        return;
    t_hashtab *t = g_globalpatchernames;
    g_globalpatchernames = nullptr;
    // The entries are references: clearing frees none of the patchers.
    hashtab_clear(t);
    // Unregistered before it is freed, so the name can't lead other components to a dead table.
    object_unregister(reinterpret_cast<t_object *>(t));
    object_free(t);
}

// Moves the totals by a signed number of patchers: a delta of 2 with 1000 bytes adds 2 instances
// and 2000 bytes, and a delta of -1 takes away 1 and 1000. The instance count changes on each
// call, the byte total only while debugging is enabled.
void jpatcher_countinstance(long delta, t_atom_long bytes)
{
    s_jpatcher_instances += delta;
    if (patcherseam_kivdebug_isenabled())
        s_jpatcher_bytecount += delta * bytes;
    patcherseam_kivdebug_setformat("jpatcher_instances", "%ld", static_cast<long>(s_jpatcher_instances));
    patcherseam_kivdebug_setformat("jpatcher_bytecount", "%ld", static_cast<long>(s_jpatcher_bytecount));
}

// ---------------------------------------------------------------- patcher ids

t_symbol *jpatcher_nextpatcherid(void)
{
    char text[32];
    // The counter starts at 1 and rises after use, giving pat-1, pat-2 and so on, so an id isn't
    // handed out again when its patcher goes. The longest text is 4 characters plus 20 for the
    // number and a terminator, which fits in 32.
    snprintf(text, sizeof text, "pat-%lld", static_cast<long long>(s_patcherid_counter++));
    return gensym(text);
}

void jpatcher_registerpatcherid(t_jpatcher *x)
{
    // Storing under an id already in the table replaces the earlier patcher's entry;
    // jpatcher_table_release allows for that when the earlier one leaves.
    if (x && x->patcherid && s_patcherid_to_patcher)
        hashtab_storeflags(s_patcherid_to_patcher, x->patcherid, &x->ob, CONTAINER_FLAG_REF);
}

void jpatcher_table_release(t_hashtab *table, t_symbol *key, t_jpatcher *x)
{
    t_object *o = nullptr;
    // Removes the entry only if it still names x. If patcher A and then B were stored under one
    // key, releasing A leaves B's entry alone.
    if (table && key && x && hashtab_lookup(table, key, &o) == 0 && o == &x->ob)
        hashtab_chuckkey(table, key);
}

void jpatcher_unregisterpatcherid(t_jpatcher *x)
{
    if (x)
        jpatcher_table_release(s_patcherid_to_patcher, x->patcherid, x);
}

t_jpatcher *jpatcher_frompatcherid(t_symbol *id)
{
    t_object *o = nullptr;
    if (!id || hashtab_lookup(s_patcherid_to_patcher, id, &o) != 0)
        return nullptr;
    // The table holds the address of the patcher's ob member, so this cast relies on ob being the
    // first member of t_jpatcher.
    return reinterpret_cast<t_jpatcher *>(o);
}

// ---------------------------------------------------------------- the record

void jpatcher_initfields(t_jpatcher *x, t_jpatcher *enclosing)
{
    // Expects a fresh record: fields are overwritten without freeing what they held, so a second
    // call would leak the lists, tables and queue element. Pointers with no object yet are set to
    // null, which is what jpatcher_freefields tests before freeing.
    if (!x)
        return;
    t_symbol *empty = gensym("");
    // Boxes and cords go into lists without the reference flag, unlike views and pvars, so freeing
    // these two lists frees their contents too.
    x->boxes = linklist_new();
    x->lines = linklist_new();
    x->views = linklist_new();
    // Views belong to their windows, not to the patcher.
    linklist_flags(x->views, CONTAINER_FLAG_REF);
    x->box = nullptr;
    x->loadbang_serial = 0;
    x->nextloadbang = nullptr;
    x->defrect = {0, 0, 640, 480};
    x->title = x->name = x->filename = empty;
    x->path = 0;
    x->nextboxid = 1;
    x->locked_bgcolor = style_default_colour("locked_bgcolor", {1, 1, 1, 1});
    x->controller = nullptr;
    // The element carries x as its argument, so it must not outlive the patcher.
    x->redrawqelem = static_cast<t_object *>(
        object_new(gensym("nobox"), gensym("sysqelem"), x, jp_method(redraw_service), nullptr, nullptr));
    x->varnames = hashtab_new(0);
    hashtab_flags(x->varnames, CONTAINER_FLAG_REF);
    x->namechanges = nullptr;
    x->newobjlog = nullptr;
    x->saved_P = x->saved_B = x->lastnewbox = nullptr;
    x->legacyfont = static_cast<t_jpatcher_legacyfont *>(sysmem_newptrclear(sizeof(t_jpatcher_legacyfont)));
    // The record works without this block if memory runs out; code that reads legacyfont has to
    // allow for null.
    if (x->legacyfont) {
        x->legacyfont->name = empty;
        x->legacyfont->number = -1;
    }
    x->cordcolor = x->hidenext = x->linecount = 0;
    x->offset[0] = x->offset[1] = 0;
    x->pendingvis = nullptr;

    x->freeing = 0;
    x->locked = 1;
    x->noedit = 0;
    x->abstraction = 0;
    x->cansave = 1;
    x->bglocked = 0;
    x->compiled = 0;
    x->freed = 0;

    x->assoc = nullptr;
    x->gridsize[0] = x->gridsize[1] = 15;
    x->scale[0] = x->scale[1] = 1;
    x->inlettargetwidth = 7.0;
    x->inletscaleratio = 0.85;
    x->inletplacement = 3.0;
    x->locked_iocolor = default_colour("locked_iocolor", .45, .45, .45, 1);
    x->unlocked_iocolor = default_colour("unlocked_iocolor", .33, .33, .33, 1);
    x->drawinletheight = 8.0;
    x->drawinletoffset = 0;
    x->drawoutletheight = 8.0;
    x->drawoutletoffset = 0;
    x->drawcornersize = 0;
    x->drawborderthickness = 1.0;
    // Each component is 146 of 255, about 0.573, a mid grey with full opacity.
    x->drawbordercolor = {146 / 255.0, 146 / 255.0, 146 / 255.0, 1};
    // White with an alpha of 0, so the fill is fully transparent until a colour is set.
    x->drawfillcolor = {1, 1, 1, 0};
    x->boxanimatetime = 200;
    x->presentation = 0;
    x->window_flag1 = x->window_flag2 = 0;
    x->enablehscroll = x->enablevscroll = 1;
    x->openinpresentation = 0;
    x->toolbarvisible = 1;
    x->toolbarid = empty;
    x->fontname = preferences_getdefaultfontname();
    if (!x->fontname)
        x->fontname = empty;
    x->fontsize = preferences_getdefaultfontsize();
    style_generation_bump();
    x->fontface = 0;
    x->globalpatchername = empty;
    // The id has to be set before registering, since jpatcher_registerpatcherid uses it as the key
    // and skips a patcher that has none.
    x->patcherid = jpatcher_nextpatcherid();
    jpatcher_registerpatcherid(x);
    x->collective = nullptr;
    x->pvars = linklist_new();
    // The list refers to its entries without owning them, so jpatcher_freefields frees the list
    // alone.
    linklist_flags(x->pvars, CONTAINER_FLAG_REF);
    x->defaultfocusbox = empty;
    x->editing_bgcolor = style_default_colour("editing_bgcolor", {1, 1, 1, 1});
    x->default_plcolor = default_colour("default_plcolor", .8, .8, .8, .9);

    x->editedabstraction = x->gridonopen = x->gridsnaponopen = x->importing = 0;
    x->foreignformat = x->visited = 0;
    x->save_frozen_text = 1;
    x->bulkupdate = x->outletsdisabled = 0;

    x->inletinset = 6.0;
    x->default_sigplcolor = default_colour("default_sigplcolor", 0.854, 1., 0.514, 1.);
    x->default_matrixplcolor = default_colour("default_matrixplcolor", 0.5, 0.9, .5, 1.);
    x->oldformatfilename = empty;
    x->obtrusiveerrors = x->savetarget = nullptr;
    x->openrect = {0, 0, 0, 0};
    x->boxlisteners = nullptr;
    x->fileversion = 1;
    x->tempmark = 0;
    x->dspchain = x->depcache = x->deplist = nullptr;
    x->zoomfactor = 1.0;
    x->devicewidth = x->deviceheight = 0;
    x->filewatcher = x->cleanserial = nullptr;
    x->classnamespace = gensym("box");
    x->tabs = nullptr;
    x->showrootpatcherontab = 1;
    x->tabimpl = x->mixerownerqelem = nullptr;

    x->lockededit = 0;
    x->statusbarvisible = 2;
    x->filledcords = 1;

    x->cordcontrast = 0.3;
    x->cordcurveheight = 0.3;
    x->cordstrokewidth = 3.0;
    x->cordoutlinewidth = 0.5;
    x->project = nullptr;
    x->projectembedded = x->showcpuusage = 0;
    x->description = x->digest = x->tags = empty;
    x->saver = nullptr;
    x->savepath = 0;

    x->ishelpfile = 0;
    x->constructing = 0;
    x->newviewdisabled = x->workspacedisabled = 0;

    x->snippetinfo = nullptr;
    x->style = nullptr;
    x->toolbarexclusions = x->toolbarinclusions = nullptr;

    x->isolateaudio = x->lefttoolbarpinned = x->toptoolbarpinned = x->righttoolbarpinned = 0;
    x->bottomtoolbarpinned = x->toolbars_unpinned_last_save = x->tallnewobj = 0;

    x->subpatcher_template = empty;
    x->dragprobe = 0;
    x->objectsnaponopen = 1;
    // Starts at the default size and is replaced by a larger table as boxes are entered, so the
    // pointer in x->boxids shouldn't be kept across an enter or reserve. The reference flag is
    // carried over to each replacement.
    x->boxids = hashtab_new(0);
    hashtab_flags(x->boxids, CONTAINER_FLAG_REF);
    x->default_multichannelplcolor = {0.43, 0.85, 1., 1.};
    x->styleoverride = nullptr;
    x->helpsidebarclosed = x->assistshowspatchername = 0;
    // A nested patcher takes over the prefix of the one around it; with no enclosing patcher, or
    // one whose prefix is null, it gets the empty symbol, so the field isn't null.
    x->boxidprefix = (enclosing && enclosing->boxidprefix) ? enclosing->boxidprefix : empty;
    x->enabletransparentbgwithtitlebar = 0;
}

// Undoes jpatcher_initfields. Pointers are nulled as their objects go, so a repeated call finds
// nothing more to free among them.
void jpatcher_freefields(t_jpatcher *x)
{
    if (!x)
        return;
    // Both table entries go first, while the record is still whole, so no lookup by id or global
    // name can return a patcher that is half taken apart.
    jpatcher_unregisterpatcherid(x);
    jpatcher_table_release(g_globalpatchernames, x->globalpatchername, x);
    if (x->redrawqelem) {
        // Unset before it is freed, so that a redraw still waiting in the queue can't run on this
        // patcher.
        sysqelem_unset(reinterpret_cast<t_sysqelem *>(x->redrawqelem));
        object_free(x->redrawqelem);
        x->redrawqelem = nullptr;
    }
    jbox_io_cordschanged();
    // Each pointer is cleared only after its object is freed, so code that runs while a list's
    // contents go still sees the list. The hash tables follow in the next loop, which leaves
    // x->boxids in place for jpatcher_boxids_leave while the boxes are freed.
    for (t_linklist **l : {&x->boxes, &x->lines, &x->views, &x->pvars, &x->newobjlog, &x->boxlisteners,
                           &x->tabs, &x->toolbarexclusions, &x->toolbarinclusions}) {
        if (*l)
            object_free(*l);
        *l = nullptr;
    }
    for (t_hashtab **h : {&x->varnames, &x->boxids}) {
        if (*h)
            object_free(*h);
        *h = nullptr;
    }
    for (t_object **o : {&x->tabimpl, reinterpret_cast<t_object **>(&x->snippetinfo)}) {
        if (*o)
            object_free(*o);
        *o = nullptr;
    }
    // Detached through jpatcher_setcoll with null instead of being freed here, so the release of
    // the collective stays with that function.
    if (x->collective)
        jpatcher_setcoll(reinterpret_cast<t_object *>(x), nullptr);
    if (x->legacyfont) {
        // This is plain memory from sysmem_newptrclear, not an object, so it needs sysmem_freeptr
        // and not object_free.
        sysmem_freeptr(x->legacyfont);
        x->legacyfont = nullptr;
    }
}
