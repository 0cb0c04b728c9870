/*
 * Fills the class of the global receiver with its message handlers and binds the names through
 * which other code reaches that receiver. m_obj_init installs kiv_initclass as the class hook and
 * then makes the receiver; the hook registers the table in add_rows and lets the other modules add
 * theirs. A setter forwards its value to the kernel or graphics layer, or keeps it in the one
 * static s_set; a getter sends its answer to the object bound to the symbol it was given. The
 * overdrive lock counts nested holders in s_set. The placeholder object stands in for the video
 * layer until a first message makes it load.
 */
#include "app/kiv_receiver.h"

#include "app/app_seams.h"
#include "app/debugger_commands.h"
#include "app/interface_glue.h"
#include "app/kiv_commands.h"
#include "app/kivremote.h"
#include "app/kivserver.h"
#include "app/menu_options.h"
#include "app/quittask.h"
#include "app/recent_items.h"
#include "app/startup.h"
#include "docs/lessons/lessons_startup.h"
#include "kiv_fontinfo.h"
#include "kiv_jgraphics.h"
#include "kiv_jpatcher_api.h"
#include "kiv_objdefaults.h"
#include "kiv_preferences.h"
#include "model/patcher/jpatcher.h"
#include "ui/windows/menubar_object.h"

#include <cmath>
#include <initializer_list>

namespace
{

// Turns a function of a particular signature into the untyped pointer the class calls take. The
// step through void (*)(void) is the neutral function type that compilers accept without a cast
// warning. The signature is lost here, so the argument types registered with the handler must
// match its real parameters.
template <class Fn> method M(Fn f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(f));
}

// Switches and values that only their getters (or a later subsystem) read.
struct t_kivsettings {
    long refreshenable = 1;
    long defaultscrollbarwidth = 10;
    long showstylemap = 0;
    // Sixteen bits wide, as is the height; the setters ignore values of 100 or less, so these
    // defaults stay until a larger value comes.
    int16_t defaultpatcherwidth = 600;
    int16_t defaultpatcherheight = 400;
    long autoboxedit = 0;
    long selecttextonclick = 0;
    long sortpatcherdictonsave = 0;
    long lowprioritycollectives = 0;
    long userprefcfminstall = 0;
    long disablecfmobjects = 0;
    long notypeinfo = 0;
    int16_t debug = 0;
    long debugipc = 0;
    long dbenable = 1;
    long setdlgtofilepath = 0;
    // Null until the first "setpbs"; kiv_getpbs answers "production" for null, so the two states
    // look alike to a caller.
    t_symbol *buildstage = nullptr;
    // Held until the collectives exist to take it.
    long xpcolldebug = 0;
    // overdrive lock
    uint8_t lockcount = 0;
    // Overdrive as it was when the count left zero. It means something only while lockcount is
    // above zero, and the last release puts it back.
    char savedoverdrive = 0;
};
// One set of values for the whole process: the handlers ignore which object they were called on,
// so this state does not belong to the receiver instance.
t_kivsettings s_set;

// A getter's answer goes to the object bound to the name; none, nothing.
void reply(t_symbol *to, const char *msg, long argc, t_atom *argv)
{
    // Both tests are needed: the symbol may be null, and a name with nothing bound to it has a
    // null thing. The answer is sent as a message to the bound object, not returned to the sender.
    if (to && to->thing)
        object_method_typed(to->thing, gensym(msg), argc, argv, nullptr);
}
void reply_int(t_symbol *to, t_atom_long v)
{
    t_atom a;
    atom_setlong(&a, v);
    reply(to, "int", 1, &a);
}
void reply_float(t_symbol *to, double v)
{
    t_atom a;
    atom_setfloat(&a, v);
    reply(to, "float", 1, &a);
}

// Reduces a switch to exactly 0 or 1, so that -3 or 7 is stored and later reported as 1.
long onoff(t_atom_long v)
{
    return v != 0 ? 1 : 0;
}

// Goes through the receiver's attribute instead of writing g_kiv_preempt, so that the attribute's
// own handling of a change takes place. While nothing is bound to "kiv" the request is dropped.
void set_overdrive(long on)
{
    if (t_object *kiv = gensym("kiv")->thing)
        object_attr_setlong(kiv, gensym("overdrive"), on);
}

