/*
 * Turns the debugger's menu commands into calls on the message stack's debugging functions, and
 * answers which of those commands are available. debugger_commands_initclass attaches the handlers
 * to a class as methods, while debugger_startup prepares the message stack and ties the menu state
 * to tracing. The handlers keep no state of their own: they read and set that of the message
 * stack.
 */
#include "app/debugger_commands.h"

#include "kernel/console/msg_stack.h"
#include "console/DebuggerWindow.h"
#include "kiv_jmenu.h"
#include "ui/windows/has_display.h"

namespace
{

// Casts a handler to the generic method type; the A_GIMME given at registration is what tells the
// kernel its real arguments.
template <class F> method M(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

void m_traceenable(t_object *, t_symbol *, long, t_atom *)
{
    // Only a window can end a stop: without a display the debugger records
    // but never stops.
    g_msg_debug_haswindow = kiv::canShowWindows() ? 1 : 0;
    // A toggle in spite of its name: with tracing on, the same command turns it off.
    trace_enable(g_kiv_trace ? 0 : 1);
}

void m_tracedisable(t_object *, t_symbol *, long, t_atom *)
{
    trace_enable(0);
}

void m_tracestep(t_object *, t_symbol *, long, t_atom *)
{
    msg_debug_step();
}

void m_tracecontinue(t_object *, t_symbol *, long, t_atom *)
{
    msg_debug_autocontinue();
}

// The message in flight is dropped: every outlet it reaches delivers
// nothing until the stack is empty.
void m_traceabort(t_object *, t_symbol *, long, t_atom *)
{
    if (!msg_debug_canstep())
        return;
    // The step comes last, so that it is taken with stepping already off and the abort already
    // wanted.
    msg_debug_setstepping(0);
    msg_debug_setwantabort(1);
    msg_debug_step();
}

// The next delivery stops.
void m_tracepause(t_object *, t_symbol *, long, t_atom *)
{
    if (msg_debug_canpause())
        msg_debug_setstepping(1);
}

void m_traceautostep(t_object *, t_symbol *, long, t_atom *)
{
    g_msg_debug_autostep = g_msg_debug_autostep ? 0 : 1;
}

void m_showdebugger(t_object *, t_symbol *, long, t_atom *)
{
    if (kiv::desktopExists())
        debuggerwindow_show();
}

} // namespace

void debugger_commands_initclass(t_kivclass *c)
{
    class_replacemethod(c, M(m_traceenable), "traceenable", A_GIMME, 0);
    class_replacemethod(c, M(m_tracedisable), "tracedisable", A_GIMME, 0);
    class_replacemethod(c, M(m_tracestep), "tracestep", A_GIMME, 0);
    class_replacemethod(c, M(m_tracecontinue), "tracecontinue", A_GIMME, 0);
    class_replacemethod(c, M(m_traceabort), "traceabort", A_GIMME, 0);
    class_replacemethod(c, M(m_tracepause), "tracepause", A_GIMME, 0);
    class_replacemethod(c, M(m_traceautostep), "traceautostep", A_GIMME, 0);
    class_replacemethod(c, M(m_showdebugger), "showdebugger", A_GIMME, 0);
}

void debugger_startup(void)
{
    msg_stack_init();
    // Passes each switch of tracing on to the menu, so that the command's state follows it however
    // it was changed.
    msg_stack_set_switched([](long on) { jmenu_command_setstate(gensym("traceenable"), on); });
}

long debugger_command_enabled(t_symbol *name)
{
    // gensym gives one symbol for each name, so comparing pointers is enough.
    if (name == gensym("tracestep") || name == gensym("tracecontinue") || name == gensym("traceabort"))
        return msg_debug_canstep();
    if (name == gensym("tracepause"))
        return msg_debug_canpause();
    // Not decided here: "traceenable" or "showdebugger", for example, gives -1, which is distinct
    // from the 0 of a command that is unavailable now.
    return -1;
}
