#include "ui/windows/helpers_startup.h"

#include "kiv_jdrag.h"
#include "kiv_jpatcher_api.h"
#include "kiv_jtextfield.h"
#include "kernel/seams/seam_table.h"
#include "model/boxes/jbox_order.h"
#include "model/periphery/jdrag_seams.h"
#include "model/periphery/prototypes_templates.h"
#include "ui/windows/clickboxes.h"
#include "ui/windows/jdialog_internal.h"
#include "ui/windows/textfield_internal.h"

namespace kiv
{

void windowsHelpersStartup()
{
    jpatcher_api_setinitfn("jdrag_initclass", jdrag_initclass);
    jpatcher_api_setinitfn("textfield_initclass", textfield_initclass);
    // The close button of the program's own pop-ups (a click tells its
    // clients "mousedown").
    jpatcher_api_setinitfn("closebutton_initclass", closebutton_initclass);
    patcher_textfield_services_set(patcherTextfieldServices());
    jdrag_services_set(patcherDragServices());
    // Keeps an entry of the box's table that another part installed first.
    static t_patcher_drag_services s_boxdrag = *boxDragServices();
    const t_patcher_drag_services *before = t_seam_table<t_patcher_drag_services>::installed();
    if (before && before->contextmenu)
        s_boxdrag.contextmenu = before->contextmenu;
    patcher_drag_services_set(&s_boxdrag);
    templates_menu_services_set(templatesMenuServices());
}

} // namespace kiv
