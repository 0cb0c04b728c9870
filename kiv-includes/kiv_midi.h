/* The MIDI layer: the one object of class `sysmidi`, bound to "#SM", that
   loads the MIDI driver objects of the "mididrivers" folder, keeps the input
   and output port lists, carries incoming packets from the drivers' threads
   to the scheduler's poll through one growing ring, and hands outgoing bytes
   straight to a port's driver. Drivers are loadable objects that call the
   functions below; everything except sysmidi_enqbigpacket and
   sysmidi_haspacket runs on the main thread. */
#ifndef KIV_MIDI_H
#define KIV_MIDI_H

#include "kiv_sched.h"
#include "kiv_types.h"

#include <stdint.h>

KIV_EXTERN_C_BEGIN

/* One port of a driver, in the layer's input or output list. */
typedef struct _midiportinfo {
    t_symbol *name;        /* as the driver gives it; compared as a symbol */
    t_object *driver;      /* the driver that owns the port */
    t_atom_long reference; /* the driver's own value */
    t_atom_long id;        /* 1, 2, 3 ... for the whole run */
    int16_t abbrev;        /* 0 none, 1 to 26 for "a" to "z" */
    int16_t offset;        /* the port's first global channel minus 1: 0, 16, 32 ... */
    char enable;           /* packets of a disabled input port are dropped */
    char created;          /* made on request; saved as a "createport" line */
    char saved;            /* written to the driver's settings file */
    char deleted;          /* marked: skipped by index lookups, removed by sysmidi_deletemarked */
    char driverdata[24];   /* the driver's own, zeroed at creation; the first pointer-sized
                              word is what sysmidi_data1toport looks for */
    t_midiport input;      /* the poll's running input state; input.chanoffset follows offset */
    char mappingenable;    /* takes part in the parameters' MIDI mapping */
} t_midiportinfo;

/* The record every driver object begins with. */
typedef void (*t_sysmidi_sendfn)(t_object *driver, t_midiportinfo *port, long count, long b1, long b2,
                                 long b3);
typedef struct _sysmididriver {
    t_object ob;
    t_symbol *name;        /* drivers are found by name, case-insensitively */
    char usable;           /* set by its mididriverinfo method */
    t_sysmidi_sendfn send; /* the port's bytes, 1 to 3 of them */
} t_sysmididriver;

/* ---------------------------------------------------------------- start-up and shutdown */

KIV_API void sysmidi_initclass(void);
/* Makes the layer (once) and binds it to "#SM"; installs its freeing as a
   quit task. */
KIV_API void sysmidi_createinstance(void);
/* Loads the drivers of the "mididrivers" system folder. */
KIV_API void sysmidi_initdrivers(void);
/* Tries every external file of one folder as a driver; the count added. */
KIV_API long sysmidi_loaddrivers(short path);
/* At scheduler close: every driver's settings are saved, then it is stopped. */
KIV_API void sysmidi_stop(void);
/* Writes the driver's settings file "midi@<driver name>.txt" in the
   preferences folder: the saved ports' settings, then the driver's own
   lines (asked with `saveprefs`, "#MD" and the buffer). Nothing without a
   preferences folder. */
KIV_API void sysmidi_savedriverprefs(t_object *driver, t_object *layer);
/* Reads the driver's settings file with "#MD" bound to the driver; the
   "coremidi" driver falls back on "kivmidiprefs.txt". */
KIV_API void sysmidi_restoreprefs(t_object *driver);
/* Frees the layer with its drivers and ports (its quit task). */
KIV_API void sysmidi_freeinstance(void);

/* ---------------------------------------------------------------- for the drivers */

KIV_API t_object *sysmidi_getinstance(void);
/* The layer's own lists of input and output ports, as its "getinports" and
   "getoutports" answer them; null for anything that is not the layer. */
KIV_API void *sysmidi_getinports(t_object *layer);
KIV_API void *sysmidi_getoutports(t_object *layer);
KIV_API t_atom_long sysmidi_uniqueid(void);
/* flags: 1 enabled, 2 created on request, 4 saved. */
KIV_API t_midiportinfo *sysmidi_createport(t_atom_long id, t_atom_long reference, t_symbol *name,
                                           t_object *driver, long isinput, long flags);
KIV_API void sysmidi_deletemarked(long isinput);
/* Queues one input packet; any thread. */
KIV_API void sysmidi_enqbigpacket(t_midiportinfo *port, const unsigned char *data, t_atom_long length,
                                  long nowflag, double time);
KIV_API void sysmidi_iterate(void (*fn)(t_midiportinfo *port, void *arg), void *arg, long isinput);
KIV_API t_midiportinfo *sysmidi_nametoport(t_symbol *name, long isinput);
KIV_API t_midiportinfo *sysmidi_idtoport(t_atom_long id, long isinput);
KIV_API t_midiportinfo *sysmidi_data1toport(void *datum, long isinput);
KIV_API t_symbol *sysmidi_indextoname(long position, long isinput);
KIV_API long sysmidi_numinports(void);
KIV_API long sysmidi_numoutports(void);

/* ---------------------------------------------------------------- for the boxes, the scheduler and the
 * mapping */

KIV_API t_atom_long sysmidi_parseport(t_symbol *name, long isinput, long *abbrev, long *found);
/* match 0: the exact name; 1: the first unmarked port whose name contains it. */
KIV_API t_midiportinfo *sysmidi_nametoport_flags(t_symbol *name, long isinput, long match);
KIV_API t_midiportinfo *sysmidi_abbrevtoport(long letter, long isinput);
KIV_API t_midiportinfo *sysmidi_indextoport(long index, long isinput);
KIV_API long sysmidi_porttoindex(t_midiportinfo *port, long isinput);
KIV_API long sysmidi_idtooffset(t_atom_long id, long isinput);
KIV_API t_midiportinfo *sysmidi_offsettoport(long offset, long isinput);
KIV_API long sysmidi_inchans(void);
KIV_API long sysmidi_outchans(void);
/* A new array (one slot more than the list) of the unmarked ports; their count. */
KIV_API long sysmidi_getindexedports(long isinput, t_midiportinfo ***array);
KIV_API void sysmidi_sendbytes(t_midiportinfo *port, long count, long b1, long b2, long b3);
KIV_API void sysmidi_openports(t_object *context);
KIV_API long sysmidi_haspacket(void);
/* buffer: 16 bytes. A packet of up to 16 bytes is copied into it; a longer
   one is copied into a new block whose address is written at the start of
   the buffer (the caller frees the block). header->length tells which.
   0 when a packet was taken, else -1. */
KIV_API long sysmidi_rcvpacket(t_midipacket_header *header, void *buffer);
KIV_API long sysmidi_hasdriver(void);
KIV_API long sysmidi_usingdriver(void);
KIV_API long sysmidi_has_outgoing_mapping(void);
KIV_API void sysmidi_listinfo(void);
KIV_API void sysmidi_updateobjects(t_midiportinfo *port, long isinput);
/* The ring's capacity in bytes (it only grows). */
KIV_API t_atom_long sysmidi_ringcapacity(void);

/* The port record that a packet's scheduler record belongs to. */
KIV_API t_midiportinfo *sysmidi_recordtoport(t_midiport *record);

KIV_EXTERN_C_END

#endif