// ---------------------------------------------------------------- timing and scheduling
void kiv_set(t_object *, double v)
{
    systimer_settime(v);
}
void kiv_preempt(t_object *, t_atom_long v)
{
    set_overdrive(onoff(v));
}
// Answers from the stored preference, not from g_kiv_preempt, which is what the overdrive lock
// below reads.
void kiv_checkpreempt(t_object *, t_symbol *s)
{
    reply_int(s, preferences_getlong("overdrive") != 0 ? 1 : 0);
}
void kiv_interval(t_object *, double v)
{
    // Both ends are allowed: 1 and 20 are taken, 0.5 and 25 are ignored without a message. The
    // options are marked dirty only after an accepted value.
    if (v >= 1.0 && v <= 20.0) {
        systimer_setinterval(v);
        app_runentry("optionsdirty");
    }
}
void kiv_sendinterval(t_object *, t_symbol *s)
{
    reply_float(s, systimer_getinterval());
}
// Sets the attribute on the receiver itself. The application object is attached to the receiver
// and hears of the change in kivapplication_notify, which passes the new interval on to the
// main-thread handler. Zero and negative values are ignored.
void kiv_seteventinterval(t_object *x, t_atom_long v)
{
    if (v > 0)
        object_attr_setlong(x, gensym("eventinterval"), static_cast<long>(v));
}
void kiv_geteventinterval(t_object *x, t_symbol *s)
{
    reply_int(s, object_attr_getlong(x, gensym("eventinterval")));
}
// Values under 1 are ignored, and the previous slop is not asked for, hence the null second
// argument.
void kiv_setslop(t_object *, double v)
{
    if (v >= 1.0)
        sched_setslop(v, nullptr);
}
void kiv_getslop(t_object *, t_symbol *s)
{
    reply_float(s, sched_getslop());
}
void kiv_setpollthrottle(t_object *, t_atom_long v)
{
    if (v > 0)
        sched_setpollthrottle(v, nullptr);
}
void kiv_getpollthrottle(t_object *, t_symbol *s)
{
    reply_int(s, sched_getpollthrottle());
}
void kiv_setqueuethrottle(t_object *, t_atom_long v)
{
    if (v > 0)
        sched_setqueuethrottle(v, nullptr);
}
void kiv_getqueuethrottle(t_object *, t_symbol *s)
{
    reply_int(s, sched_getqueuethrottle());
}
void kiv_setsysqelemthrottle(t_object *, t_atom_long v)
{
    if (v > 0)
        sysqelem_setthrottle(v, nullptr);
}
void kiv_getsysqelemthrottle(t_object *, t_symbol *s)
{
    // The setter answers the previous value: set it back at once.
    t_atom_long previous = 0;
    sysqelem_setthrottle(1, &previous);
    sysqelem_setthrottle(previous, nullptr);
    reply_int(s, previous);
}
void kiv_usecontext(t_object *, t_atom_long v)
{
    utils_usecontext(onoff(v));
}
void kiv_mempagealign(t_object *, t_atom_long v)
{
    sysmem_setmempagealign(onoff(v));
}

// ---------------------------------------------------------------- redraw and view
void kiv_refreshrate(t_object *, double hz)
{
    // Converts a rate to a period in milliseconds: 50 Hz gives 1000 / 50 = 20. Zero would divide
    // by zero, so it keeps the present period, which is then handed to the graphics layer once
    // more.
    if (hz != 0.0)
        g_kiv_flushrate = 1000.0 / hz;
    jgraphics_setwindowrefreshperiod(g_kiv_flushrate);
}
void kiv_getrefreshrate(t_object *, t_symbol *s)
{
    // The inverse of the setter: a period of 20 ms answers 50. A period of zero answers 0 in place
    // of a division by zero.
    reply_float(s, g_kiv_flushrate != 0.0 ? 1000.0 / g_kiv_flushrate : 0.0);
}
void kiv_enablerefresh(t_object *, t_atom_long v)
{
    s_set.refreshenable = onoff(v);
}
void kiv_getenablerefresh(t_object *, t_symbol *s)
{
    reply_int(s, s_set.refreshenable);
}
void kiv_debugrepaints(t_object *, t_atom_long v)
{
    jgraphics_setdebugrepaints(onoff(v));
}
void kiv_coalescerepaintrectangles(t_object *, t_atom_long v)
{
    jgraphics_setcoalescerepaintrectangles(onoff(v));
}
void kiv_triggerrepaintsfrommainthread(t_object *, t_atom_long v)
{
    jgraphics_settriggerrepaintsfrommainthread(onoff(v));
}
void kiv_setscrollmultiplier(t_object *, double v)
{
    jgraphics_setscrollmultiplier(v);
}
void kiv_setdefaultscrollbarwidth(t_object *, t_atom_long v)
{
    s_set.defaultscrollbarwidth = static_cast<long>(v);
}
void kiv_showstylemap(t_object *, t_atom_long v)
{
    s_set.showstylemap = onoff(v);
}

