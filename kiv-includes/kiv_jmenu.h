/* The interface definition: commands (what a menu item or toolbar button
   does, its label, shortcut and state), menus of commands, the menu bar,
   toolbars, toolbar groups, toolbar controls and command groups, read from
   "interfaces/kivinterface.json"; menus filled from the files of a folder;
   the native menu bar and native pop-up menus. Main thread. */
#ifndef KIV_JMENU_H
#define KIV_JMENU_H

#include "kiv_path.h"
#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

struct _dictionary;
struct _jmenu;

/* A command of the interface definition. */
typedef struct _jcommand {
    t_symbol *name;
    t_symbol *message;  /* sent to the target when chosen (the name when unset) */
    char *label;        /* the menu text */
    t_symbol *target;   /* "kiv", "window", "owner", "view" or a bound name */
    t_symbol *shortcut; /* as written, "Ctrl+Shift+S"; the empty symbol when none */
    long key;           /* the shortcut's key (a character or a toolkit key code), 0 when none */
    long modifiers;     /* the shortcut's modifier bits (1 command, 2 shift, 4 control, 8 option) */
    long flags;
    long id; /* numeric id; 0 until given one */
    t_symbol *icon;
    t_symbol *downicon;
    char *caption;
    char *downcaption;
    t_symbol *color;
    t_symbol *enummsg; /* fills the menu with entries before it shows; empty when none */
    t_symbol *enabler;
    char enabled;
    char checked;
    char invalid; /* its enumerated entries are rebuilt when next shown */
} t_jcommand;
typedef t_jcommand _jcommand;

/* Kinds of menu lines. */
enum {
    JMENUITEM_COMMAND = 1,
    JMENUITEM_SUBMENU = 2,
    JMENUITEM_SEPARATOR = 3,
    JMENUITEM_ENUM = 4 /* an enumerated entry of a command */
};

/* One line of a menu. */
typedef struct _jmenuitem {
    long kind;
    long id;     /* unique over the run, never 0 */
    long number; /* an enumerated entry's number within its command's entries (from 1) */
    t_jcommand *command;
    struct _jmenu *submenu;
    struct _jmenu *menu; /* the menu that holds the line */
    char *text;          /* own text of an entry, else null (the command's label) */
    t_object *object;    /* remembered by whoever added the entry */
    long key;            /* own shortcut, 0: the command's */
    long modifiers;
    long iconindex;
    char enabled;
    char checked;
} t_jmenuitem;

/* A menu of the interface definition. */
typedef struct _jmenu {
    t_symbol *name;
    char *label;
    t_symbol *icon;
    t_symbol *downicon;
    char *caption;
    char *downcaption;
    t_symbol *defaultcommand;
    long flags; /* bit 8: a toolbar button does not pop it up */
    char invalid;
    void *lines; /* private */
} t_jmenu;

/* A menu bar: an ordered list of menus. */
typedef struct _jmenubar t_jmenubar;

/* A toolbar control (an item hosting a small object). */
typedef struct _jcontrol {
    t_symbol *name;
    char *label;
    t_symbol *classname;
    long length;    /* 100 when unset */
    long minlength; /* 100 when unset */
    t_symbol *extra;
    t_symbol *color;
    t_symbol *enabler;
} t_jcontrol;
typedef t_jcontrol _jcontrol;

/* An item of a toolbar: a command, a menu or a control (or none, for the
   separators and spacers that toolbars name). */
typedef struct _jtoolbaritem {
    t_symbol *name;
    t_jcommand *command;
    t_jmenu *menu;
    t_jcontrol *control;
} t_jtoolbaritem;
typedef t_jtoolbaritem _jtoolbaritem;

typedef struct _jtoolbar {
    t_symbol *name;
    long flags;
    long count;
    t_jtoolbaritem *items;
} t_jtoolbar;

typedef struct _jtoolbargroup {
    t_symbol *name;
    t_symbol *toolbar; /* bottom; null when none */
    t_symbol *toptoolbar;
    t_symbol *lefttoolbar;
    t_symbol *righttoolbar;
} t_jtoolbargroup;

/* ---------------------------------------------------------------- the definition */

/* Empties every table (commands, menus, bars, toolbars, groups). */
KIV_API void jmenu_init(void);
/* Reads a definition file and adds what it defines. Each bad entry is
   posted as an error naming the file and the entry and left out; 0 when
   the file was read (even with bad entries), else nonzero. */
