// The colour editor: an object whose attributes are the interface colours
// (and their off variants) and the styles' default colours, so that an
// inspector can show them; its colour sets are saved under a name as
// ".kivcolors" files and loaded again from the Options menu.
#pragma once

#include "kiv.h"

// Installs the global receiver's "savecolors", "loadcolorfile" and
// "listcolorfiles". The class itself is made at its first use, once the
// interface definition has filled the colour table, so that every
// interface colour has its row.
void coloreditor_initclass();

// The newest editor, made when there is none.
t_object *coloreditor_get();

// Writes "<name>.kivcolors" into the folder; 0 on success.
t_kiv_err coloreditor_savefile(t_object *editor, const char *name, short folder);
// Sets every attribute the file names; unknown keys are ignored. 0 when
// the file was read.
t_kiv_err coloreditor_loadfile(t_object *editor, const char *filename, short folder);
// "customized-interfaces" in the preferences folder, made when missing;
// 0 when there is none.
short coloreditor_savefolder();
// The global receiver's menu-list function for the colour files.
void coloreditor_listcolorfiles(struct _jmenu *menu);
