/* The windows layer's panels and modal dialogs: open, save and choose-folder
   panels, the open panel for several files, the modal text dialog and the
   box text editor. While dialog suppression is on (fileutils_dialogsuppress)
   every one of them answers -1 at once and shows nothing; without a display
   they answer as cancelled. Main thread. */
#ifndef KIV_JDIALOG_H
#define KIV_JDIALOG_H

#include "kiv_path.h"

KIV_EXTERN_C_BEGIN

/* The open panel. count -1: every type; startfolder 0: the system's choice.
   0 with the chosen file's name, folder and type by suffix (0 when
   unknown); 1 when cancelled. */
KIV_API short jdialog_getfile(char *name, short *path, t_fourcc *type, const t_fourcc *types, long count,
                              short startfolder, const char *message, const char *prompt);
/* The save panel, proposing proposedname; with autosuffix the first suffix
   of the chosen type is added to a name without one. 0 with the chosen
   name, folder and type; 1 when cancelled. */
KIV_API short jdialog_savefile(char *name, short *path, t_fourcc *type, const t_fourcc *types, long count,
                               short startfolder, const char *proposedname, const char *prompt,
                               const char *message, long autosuffix);
/* The choose-folder panel: 0 with the chosen folder, 1 when cancelled. */
KIV_API short jdialog_choosefolder(short *path, short startfolder);

/* One chosen file of the open panel for several files. */
typedef struct _jdialog_filerecord {
    short path;
    char name[MAX_FILENAME_CHARS];
} t_jdialog_filerecord;

/* The open panel for several files: 0 with *records (freed with
   sysmem_freeptr) and *count; nonzero when cancelled (*records null). */
KIV_API short jdialog_open_dialog_multi(t_jdialog_filerecord **records, long *count, const t_fourcc *types,
                                        long typecount, short startfolder, const char *message,
                                        const char *prompt);

/* A modal dialog with a one-line text field: 1 with *text a new text
   (sysmem_freeptr) when accepted; 0 when cancelled (*text stays null). */
KIV_API long jdialog_showtext(const char *title, const char *initialtext, long flags, char **text);

/* A modal editor of a box's text (several lines): 0 with *result a new text
   (sysmem_freeptr) when the user accepted; 1 when cancelled. */
KIV_API long jdialog_boxeditorwindow(t_object *box, t_object *view, const char *title, const char *text,
                                     long flags, char **result);

KIV_EXTERN_C_END

#endif