KIV_API t_kiv_err jmenu_interface_fromfile(const char *name, short path);
/* The same for a definition given as text (fromname names it in errors). */
KIV_API t_kiv_err jmenu_interface_fromtext(const char *text, const char *fromname);
/* The dictionary under "interface" of the last definition read, or null. */
KIV_API struct _dictionary *jmenu_interface_getdictionary(void);

/* ---------------------------------------------------------------- commands */

KIV_API t_jcommand *jcommand_new(t_symbol *name, const char *label, t_symbol *target, t_symbol *message,
                                 const char *shortcut, long flags);
KIV_API t_jcommand *jcommand_lookup(t_symbol *name);
KIV_API t_jcommand *jcommand_fromid(long id);
KIV_API void jcommand_enable(t_jcommand *c, long enable);
/* Asks the target "updatecommand" (command name, address of a flag preset
   to -1): nonzero enables, 0 disables, -1 leaves it as it is. The state. */
KIV_API long jcommand_getenable(t_jcommand *c, t_object *target);
/* A shortcut as written in the definition ("Ctrl+S"); 0, or -1 when it
   cannot be read (the command then has none). */
KIV_API t_kiv_err jcommand_setshortcut(t_jcommand *c, const char *shortcut);
/* Rebuilds the command's menu entries when the folder changes. */
KIV_API void jcommand_watchpath(t_jcommand *c, short path);
KIV_API long jcommand_iswatchingpath(t_jcommand *c, short path);
/* Whether the command group of that name holds the command. */
KIV_API long jcommandgroup_contains(t_symbol *group, t_symbol *command);

KIV_API long jmenu_command_setstate(t_symbol *command, long state);
KIV_API long jmenu_command_settext(t_symbol *command, const char *text);
KIV_API long jmenu_command_enable(t_symbol *command, long enable);
KIV_API void jmenu_command_enableall_fortarget(t_symbol *target, long enable);
KIV_API void jmenu_command_invalidate(t_symbol *command, t_jmenu *menu, t_object *owner);
KIV_API void jmenu_command_setid(t_symbol *command, long id);

/* ---------------------------------------------------------------- menus */

KIV_API t_jmenu *jmenu_new(t_symbol *name, const char *label);
KIV_API t_jmenu *jmenu_lookup(t_symbol *name);
KIV_API void jmenu_free(t_jmenu *m);
/* Appends a command; the new line. */
KIV_API t_jmenuitem *jmenu_add(t_jmenu *m, t_jcommand *c);
KIV_API t_jmenuitem *jmenu_addsubmenu(t_jmenu *m, t_jmenu *sub);
KIV_API t_jmenuitem *jmenu_addseparator(t_jmenu *m);
KIV_API t_jmenuitem *jmenu_addenum(t_jmenu *m, t_jcommand *c, const char *text);
KIV_API t_kiv_err jmenu_addenum2(t_jmenu *m, t_jcommand *c, const char *text, t_jmenuitem **item);
/* Removes the enumerated entries of a command from every menu. */
KIV_API void jmenu_clearenums(t_jcommand *c);
/* Removes every line of that command (null: every line) from the menu. */
KIV_API void jmenu_clearcommands(t_jmenu *m, t_jcommand *c);
KIV_API long jmenu_getcount(t_jmenu *m);
/* The line at index (from 0), or null. */
KIV_API t_jmenuitem *jmenu_getitem(t_jmenu *m, long index);
KIV_API void jmenu_checkitem(t_jmenu *m, long index, long check);
KIV_API void jmenu_enableitem(t_jmenu *m, long index, long enable);
KIV_API void jmenu_invalidate(t_jmenu *m, t_object *view);
/* Brings the menu up to date before it shows: rebuilds the entries of
   invalid commands (their "enummsg" to the target), asks the enablers. */
KIV_API void jmenu_update(t_jmenu *m, t_object *view);
/* Runs the command of a line: 0, or -1 when the id names no line. */
KIV_API long jmenu_process(long itemid, t_object *window);
KIV_API long jmenu_processitem(t_jmenu *m, long index, t_object *window);
/* The command whose shortcut is this key (a character or a key code) with
   these modifier bits runs on its target for the window, as when chosen from
   a menu: 1 when a command has the shortcut (a disabled one does nothing),
   0 when none has. */