// ---------------------------------------------------------------- patching defaults
void kiv_setdefaultpatcherwidth(t_object *, t_atom_long v)
{
    // The limit is exclusive: 100 is ignored and 101 is taken. A refused value leaves the last
    // width in place without a message.
    if (v > 100)
        s_set.defaultpatcherwidth = static_cast<int16_t>(v);
}
void kiv_setdefaultpatcherheight(t_object *, t_atom_long v)
{
    if (v > 100)
        s_set.defaultpatcherheight = static_cast<int16_t>(v);
}
void kiv_getdefaultpatcherwidth(t_object *, t_symbol *s)
{
    reply_int(s, s_set.defaultpatcherwidth);
}
void kiv_getdefaultpatcherheight(t_object *, t_symbol *s)
{
    reply_int(s, s_set.defaultpatcherheight);
}
void kiv_autoboxedit(t_object *, t_atom_long v)
{
    s_set.autoboxedit = onoff(v);
}
void kiv_getautoboxedit(t_object *, t_symbol *s)
{
    reply_int(s, s_set.autoboxedit);
}
void kiv_selecttextonclick(t_object *, t_atom_long v)
{
    s_set.selecttextonclick = onoff(v);
}
void kiv_getselecttextonclick(t_object *, t_symbol *s)
{
    reply_int(s, s_set.selecttextonclick);
}
void kiv_getimportfontscale(t_object *, t_symbol *s)
{
    reply_float(s, g_kiv_importfontscale);
}
void kiv_sortpatcherdictonsave(t_object *, t_atom_long v)
{
    s_set.sortpatcherdictonsave = onoff(v);
}

// ---------------------------------------------------------------- files, paths and collectives
void kiv_dbenable(t_object *, t_atom_long v)
{
    s_set.dbenable = onoff(v);
}
void kiv_setdlgtofilepath(t_object *, t_atom_long v)
{
    s_set.setdlgtofilepath = onoff(v);
}
void kiv_getsetdlgtofilepath(t_object *, t_symbol *s)
{
    reply_int(s, s_set.setdlgtofilepath);
}
void kiv_setdialogpath(t_object *, t_symbol *key, t_symbol *path)
{
    fileutils_setdialogpath(key, path);
}
void kiv_dumpxpcolls(t_object *, t_atom_long v)
{
    // Kept as the number given, without onoff, so a value such as 3 stays 3.
    s_set.xpcolldebug = static_cast<long>(v);
}
void kiv_settranslation(t_object *, t_symbol *s)
{
    translation_set(s);
}
void kiv_lowprioritycollectives(t_object *, t_atom_long v)
{
    s_set.lowprioritycollectives = onoff(v);
}
void kiv_userprefcfminstall(t_object *, t_atom_long v)
{
    s_set.userprefcfminstall = static_cast<long>(v);
}
void kiv_disablecfmobjects(t_object *, t_atom_long v)
{
    s_set.disablecfmobjects = static_cast<long>(v);
}

// ---------------------------------------------------------------- console, menus and debugging
void kiv_setmirrortoconsole(t_object *, t_atom_long v)
{
    g_kiv_mirrortoconsole = static_cast<char>(onoff(v));
}
void kiv_getmirrortoconsole(t_object *, t_symbol *s)
{
    reply_int(s, g_kiv_mirrortoconsole);
}
void kiv_kivinwmenu(t_object *, t_atom_long v)
{
    menubar_setconsoleinwindowmenu(long(v));
}
void kiv_debug(t_object *, t_atom_long v)
{
    // No break into a system debugger: a running program must not stop.
    s_set.debug = static_cast<int16_t>(onoff(v));
    post(v ? "turning on debugging" : "turning off debugging");
}
void kiv_safemode(t_object *, t_atom_long v)
{
    g_kiv_safemode = static_cast<char>(onoff(v));
}
void kiv_debugipc(t_object *, t_atom_long v)
{
    // The normalised value is stored first and then passed on, so the remote side gets 0 or 1, the
    // same as s_set holds.
    s_set.debugipc = onoff(v);
    kivremote_setdebug(s_set.debugipc);
}
// One server per process: a second "startkivserver" keeps the running one.
void kiv_startkivserver(t_object *, t_symbol *, long argc, t_atom *argv)
{
    cpost("kiv_startkivserver\n");
    // The test comes before the arguments are looked at, so those of a second start have no effect
    // on the running server.
    if (!kivserver_current())
        kivserver_startinstance(argc, argv);
}
void kiv_stopkivserver(t_object *)
{
    kivserver_stopinstance();
}
void kiv_notypeinfo(t_object *, t_atom_long v)
{
    s_set.notypeinfo = onoff(v);
}
void kiv_setpbs(t_object *, t_symbol *s)
{
    // Two outcomes only: the symbol "development" selects development, and whatever else is sent
    // selects production. Symbols are unique per name, so comparing pointers compares the text.
    s_set.buildstage = s == gensym("development") ? gensym("development") : gensym("production");
}
// Returns the symbol to its caller instead of sending it to a bound name, unlike the getters that
// go through reply; it is registered as A_CANT for that reason.
t_symbol *kiv_getpbs(t_object *)
{
    return s_set.buildstage ? s_set.buildstage : gensym("production");
}

