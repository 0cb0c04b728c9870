// The direct messages of the editing controller. Each is the controller
// function of the same name; callers that pass doubles ("pastedictobjat")
// take the method with object_method_direct_getmethod.
#include "model/undo/jpatchercontroller_messages.h"

#include "model/editing/clipboard_edits.h"
#include "model/undo/jpatcher_editops.h"
#include "model/patcher/jpatcher_internal.h"

#include "kiv_undo.h"

// Binds message names to the controller's own functions, most of them through one table. Those are
// entered as A_CANT, so their arguments arrive as plain C values that nobody checks or converts:
// changing the parameters of a listed function also changes what every caller by name must pass.
extern "C" void jpatchercontroller_messages_init(t_kivclass *c)
{
    struct Entry {
        method fn;
        const char *name;
    };
    const Entry direct[] = {
        {jp_method(jpatchercontroller_begintransaction), "begintransaction"},
        {jp_method(jpatchercontroller_endtransaction), "endtransaction"},
        {jp_method(jpatchercontroller_canceltransaction), "canceltransaction"},
        {jp_method(jpatchercontroller_canundo), "canundo"},
        {jp_method(jpatchercontroller_canredo), "canredo"},
        {jp_method(jpatchercontroller_topundoname), "topundoname"},
        {jp_method(jpatchercontroller_topredoname), "topredoname"},
        {jp_method(jpatchercontroller_topserialnumber), "topserialnumber"},
        {jp_method(jpatchercontroller_topundocategory), "topundocategory"},
        {jp_method(jpatchercontroller_topredocategory), "topredocategory"},
        {jp_method(jpatchercontroller_undo), "undo"},
        {jp_method(jpatchercontroller_redo), "redo"},
        {jp_method(jpatchercontroller_createobject), "createobject"},
        {jp_method(jpatchercontroller_connectobjects), "connectobjects"},
        {jp_method(jpatchercontroller_pastedictobjat), "pastedictobjat"},
    };
    for (const Entry &e : direct)
        class_replacemethod(c, e.fn, e.name, A_CANT, 0);
    // Kept out of the table because it alone declares an argument type: with A_LONG the message
    // can be sent with an ordinary integer atom. The function hands back the previous setting,
    // which the sender can use to restore it.
    class_replacemethod(c, jp_method(jpatchercontroller_disableoffset), "disableoffset", A_LONG, 0);
}
