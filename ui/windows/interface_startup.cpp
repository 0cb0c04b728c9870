#include "ui/windows/interface_startup.h"

#include "ui/windows/kivmenumodel.h"

#include "kiv.h"
#include "kiv_jmenu.h"

namespace kiv
{

long interface_startup()
{
    jmenu_init();
    sysmenu_init();
    short interfaces = 0;
    int16_t support = path_getsupportpath();
    int16_t found = 0;
    if (!support || path_getpath(support, "interfaces", &found) != 0 || !found) {
        // The system log: the program goes on without commands and menus.
        cpost("no interfaces folder, you are in serious trouble!\n");
        return -1;
    }
    interfaces = found;
    t_kiv_err err = jmenu_interface_fromfile("kivinterface.json", interfaces);
    jcolor_initthemes(interfaces);
    // The ids of the application menu's own items.
    jmenu_command_setid(gensym("quit"), 0x71756974);
    jmenu_command_setid(gensym("about"), 0x61626F75);
    jmenu_command_setid(gensym("preferences"), 0x70726566);
    menumodel_install();
    return err ? -1 : 0;
}

void interface_shutdown()
{
    sysmenu_shutdown();
}

} // namespace kiv