// ---------------------------------------------------------------- queries and forwarding
void kiv_getversion(t_object *, t_symbol *s)
{
    // The answer is the low 16 bits of the version, read as a signed number.
    reply_int(s, static_cast<int16_t>(kivversion()));
}
// The platform this program runs on, so that a patch can tell.
void kiv_getsystem(t_object *, t_symbol *s)
{
    // The platform name is the message itself, with no arguments: the object bound to the name
    // receives "linux", not a symbol argument. The architecture is answered in the same way.
    reply(s, "linux", 0, nullptr);
}
void kiv_getarch(t_object *, t_symbol *s)
{
    reply(s, "x64", 0, nullptr);
}
void kiv_getruntime(t_object *, t_symbol *s)
{
    reply_int(s, 1);
}
// Runs a message only on the named platform. "system linux interval 5" is sent back to this
// receiver as "interval 5": the first two atoms are dropped and argc goes from 3 to 1. With
// another platform name, too few atoms or a wrong atom type, nothing happens, so one script can
// hold lines for several platforms.
void kiv_system(t_object *x, t_symbol *, long argc, t_atom *argv)
{
    if (argc >= 2 && atom_gettype(argv) == A_SYM && atom_getsym(argv) == gensym("linux") &&
        atom_gettype(argv + 1) == A_SYM)
        object_method_typed(x, atom_getsym(argv + 1), argc - 2, argv + 2, nullptr);
}
// The same forwarding with a number as the condition: "runtime 1 interval 5" sends "interval 5",
// while "runtime 0 interval 5" does nothing. A first atom that is not an integer also stops it, so
// "runtime 1." with a float is ignored.
void kiv_runtime(t_object *x, t_symbol *, long argc, t_atom *argv)
{
    if (argc >= 2 && atom_gettype(argv) == A_LONG && atom_getlong(argv) != 0 &&
        atom_gettype(argv + 1) == A_SYM)
        object_method_typed(x, atom_getsym(argv + 1), argc - 2, argv + 2, nullptr);
}
// Reads an attribute of the receiver and sends it to the object bound to the second name, with the
// attribute's name as the message: "sendattr eventinterval foo" makes foo receive "eventinterval"
// followed by the value.
void kiv_sendattr(t_object *x, t_symbol *attr, t_symbol *to)
{
    // Zero and null ask object_attr_getvalueof to allocate the atoms itself, which makes this
    // function their owner.
    long argc = 0;
    t_atom *argv = nullptr;
    if (object_attr_getvalueof(x, attr, &argc, &argv) == 0 && argc > 0 && to && to->thing)
        object_method_typed(to->thing, attr, argc, argv, nullptr);
    // Outside the test above on purpose: the atoms must be freed also when the target name has
    // nothing bound to it.
    if (argv)
        sysmem_freeptr(argv);
}
// Takes a message and does nothing, so that a name can stay registered without the sender getting
// an error for it.
void kiv_ignore(t_object *, t_symbol *, long, t_atom *) {}

