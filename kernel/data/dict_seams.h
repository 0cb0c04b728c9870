// Services that the dictionary objects need from subsystems built elsewhere:
// the patcher model's compressed text, the file dialogs and the alerts. Each service is a table of functions
// that its own subsystem installs once (dictseam_set_<service>); until then each call does what the system
// does when the service has nothing to offer, as said beside it, and never reports work it did not do.
#pragma once

#include "kiv_path.h"
#include "kiv_types.h"

// ---------------------------------------------------------------- patcher model: compressed text
struct t_dictseam_compression {
    // compression_decompressjson_headless: the text decoded and inflated
    // into the handle (resized, zero-terminated). 0 when its buffer could be
    // made.
    long (*decompress)(const char *text, long length, t_handle handle);
    // compression_compressjson: size bytes at data compressed into the
    // handle as compressed patcher text (resized, zero-terminated). 0.
    long (*compressjson)(const char *data, long size, t_handle handle);
    // compression_decompressjson: the compressed data between the begin and
    // end marker lines of text decoded and inflated into the handle (resized,
    // zero-terminated). 0; -1 without a begin marker or memory.
    long (*decompressjson)(const char *text, long length, t_handle handle);
};
void dictseam_set_compression(const t_dictseam_compression *s);
// -1 without the patcher model: nothing is decoded, the text stays as it is.
long dictseam_decompress(const char *text, long length, t_handle handle);
// -1 without the patcher model: nothing is compressed or decoded, the
// handle stays as it is.
long dictseam_compressjson(const char *data, long size, t_handle handle);
long dictseam_decompressjson(const char *text, long length, t_handle handle);

// ---------------------------------------------------------------- files: dialogs
struct t_dictseam_dialogs {
    // open_dialog: 0 when the user chose a file (name, path id, type set).
    short (*open)(char *name, short *path, t_fourcc *type, t_fourcc *types, short count);
    // saveas_promptset then saveasdialog_extended: 0 when the user chose a
    // file (name in: proposed, out: chosen; path id and type set).
    short (*saveas)(const char *prompt, char *name, short *path, t_fourcc *type, t_fourcc *types,
                    short count);
};
void dictseam_set_dialogs(const t_dictseam_dialogs *s);
// Nonzero (as when cancelled) without the dialogs: the operation that asked
// ends without doing anything.
short dictseam_open_dialog(char *name, short *path, t_fourcc *type, t_fourcc *types, short count);
short dictseam_saveas_dialog(const char *prompt, char *name, short *path, t_fourcc *type, t_fourcc *types,
                             short count);

// ---------------------------------------------------------------- program: alerts
struct t_dictseam_alert {
    // wind_advise_explain: a modal alert on the window (null: on none); the
    // number of the chosen button, 1 for the first.
    short (*advise_explain)(t_object *window, const char *message, const char *explanation, const char *b1,
                            const char *b2, const char *b3);
};
void dictseam_set_alert(const t_dictseam_alert *s);
// 1 (the first button) without the program's alerts: whoever asked keeps
// what it would lose on another answer.
short dictseam_advise_explain(t_object *window, const char *message, const char *explanation, const char *b1,
                              const char *b2);
