// The Super key's state, read from the X server: the toolkit tracks Ctrl,
// Shift and Alt but not Super, which stands for the Control key here. The
// X11 headers stay in this file, away from the toolkit's names.
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <cstdlib>
#include <mutex>

namespace kiv
{

bool superKeyDown()
{
    // One connection of our own: the toolkit's is private to it, and the
    // lock keeps two threads from sharing this one at once.
    static std::mutex s_lock;
    static Display *s_display = [] { return std::getenv("DISPLAY") ? XOpenDisplay(nullptr) : nullptr; }();
    std::lock_guard<std::mutex> hold(s_lock);
    if (!s_display)
        return false;
    char keys[32];
    XQueryKeymap(s_display, keys);
    for (KeySym sym : {XK_Super_L, XK_Super_R}) {
        KeyCode code = XKeysymToKeycode(s_display, sym);
        if (code && (keys[code / 8] & (1 << (code % 8))))
            return true;
    }
    return false;
}

} // namespace kiv
