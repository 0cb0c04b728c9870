// Services of windows, menus and the text editor that the dialogs, the
// loader, the patcher model and the projects call: the native file panels,
// the text editor, the walk over the open windows, new windows' untitled
// names, the keys held and the menus' check marks. The windows layer installs its table once
// (windows_services_set); until then each call does what the system does
// when no window can be shown, as said beside it, and never reports work
// it did not do.
#pragma once

#include "kiv_path.h"

struct _binbuf;
struct _jdialog_filerecord;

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
    // jed_open: a new empty text editor window, or null.
    t_object *(*jed_open)(void);
    // jwind_nextuntitled: the name of the next untitled window ("Untitled 2").
    t_symbol *(*nextuntitled)(void);
    // jkeyboard_getcurrentmodifiers: the modifier keys held now.
    long (*getcurrentmodifiers)(void);
    // jmenu_command_setstate: the check mark of the command's menu items.
    long (*menu_command_setstate)(t_symbol *command, long state);
    // jdialog_open_dialog_multi: the open panel for several files; 0 with
    // *records (freed with sysmem_freeptr) and *count, nonzero when cancelled.
    short (*getfiles)(struct _jdialog_filerecord **records, long *count, const t_fourcc *types,
                      long typecount, short startfolder, const char *message, const char *prompt);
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
// Null without the windows layer: no editor opens, no untitled name is given.
t_object *windows_jed_open(void);
t_symbol *windows_nextuntitled(void);
// 0 without the windows layer: no key is known to be held.
long windows_getcurrentmodifiers(void);
// Without the windows layer there is no menu to mark (0).
long windows_menu_command_setstate(t_symbol *command, long state);
// 1 (cancelled) without the windows layer, with *records null and *count 0.
short windows_getfiles(struct _jdialog_filerecord **records, long *count, const t_fourcc *types,
                       long typecount, short startfolder, const char *message, const char *prompt);