KIV_API long jmenu_processshortcut(long key, long modifiers, t_object *window);
KIV_API t_jmenuitem *jmenuitem_fromid(long id);
KIV_API void jmenuitem_enable(t_jmenuitem *item, long enable);
KIV_API long jmenuitem_getcheck(t_jmenuitem *item);
KIV_API void jmenuitem_setcheck(t_jmenuitem *item, long check);
/* Refreshes the shortcut shown of a line (and of a submenu's lines) from
   its command. */
KIV_API void jmenuitem_setshortcut(t_jmenuitem *item);
/* The window that menu commands act on (the front window), or null. */
KIV_API t_object *jmenu_gettargetwind(void);
/* While set, menu state changes are held back (setstate answers -1). */
KIV_API void jmenu_holdupdates(long hold);

/* ---------------------------------------------------------------- menu bars */

KIV_API t_jmenubar *jmenubar_new(t_symbol *name);
KIV_API void jmenubar_free(t_jmenubar *b);
/* The bar of the dictionary's menu list under key (menu names). */
KIV_API t_jmenubar *jmenubar_fromdictionary(struct _dictionary *d, t_symbol *name, t_symbol *key);
KIV_API void jmenubar_addmenu(t_jmenubar *b, t_jmenu *m);
KIV_API long jmenubar_getcount(t_jmenubar *b);
KIV_API t_jmenu *jmenubar_getmenu(t_jmenubar *b, long index);
/* The application's menu bar of the definition (its "menubar" "menus"). */
KIV_API t_jmenubar *jmenubar_main(void);

/* ---------------------------------------------------------------- toolbars, controls */

KIV_API t_jtoolbar *jtoolbar_lookup(t_symbol *name);
KIV_API void jtoolbar_funall(t_jtoolbar *t, void (*fn)(t_jtoolbaritem *item, void *arg), void *arg);
KIV_API t_jtoolbargroup *jtoolbargroup_lookup(t_symbol *name);
KIV_API t_jcontrol *jcontrol_lookup(t_symbol *name);
/* The check and enabled state of the item's command for the view (enabled
   left as it is when the command has no enabler answer); 0. */
KIV_API long jtoolbaritem_getstatus(t_jtoolbaritem *item, t_object *view, long *checked, long *enabled);
KIV_API long jtoolbaritem_processclick(t_jtoolbaritem *item, t_object *window, t_object *view, long menu,
                                       long x, long y);

/* ---------------------------------------------------------------- menus from folders */

typedef struct _jmenu_enumtable t_jmenu_enumtable;
/* A file filter: nonzero leaves the file out. */
typedef long (*t_jmenu_filefilter)(const char *name, short path, t_fourcc type, void *data);

enum {
    JMENU_ENUMERATE_RECURSE = 1,
    JMENU_ENUMERATE_STRIPSUFFIX = 2,
    JMENU_ENUMERATE_ELLIPSIS = 4,
    JMENU_ENUMERATE_KEEP = 8
};

KIV_API t_jmenu_enumtable *jmenu_enumtable_new(void);
KIV_API void jmenu_enumtable_free(t_jmenu_enumtable *t);
/* Adds a line per file of the folder to the menu; the number of lines
   added. Names beginning with "." are skipped; with types (count entries)
   only files of those types are listed; then the filter must answer 0. */
KIV_API long jmenu_enumerate_path(t_jmenu *m, t_jcommand *c, short path, long flags,
                                  t_jmenu_filefilter filter, const t_fourcc *types, short typecount,
                                  t_jmenu_enumtable *table, const char *prefix);
/* With a folder filter as well (nonzero leaves a subfolder out). */
KIV_API long jmenu_enumerate_path_ext(t_jmenu *m, t_jcommand *c, short path, long flags,
                                      t_jmenu_filefilter filefilter, t_jmenu_filefilter folderfilter,
                                      const t_fourcc *types, short typecount, t_jmenu_enumtable *table,
                                      long fromdatabase, const char *prefix);
/* The file of a line: 0, nonzero when the table has no entry for it. */
KIV_API long jmenu_enumerate_getfile(t_jmenu_enumtable *t, long itemid, t_fourcc *type, char *filename,
                                     short *path, t_object **extra);
