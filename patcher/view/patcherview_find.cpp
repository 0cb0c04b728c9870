// The find bar of a patcher view: the view is the bar's master while it is
// unlocked (a locked view lends the bar to its `findmaster` when that
// object agrees), searches its patcher through a queue element so that
// typing runs one search per pass, steps through the matching boxes and
// writes the result lines; and the reveal services that bring boxes into
// view.
#include "patcher/view/patcherview_internal.h"

#include "patcher/frame/PatcherFrameComponent.h"
#include "model/patcher/jpatcher.h"
#include "model/patcher/jpatcher_names.h"
#include "model/patcher/jpatcher_script.h"
#include "model/patcher/jpatcher_window.h"
#include "patcher/view/PatcherComponent.h"
#include "kiv_jnewobj.h"
#include "kiv_jpatcher_api.h"
#include "kiv_jpopupmenu.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// The cast drops the signature, so nothing checks that a handler's parameters fit the argument
// types it is registered with. The two have to be kept in step by hand in
// patcherview_find_addmethods.
template <class F> method meth(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

// Null when the view has no root frame or that frame has no find bar, so callers test the result
// each time rather than keep the pointer.
FindComponent *find_component(t_patcherview *x)
{
    PatcherFrameComponent *f = patcherview_rootframe(x);
    return f ? f->getFindComponent() : nullptr;
}

// The view owns both arrays and frees them here. An index of -1 means that no match is current, so
// the first step forward lands on match 0 and the first step back on the last one.
void clear_results(t_patcherview *x)
{
    if (x->findresults)
        sysmem_freeptr(x->findresults);
    if (x->subpatcherresults)
        sysmem_freeptr(x->subpatcherresults);
    x->findresults = x->subpatcherresults = nullptr;
    x->findresultcount = x->subpatcherresultcount = 0;
    x->findindex = -1;
}

// ---------------------------------------------------------------- showing

long m_find_enableselectall(t_patcherview *)
{
    return 1;
}

// Gives up without changing any state when there is no bar, or when the view is locked and its
// findmaster is missing, no longer a good object, lacks "showfind" or answers 0 to it.
void show_find(t_patcherview *x)
{
    PatcherFrameComponent *frame = patcherview_rootframe(x);
    if (!frame || !frame->getFindComponent())
        return;
    t_object *master = &x->ob;
    if (x->locked) {
        master = x->findmaster;
        // Starts at 0 so that a master which does not write its answer counts as refusing the bar.
        long shows = 0;
        if (!master || object_isnogood(master) || !zgetfn(master, sym("showfind")))
            return;
        object_method(master, sym("showfind"), &shows);
        if (!shows)
            return;
    }
    // The pointer returned by object_method is read as a yes or no. The view's own handler returns
    // 1, so an unlocked view gets select-all, while another master must have the method and return
    // non-zero.
    const bool selectall = zgetfn(master, sym("find_enableselectall")) &&
                           object_method(master, sym("find_enableselectall")) != nullptr;
    frame->setFindVisible(true, selectall);
    x->findshown = 1;
    // The locked state has its own flag on top of findshown, because m_find_active reads one or
    // the other depending on whether the view is locked at that moment.
    if (x->locked)
        x->findshownlocked = 1;
    frame->getFindComponent()->setFindMaster(master);
}

long m_find_active(t_patcherview *x)
{
    return x->locked ? x->findshownlocked : x->findshown;
}

void m_finddoneclicked(t_patcherview *x)
{
    x->findshown = 0;
    if (x->locked)
        x->findshownlocked = 0;
    if (PatcherFrameComponent *frame = patcherview_rootframe(x))
        frame->setFindVisible(false, true);
}

// Only queues the search. Setting an element that is already pending does not queue it twice, so a
// burst of changes ends in one run of findqfn.
void m_updatefind(t_patcherview *x)
{
    qelem_set(x->findqelem);
}

void m_executefind(t_patcherview *x, t_symbol *text)
{
    if (x->locked)
        return;
    // The bar has to be up before the text goes in, since findqfn takes its text and flags from
    // the bar and not from an argument. A null symbol searches for the empty text.
    show_find(x);
    if (FindComponent *f = find_component(x))
        f->setFindText(juce::String::fromUTF8(text ? text->name : ""));
    qelem_set(x->findqelem);
}

// ---------------------------------------------------------------- the search

void findqfn(t_patcherview *x)
{
    // Tested again here because the search runs some time after it was queued, and the view may
    // have been locked in between. The previous results then stay as they are.
    if (x->locked)
        return;
    FindComponent *f = find_component(x);
    if (!f)
        return;
    const juce::String text = f->getFindText();
    const long flags = long(f->getFindFlags());
    // Both old arrays must go before the new ones are stored, or they would leak. The current
    // match is also forgotten, so stepping starts afresh after each search.
    clear_results(x);
    long boxcount = 0, patchercount = 0;
    t_atom *boxes = nullptr, *patchers = nullptr;
    // The patcher fills in two arrays that this function then has to release: boxes is freed below
    // once it is converted, while patchers is kept in subpatcherresults until clear_results frees
    // it.
    object_method(x->patcher, sym("find"), sym(text.toRawUTF8()), reinterpret_cast<void *>(flags), &boxcount,
                  &boxes, &patchercount, &patchers);
    // The boxes as objects, for selecting them; ids no longer found drop out.
    if (boxcount > 0 && boxes) {
        // Sized for all the ids found, but findresultcount grows only for those that resolve to a
        // box: 5 ids of which 1 no longer resolves give a count of 4 with no gaps. If the
        // allocation fails the loop does not run and the count stays 0.
        x->findresults = static_cast<t_atom *>(sysmem_newptr(long(sizeof(t_atom)) * boxcount));
        for (long i = 0; x->findresults && i < boxcount; i++)
            if (t_object *box = jpatcher_boxfromatom(x->patcher, boxes + i))
                atom_setobj(x->findresults + x->findresultcount++, box);
    }
    if (boxes)
        sysmem_freeptr(boxes);
    x->subpatcherresults = patchers;
    x->subpatcherresultcount = patchercount;
    f->setFindEnablement(x->findresultcount > 0);
    char line[256];
    std::snprintf(line, sizeof line, "%ld %s", x->findresultcount,
                  patcherview_tr(x->findresultcount == 1 ? "match" : "matches").c_str());
    f->setFindResult1Text(juce::String::fromUTF8(line));
    // patchercount counts atoms, and each subpatcher takes two: its patcher id, then its number of
    // matches. Four atoms therefore mean 2 subpatchers.
    const long subpatchers = patchercount / 2;
    // With no subpatcher matches the line stays empty, which wipes the text left by the search
    // before. The translated strings below serve as formats, so a translation must keep the same
    // single number placeholder.
    line[0] = 0;
    if (subpatchers == 1)
        std::snprintf(line, sizeof line, patcherview_tr("(%lld in a subpatcher)").c_str(),
                      static_cast<long long>(atom_getlong(patchers + 1)));
    else if (subpatchers > 1)
        std::snprintf(line, sizeof line, patcherview_tr("(%ld subpatchers have matches)").c_str(), subpatchers);
    f->setFindResult2Text(juce::String::fromUTF8(line));
}

// ---------------------------------------------------------------- stepping

void focus_canvas(t_patcherview *x)
{
    if (x->patchercomponent && x->patchercomponent->isShowing())
        x->patchercomponent->grabKeyboardFocus();
}

// The caller must keep first and first + count within findresultcount. The selection is set first
// because the scroll works on the selected boxes, and focus then moves from the bar to the canvas.
void select_results(t_patcherview *x, long first, long count)
{
    object_attr_setvalueof(&x->ob, sym("selectedboxes"), count, x->findresults + first);
    t_atom one;
    atom_setlong(&one, 1);
    object_method_typed(&x->ob, sym("scrollselectedobjectsintoview"), 1, &one, nullptr);
    focus_canvas(x);
}

// Only the sign of by matters, and both ends wrap. With 3 matches, going forward from index 2
// gives 0, and going back from 0, or from -1 after a new search, gives 2.
void step(t_patcherview *x, long by)
{
    if (x->findresultcount <= 0)
        return;
    long i = x->findindex;
    if (by > 0)
        i = i + 1 >= x->findresultcount ? 0 : i + 1;
    else
        i = i <= 0 ? x->findresultcount - 1 : i - 1;
    x->findindex = i;
    select_results(x, i, 1);
}

void m_findnextclicked(t_patcherview *x)
{
    step(x, 1);
}

void m_findprevclicked(t_patcherview *x)
{
    step(x, -1);
}

// Edit > Find Next (Ctrl+G): the next match of the last search, as the find
// bar's arrow steps; there is one once a search found something.
long cmd_findnext(t_patcherview *x, t_symbol *, long, t_atom *, t_atom *)
{
    step(x, 1);
    return 0;
}

// Uses the same condition as step, so the command is enabled exactly when stepping would do
// something.
long findnext_enable(t_patcherview *x, t_symbol *)
{
    return x->findresultcount > 0 ? 1 : 0;
}

void m_findselectallclicked(t_patcherview *x)
{
    if (x->findresultcount > 0)
        select_results(x, 0, x->findresultcount);
}

void m_findreturnkeypressed(t_patcherview *x)
{
    // The queued search runs later, so the loop below marks the matches of the last finished
    // search. Each box gets its own call and thus its own tinge, where a single call would mark
    // one span around them all; nothing is scrolled.
    qelem_set(x->findqelem);
    for (long i = 0; i < x->findresultcount; i++)
        patcherview_showboxes(&x->ob, 1, x->findresults + i, nullptr, 0, 1, 1, 0);
}

// The subpatchers with matches: one is opened at once, several are offered
// in a menu at the label's corner; the chosen one's view searches the same
// text.
void m_findresults2clicked(t_patcherview *x, double px, double py)
{
    const long n = x->subpatcherresultcount / 2;
    if (n <= 0 || !x->subpatcherresults)
        return;
    // Counts from 1 like the menu item ids, which leaves 0 for a menu closed without a choice.
    // Choice 2 reads the pair that starts at atom 2 * (2 - 1) = 2. A lone subpatcher skips the
    // menu and keeps the 1.
    long chosen = 1;
    if (n > 1) {
        t_jpopupmenu *menu = jpopupmenu_create();
        if (!menu)
            return;
        for (long i = 0; i < n; i++) {
            // A patcher that no longer exists still gets an item, with an empty description, so
            // that item numbers keep matching the pairs.
            t_jpatcher *p = jpatcher_frompatcherid(atom_getsym(x->subpatcherresults + 2 * i));
            char description[512] = "";
            if (p)
                jpatcher_getdescription(reinterpret_cast<t_object *>(p), description, sizeof description);
            const long long count = atom_getlong(x->subpatcherresults + 2 * i + 1);
            char text[640];
            std::snprintf(text, sizeof text, "%s (%lld match%s)", description, count, count == 1 ? "" : "es");
            jpopupmenu_additem(menu, i + 1, text, nullptr, 0, 0, nullptr);
        }
        const auto rgb = [](double r, double g, double b) { return t_jrgba{r / 255, g / 255, b / 255, 1}; };
        jpopupmenu_setheadercolor(menu, t_jrgba{0.5, 0.5, 0.5, 1});
        jpopupmenu_setcolors(menu, rgb(61, 53, 53), rgb(244, 251, 215), rgb(61, 53, 53), rgb(216, 221, 192));
        chosen = jpopupmenu_popup(menu, 0, long(px), long(py));
        jpopupmenu_destroy(menu);
        if (chosen < 1 || chosen > n)
            return;
    }
    t_jpatcher *p = jpatcher_frompatcherid(atom_getsym(x->subpatcherresults + 2 * (chosen - 1)));
    if (!p)
        return;
    t_object *patcher = reinterpret_cast<t_object *>(p);
    // Opening the patcher comes before asking for its first view, so that there is a view to hand
    // the search to.
    object_method(patcher, sym("vis"));
    t_object *view = jpatcher_get_firstview(patcher);
    FindComponent *f = find_component(x);
    if (!view || !f)
        return;
    const juce::String text = f->getFindText();
    // m_executefind ignores a locked view, so the view must be unlocked before the message is
    // sent.
    object_attr_setlong(view, sym("locked"), 0);
    object_method(view, sym("executefind"), sym(text.toRawUTF8()));
}

// ---------------------------------------------------------------- the bar's text, flags and results

void m_getfindtext(t_patcherview *x, char **out)
{
    // The caller receives its own copy, allocated with sysmem_newptr, and has to free it. It stays
    // null without a bar or when the allocation fails; empty text gives a one-byte string, not
    // null.
    if (!out)
        return;
    *out = nullptr;
    if (FindComponent *f = find_component(x)) {
        const std::string s = f->getFindText().toStdString();
        *out = static_cast<char *>(sysmem_newptr(long(s.size() + 1)));
        if (*out)
            std::snprintf(*out, s.size() + 1, "%s", s.c_str());
    }
}

void m_setfindtext(t_patcherview *x, const char *text)
{
    if (FindComponent *f = find_component(x))
        f->setFindText(juce::String::fromUTF8(text ? text : ""));
}

void m_getfindflags(t_patcherview *x, long *flags)
{
    // Without a bar the caller's variable is left untouched, so it should hold a sensible value
    // beforehand.
    if (FindComponent *f = find_component(x); f && flags)
        *flags = long(f->getFindFlags());
}

void m_setfindflags(t_patcherview *x, long flags)
{
    if (FindComponent *f = find_component(x))
        f->setFindFlags(unsigned(flags));
}

// Null clears the line. The next search writes both result lines and the enablement again, so
// values set from outside last only until then.
void m_setfindresult1text(t_patcherview *x, const char *text)
{
    if (FindComponent *f = find_component(x))
        f->setFindResult1Text(juce::String::fromUTF8(text ? text : ""));
}

void m_setfindresult2text(t_patcherview *x, const char *text)
{
    if (FindComponent *f = find_component(x))
        f->setFindResult2Text(juce::String::fromUTF8(text ? text : ""));
}

void m_setfindenablement(t_patcherview *x, long flag)
{
    if (FindComponent *f = find_component(x))
        f->setFindEnablement(flag != 0);
}

// ---------------------------------------------------------------- reveal services

void *m_tinge(t_patcherview *x, long count, t_atom *boxes, t_atom *data, long reveal, long animate, long persistent)
{
    return patcherview_showboxes(&x->ob, count, boxes, data, reveal, animate, 1, persistent);
}

void *m_reveal(t_patcherview *x, long count, t_atom *boxes, t_atom *data, long reveal, long animate)
{
    // With tinge off no box is asked for its "tingeaction" and the result is always null.
    return patcherview_showboxes(&x->ob, count, boxes, data, reveal, animate, 0, 0);
}

// The tinge is given up to the canvas component, so the caller must not use the pointer
// afterwards.
void m_fadetinge(t_patcherview *x, TingeComponent *tinge, long time)
{
    if (x->patchercomponent)
        x->patchercomponent->fadeTingeAndDelete(tinge, time);
}

void m_showtarget(t_patcherview *x, long flag, long px, long py)
{
    if (!x->patchercomponent)
        return;
    if (flag)
        x->patchercomponent->showTarget(int(px), int(py));
    else
        x->patchercomponent->hideTarget();
}

} // namespace