// ---------------------------------------------------------------- quitting
void kiv_quitnow(t_object *)
{
    wind_quit();
}
// Has the argument list that defer_low calls with; the symbol, count and atoms are unused, since
// kiv_quit passes none.
void deferred_quitnow(t_object *x, t_symbol *, short, t_atom *)
{
    kiv_quitnow(x);
}
// New Patcher (Ctrl+N): an untitled document in its window, with its
// sidebar open while the preference says so.
void kiv_newdefault(t_object *)
{
    t_object *patcher = jpatcher_newdefault();
    // Either step can give null, and then the sidebar is left alone; the patcher, if made, still
    // stands.
    t_object *view = patcher ? jpatcher_get_firstview(patcher) : nullptr;
    if (view && preferences_getlong("newpatchershowsdrawer"))
        object_method(view, gensym("opensidebargrowing"));
}

void kiv_quit(t_object *x)
{
    // Deferred to the end of the main-thread queue, so that the sender's
    // message finishes before windows start to close.
    defer_low(x, M(deferred_quitnow), nullptr, 0, nullptr);
}

// One line of the message table. Two argument types are enough for the handlers here, and
// A_NOTHING marks an unused place, so t2 counts only when t1 is not A_NOTHING.
struct t_row {
    const char *name;
    method fn;
    long t1, t2;
};

