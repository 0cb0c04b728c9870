/*
 * Owns the one application object, which ties the kernel's scheduler and queues to the toolkit's
 * main-thread loop. kivapplication_init makes it with its MainThreadEventHandler; the kernel's
 * triggers then reach that handler through its current pointer. Nested loops are counted in
 * runDepth: a quit ends the innermost one, and only with none running does it end the program. The
 * object is attached to the receiver bound to "kiv", so that a changed event interval reaches the
 * handler.
 */
#include "app/kivapplication.h"

#include "app/app_seams.h"
#include "kiv_sched.h"

#include <juce_events/juce_events.h>

#include <fcntl.h>
#include <unistd.h>

namespace
{

// Set once by kivapplication_initclass together with the two symbols below, which the other
// functions use without testing them for null.
t_kivclass *s_class = nullptr;
t_kivapplication *s_app = nullptr;
t_symbol *ps_kiv = nullptr;
t_symbol *ps_eventinterval = nullptr;

// The toolkit's loop looks at its quit flag only after it has dispatched
// something. A quit whose message is handled inside a nested loop (the save
// question of a closing window is one) left it waiting for an event that
// never came: nothing is posted once a quit is on its way, and no window is
// left to hear from the display. A byte on a descriptor of its own wakes it.
void wake_toolkit_loop()
{
#if JUCE_LINUX
    static int s_wake[2] = {-1, -1};
    if (s_wake[0] < 0) {
        // Made on the first call and kept for the process. If it fails, the descriptors stay at -1
        // and a later call tries again. Non-blocking matters at both ends: the reader below stops
        // once the pipe is empty, and the write cannot hang on a full one.
        if (pipe2(s_wake, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        juce::LinuxEventLoop::registerFdCallback(s_wake[0], [](int fd) {
            char drained[16];
            while (read(fd, drained, sizeof drained) > 0) {
            }
        });
    }
    const char one = 1;
    // The result is ignored because a full pipe already has bytes waiting, which wake the loop
    // just as well.
    [[maybe_unused]] const ssize_t n = write(s_wake[1], &one, 1);
#endif
}

void quit_toolkit()
{
    // Without an application instance, the dispatch loop is stopped directly.
    if (juce::JUCEApplicationBase::getInstance())
        juce::JUCEApplicationBase::quit();
    else
        juce::MessageManager::getInstance()->stopDispatchLoop();
    // Comes last, so that the quit request is already made when the loop wakes and looks.
    wake_toolkit_loop();
}
void (*s_quitfn)(void) = quit_toolkit;

// Copies the receiver's interval to the handler. It does nothing while the object, its handler or
// the receiver is absent, so it may be called at any stage of start-up.
void follow_eventinterval(t_kivapplication *x)
{
    t_object *kiv = ps_kiv->thing;
    if (x && x->handler && kiv)
        x->handler->setEventInterval(static_cast<double>(object_attr_getlong(kiv, ps_eventinterval)));
}

void *kivapplication_new()
{
    auto *x = static_cast<t_kivapplication *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    x->runDepth = 0;
    x->handler = new MainThreadEventHandler();
    // Only stored here; the handler runs it later, the menu start-up before the font panel
    // refresh.
    x->handler->setFirstPassWork([] {
        app_runentry("jmenu_startup");
        app_runentry("fontpanel_refresh");
    });
    gensym("kivapplication")->thing = &x->ob;
    // Attaching makes the receiver's attribute changes arrive at kivapplication_notify. The free
    // function detaches again, if the receiver still exists.
    if (t_object *kiv = ps_kiv->thing)
        object_attach_byptr(&x->ob, kiv);
    MainThreadEventHandler::setCurrent(x->handler);
    return x;
}

void kivapplication_freemethod(t_kivapplication *x)
{
    if (t_object *kiv = ps_kiv->thing)
        object_detach_byptr(&x->ob, kiv);
    // Cleared before the delete, so that the trigger functions below find null and not a handler
    // that is gone.
    MainThreadEventHandler::setCurrent(nullptr);
    delete x->handler;
    x->handler = nullptr;
    // The name is cleared only if it still refers to this object; another object bound to it since
    // then is left alone.
    if (gensym("kivapplication")->thing == &x->ob)
        gensym("kivapplication")->thing = nullptr;
}

// Runs a loop inside whatever called it until a matching quit. With one loop running, a nested
// call gets level 2; a quit brings runDepth to 1, the inner loop sees 1 != 2 and ends, and the
// outer one still matches its level 1 and goes on.
long kivapplication_run(t_kivapplication *x)
{
    const t_atom_long level = ++x->runDepth;
    for (;;) {
        // Dispatches for about 10 ms at a time, so that runDepth is looked at regularly even when
        // no event comes.
        if (!juce::MessageManager::getInstance()->runDispatchLoopUntil(10))
            break; // the application is quitting
        juce::Timer::callPendingTimersSynchronously();
        if (x->runDepth != level)
            break;
    }
    return 0;
}

// Ends one nested loop when there is one, whatever the flag. With none running, a non-zero flag
// quits the program through s_quitfn, and zero does nothing.
long kivapplication_quit(t_kivapplication *x, t_atom_long flag)
{
    if (x->runDepth > 0)
        --x->runDepth;
    else if (flag)
        s_quitfn();
    return 0;
}

// Whether the program is on its way out (the debugger's nested loop then
// ends without stepping).
long kivapplication_isquitting(t_kivapplication *)
{
    return juce::MessageManager::getInstance()->hasStopMessageBeenSent() ? 1 : 0;
}

long kivapplication_notify(t_kivapplication *x, t_symbol *, t_symbol *msg, void *sender, void *data)
{
    // For this message, data is the attribute that changed, and it is asked for its name. The
    // sender is compared with the object bound to "kiv" now, so changes in other objects are
    // passed over.
    if (msg == gensym("attr_modified") && sender == ps_kiv->thing && data) {
        auto *name = static_cast<t_symbol *>(object_method(data, gensym("getname")));
        if (name == ps_eventinterval)
            follow_eventinterval(x);
    }
    return 0;
}

template <class Fn> method M(Fn f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(f));
}

void kivapplication_initclass()
{
    if (s_class)
        return;
    ps_kiv = gensym("kiv");
    ps_eventinterval = gensym("eventinterval");
    s_class = class_new("kivapplication", M(kivapplication_new), M(kivapplication_freemethod),
                        (long)sizeof(t_kivapplication), nullptr, 0, 0);
    class_addmethod(s_class, M(kivapplication_run), "run", A_CANT, 0);
    class_addmethod(s_class, M(kivapplication_quit), "quit", A_CANT, 0);
    class_addmethod(s_class, M(kivapplication_isquitting), "isquitting", A_CANT, 0);
    class_addmethod(s_class, M(kivapplication_notify), "notify", A_CANT, 0);
    class_register(gensym("nobox"), s_class);
}

} // namespace

// Safe to repeat: the class and the object are each made once.
void kivapplication_init(void)
{
    kivapplication_initclass();
    if (s_app)
        return;
    s_app = static_cast<t_kivapplication *>(object_new(gensym("nobox"), gensym("kivapplication")));
    if (!s_app)
        return;
    // The interval is set before the first triggers, so the handler starts with the receiver's
    // value. The triggers then get work that was queued earlier under way.
    follow_eventinterval(s_app);
    s_app->handler->triggerSysqelemDequeue();
    s_app->handler->triggerSchedDequeue();
}

void kivapplication_free(void)
{
    if (s_app) {
        // Runs kivapplication_freemethod, which deletes the handler. With s_app null afterwards, a
        // later init makes a new object from the class that was kept.
        object_free(&s_app->ob);
        s_app = nullptr;
    }
}

t_kivapplication *kivapplication_get(void)
{
    return s_app;
}

// Replaces the action of a quit at depth zero; null brings back quit_toolkit, so s_quitfn can be
// called without a test.
void kivapplication_setquitfn(void (*fn)(void))
{
    s_quitfn = fn ? fn : quit_toolkit;
}

void kivapplication_triggerscheddequeue()
{
    // Uses the current handler and not s_app, so a trigger that comes before the object is made or
    // after it is freed is simply dropped.
    if (MainThreadEventHandler *h = MainThreadEventHandler::current())
        h->triggerSchedDequeue();
}

void kivapplication_triggersysqelemdequeue()
{
    if (MainThreadEventHandler *h = MainThreadEventHandler::current())
        h->triggerSysqelemDequeue();
}

void kivapplication_triggerschedpoll()
{
    if (MainThreadEventHandler *h = MainThreadEventHandler::current())
        h->triggerSchedPoll();
}

// Hands the three functions above to the kernel, which calls them when it wants the main thread to
// serve its queues. It can run before kivapplication_init, since each function allows for a
// missing handler.
void kivapplication_installtriggers()
{
    sched_set_triggerscheddequeuemethod(kivapplication_triggerscheddequeue);
    sysqelem_set_triggersysqelemdequeuemethod(kivapplication_triggersysqelemdequeue);
    sched_set_triggerschedpollmethod(kivapplication_triggerschedpoll);
}
