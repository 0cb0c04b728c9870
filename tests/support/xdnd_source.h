// Files dropped on a window of another program through the X server's
// drag-and-drop protocol, as a file manager drops them: the test is the
// drag source (its own connection and a window that owns the drag's
// selection), the program the target.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace kivtest
{

// Drops the files on the window `target` at the screen point; true once the
// target said it finished with the drop.
inline bool xdnd_drop_files(unsigned long target, int rootx, int rooty, const std::vector<std::string> &files,
                            int ms = 8000)
{
    Display *d = XOpenDisplay(nullptr);
    if (!d)
        return false;
    const Window root = DefaultRootWindow(d);
    const Window source = XCreateSimpleWindow(d, root, 0, 0, 1, 1, 0, 0, 0);
    const auto atom = [d](const char *name) { return XInternAtom(d, name, 0); };
    const Atom enter = atom("XdndEnter"), position = atom("XdndPosition"), status = atom("XdndStatus"),
               drop = atom("XdndDrop"), finished = atom("XdndFinished"), leave = atom("XdndLeave"),
               selection = atom("XdndSelection"), copy = atom("XdndActionCopy"), uris = atom("text/uri-list");
    XSelectInput(d, source, PropertyChangeMask);
    XSetSelectionOwner(d, selection, source, 0);
    const auto send = [&](Atom type, long l1, long l2, long l3, long l4) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.display = d;
        e.xclient.window = target;
        e.xclient.message_type = type;
        e.xclient.format = 32;
        e.xclient.data.l[0] = long(source);
        e.xclient.data.l[1] = l1;
        e.xclient.data.l[2] = l2;
        e.xclient.data.l[3] = l3;
        e.xclient.data.l[4] = l4;
        XSendEvent(d, target, 0, NoEventMask, &e);
        XFlush(d);
    };
    std::string list;
    for (const std::string &f : files)
        list += "file://" + f + "\r\n";

    send(enter, 3L << 24, long(uris), 0, 0);
    send(position, 0, (long(rootx) << 16) | long(rooty), 0, long(copy));
    bool dropped = false, done = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done && std::chrono::steady_clock::now() < end) {
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == ClientMessage && e.xclient.message_type == status && !dropped) {
                if (e.xclient.data.l[1] & 1) {
                    send(drop, 0, 0, 0, 0);
                    dropped = true;
                } else {
                    send(leave, 0, 0, 0, 0);
                    done = true;
                }
            } else if (e.type == ClientMessage && e.xclient.message_type == finished) {
                done = true;
            } else if (e.type == SelectionRequest) {
                const XSelectionRequestEvent &r = e.xselectionrequest;
                XEvent reply{};
                reply.xselection.type = SelectionNotify;
                reply.xselection.display = d;
                reply.xselection.requestor = r.requestor;
                reply.xselection.selection = r.selection;
                reply.xselection.target = r.target;
                reply.xselection.time = r.time;
                reply.xselection.property = 0;
                if (r.target == uris) {
                    XChangeProperty(d, r.requestor, r.property, r.target, 8, PropModeReplace,
                                    reinterpret_cast<const unsigned char *>(list.data()), int(list.size()));
                    reply.xselection.property = r.property;
                }
                XSendEvent(d, r.requestor, 0, NoEventMask, &reply);
                XFlush(d);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    XDestroyWindow(d, source);
    XCloseDisplay(d);
    return done && dropped;
}

} // namespace kivtest

// The X headers' short macro names would clash with the test framework's
// and the toolkit's own names.
#undef None
#undef Bool
#undef Status
#undef True
#undef False
#undef Success
#undef Always
#undef KeyPress
#undef KeyRelease
#undef FocusIn
#undef FocusOut
#undef CurrentTime
