// The object classes compiled into the program, and what their files share:
// registration into the box namespace, assistance texts and the conversions
// of atoms into the type an inlet or element was declared with.
#pragma once

#include "kiv.h"

#include "kernel/object/outlets.h"

#include <cstdio>
#include <string>

extern "C" {
// Registers the built-in box classes in their fixed order (the classes that
// exist so far), then the MIDI family. Safe to call more than once.
KIV_API void kiv_internals_init(void);
KIV_API void kiv_internals_midi_init(void);
// The loadbang queue: patchers made while loading is suspended or outside a
// file load wait here for "loadbang".
KIV_API void loadbang_queueobject(t_object *patcher);
KIV_API void loadbang_clearqueue(void);
KIV_API void loadbang_deleteobject(t_object *x);
KIV_API long loadbang_dequeue(void);
// The loadbang pass over a loaded patcher tree, subpatchers first.
KIV_API void loadbang_patcher(t_object *patcher);
// The switch that keeps loadbang boxes banging while Command and Shift are
// held ("setoption noloadbangdisable").
KIV_API void noloadbangdisable_set(int16_t value);
KIV_API int16_t noloadbangdisable_get(void);
// The four shared outlets (key, code, modifiers, platform-independent code)
// through which every key object, and every keyup object, reports a key;
// null while no such object exists. The key dispatch (kiv_keydispatch.h)
// sends through them.
KIV_API extern t_outlet **g_key_keyout;
KIV_API extern t_outlet **g_keyup_keyout;
// The listeners of opened documents: made by old patchers, told by the loader.
KIV_API void *opened_new(t_symbol *type, t_symbol *file);
KIV_API long opened_load(const char *name, short path, t_atom_long type);
// The start-up's class registration: the classes above, then the further
// built-in classes in their order (those that exist so far).
KIV_API void internals_initclass(void);
// The registrations of that order whose classes live in libraries the
// objects do not link (the menu-bar box, the tool-file listener, the MIDI
// sequencer, the box menus of send and receive). The application installs
// them before start-up; an empty entry is a class simply missing.
struct t_internals_laterclasses {
    void (*menubar_initclass)(void);
    void (*toolfile_initclass)(void);
    void (*midiseq_initclass)(void);
    void (*send_ui_initclass)(void);
    void (*receive_ui_initclass)(void);
};
KIV_API void internals_setlaterclasses(const t_internals_laterclasses *s);
// The outlets of the thispatcher object passing a message to its patcher
// on the calling thread (left: window replies, right: the path name), or
// null when none is.
KIV_API void *thispatcher_getoutlet1(void);
KIV_API void *thispatcher_getoutlet2(void);
}

namespace objects
{

enum { ASSIST_INLET = 1, ASSIST_OUTLET = 2 };

// Assistance texts are written into the box's buffer of this size.
constexpr size_t kAssistMax = 512;

// Method pointers of every signature are stored as one generic type.
template <class F> inline method fn(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

// Registers c in the box namespace and remembers it in the file's class pointer.
t_kivclass *register_box(t_kivclass *c);

// A double truncated toward zero, saturating instead of trapping.
inline t_atom_long trunc_to_long(double f)
{
    return delivery_trunc(f);
}
// The number an atom holds, truncated toward zero for an integer reading;
// a symbol or any other atom reads as 0. Inline: boxes read one for every
// element they pass on.
inline t_atom_long atom_as_long(const t_atom &a)
{
    if (a.type == A_LONG)
        return a.value.w_long;
    if (a.type == A_FLOAT)
        return trunc_to_long(a.value.w_float);
    return 0;
}

// The object a "send" message (a name, then more atoms) goes to: the thing of
// the name, or null; a message without a name first posts the error.
t_object *send_target(t_object *x, long argc, t_atom *argv);
inline double atom_as_double(const t_atom &a)
{
    if (a.type == A_LONG)
        return static_cast<double>(a.value.w_long);
    if (a.type == A_FLOAT)
        return a.value.w_float;
    return 0.0;
}

// One atom as the object model writes it in message text.
std::string atom_text(const t_atom &a);

// Posts an error for the box whose object is being made ("#B"), or for no
// one when nothing is being made.
void error_for_box_under_construction(const char *text);

// Writes an assistance text, cut to the buffer's size.
void assist_printf(char *s, const char *fmt, ...) KIV_PRINTF(2, 3);

// Hands the loader the loadbang queue, the opened listeners and the objects
// of old patcher lines.
void install_builtin_services();

// Registration functions of the single families, called in order by
// kiv_internals_init.
void obj2_init();
void opened_initclass();
void closebang_initclass();
void freebang_initclass();
void key_initclass();
void keyup_initclass();
void loadbang_initclass();
void savebang_initclass();
void absval_initclass();
void accum_initclass();
void active_initclass();
void bag_initclass();
void bangbang_initclass();
void change_initclass();
void float_initclass();
void gate_initclass();
void grab_initclass();
void integer_initclass();
void random_initclass();
void stripnote_initclass();
void swap_initclass();
void switch_initclass();
void expr_initclass();
void follow_initclass();
void ifthen_initclass();
void messfilt_initclass();
void midiformat_initclass();
void midiparse_initclass();
void pack_initclass();
void print_initclass();
void receive_initclass();
// The channel a receive box listens to, or null (no name, or not a receive).
t_symbol *receive_channelname(t_object *x);
// The channel of a send box's object, or null when x is no send.
t_symbol *send_channelname(t_object *x);
void route_initclass();
void select_initclass();
void send_initclass();
void trigger_initclass();
void unpack_initclass();
void value_initclass();
void thispatcher_initclass();
void pcontrol_initclass();
void pvar_initclass();

} // namespace objects
