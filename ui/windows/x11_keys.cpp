// The modifier keys' state, read from the X server: the toolkit tracks Ctrl,
// Shift and Alt only from the key events its windows get (a key held since
// before any window had the keys, as while a document opens at start, is
// unknown to it), and Super, which stands for the Control key here, not at
// all. The X11 headers stay in this file, away from the toolkit's names.
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <cstdlib>
#include <mutex>

namespace kiv
{

namespace
{

// The keys held now, by their key symbols; false without a display.
template <size_t N> bool anyKeyDown(const KeySym (&syms)[N], char (&keys)[32], Display *display)
{
    for (KeySym sym : syms) {
        KeyCode code = XKeysymToKeycode(display, sym);
        if (code && (keys[code / 8] & (1 << (code % 8))))
            return true;
    }
    return false;
}

// One connection of our own: the toolkit's is private to it, and the lock
// keeps two threads from sharing this one at once.
template <class F> auto withKeymap(F f)
{
    static std::mutex s_lock;
    static Display *s_display = [] { return std::getenv("DISPLAY") ? XOpenDisplay(nullptr) : nullptr; }();
    std::lock_guard<std::mutex> hold(s_lock);
    char keys[32] = {};
    if (s_display)
        XQueryKeymap(s_display, keys);
    return f(keys, s_display);
}

} // namespace

bool superKeyDown()
{
    return withKeymap([](char(&keys)[32], Display *d) {
        return d && anyKeyDown({XK_Super_L, XK_Super_R}, keys, d);
    });
}

long heldModifierKeys()
{
    // The kernel's bits: 1 command (Ctrl), 2 shift, 4 control (Super), 8
    // option (Alt).
    return withKeymap([](char(&keys)[32], Display *d) -> long {
        if (!d)
            return 0;
        long bits = 0;
        if (anyKeyDown({XK_Control_L, XK_Control_R}, keys, d))
            bits |= 1;
        if (anyKeyDown({XK_Shift_L, XK_Shift_R}, keys, d))
            bits |= 2;
        if (anyKeyDown({XK_Super_L, XK_Super_R}, keys, d))
            bits |= 4;
        if (anyKeyDown({XK_Alt_L, XK_Alt_R}, keys, d))
            bits |= 8;
        return bits;
    });
}

} // namespace kiv
