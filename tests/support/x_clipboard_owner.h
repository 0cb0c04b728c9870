// Another program's clipboard, as a desktop program holds it: a thread
// with its own X connection owns the CLIPBOARD selection and answers
// "TARGETS" and each type it offers, handing data longer than the chunk
// size in increments ("INCR"), as image viewers and screenshot tools do.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <map>
#include <poll.h>
#include <string>
#include <thread>
#include <vector>

namespace kivtest
{

// Runs an X client on a thread of its own, so that a test can paste from a selection owner that is
// not the program under test. The constructor opens the connection, takes the selection and only
// then starts the thread; from there the thread alone handles events until the destructor joins
// it. Each request is answered by writing a property on the requestor's window and then sending a
// notification. Long data leaves a transfer behind, which moves on whenever the requestor deletes
// that property.
class XClipboardOwner
{
  public:
    // Offers each type's data; chunk 0 hands everything at once.
    explicit XClipboardOwner(std::map<std::string, std::string> offers, size_t chunk = 0)
        : offers_(std::move(offers)), chunk_(chunk)
    {
        d = XOpenDisplay(nullptr);
        if (!d)
            return;
        w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
        clipboard = XInternAtom(d, "CLIPBOARD", False);
        targets = XInternAtom(d, "TARGETS", False);
        incr = XInternAtom(d, "INCR", False);
        XSetSelectionOwner(d, clipboard, w, CurrentTime);
        XSync(d, False);
        // Asks the server who owns the selection now, since XSetSelectionOwner reports no refusal
        // by its return value.
        owns = XGetSelectionOwner(d, clipboard) == w;
        thread = std::thread([this] { serve(); });
    }
    ~XClipboardOwner()
    {
        // The thread uses the connection, so it has to end before the window and display go.
        // Without a display it was never started and there is nothing to join.
        stop = true;
        if (thread.joinable())
            thread.join();
        if (d) {
            XDestroyWindow(d, w);
            XCloseDisplay(d);
        }
    }
    // Both values are settled before the constructor returns, so a test can ask at once.
    bool ready() const { return d && owns; }
    // The increments handed over so far (0 when everything went at once).
    int pieces() const { return pieces_; }

  private:
    // One incremental answer under way; sent is the offset in data of the next byte to hand over.
    struct Transfer {
        Window requestor;
        Atom property, type;
        std::string data;
        size_t sent;
    };
    void serve()
    {
        while (!stop) {
            while (XPending(d)) {
                XEvent e;
                XNextEvent(d, &e);
                if (e.type == SelectionRequest)
                    answer(e.xselectionrequest);
                else if (e.type == PropertyNotify && e.xproperty.state == PropertyDelete)
                    next_piece(e.xproperty.window, e.xproperty.atom);
            }
            // Xlib's own queue is empty here, so waiting on the socket misses no event. The 20 ms
            // limit lets the loop notice stop when nothing arrives.
            pollfd fd{ConnectionNumber(d), POLLIN, 0};
            poll(&fd, 1, 20);
        }
    }
    void answer(const XSelectionRequestEvent &r)
    {
        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.display = d;
        reply.requestor = r.requestor;
        reply.selection = r.selection;
        reply.target = r.target;
        reply.time = r.time;
        reply.property = r.property;
        if (r.target == targets) {
            // Format 32 data is passed to Xlib as an array of longs, which is the size of Atom,
            // even where a long has 64 bits.
            std::vector<Atom> atoms{targets};
            for (const auto &[type, data] : offers_)
                atoms.push_back(XInternAtom(d, type.c_str(), False));
            XChangeProperty(d, r.requestor, r.property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char *>(atoms.data()), int(atoms.size()));
        } else {
            char *name = XGetAtomName(d, r.target);
            const auto it = offers_.find(name ? name : "");
            if (name)
                XFree(name);
            if (it == offers_.end()) {
                // A property of None tells the requestor that this type is refused.
                reply.property = None;
            } else if (chunk_ && it->second.size() > chunk_) {
                // Must come before the INCR notice is written: the requestor's deletion of that
                // notice is what asks for the first piece.
                XSelectInput(d, r.requestor, PropertyChangeMask);
                long size = long(it->second.size());
                XChangeProperty(d, r.requestor, r.property, incr, 32, PropModeReplace,
                                reinterpret_cast<unsigned char *>(&size), 1);
                transfers.push_back({r.requestor, r.property, r.target, it->second, 0});
            } else {
                XChangeProperty(d, r.requestor, r.property, r.target, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char *>(it->second.data()),
                                int(it->second.size()));
            }
        }
        // Sent after the property is written, because the requestor reads it on this event.
        XSendEvent(d, r.requestor, False, NoEventMask, reinterpret_cast<XEvent *>(&reply));
        XFlush(d);
    }
    // The requestor took the last piece (or the INCR notice): the next one,
    // and after the last an empty one.
    void next_piece(Window requestor, Atom property)
    {
        for (auto it = transfers.begin(); it != transfers.end(); ++it) {
            if (it->requestor != requestor || it->property != property)
                continue;
            // With a chunk of 4 and 10 bytes, n runs 4, 4, 2 and then 0; the empty write ends the
            // transfer, and pieces_ stays at 3.
            const size_t n = std::min(chunk_, it->data.size() - it->sent);
            XChangeProperty(d, requestor, property, it->type, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char *>(it->data.data() + it->sent), int(n));
            XFlush(d);
            it->sent += n;
            if (n == 0)
                transfers.erase(it);
            else
                ++pieces_;
            return;
        }
    }

    std::map<std::string, std::string> offers_;
    // In bytes; data of exactly this size still goes at once.
    size_t chunk_;
    Display *d = nullptr;
    Window w = 0;
    Atom clipboard = 0, targets = 0, incr = 0;
    bool owns = false;
    std::atomic<bool> stop{false};
    // Atomic because the thread counts while the test reads.
    std::atomic<int> pieces_{0};
    std::vector<Transfer> transfers;
    std::thread thread;
};

} // namespace kivtest