/* The first entry of that file name: 0, or -1. */
KIV_API long jmenu_enumerate_getfilebyname(t_jmenu_enumtable *t, t_symbol *name, t_fourcc *type,
                                           char *filename, short *path, t_object **extra);

/* ---------------------------------------------------------------- the native menu bar */

KIV_API void sysmenu_init(void);
/* The pump's first pass: installs the menu bar of the interface definition
   when it is not yet, and refreshes its items. */
KIV_API void jmenu_startup(void);
KIV_API t_jmenubar *sysmenu_getbar(void);
KIV_API void sysmenu_clearbar(t_jmenubar *b);
KIV_API void sysmenu_setbar(t_jmenubar *b);
KIV_API void sysmenu_destroybar(t_jmenubar *b);
KIV_API void sysmenu_update(void);
KIV_API void sysmenu_shutdown(void);
/* Linux has no status area item (nor a global menu bar to hide:
   cocoa_utils_showmenubar in kiv_osutils.h). */
extern KIV_API long g_kiv_nostatusitem;

/* Native pop-up menus. */
typedef struct _sysmenu t_sysmenu;
KIV_API t_sysmenu *sysmenu_new(void);
KIV_API void sysmenu_appenditem(t_sysmenu *m, long id, const char *text, long enabled);
KIV_API void sysmenu_appendseparator(t_sysmenu *m);
KIV_API void sysmenu_checkitem(t_sysmenu *m, long id, long check);
/* The chosen id, 0 when cancelled. */
KIV_API long sysmenu_cmdid_popup(t_sysmenu *m, long top, long left, long flags);
KIV_API void sysmenu_dispose(t_sysmenu *m);
/* Items are found by id (separators have none) or by index; texts are
   copied. The text calls answer 0, or -1 for an unknown id. */
KIV_API long sysmenu_itemcount(t_sysmenu *m);
KIV_API long sysmenu_getid(t_sysmenu *m, long index);
KIV_API void sysmenu_cmdid_set(t_sysmenu *m, long index, long id);
KIV_API long sysmenu_gettext(t_sysmenu *m, long id, char *text, long size);
KIV_API void sysmenu_settext(t_sysmenu *m, long id, const char *text);
/* The title of the submenu an item holds: the item's text. */
KIV_API long sysmenu_gettitle(t_sysmenu *m, long id, char *text, long size);
KIV_API long sysmenu_getcheck(t_sysmenu *m, long id);
KIV_API void sysmenu_setitem(t_sysmenu *m, long id, const char *text, long enabled);
/* Appended with its text as it stands. */
KIV_API void sysmenu_appendrawitem(t_sysmenu *m, long id, const char *text, long enabled);
/* At the index, clamped to the end. */
KIV_API void sysmenu_insert(t_sysmenu *m, long index, long id, const char *text, long enabled);
/* The submenu stays the caller's and must outlive the menu's showing. */
KIV_API void sysmenu_insertsubmenu(t_sysmenu *m, long index, long id, const char *text, t_sysmenu *submenu);
KIV_API void sysmenu_assignsubmenu(t_sysmenu *m, long id, t_sysmenu *submenu);
KIV_API void sysmenu_deleteitem(t_sysmenu *m, long id);
KIV_API void sysmenu_deleteallitems(t_sysmenu *m);
/* Appends copies of the items of one menu to another. */
KIV_API void sysmenu_copyitems(t_sysmenu *from, t_sysmenu *to);
/* Menus carry no help texts here: empty for a known id. */
KIV_API long sysmenu_gethelp(t_sysmenu *m, long id, char *text, long size);
KIV_API void sysmenu_setshortcut(t_sysmenu *m, long id, const char *shortcut);
/* The menu's reference (what its owner knows it by) and its command. */
KIV_API void sysmenu_setreference(t_sysmenu *m, void *reference);
KIV_API void *sysmenu_getreference(t_sysmenu *m, long type);
KIV_API void sysmenu_setcmd(t_sysmenu *m, long command);

/* Pops up a menu of the item texts at a screen point: the chosen index, -1
   when cancelled. */
KIV_API long jmenu_proxy_popup(long count, t_symbol **items, t_object *view, long x, long y);

KIV_EXTERN_C_END

#endif
