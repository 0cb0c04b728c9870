/*
 * Forwards calls from the built-in objects to services that other subsystems install as tables of
 * function pointers. Each setter hands a table to its own slot, and the matching functions fetch
 * that table on every call, test the entry they need and pass the arguments on. Where the table or
 * the entry is absent they return a neutral result or do nothing, so callers need no check of
 * their own before calling.
 */
#include "objects/objects_seams.h"

#include "kernel/seams/seam_table.h"

namespace
{
// The slots are independent, so one service can be installed while the others are still absent.
// They are private to this file and are reached only through the functions below.
t_seam_table<t_objects_patcher_services> s_patcher;
t_seam_table<t_objects_input_services> s_input;
t_seam_table<t_objects_midi_services> s_midi;
t_seam_table<t_objects_midimenu_services> s_midimenu;
t_seam_table<t_objects_mapping_services> s_mapping;
t_seam_table<t_objects_sequence_services> s_sequence;
t_seam_table<t_objects_popup_services> s_popup;
t_seam_table<t_objects_console_services> s_console;
} // namespace

// A table may leave entries null, because the forwarding functions test the single entry as well
// as the table.
void objects_patcher_services_set(const t_objects_patcher_services *s)
{
    s_patcher.set(s);
}

void objects_console_services_set(const t_objects_console_services *s)
{
    s_console.set(s);
}

void objects_console_showstandalone(void)
{
    const t_objects_console_services *t = s_console.get();
    if (t && t->showstandalone)
        t->showstandalone();
}

void objects_console_showoutput(t_object *x)
{
    const t_objects_console_services *t = s_console.get();
    // A null object is stopped here and does not reach the service.
    if (t && t->showoutput && x)
        t->showoutput(x);
}

void objects_popup_services_set(const t_objects_popup_services *s)
{
    s_popup.set(s);
}

// The null result can be handed straight to the show and free functions, which both ignore a null
// bubble.
t_object *objects_popup_new(void)
{
    const t_objects_popup_services *t = s_popup.get();
    return (t && t->popup_new) ? t->popup_new() : nullptr;
}

void objects_popup_show(t_object *bubble, t_object *object, const char *text)
{
    const t_objects_popup_services *t = s_popup.get();
    // Only the bubble is checked; object and text reach the service as given.
    if (t && t->popup_show && bubble)
        t->popup_show(bubble, object, text);
}

// The pointer is passed by value, so the caller's copy still holds the old address afterwards and
// must not be used again.
void objects_popup_free(t_object *bubble)
{
    const t_objects_popup_services *t = s_popup.get();
    if (t && t->popup_free && bubble)
        t->popup_free(bubble);
}

void objects_input_services_set(const t_objects_input_services *s)
{
    s_input.set(s);
}

void objects_midi_services_set(const t_objects_midi_services *s)
{
    s_midi.set(s);
}

void objects_midimenu_services_set(const t_objects_midimenu_services *s)
{
    s_midimenu.set(s);
}

void objects_mapping_services_set(const t_objects_mapping_services *s)
{
    s_mapping.set(s);
}

void objects_sequence_services_set(const t_objects_sequence_services *s)
{
    s_sequence.set(s);
}

void objects_walk_postorder(t_object *x, void (*fn)(t_object *patcher, void *data), void *data)
{
    const t_objects_patcher_services *t = s_patcher.get();
    if (t && t->walk_postorder)
        t->walk_postorder(x, fn, data);
    else if (x)
        fn(x, data);
}

void objects_parameter_loadbang(t_object *x)
{
    const t_objects_patcher_services *t = s_patcher.get();
    if (t && t->parameter_loadbang)
        t->parameter_loadbang(x);
}

void objects_inout_comment(t_symbol *s, long argc, t_atom *argv)
{
    const t_objects_patcher_services *t = s_patcher.get();
    if (t && t->inout_comment)
        t->inout_comment(s, argc, argv);
}

long objects_modifiers(void)
{
    const t_objects_input_services *t = s_input.get();
    return (t && t->modifiers) ? t->modifiers() : 0;
}

// The fallback of 0 makes a loop over the ports end before its first pass, so
// objects_midi_port_nth is not asked for a port.
long objects_midi_port_count(long direction)
{
    const t_objects_midi_services *t = s_midi.get();
    return (t && t->port_count) ? t->port_count(direction) : 0;
}

t_midiportinfo *objects_midi_port_nth(long direction, long index)
{
    const t_objects_midi_services *t = s_midi.get();
    // The index is not checked against the count here, and callers have to be ready for null.
    return (t && t->port_nth) ? t->port_nth(direction, index) : nullptr;
}

// A message without a port or service is dropped without notice, as there is no result. count and
// the bytes are not checked, so the caller must keep count within 1 to 3.
void objects_midi_sendbytes(t_midiportinfo *port, long count, long status, long data1, long data2)
{
    const t_objects_midi_services *t = s_midi.get();
    if (t && t->sendbytes && port)
        t->sendbytes(port, count, status, data1, data2);
}

void objects_midi_openports(t_object *context)
{
    const t_objects_midi_services *t = s_midi.get();
    if (t && t->openports)
        t->openports(context);
}

long objects_midi_dialog(long direction, long flags, t_midiportinfo **chosen)
{
    const t_objects_midimenu_services *t = s_midimenu.get();
    // Cleared before the dialog so that a cancelled or absent menu leaves no stale port behind. A
    // null port is also a valid choice, so callers must look at the return value first: 1 with
    // null means all devices, 0 means cancelled.
    if (chosen)
        *chosen = nullptr;
    return (t && t->dialog) ? t->dialog(direction, flags, chosen) : 0;
}

void objects_midi_listportitems(long kind, t_midiportinfo *port, long direction, long *count,
                                t_symbol ***items)
{
    const t_objects_midimenu_services *t = s_midimenu.get();
    // Both outputs are reset before the service is asked, so without one the caller sees 0 items
    // and a null block instead of uninitialised values. Either pointer may be null here, but it is
    // then passed on as null.
    if (count)
        *count = 0;
    if (items)
        *items = nullptr;
    if (t && t->listportitems)
        t->listportitems(kind, port, direction, count, items);
}

// Tells only that a table is installed, not that its entries are filled or that ports exist: it
// can return 1 while the port count is 0.
long objects_midi_hasdriver(void)
{
    return s_midi.get() != nullptr;
}

void objects_midi_listinfo(void)
{
    const t_objects_midi_services *t = s_midi.get();
    if (t && t->listinfo)
        t->listinfo();
}

void objects_mapping_midievent(unsigned char kind, unsigned char data1, unsigned char data2, long channel,
                               t_symbol *portname, long portletter)
{
    const t_objects_mapping_services *t = s_mapping.get();
    if (t && t->midievent)
        t->midievent(kind, data1, data2, channel, portname, portletter);
}

long objects_sequence_read(t_symbol *name, t_objects_seqevent **events, long *count)
{
    const t_objects_sequence_services *t = s_sequence.get();
    // Reset first so that a result of -1 from a missing service comes with null and 0. The return
    // value tells this apart from a successfully read sequence without events, which gives 0.
    if (events)
        *events = nullptr;
    if (count)
        *count = 0;
    return (t && t->read) ? t->read(name, events, count) : -1;
}

// Events and count go to the service unchecked, so count must match the block. Success is 0, not a
// nonzero value, so the result must not be tested as a truth value.
long objects_sequence_write(t_symbol *name, const t_objects_seqevent *events, long count)
{
    const t_objects_sequence_services *t = s_sequence.get();
    return (t && t->write) ? t->write(name, events, count) : -1;
}
