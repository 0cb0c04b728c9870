/* Drag descriptions: what is being dragged (items, each a source object
   with its flags), the drop actions that the receivers under the mouse
   offer, and the drop location. One description is shared by every drag
   of the program (jdrag_new); its text form travels with the toolkit's
   drag and is turned back into it by the drop target. Main thread. */
#ifndef KIV_JDRAG_H
#define KIV_JDRAG_H

#include "kiv_atoms.h"

KIV_EXTERN_C_BEGIN

typedef struct _jdrag t_jdrag;
struct _dictionary;

/* Registers the class "jdrag" in nobox (once). */
KIV_API void jdrag_initclass(void);

/* The one shared drag description, emptied for a new drag. */
KIV_API t_jdrag *jdrag_new(void);
/* Appends one item holding the source object (not owned) and the flags. */
KIV_API void jdrag_addsource(t_jdrag *drag, t_object *source, long flags);
/* The text form ("%p" of the description); it names the description only
   while it exists. */
KIV_API const char *jdrag_tostring(t_jdrag *drag);
/* The description a text names, when the text is one made by
   jdrag_tostring and that description still exists; else null. */
KIV_API t_jdrag *jdrag_fromstring(const char *text, long flags);

KIV_API long jdrag_itemcount(t_jdrag *drag);
/* The item's source object, or null. */
KIV_API t_object *jdrag_getobject(t_jdrag *drag, long index);
/* The text the item's object answers to "getname", in one buffer shared by
   all calls (valid until the next call); quoted when quote is set and the
   text holds a blank; the empty text for a missing item. */
KIV_API const char *jdrag_getitemstring(t_jdrag *drag, long index, long quote, long extra);
/* The same text as a symbol (the empty symbol for a missing item). */
KIV_API t_symbol *jdrag_getitemsymbol(t_jdrag *drag, long index);
/* With flags 0: 1 when the drag has items and every item's "dragrole"
   attribute is the role, else 0. */
KIV_API long jdrag_matchdragrole(t_jdrag *drag, t_symbol *role, long flags);
/* The names of the attributes of the first item's object as symbols, in a
   new array freed with sysmem_freeptr. 0, or -1 without an item. */
KIV_API t_kiv_err jdrag_attribute_getnames(t_jdrag *drag, long *count, t_atom **names);

/* The drop location in view coordinates (whole numbers); the item index is
   ignored. */
KIV_API void jdrag_getlocation(t_jdrag *drag, long index, long *x, long *y);
KIV_API void jdrag_setlocation(t_jdrag *drag, double x, double y);
/* The first box made by the drop goes to the box's x and 40 pixels above
   its top instead of the drop location. */
KIV_API void jdrag_setboxlocation(t_jdrag *drag, t_object *box);

/* Adds a drop action: when chosen, the receiver gets the message once with
   (drag, item index 0, view, value); the label names it in the drop menu. */
KIV_API void jdrag_add(t_jdrag *drag, t_object *receiver, t_symbol *message, const char *label,
                       t_atom_long value);
/* Adds a drop action run once per item: the receiver gets the message with
   (drag, item index, view, extra). */
KIV_API void jdrag_add_iterated(t_jdrag *drag, t_object *receiver, t_symbol *message, const char *label,
                                t_symbol *extra);
KIV_API long jdrag_actioncount(t_jdrag *drag);
/* The label of an action, or null. */
KIV_API const char *jdrag_getactionlabel(t_jdrag *drag, long index);
/* Forgets the drop actions (a new receiver is asked). */
KIV_API void jdrag_clearactions(t_jdrag *drag);
/* Runs the drop at (x, y) in the view: action 0, or, with several actions
   and Option (8) in the modifiers, the one the user picks from a menu of
   their labels. A receiver of null takes the target. 1 when an action ran,
   0 when there was none or the menu was dismissed. */
KIV_API long jdrag_process_drop(t_jdrag *drag, t_object *target, t_object *view, t_symbol *selector, long x,
                                long y, long modifiers);

/* Boxes made at the drop location are the patcher model's part of the drag
   layer (jdrag_createobject, jdrag_createnewobj, jdrag_createmessage). */

KIV_EXTERN_C_END

#endif
