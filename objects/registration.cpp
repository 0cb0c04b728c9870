// Registration of the built-in box classes. The order is fixed: a later
// registration may look up a class registered before it.
#include "objects/midi_ports.h"
#include "objects/objects.h"

#include "kernel/seams/builtin_services.h"
#include "objects/objects_seams.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace objects
{

// Brings up the built-in box classes in a fixed order and holds small helpers that the box sources
// share. internals_initclass is the widest entry: it runs kiv_internals_init, which ends with
// kiv_internals_midi_init, then adds the later classes, the shared MIDI interface part and the
// service table. Each of the three has its own once-only flag, so calling more than one does not
// register twice. The callbacks in s_later must be set through internals_setlaterclasses before
// internals_initclass runs. register_box returns its argument so that a caller can register and
// store a class in one statement.
t_kivclass *register_box(t_kivclass *c)
{
    class_register(gensym("box"), c);
    return c;
}

// Null also comes back, without an error message, when the symbol has nothing bound to it, so a
// caller must handle null in both cases.
t_object *send_target(t_object *x, long argc, t_atom *argv)
{
    if (argc <= 0 || !argv || argv[0].type != A_SYM) {
        object_error(x, "missing or incorrect arguments to send");
        return nullptr;
    }
    return argv[0].value.w_sym->thing;
}

// Returns a copy, so the buffer from atom_gettext can be freed here; a failed conversion gives an
// empty string.
std::string atom_text(const t_atom &a)
{
    long size = 0;
    char *text = nullptr;
    t_atom copy = a;
    std::string out;
    if (atom_gettext(1, &copy, &size, &text, 0) == 0 && text) {
        out = text;
        sysmem_freeptr(text);
    }
    return out;
}

void assist_printf(char *s, const char *fmt, ...)
{
    if (!s)
        return;
    va_list args;
    va_start(args, fmt);
    // Cuts the text to kAssistMax bytes with the terminator, so s must have room for that many.
    std::vsnprintf(s, kAssistMax, fmt, args);
    va_end(args);
}

namespace
{

void dequeue_all()
{
    loadbang_dequeue();
}

// The old patcher lines whose objects this layer makes itself.
t_object *legacy_new(t_symbol *selector, long argc, t_atom *argv)
{
    if (selector == gensym("opened")) {
        // A missing or non-symbol argument counts as the empty symbol, so opened_new is called in
        // either case.
        t_symbol *type = argc > 0 && argv[0].type == A_SYM ? argv[0].value.w_sym : gensym("");
        t_symbol *file = argc > 1 && argv[1].type == A_SYM ? argv[1].value.w_sym : gensym("");
        return static_cast<t_object *>(opened_new(type, file));
    }
    if (selector == gensym("picture"))
        return static_cast<t_object *>(object_new(gensym("nobox"), gensym("picture")));
    // No object of its own: the comment waits for the next inlet or outlet box.
    if (selector == gensym("comlet"))
        objects_inout_comment(selector, argc, argv);
    return nullptr;
}

// Filled by position, so the entries must stay in the field order of t_builtin_services; it is
// static because its address is handed on.
const t_builtin_services s_builtin = {loadbang_clearqueue,  dequeue_all,          loadbang_patcher,
                                      opened_load,          legacy_new,           thispatcher_getoutlet2,
                                      loadbang_queueobject, loadbang_deleteobject};

} // namespace

void install_builtin_services()
{
    builtin_services_set(&s_builtin);
}

void error_for_box_under_construction(const char *text)
{
    // Passing the text as an argument to %s keeps percent signs in it from being read as formats.
    object_error(gensym("#B")->thing, "%s", text);
}

} // namespace objects

void kiv_internals_init(void)
{
    static bool s_done = false;
    if (s_done)
        return;
    // Set before the work, so that a call back into this function during registration would return
    // at once.
    s_done = true;
    using namespace objects;
    // Classes of the fixed order that are not built yet are skipped; each
    // takes its place here when it comes.
    absval_initclass();
    accum_initclass();
    active_initclass();
    bag_initclass();
    bangbang_initclass();
    change_initclass();
    closebang_initclass();
    freebang_initclass();
    gate_initclass();
    grab_initclass();
    integer_initclass();
    obj2_init();
    pack_initclass();
    print_initclass();
    random_initclass();
    receive_initclass();
    route_initclass();
    messfilt_initclass();
    send_initclass();
    savebang_initclass();
    select_initclass();
    stripnote_initclass();
    switch_initclass();
    trigger_initclass();
    unpack_initclass();
    value_initclass();
    thispatcher_initclass();
    pcontrol_initclass();
    pvar_initclass();
    // Older patchers make these through the legacy constructors, which
    // find them by name.
    float_initclass();
    swap_initclass();
    kiv_internals_midi_init();
}

void kiv_internals_midi_init(void)
{
    static bool s_done = false;
    if (s_done)
        return;
    s_done = true;
    using namespace objects;
    bendin_initclass();
    bendout_initclass();
    ctlin_initclass();
    ctlout_initclass();
    midiformat_initclass();
    midiin_initclass();
    notein_initclass();
    noteout_initclass();
    midiout_initclass();
    midiparse_initclass();
    pgmin_initclass();
    pgmout_initclass();
    polyin_initclass();
    polyout_initclass();
    rtin_initclass();
    sysexin_initclass();
    touchin_initclass();
    touchout_initclass();
    sched_set_stdin_sendinput_method(stdin_sendinput);
    sched_set_stdin_handlemapping_method(stdin_handlemapping);
}

namespace
{
t_internals_laterclasses s_later{};

// A null entry is skipped, which lets a caller supply only some of the later classes.
void run_later(void (*fn)(void))
{
    if (fn)
        fn();
}
} // namespace

void internals_setlaterclasses(const t_internals_laterclasses *s)
{
    // The struct is copied, so the caller's own may go afterwards; null clears every entry.
    s_later = s ? *s : t_internals_laterclasses{};
}

void internals_initclass(void)
{
    static bool s_done = false;
    if (s_done)
        return;
    s_done = true;
    // Must come before the loop below, which fetches the MIDI classes that this call registers.
    kiv_internals_init();
    run_later(s_later.menubar_initclass);
    objects::loadbang_initclass();
    objects::expr_initclass();
    objects::follow_initclass();
    objects::ifthen_initclass();
    objects::key_initclass();
    objects::keyup_initclass();
    // Sixteen of the eighteen MIDI classes get the shared part; midiformat and midiparse are left
    // out.
    for (t_kivclass *c : {objects::bendin_getclass(), objects::bendout_getclass(), objects::ctlin_getclass(),
                          objects::ctlout_getclass(), objects::midiin_getclass(), objects::notein_getclass(),
                          objects::noteout_getclass(), objects::midiout_getclass(), objects::pgmin_getclass(),
                          objects::pgmout_getclass(), objects::polyin_getclass(), objects::polyout_getclass(),
                          objects::rtin_getclass(), objects::sysexin_getclass(), objects::touchin_getclass(),
                          objects::touchout_getclass()})
        objects::midicommon_ui_initclass(c);
    // pcontrol, pvar and thispatcher are registered within kiv_internals_init,
    // which older patchers' legacy constructors rely on; registering again
    // here would do nothing.
    run_later(s_later.toolfile_initclass);
    run_later(s_later.midiseq_initclass);
    run_later(s_later.send_ui_initclass);
    run_later(s_later.receive_ui_initclass);
    through_ui_initclass();
    objects::opened_initclass();
    objects::install_builtin_services();
}