void patcherview_find(t_patcherview *x)
{
    show_find(x);
}

// A tinge marks the span of the boxes (and reveals it when asked); a
// persistent one is handed back so that its owner fades it with "fadetinge".
void *patcherview_showboxes(t_object *view, long count, t_atom *boxes, t_atom *data, long reveal, long animate,
                            long tinge, long persistent)
{
    t_patcherview *x = patcherview_cast(view);
    if (!x || !x->patchercomponent || count <= 0 || !boxes)
        return nullptr;
    std::vector<t_object *> found;
    for (long i = 0; i < count; i++) {
        t_object *box = jpatcher_boxfromatom(x->patcher, boxes + i);
        if (!box)
            continue;
        // A box may handle the mark itself: setting skip keeps it out of the span, and so out of
        // the scrolling too. It is asked only when there is data to pass, which the return key
        // handler does not supply.
        if (tinge && data && zgetfn(box, sym("tingeaction"))) {
            long skip = 0;
            object_method(box, sym("tingeaction"), data, &skip);
            if (skip)
                continue;
        }
        found.push_back(box);
    }
    if (found.empty())
        return nullptr;
    // A non-zero result from jpatcher_boxspan or a span without area ends the call before anything
    // is scrolled or marked.
    t_rect span{};
    if (jpatcher_boxspan(x->patcher, view, long(found.size()), found.data(), &span) != 0 || span.width <= 0 ||
        span.height <= 0)
        return nullptr;
    if (reveal)
        x->patchercomponent->scrollViewportToShow(span, animate != 0);
    if (tinge)
        return x->patchercomponent->tinge(span, false, false, animate != 0, persistent != 0);
    return nullptr;
}

