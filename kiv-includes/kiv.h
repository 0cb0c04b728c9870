/* The external-object API of Kiv: one header that includes them all. */
#ifndef KIV_H
#define KIV_H

#include "kiv_types.h"

/* object model and message runtime */
#include "kiv_memory.h"
#include "kiv_post.h"
#include "kiv_threads.h"
#include "kiv_symbols.h"
#include "kiv_atoms.h"
#include "kiv_commonsyms.h"
#include "kiv_class.h"
#include "kiv_object.h"
#include "kiv_obex.h"
#include "kiv_dispatch.h"
#include "kiv_outlets.h"
#include "kiv_attributes.h"
#include "kiv_registry.h"
#include "kiv_random.h"
#include "kiv_eventcontext.h"
#include "kiv_oldclass.h"
#include "kiv_sched.h"

/* data structures */
#include "kiv_linklist.h"
#include "kiv_hashtab.h"
#include "kiv_atomarray.h"
#include "kiv_string.h"
#include "kiv_dictionary.h"
#include "kiv_json.h"
#include "kiv_xml.h"
#include "kiv_regexp.h"
#include "kiv_digest.h"
#include "kiv_base64.h"
#include "kiv_dateformat.h"

/* files and paths */
#include "kiv_path.h"
#include "kiv_sysfile.h"
#include "kiv_charset.h"
#include "kiv_fileformat.h"
#include "kiv_folder.h"
#include "kiv_locate.h"
#include "kiv_filewatcher.h"
#include "kiv_prefs.h"
#include "kiv_preferences.h"

/* drawing layer */
#include "kiv_jgraphics.h"
#include "kiv_jfont.h"
#include "kiv_fill.h"
#include "kiv_style.h"
#include "kiv_stylelib.h"
#include "kiv_objdefaults.h"
#include "kiv_jcolor.h"
#include "kiv_boxcolor.h"
#include "kiv_fontinfo.h"

#include "kiv_lockfree.h"
#include "kiv_inherit.h"
#include "kiv_globalsym.h"
#include "kiv_taskpool.h"
#include "kiv_depgraph.h"
#include "kiv_errorsub.h"
#include "kiv_schedule.h"
#include "kiv_through.h"

#include "kiv_strutils.h"
#include "kiv_atomtext.h"
#include "kiv_binbuf.h"
#include "kiv_attrdecl.h"
#include "kiv_dictfiles.h"
#include "kiv_dictobj.h"
#include "kiv_nametab.h"
#include "kiv_external.h"
#include "kiv_classinfo.h"
#include "kiv_filekind.h"
#include "kiv_dialog.h"
#include "kiv_loader.h"
#include "kiv_connection.h"
#include "kiv_compat.h"
#include "kiv_systime.h"
#include "kiv_sysinfo.h"
#include "kiv_indexmap.h"
#include "kiv_quickmap.h"
#include "kiv_oldpatcher.h"

#include "kiv_expr.h"
#include "kiv_table.h"

/* patcher model */
#include "kiv_jbox.h"
#include "kiv_jpatchline.h"
#include "kiv_jnewobj.h"
#include "kiv_jpatcher_api.h"
#include "kiv_db.h"
#include "kiv_browsersearch.h"
#include "kiv_calendar.h"
#include "kiv_unibrowser.h"
#include "kiv_fileusage.h"

/* windows layer */
#include "kiv_jwind.h"
/* windows layer: the interface definition, pop-up menus, keys */
#include "kiv_jmenu.h"
#include "kiv_jpopupmenu.h"
#include "kiv_jkeyboard.h"
/* windows layer: panels, drags, mouse and displays, box text fields,
   desktop helpers, the font panel */
#include "kiv_jdialog.h"
#include "kiv_jdrag.h"
#include "kiv_jmouse.h"
#include "kiv_jtextfield.h"
#include "kiv_osutils.h"
#include "kiv_fontpanel.h"
#include "kiv_systemclip.h"
/* data views: the table model of columns, rows and sections */
#include "kiv_jdataview.h"
/* desktop surfaces above the windows */
#include "kiv_jdesktopui.h"
/* what objects tell a preset box that stores them */
#include "kiv_preset.h"
/* MIDI and musical time */
#include "kiv_midi.h"
#include "kiv_sndfile.h"
#include "kiv_itm.h"

/* application shell */
#include "kiv_quit.h"
#include "kiv_parameter.h"
/* documentation and help */
#include "kiv_translation.h"
#include "kiv_refpage.h"

#endif
