/* Pop-up menus: made, filled, shown at a screen place and freed. Showing
   one waits until the user chose an item or dismissed the menu, and answers
   the chosen item's id, 0 when nothing was chosen (a menu without items
   answers 0 at once). Main thread. */
#ifndef KIV_JPOPUPMENU_H
#define KIV_JPOPUPMENU_H

#include "kiv_jgraphics.h"

KIV_EXTERN_C_BEGIN

typedef struct _jpopupmenu t_jpopupmenu;
struct _jmenu;

/* The id that the item callback gets while no item is highlighted. */
#define JPOPUPMENU_NOITEM 0x4734a34f

/* Called while the menu is open with the highlighted item's text and id,
   two further values (0) and a flag that is nonzero when the highlight
   ends. */
typedef void (*t_jpopupmenu_itemcallback)(void *owner, const char *text, long id, long a, long b, long ended);

KIV_API t_jpopupmenu *jpopupmenu_create(void);
KIV_API void jpopupmenu_destroy(t_jpopupmenu *menu);
KIV_API void jpopupmenu_clear(t_jpopupmenu *menu);
/* Style 1: the standard look (the system font, 10.5 points when size is 0,
   the interface colours "menu_background", "menu_highlighted_background",
   "menu_text", "menu_highlighted_text"); a nonzero spacing makes each item
   1.4 times the font height high and its text width plus twice the spacing
   wide. */
KIV_API void jpopupmenu_setstandardstyle(t_jpopupmenu *menu, long style, long spacing, double size);
/* A colour with alpha 0 is not applied. */
KIV_API void jpopupmenu_setcolors(t_jpopupmenu *menu, t_jrgba text, t_jrgba background,
                                  t_jrgba highlightedtext, t_jrgba highlightedbackground);
KIV_API void jpopupmenu_setheadercolor(t_jpopupmenu *menu, t_jrgba color);
KIV_API void jpopupmenu_setfont(t_jpopupmenu *menu, t_jfont *font);
KIV_API void jpopupmenu_additem(t_jpopupmenu *menu, long id, const char *text, const t_jrgba *textcolor,
                                long checked, long disabled, t_jsurface *icon);
KIV_API void jpopupmenu_additemwithshortcut(t_jpopupmenu *menu, long id, const char *text,
                                            const t_jrgba *textcolor, long checked, long disabled,
                                            t_jsurface *icon, const char *shortcut);
/* The submenu stays the caller's: it must outlive the menu's showing. */
KIV_API void jpopupmenu_addsubmenu(t_jpopupmenu *menu, const char *text, t_jpopupmenu *submenu,
                                   long disabled);
KIV_API void jpopupmenu_addseparator(t_jpopupmenu *menu);
KIV_API void jpopupmenu_addseperator(t_jpopupmenu *menu);
KIV_API void jpopupmenu_addheader(t_jpopupmenu *menu, const char *text);
KIV_API long jpopupmenu_getcount(t_jpopupmenu *menu);
/* A menu of the lines of an interface menu (ids are the lines' ids); the
   caller destroys it. */
KIV_API t_jpopupmenu *jpopupmenu_makefromjmenu(struct _jmenu *m);
KIV_API void jpopupmenu_setitemcallback(t_jpopupmenu *menu, t_jpopupmenu_itemcallback fn, void *owner);

/* Showing: at the mouse (atmouse nonzero) or at (x, y) on the screen. */
KIV_API long jpopupmenu_popup(t_jpopupmenu *menu, long atmouse, long x, long y);
KIV_API long jpopupmenu_popup_belowrect(t_jpopupmenu *menu, t_rect rect, long defitem);
KIV_API long jpopupmenu_popup_aboverect(t_jpopupmenu *menu, t_rect rect, long defitem);
KIV_API long jpopupmenu_popup_leftofpt(t_jpopupmenu *menu, t_pt pt, long defitem);
KIV_API long jpopupmenu_popup_centered(t_jpopupmenu *menu, t_pt pt, long defitem);
KIV_API long jpopupmenu_popup_nearbox(t_jpopupmenu *menu, t_object *box, t_object *view, long defitem);
KIV_API long jpopupmenu_popup_abovebox(t_jpopupmenu *menu, t_object *box, t_object *view, long defitem);
/* Dismisses every menu that is showing. */
KIV_API void jpopupmenu_closeall(void);

KIV_EXTERN_C_END

#endif
