#include "ui/windows/x11_atoms.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <mutex>

namespace
{

// Every name the toolkit's X layer reads with "only if it exists".
const char *const k_atoms[] = {
    "WM_PROTOCOLS",
    "WM_TAKE_FOCUS",
    "WM_DELETE_WINDOW",
    "_NET_WM_PING",
    "WM_CHANGE_STATE",
    "WM_STATE",
    "_NET_WM_WINDOW_TYPE",
    "_NET_WM_STATE",
    "_NET_WM_STATE_HIDDEN",
    "_NET_WM_STATE_FULLSCREEN",
    "_NET_FRAME_EXTENTS",
    "_NET_WORKAREA",
    "_MOTIF_WM_HINTS",
    "_NET_WM_ALLOWED_ACTIONS",
    "_NET_WM_WINDOW_TYPE_NORMAL",
    "_NET_WM_WINDOW_TYPE_COMBO",
    "_NET_WM_ACTION_MOVE",
    "_NET_WM_ACTION_RESIZE",
    "_NET_WM_ACTION_FULLSCREEN",
    "_NET_WM_ACTION_MINIMIZE",
    "_NET_WM_ACTION_CLOSE",
    "_NET_WM_STATE_SKIP_TASKBAR",
    "_NET_WM_STATE_ABOVE",
};

// Kept open for the life of the process (see the header), and held here so
// that it stays reachable.
::Display *volatile s_display = nullptr;

} // namespace

void windows_seed_atoms()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const char *name = std::getenv("DISPLAY");
        if (!name || !*name)
            return;
        XInitThreads();
        ::Display *d = XOpenDisplay(name);
        if (!d)
            return;
        Atom atoms[sizeof k_atoms / sizeof *k_atoms];
        XInternAtoms(d, const_cast<char **>(k_atoms), static_cast<int>(sizeof k_atoms / sizeof *k_atoms), False,
                     atoms);
        XSync(d, False);
        s_display = d;
    });
}
