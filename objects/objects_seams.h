// Services of later subsystems that the built-in objects call. Each table is
// installed once by its subsystem; until then every call does what the
// system does when that service has nothing to offer.
#pragma once

#include "kiv_midi.h"
#include "kiv_sched.h"
#include "kiv_types.h"

struct t_objects_patcher_services {
    // Calls fn on every patcher of the tree below x, every subpatcher before
    // the patcher that holds it, x last.
    void (*walk_postorder)(t_object *x, void (*fn)(t_object *patcher, void *data), void *data);
    // Prepares the parameters of the tree and the top patcher's hub.
    void (*parameter_loadbang)(t_object *x);
    // jinlet_comlet: an old text patcher's comment for the next inlet or
    // outlet box made from the old format.
    void (*inout_comment)(t_symbol *s, long argc, t_atom *argv);
};

struct t_objects_input_services {
    // The modifier keys held right now, in the layout 256 command, 512 shift,
    // 1024 caps lock, 2048 option, 4096 control.
    long (*modifiers)(void);
};

struct t_objects_midi_services {
    // The ports of a direction in the driver layer's order, deleted ones too.
    long (*port_count)(long direction);
    t_midiportinfo *(*port_nth)(long direction, long index);
    // Hands a message of 1 to 3 bytes to the port's driver.
    void (*sendbytes)(t_midiportinfo *port, long count, long status, long data1, long data2);
    // Opens the ports a plug-in context (null: none) uses.
    void (*openports)(t_object *context);
    // Posts the list of ports.
    void (*listinfo)(void);
};

// The port menus of the MIDI boxes.
struct t_objects_midimenu_services {
    // The port pop-up: 0 cancelled, -1 "None", 1 a port (*chosen) or "All
    // Devices by Channel" (*chosen null).
    long (*dialog)(long direction, long flags, t_midiportinfo **chosen);
    // The items of the box port menu, a new block of symbols.
    void (*listportitems)(long kind, t_midiportinfo *port, long direction, long *count,
                          t_symbol ***items);
};

struct t_objects_mapping_services {
    // One incoming channel message for the parameter mappings.
    void (*midievent)(unsigned char kind, unsigned char data1, unsigned char data2, long channel,
                      t_symbol *portname, long portletter);
};

// One event of a MIDI sequence: its time in milliseconds and up to three bytes.
struct t_objects_seqevent {
    double time;
    unsigned char bytes[3];
    unsigned char count;
};

struct t_objects_sequence_services {
    // Reads a sequence file found by name into a new block of events
    // (sysmem_freeptr); 0 on success.
    long (*read)(t_symbol *name, t_objects_seqevent **events, long *count);
    // Writes the events as a sequence file of that name (the empty symbol:
    // ask for one); 0 on success.
    long (*write)(t_symbol *name, const t_objects_seqevent *events, long count);
};

// The pop-up bubbles of the data-view layer: a text shown next to a box.
struct t_objects_popup_services {
    t_object *(*popup_new)(void);
    void (*popup_show)(t_object *bubble, t_object *object, const char *text);
    void (*popup_free)(t_object *bubble);
};

// The console, for the print box's double-click and its "Show Output" item.
struct t_objects_console_services {
    // kivwindowcontroller_showstandalone: the console as a window of its own.
    void (*showstandalone)(void);
    // kivwindow_showoutput: the console sidebar of the object's patcher
    // window, filtered to the object's output.
    void (*showoutput)(t_object *x);
};

void objects_patcher_services_set(const t_objects_patcher_services *s);
void objects_console_services_set(const t_objects_console_services *s);
void objects_popup_services_set(const t_objects_popup_services *s);
void objects_input_services_set(const t_objects_input_services *s);
void objects_midi_services_set(const t_objects_midi_services *s);
void objects_midimenu_services_set(const t_objects_midimenu_services *s);
void objects_mapping_services_set(const t_objects_mapping_services *s);
void objects_sequence_services_set(const t_objects_sequence_services *s);

// Without the patcher model a patcher has no subpatchers to walk: fn on x alone.
void objects_walk_postorder(t_object *x, void (*fn)(t_object *patcher, void *data), void *data);
// Without parameters there is nothing to prepare.
void objects_parameter_loadbang(t_object *x);
// Without the patcher model the comment is dropped: no inlet box takes it.
void objects_inout_comment(t_symbol *s, long argc, t_atom *argv);
// Without the data views no bubble is made (null) and none is shown.
t_object *objects_popup_new(void);
void objects_popup_show(t_object *bubble, t_object *object, const char *text);
void objects_popup_free(t_object *bubble);
// Without the console window nothing is shown.
void objects_console_showstandalone(void);
void objects_console_showoutput(t_object *x);
// Without windows no modifier key is held.
long objects_modifiers(void);
// Without a MIDI driver there are no ports: nothing to find, nothing sent.
long objects_midi_port_count(long direction);
t_midiportinfo *objects_midi_port_nth(long direction, long index);
void objects_midi_sendbytes(t_midiportinfo *port, long count, long status, long data1, long data2);
void objects_midi_openports(t_object *context);
// Without the port menus the pop-up is never shown: cancelled.
long objects_midi_dialog(long direction, long flags, t_midiportinfo **chosen);
// Without the port menus the menu has no items.
void objects_midi_listportitems(long kind, t_midiportinfo *port, long direction, long *count,
                                t_symbol ***items);
// Whether a driver layer is installed; without one "info" posts nothing.
long objects_midi_hasdriver(void);
void objects_midi_listinfo(void);
// Without parameter mappings an incoming message maps to nothing.
void objects_mapping_midievent(unsigned char kind, unsigned char data1, unsigned char data2, long channel,
                               t_symbol *portname, long portletter);
// Without the sequence file layer no file is read or written: -1.
long objects_sequence_read(t_symbol *name, t_objects_seqevent **events, long *count);
long objects_sequence_write(t_symbol *name, const t_objects_seqevent *events, long count);
