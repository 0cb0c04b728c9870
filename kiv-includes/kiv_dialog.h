/* The kernel's side of the open, save and choose-folder dialogs: one-shot
   settings that the next dialog uses, start folders remembered per
   four-character dialog key (kept across runs in "kivdialogpaths.txt" in
   the preferences folder), and the suppression switch for automated
   testing. The panels themselves belong to the window layer. Main thread. */
#ifndef KIV_DIALOG_H
#define KIV_DIALOG_H

#include "kiv_path.h"

KIV_EXTERN_C_BEGIN

struct _dictionary;

/* At start-up: publishes dialog_setkey under the symbol "dialog_setkey",
   empties the remembered folders and reads "kivdialogpaths.txt". */
KIV_API void fileutils_init(void);
/* At shutdown: writes every remembered folder that was not cancelled. */
KIV_API void fileutils_saveprefs(void);

/* The key of the next dialog only (0: none). */
KIV_API void dialog_setkey(t_fourcc key);
/* The kiv message "setdialogpath" (key symbol, absolute folder name). */
KIV_API void fileutils_setdialogpath(t_symbol *key, t_symbol *path);
KIV_API void fileutils_savedialogpath(t_fourcc key, short path, char cancelled);
/* 0 with the key's folder, or -1 when the key has none. */
KIV_API short fileutils_getdialogpath(t_fourcc key, short *path);

/* The start folder of the next save dialog, when force is nonzero or the
   dialogs follow the file path ("setdlgtofilepath"). */
KIV_API void saveasdialog_pathset(short path, short force);
KIV_API void saveas_promptset(const char *text);
KIV_API void saveas_messageset(const char *text);
KIV_API void open_promptset(const char *text);
KIV_API void open_messageset(const char *text);
/* The automatic suffix of save dialogs (on at start). */
KIV_API void saveas_autoextension(char on);
/* The type preselected in the next save dialog. */
KIV_API void saveas_setselectedtype(t_fourcc type);

/* 0 with the chosen file's name, folder and type; nonzero when cancelled
   or suppressed. count 0: every type. */
KIV_API short open_dialog(char *name, short *path, t_fourcc *type, t_fourcc *types, short count);
/* name holds the proposed name on entry and the chosen one on return. */
KIV_API short saveasdialog_extended(char *name, short *path, t_fourcc *type, t_fourcc *types, short count);
/* The older save call: "kivb" and "TEXT" when binary is given (*binary
   nonzero preselects "kivb"; it becomes 2 when "kivb" was chosen, else 0),
   "TEXT" alone otherwise. 0, or 1 when cancelled. */
KIV_API short saveas_dialog(char *name, short *path, short *binary);
/* Starts in the folder remembered under "fold" and remembers the choice. */
KIV_API short getfolder(short *path);

/* The standing switches of the kiv messages "setdlgtofilepath" and
   "testing_dialogsuppress". */
KIV_API void fileutils_setdlgtofilepath(long on);
KIV_API void fileutils_dialogsuppress(long on);
/* Nonzero while dialog suppression is on: every panel answers at once. */
KIV_API long fileutils_dialogsuppressed(void);

/* The innermost host-application device load of this thread: its
   information dictionary, or null. */
KIV_API struct _dictionary *fileutils_get_okvd_info(void);
/* Whether the patcher is the one that the device load made (the first
   asking claims it); null releases the claim. 0 outside a device load. */
KIV_API short fileutils_is_lowload_okvd(t_object *patcher);

KIV_EXTERN_C_END

#endif
