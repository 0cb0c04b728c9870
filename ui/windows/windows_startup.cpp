// The windows layer at start-up: its classes, the text editor and window
// entries of the kernel's windows seam, and the one notice that the program
// runs without windows when no display can be opened.
#include "kernel/seams/windows_services.h"
#include "kiv_jkeyboard.h"
#include "kiv_jmenu.h"
#include "kiv_jwind.h"
#include "ui/windows/KivLookAndFeel.h"
#include "ui/windows/clickboxes.h"
#include "ui/windows/filldemo.h"
#include "ui/windows/jdialog_internal.h"
#include "ui/windows/jwind_juce.h"
#include "ui/windows/keyboard_focus.h"
#include "ui/windows/mouse_cursors.h"
#include "ui/windows/textboxes.h"
#include "ui/windows/valueboxes.h"

namespace
{

void editor_binbuf(struct _binbuf *b)
{
    jed_binbuf(b);
}

// 1 when a window shows the file: without a display the editor is no
// window anybody sees.
long editor_openfile(const char *name, short path)
{
    return jed_openfile(name, path) && windows_havedisplay() ? 1 : 0;
}

t_windows_services make_table()
{
    t_windows_services t{};
    // The file panels are the dialogs' part of this layer.
    const t_windows_services *p = kiv::windows_services_panels();
    t.getfile = p->getfile;
    t.savefile = p->savefile;
    t.choosefolder = p->choosefolder;
    t.getfiles = p->getfiles;
    t.jed_binbuf = editor_binbuf;
    t.jed_openfile = editor_openfile;
    t.window_iterate = windowlist_traverse;
    t.jed_open = jed_open;
    t.nextuntitled = jwind_nextuntitled;
    t.getcurrentmodifiers = jkeyboard_getcurrentmodifiers;
    t.menu_command_setstate = jmenu_command_setstate;
    return t;
}

} // namespace

void windows_init(void)
{
    jwind_initclass();
    tarnwind_initclass();
    jed_initclass();
    clickscreen_initclass();
    radiogroup_initclass();
    rslider_initclass();
    svgcolor_initclass();
    linebox_initclass();
    panelbox_initclass();
    textbox_initclass();
    closebutton_initclass();
    rectbar_initclass();
    textboxes_initclass();
    valueboxes_initclass();
    filldemo_initclass();
    // The look and feel is the toolkit desktop's default, and making the
    // desktop connects to an X server: only where there is a display.
    if (windows_havedisplay()) {
        KivLookAndFeel::getInstance();
        kiv::keepKeyboardWhereClicked();
    }
    static const t_windows_services s_table = make_table();
    windows_services_set(&s_table);
    kiv::mouseCursorsStartup();
    static bool s_told = false;
    if (!s_told && !windows_havedisplay()) {
        s_told = true;
        cpost("Kiv: no display could be opened; running without windows\n");
    }
}

void windows_shutdown(void)
{
    jwind_deletewindows();
    kiv::stopKeepingKeyboardWhereClicked();
    KivLookAndFeel::shutdown();
}