// Registers the table first and then the two lists of names that are accepted without effect. To
// add a message, give a row whose types agree with the handler's parameters after the object; a
// handler taking symbol, count and atoms needs A_GIMME.
void add_rows(t_kivclass *c)
{
    // A_CANT marks handlers that C code calls directly, with arguments or results a patcher
    // message could not carry, such as the symbol returned by "getpbs". The plus before a lambda
    // turns it into a plain function pointer, which the casts in M require. Some handlers serve
    // two names, as "autoboxedit" and "autoboxedit_patching" do, and so share one value.
    const t_row rows[] = {
        {"debug", M(kiv_debug), A_DEFLONG, A_NOTHING},
        {"set", M(kiv_set), A_FLOAT, A_NOTHING},
        {"preempt", M(kiv_preempt), A_LONG, A_NOTHING},
        {"checkpreempt", M(kiv_checkpreempt), A_SYM, A_NOTHING},
        {"interval", M(kiv_interval), A_FLOAT, A_NOTHING},
        {"sendinterval", M(kiv_sendinterval), A_SYM, A_NOTHING},
        {"seteventinterval", M(kiv_seteventinterval), A_LONG, A_NOTHING},
        {"geteventinterval", M(kiv_geteventinterval), A_SYM, A_NOTHING},
        {"setslop", M(kiv_setslop), A_FLOAT, A_NOTHING},
        {"getslop", M(kiv_getslop), A_SYM, A_NOTHING},
        {"setpollthrottle", M(kiv_setpollthrottle), A_LONG, A_NOTHING},
        {"getpollthrottle", M(kiv_getpollthrottle), A_SYM, A_NOTHING},
        {"setqueuethrottle", M(kiv_setqueuethrottle), A_LONG, A_NOTHING},
        {"getqueuethrottle", M(kiv_getqueuethrottle), A_SYM, A_NOTHING},
        {"setsysqelemthrottle", M(kiv_setsysqelemthrottle), A_LONG, A_NOTHING},
        {"getsysqelemthrottle", M(kiv_getsysqelemthrottle), A_SYM, A_NOTHING},
        {"usecontext", M(kiv_usecontext), A_LONG, A_NOTHING},
        {"mempagealign", M(kiv_mempagealign), A_DEFLONG, A_NOTHING},
        {"refreshrate", M(kiv_refreshrate), A_FLOAT, A_NOTHING},
        {"getrefreshrate", M(kiv_getrefreshrate), A_SYM, A_NOTHING},
        {"enablerefresh", M(kiv_enablerefresh), A_LONG, A_NOTHING},
        {"getenablerefresh", M(kiv_getenablerefresh), A_SYM, A_NOTHING},
        {"debugrepaints", M(kiv_debugrepaints), A_LONG, A_NOTHING},
        {"coalescerepaintrectangles", M(kiv_coalescerepaintrectangles), A_LONG, A_NOTHING},
        {"triggerrepaintsfrommainthread", M(kiv_triggerrepaintsfrommainthread), A_LONG, A_NOTHING},
        {"setscrollmultiplier", M(kiv_setscrollmultiplier), A_FLOAT, A_NOTHING},
        {"setdefaultscrollbarwidth", M(kiv_setdefaultscrollbarwidth), A_LONG, A_NOTHING},
        {"showstylemap", M(kiv_showstylemap), A_LONG, A_NOTHING},
        {"setdefaultpatcherwidth", M(kiv_setdefaultpatcherwidth), A_LONG, A_NOTHING},
        {"getdefaultpatcherwidth", M(kiv_getdefaultpatcherwidth), A_SYM, A_NOTHING},
        {"setdefaultpatcherheight", M(kiv_setdefaultpatcherheight), A_LONG, A_NOTHING},
        {"getdefaultpatcherheight", M(kiv_getdefaultpatcherheight), A_SYM, A_NOTHING},
        {"autoboxedit", M(kiv_autoboxedit), A_LONG, A_NOTHING},
        {"autoboxedit_patching", M(kiv_autoboxedit), A_LONG, A_NOTHING},
        {"selecttextonclick_patching", M(kiv_selecttextonclick), A_LONG, A_NOTHING},
        {"getautoboxedit", M(kiv_getautoboxedit), A_SYM, A_NOTHING},
        {"getautoboxedit_patching", M(kiv_getautoboxedit), A_SYM, A_NOTHING},
        {"getselecttextonclick_patching", M(kiv_getselecttextonclick), A_SYM, A_NOTHING},
        {"importfontscale", M(kiv_ignore), A_GIMME, A_NOTHING},
        {"getimportfontscale", M(kiv_getimportfontscale), A_SYM, A_NOTHING},
        {"sortpatcherdictonsave", M(kiv_sortpatcherdictonsave), A_LONG, A_NOTHING},
        {"setdlgtofilepath", M(kiv_setdlgtofilepath), A_LONG, A_NOTHING},
        {"getsetdlgtofilepath", M(kiv_getsetdlgtofilepath), A_SYM, A_NOTHING},
        {"setdialogpath", M(kiv_setdialogpath), A_SYM, A_SYM},
        {"db.enable", M(kiv_dbenable), A_LONG, A_NOTHING},
        {"lowprioritycollectives", M(kiv_lowprioritycollectives), A_LONG, A_NOTHING},
        {"dumpxpcolls", M(kiv_dumpxpcolls), A_LONG, A_NOTHING},
        {"settranslation", M(kiv_settranslation), A_DEFSYM, A_NOTHING},
        {"userprefcfminstall", M(kiv_userprefcfminstall), A_LONG, A_NOTHING},
        {"disablecfmobjects", M(kiv_disablecfmobjects), A_LONG, A_NOTHING},
        {"setmirrortoconsole", M(kiv_setmirrortoconsole), A_LONG, A_NOTHING},
        {"getmirrortoconsole", M(kiv_getmirrortoconsole), A_SYM, A_NOTHING},
        {"kivinwmenu", M(kiv_kivinwmenu), A_LONG, A_NOTHING},
        {"safemode", M(kiv_safemode), A_LONG, A_NOTHING},
        {"debugipc", M(kiv_debugipc), A_LONG, A_NOTHING},
        {"startkivserver", M(kiv_startkivserver), A_GIMME, A_NOTHING},
        {"stopkivserver", M(kiv_stopkivserver), A_NOTHING, A_NOTHING},
        {"notypeinfo", M(kiv_notypeinfo), A_LONG, A_NOTHING},
        {"setpbs", M(kiv_setpbs), A_SYM, A_NOTHING},
        {"getpbs", M(kiv_getpbs), A_CANT, A_NOTHING},
        {"getversion", M(kiv_getversion), A_SYM, A_NOTHING},
        {"getsystem", M(kiv_getsystem), A_SYM, A_NOTHING},
        {"getarch", M(kiv_getarch), A_SYM, A_NOTHING},
        {"getruntime", M(kiv_getruntime), A_SYM, A_NOTHING},
        {"system", M(kiv_system), A_GIMME, A_NOTHING},
        {"runtime", M(kiv_runtime), A_GIMME, A_NOTHING},
        {"sendattr", M(kiv_sendattr), A_SYM, A_SYM},
        {"quitnow", M(kiv_quitnow), A_NOTHING, A_NOTHING},
        {"quit", M(kiv_quit), A_NOTHING, A_NOTHING},
        {"newdefault", M(kiv_newdefault), A_NOTHING, A_NOTHING},
        // Options > Save Settings... and Load Settings: the skin files of the
        // object defaults, which the defaults object reads and writes.
        {"saveskin", M(+[](t_object *) { object_method(defaults_getinstance(), gensym("saveskin")); }),
         A_NOTHING, A_NOTHING},
        {"loadskin",
         M(+[](t_object *, t_symbol *name) { object_method(defaults_getinstance(), gensym("loadskin"), name); }),
         A_SYM, A_NOTHING},
        // Window > File Browser: the browser window on its files page.
        {"filebrowser",
         M(+[](t_object *) { kiv_showbrowserwindow(gensym("file"), gensym("showunibrowser"), 0, nullptr); }),
         A_NOTHING, A_NOTHING},
        {"lockoverdrive", M(kiv_lockoverdrive), A_CANT, A_NOTHING},
        {"unlockoverdrive", M(kiv_unlockoverdrive), A_CANT, A_NOTHING},
        // The kernel's diagnostics and the symbol context number.
        {"takedump", M(+[](t_object *) { sched_takedump(); }), A_NOTHING, A_NOTHING},
        {"printqueue", M(+[](t_object *) { sched_printqueue(); }), A_NOTHING, A_NOTHING},
        {"printthreads", M(+[](t_object *) { sched_printthreads(); }), A_NOTHING, A_NOTHING},
        {"setcontext", M(+[](t_object *x, t_atom_long n) { utils_setcontext(x, long(n)); }), A_LONG,
         A_NOTHING},
        {"within_freeobject", M(+[](t_object *) { return within_freeobject(); }), A_CANT, A_NOTHING},
    };
    // The type list of class_replacemethod is variadic and ends at 0, so each count of types needs
    // its own call. For "setdialogpath" the third call passes A_SYM, A_SYM, 0; for "quit" the
    // first passes only the 0.
    for (const t_row &r : rows) {
        if (r.t1 == A_NOTHING)
            class_replacemethod(c, r.fn, r.name, 0);
        else if (r.t2 == A_NOTHING)
            class_replacemethod(c, r.fn, r.name, r.t1, 0);
        else
            class_replacemethod(c, r.fn, r.name, r.t1, r.t2, 0);
    }
    // Accepted and ignored: messages of the other platform and of older
    // versions that patchers and scripts still send.
    for (const char *name :
         {"v2", "kiv", "vzt", "dsp", "int", "stop", "start", "write", "granularity", "modifiers",
          "enabledspstatus", "portenforce", "setencrypt", "setkivwindowsize", "setfinderwindowsize",
          "setcollwindowsize", "setfloatkivwindow", "getfloatkivwindow"})
        class_replacemethod(c, M(kiv_ignore), name, A_GIMME, 0);
    // Accepted and ignored as well: the skin files and the default
    // generator are gone, and the file database keeps no resettable or
    // exportable store of its own. The trap, the debugger break and the
    // guard-page test would end the program (or corrupt its memory) for a
    // message any patcher or remote client can send, losing unsaved work.
    for (const char *name : {"listskinfiles", "defaultgen", "db.reset", "userdb.reset", "userdb.purge",
                             "exportobjects", "crash", "debugbreak", "mempagetest"})
        class_replacemethod(c, M(kiv_ignore), name, A_GIMME, 0);
}

