#include "ui/windows/x11_clipboard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <poll.h>

namespace juce
{
// The window under which the toolkit owns the selections it copies to.
extern ::Window juce_messageWindowHandle;
} // namespace juce

namespace
{

using Clock = std::chrono::steady_clock;

// A connection of its own, so that waiting for the owner's answer never
// takes events from the toolkit's; kept for the life of the process.
struct Connection {
    ::Display *display = nullptr;
    ::Window window = 0;
    Atom clipboard = 0, targets = 0, incr = 0, property = 0;
    Connection()
    {
        const char *name = std::getenv("DISPLAY");
        if (!name || !*name || !(display = XOpenDisplay(name)))
            return;
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
        XSelectInput(display, window, PropertyChangeMask);
        clipboard = XInternAtom(display, "CLIPBOARD", False);
        targets = XInternAtom(display, "TARGETS", False);
        incr = XInternAtom(display, "INCR", False);
        property = XInternAtom(display, "KIV_CLIPBOARD", False);
    }
};

Connection &connection()
{
    static Connection c;
    return c;
}

// Waits for an event of the type on the window until the deadline.
bool wait_for(Connection &c, int type, XEvent &event, Clock::time_point deadline,
              const std::function<bool(const XEvent &)> &wanted)
{
    while (Clock::now() < deadline) {
        while (XCheckTypedWindowEvent(c.display, c.window, type, &event))
            if (wanted(event))
                return true;
        pollfd fd{ConnectionNumber(c.display), POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        poll(&fd, 1, int(std::max<long long>(1, std::min<long long>(left.count(), 50))));
        XPending(c.display);
    }
    return false;
}

// The whole property, deleted once read; its type too. The server deletes
// it with the read of its last part: a delete of our own after the read
// would take a piece that an owner handing over in increments wrote in
// between, once the read had found the property not there yet.
bool read_property(Connection &c, juce::MemoryBlock &out, Atom &type, int &format)
{
    long offset = 0;
    for (;;) {
        unsigned char *data = nullptr;
        unsigned long items = 0, after = 0;
        if (XGetWindowProperty(c.display, c.window, c.property, offset, 1 << 20, True, AnyPropertyType,
                               &type, &format, &items, &after, &data) != Success) {
            return false;
        }
        const size_t unit = format == 32 ? sizeof(long) : size_t(format / 8);
        if (data) {
            out.append(data, items * unit);
            XFree(data);
        }
        // The offset counts 32-bit units of the property as it is stored.
        offset += format == 32 ? long(items) : long(items * unit / 4);
        if (after == 0)
            break;
    }
    XFlush(c.display);
    return true;
}

// Asks the owner for the clipboard as the target, into `out`.
bool convert(Connection &c, Atom target, juce::MemoryBlock &out, Atom &type)
{
    // An owner answers at once unless its machine is busy; one that has not
    // answered in that time is taken as gone.
    const auto deadline = Clock::now() + std::chrono::seconds(3);
    XEvent e;
    // What earlier transfers left in the queue is no news of this one.
    XSync(c.display, False);
    while (XCheckTypedWindowEvent(c.display, c.window, PropertyNotify, &e)) {
    }
    XDeleteProperty(c.display, c.window, c.property);
    XConvertSelection(c.display, c.clipboard, target, c.property, c.window, CurrentTime);
    XFlush(c.display);
    if (!wait_for(c, SelectionNotify, e, deadline,
                  [&](const XEvent &ev) { return ev.xselection.selection == c.clipboard; }) ||
        e.xselection.property == None)
        return false;
    int format = 0;
    if (!read_property(c, out, type, format))
        return false;
    if (type != c.incr)
        return true;
    // In increments: each new value of the property is the next piece, an
    // empty one the end.
    out.reset();
    for (;;) {
        const auto piece = Clock::now() + std::chrono::seconds(3);
        if (!wait_for(c, PropertyNotify, e, piece, [&](const XEvent &ev) {
                return ev.xproperty.atom == c.property && ev.xproperty.state == PropertyNewValue;
            }))
            return false;
        juce::MemoryBlock part;
        if (!read_property(c, part, type, format))
            return false;
        // The news of the notice itself, read and deleted already.
        if (type == None)
            continue;
        if (part.getSize() == 0)
            return true;
        out.append(part.getData(), part.getSize());
    }
}

} // namespace

bool x11_clipboard_image(juce::MemoryBlock *bytes)
{
    Connection &c = connection();
    if (!c.display)
        return false;
    const ::Window owner = XGetSelectionOwner(c.display, c.clipboard);
    if (owner == None || owner == juce::juce_messageWindowHandle)
        return false;
    juce::MemoryBlock offered;
    Atom type = 0;
    if (!convert(c, c.targets, offered, type) || type != XA_ATOM)
        return false;
    const auto *atoms = static_cast<const Atom *>(offered.getData());
    const size_t count = offered.getSize() / sizeof(Atom);
    Atom chosen = None;
    for (const char *mime : {"image/png", "image/jpeg", "image/gif"}) {
        const Atom a = XInternAtom(c.display, mime, False);
        for (size_t i = 0; i < count && chosen == None; i++)
            if (atoms[i] == a)
                chosen = a;
        if (chosen != None)
            break;
    }
    if (chosen == None)
        return false;
    if (!bytes)
        return true;
    bytes->reset();
    return convert(c, chosen, *bytes, type) && bytes->getSize() > 0;
}