void patcherview_find_new(t_patcherview *x)
{
    // Must run before any message that queues a search, since m_updatefind sets the element
    // without testing it.
    x->findqelem = qelem_new(x, meth(findqfn));
}

void patcherview_find_boxchanged(t_patcherview *x, t_object *box, bool freed)
{
    // A box that goes leaves the results at once: stepping before the
    // search runs again must not reach it.
    if (freed && box && x->findresults) {
        // Closes the gaps in place, keeping the order of the remaining matches; the array is not
        // reallocated.
        long kept = 0;
        for (long i = 0; i < x->findresultcount; i++)
            if (atom_getobj(x->findresults + i) != box)
                x->findresults[kept++] = x->findresults[i];
        x->findresultcount = kept;
        // Keeps the index inside the shortened list: with 3 matches and index 2, losing one gives
        // index 1. When none are left it becomes -1, the value for no current match.
        if (x->findindex >= kept)
            x->findindex = kept - 1;
    }
    // Any change to a box may alter what matches, so a search is queued whether or not the box was
    // freed. The element is null once patcherview_find_free has run.
    if (x->findqelem)
        qelem_set(x->findqelem);
}

// The queue element goes first so that no pending search can run on a view being torn down and
// fill the results again.
void patcherview_find_free(t_patcherview *x)
{
    if (x->findqelem)
        qelem_free(x->findqelem);
    x->findqelem = nullptr;
    clear_results(x);
}