// ---------------------------------------------------------------- video-layer placeholder
struct t_glimradummy {
    t_object ob;
    // Zero until the video layer has taken over the name "glimra"; from then on messages are only
    // forwarded.
    long initialised;
};
// Made on the first call of glimradummy_new and kept, so the class is registered once.
t_kivclass *s_glimradummy = nullptr;

// Receives whatever is sent to "glimra" or "vzt" while the placeholder is bound there. The first
// message tries to load the video layer by creating one of its objects, then passes the message to
// the object that has taken the name "glimra". A failed attempt leaves initialised at 0, so the
// next message tries again.
void glimradummy_anything(t_glimradummy *x, t_symbol *s, long argc, t_atom *argv)
{
    t_symbol *ps_glimra = gensym("glimra");
    if (x->initialised) {
        // Without the second test a placeholder still bound to the name would send the message to
        // itself and recurse without end.
        if (ps_glimra->thing && ps_glimra->thing != &x->ob)
            object_method_typed(ps_glimra->thing, s, argc, argv, nullptr);
        return;
    }
    // A writable buffer and not a literal, because the search takes the name in place and may
    // change it. A non-zero answer means the file was not found.
    char name[512] = "vzt.matrix";
    short path = 0;
    t_fourcc outtype = 0;
    if (locatefile_extended(name, &path, &outtype, nullptr, 0) != 0)
        return; // no video layer: silent
    // The object is wanted only for the effect of creating it, which brings the video layer in; it
    // is freed again at the end.
    auto *matrix = static_cast<t_object *>(newinstance(gensym("vzt.matrix"), 0, nullptr));
    if (!matrix) {
        post("glimradummy: could not initialize Glimra");
        return;
    }
    // Still finding this placeholder under the name shows that the layer did not bind its own
    // object, so the message is dropped and a line is posted.
    if (ps_glimra->thing == &x->ob) {
        post("glimradummy: could not initialize Glimra");
    } else {
        // The message that caused the loading is delivered too, so the sender need not repeat it.
        object_method_typed(ps_glimra->thing, s, argc, argv, nullptr);
        x->initialised = 1;
    }
    object_free(matrix);
}

} // namespace

