// Services of windows, menus and the text editor that the dialogs and the
// loader call: the native file panels, the text editor, the walk over the
// open windows. The windows layer installs its table once
// (windows_services_set); until then each call does what the system does
// when no window can be shown, as said beside it, and never reports work
// it did not do.
#pragma once

#include "kiv_path.h"

struct _binbuf;

struct t_windows_services {
    // jdialog_getfile: the open panel; 0 with the chosen file, nonzero when
    // cancelled (count -1: every type; startfolder 0: the system's choice).
    short (*getfile)(char *name, short *path, t_fourcc *type, const t_fourcc *types, long count,
                     short startfolder, const char *message, const char *prompt);
    // jdialog_savefile: the save panel; 0 with the chosen name and folder.
    short (*savefile)(char *name, short *path, t_fourcc *type, const t_fourcc *types, long count,
                      short startfolder, const char *proposedname, const char *prompt, const char *message,
                      long autosuffix);
    // jdialog_choosefolder: 0 with the chosen folder.
    short (*choosefolder)(short *path, short startfolder);
    // jed_binbuf, jed_openfile: a text editor window on a buffer or a file.
    void (*jed_binbuf)(struct _binbuf *b);
    long (*jed_openfile)(const char *name, short path); // 1 when a window opened
    // The "iterate" of class "jwind": calls fn with every top-level window
    // object until it returns nonzero.
    void (*window_iterate)(long (*fn)(t_object *window, void *data), void *data);
};

void windows_services_set(const t_windows_services *s);
// The table installed now, or null.
const t_windows_services *windows_services_get(void);

// 1 (cancelled) without the windows layer: no panel can be shown.
short windows_getfile(char *name, short *path, t_fourcc *type, const t_fourcc *types, long count,
                      short startfolder, const char *message, const char *prompt);
short windows_savefile(char *name, short *path, t_fourcc *type, const t_fourcc *types, long count,
                       short startfolder, const char *proposedname, const char *prompt, const char *message,
                       long autosuffix);
short windows_choosefolder(short *path, short startfolder);
// Without the windows layer no editor opens.
void windows_jed_binbuf(struct _binbuf *b);
long windows_jed_openfile(const char *name, short path);
// Without the windows layer there is no window to walk.
void windows_iterate(long (*fn)(t_object *window, void *data), void *data);