// Hands out the view's own array, not a copy: the caller must not free it, nor keep it past the
// next search or box removal. For an object that is not a patcher view it returns -1 and leaves
// both outputs untouched.
long patcherview_findresults(t_object *view, long *count, t_atom **results)
{
    t_patcherview *x = patcherview_cast(view);
    if (!x)
        return -1;
    if (count)
        *count = x->findresultcount;
    if (results)
        *results = x->findresults;
    return 0;
}

void patcherview_find_addmethods(t_kivclass *c)
{
    class_addmethod(c, meth(m_find_enableselectall), "find_enableselectall", A_CANT, 0);
    class_addmethod(c, meth(m_find_active), "find_active", A_CANT, 0);
    class_addmethod(c, meth(m_finddoneclicked), "finddoneclicked", 0);
    class_addmethod(c, meth(m_updatefind), "updatefind", 0);
    // Shares its handler with "updatefind", so an edit in the bar and an explicit request both end
    // in the same queued search.
    class_addmethod(c, meth(m_updatefind), "findtextchanged", 0);
    class_addmethod(c, meth(m_executefind), "executefind", A_SYM, 0);
    class_addmethod(c, meth(m_findnextclicked), "findnextclicked", 0);
    patcherview_addcommand(c, meth(cmd_findnext), meth(findnext_enable), "findnext", 0);
    class_addmethod(c, meth(m_findprevclicked), "findprevclicked", 0);
    class_addmethod(c, meth(m_findselectallclicked), "findselectallclicked", 0);
    class_addmethod(c, meth(m_findreturnkeypressed), "findreturnkeypressed", 0);
    class_addmethod(c, meth(m_findresults2clicked), "findresults2clicked", A_CANT, 0);
    class_addmethod(c, meth(m_getfindtext), "getfindtext", A_CANT, 0);
    class_addmethod(c, meth(m_setfindtext), "setfindtext", A_CANT, 0);
    class_addmethod(c, meth(m_getfindflags), "getfindflags", A_CANT, 0);
    class_addmethod(c, meth(m_setfindflags), "setfindflags", A_CANT, 0);
    class_addmethod(c, meth(m_setfindresult1text), "setfindresult1text", A_CANT, 0);
    class_addmethod(c, meth(m_setfindresult2text), "setfindresult2text", A_CANT, 0);
    class_addmethod(c, meth(m_setfindenablement), "setfindenablement", A_CANT, 0);
    class_addmethod(c, meth(m_tinge), "tinge", A_CANT, 0);
    class_addmethod(c, meth(m_reveal), "reveal", A_CANT, 0);
    class_addmethod(c, meth(m_fadetinge), "fadetinge", A_CANT, 0);
    class_addmethod(c, meth(m_showtarget), "showtarget", A_CANT, 0);
}