// With overdrive on, a first lock with request 0 saves 1 and turns overdrive off; a nested lock
// with 0 then finds it off and leaves it off. Each lock needs one matching release, and only the
// outermost release restores the saved setting.
void kiv_lockoverdrive(t_object *, t_atom_long request)
{
    // Saved only by the outermost lock. A nested one would save the setting its enclosing lock had
    // made, and the user's own would be lost.
    if (s_set.lockcount == 0)
        s_set.savedoverdrive = g_kiv_preempt;
    // Request 0 means off for the first lock, but for a nested lock it means the present state, so
    // that it does not undo an enclosing lock that asked for overdrive on. It must be worked out
    // before the count rises, or the first lock would look nested.
    if (request == 0)
        request = (s_set.lockcount > 0 && g_kiv_preempt) ? 1 : 0;
    ++s_set.lockcount;
    set_overdrive(request != 0 ? 1 : 0);
}

void kiv_unlockoverdrive(t_object *, t_atom_long flag)
{
    if (s_set.lockcount == 0)
        return; // nothing held: an unmatched release changes nothing
    // Counts down first and compares after: from 2 the count becomes 1 and the lock is still held;
    // from 1 it becomes 0 and the saved setting returns.
    if (--s_set.lockcount == 0) {
        set_overdrive(s_set.savedoverdrive);
        return;
    }
    // An inner release leaves the setting the enclosing lock asked for:
    // overdrive stays off while the debugger traces (every caller passes 0).
    set_overdrive(flag != 0 && g_kiv_preempt ? 1 : 0);
}

long kiv_overdrive_locked(void)
{
    return s_set.lockcount > 0 ? 1 : 0;
}

// Called through the class hook while the receiver's class is being made, so the messages are in
// place before a receiver of that class is used.
void kiv_initclass(t_kivclass *c)
{
    add_rows(c);
    menu_options_initclass(c);
    interface_glue_initclass(c);
    kiv_commands_initclass(c);
    recent_items_initclass(c);
    lessons_receiver_initclass(c);
    debugger_commands_initclass(c);
}

// Returns the object already bound to "glimra" if there is one, which may be the real video layer
// and not a placeholder. A new placeholder is not bound here; m_obj_init does that. Null when the
// allocation fails.
t_object *glimradummy_new(void)
{
    t_symbol *ps_glimra = gensym("glimra");
    if (ps_glimra->thing)
        return ps_glimra->thing;
    if (!s_glimradummy) {
        // No constructor or free function is given: the object is allocated directly below, and
        // its one field is set by hand.
        s_glimradummy =
            class_new("glimradummy", nullptr, nullptr, (long)sizeof(t_glimradummy), nullptr, 0, 0);
        class_addmethod(s_glimradummy, M(glimradummy_anything), "anything", A_GIMME, 0);
        class_register(gensym("nobox"), s_glimradummy);
    }
    auto *x = static_cast<t_glimradummy *>(object_alloc(s_glimradummy));
    if (x)
        x->initialised = 0;
    return x ? &x->ob : nullptr;
}

void m_obj_init(void)
{
    // Must come before the init call, since that call makes the class and the hook is where the
    // application's messages are added.
    kiv_globalreceiver_setclasshook(kiv_initclass);
    kiv_globalreceiver_init();
    // Peers reach the global receiver by its name, as the host of device
    // patchers does for its remote sends; they show the user's token first.
    if (t_object *receiver = gensym("kiv")->thing)
        kivserver_openclass(object_class(receiver));
    // The symbol holds the address of the variable g_kiv_newest, not an object. Code that looks it
    // up must read through the pointer to get the current value, and must not send messages to it.
    gensym("g_kiv_newest")->thing = reinterpret_cast<t_object *>(&g_kiv_newest);
    if (t_object *dummy = glimradummy_new()) {
        // Each name is bound only when free, so an object already there is kept. One placeholder
        // serves both names.
        if (!gensym("glimra")->thing)
            gensym("glimra")->thing = dummy;
        if (!gensym("vzt")->thing)
            gensym("vzt")->thing = dummy;
    }
}
