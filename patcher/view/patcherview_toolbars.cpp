// The view's side of its window's toolbars and images: which toolbar
// commands a patcher shows, the badges and progress bars over toolbar
// icons, where a toolbar item sits, the toolbar commands that make new
// boxes, and the images of the canvas (at a zoom, of one box, and the
// export of a patcher as a PNG file).
#include "patcher/view/patcherview_internal.h"

#include "graphics/jgraphics_juce.h"
#include "kiv_dialog.h"
#include "kiv_jgraphics.h"
#include "kiv_jmenu.h"
#include "kiv_jpatcher_api.h"
#include "kiv_linklist.h"
#include "kiv_prefs.h"
#include "model/document/jpatcher_files.h"
#include "model/document/jpatcher_paste.h"
#include "model/patcher/jpatcher.h"
#include "model/patcher/jpatcher_script.h"
#include "model/patcher/patcher_seams.h"
#include "patcher/frame/PatcherFrameComponent.h"
#include "patcher/frame/PatcherToolbarComponent.h"
#include "patcher/frame/drawercontroller.h"
#include "patcher/frame/favoritesave.h"
#include "patcher/frame/palettepopup.h"
#include "patcher/view/BoxComponent.h"
#include "patcher/view/PatcherComponent.h"
#include "patcher/view/PatcherViewport.h"
#include "patcher/view/SnapshotsSidebar.h"
#include "ui/windows/jcolor_juce.h"
#include "ui/windows/jmenu_internal.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstring>

// The package list and the file database, when the program links them.
extern "C" {
// These are weak references: where nothing in the program defines them their address is null, so
// the function itself has to be tested before it is called.
long packages_hasupdates(void) __attribute__((weak));
long kivdb_getprogress(void) __attribute__((weak));
}

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

template <class F> method meth(F f)
{
    // The cast switches off the compiler's check of the signature. The parameters of each handler
    // must therefore match what its callers pass and the argument types it is registered with.
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

PatcherFrameComponent *frame_of(t_patcherview *x)
{
    // The record keeps the frame as a void pointer, so this cast is right only while exactly a
    // PatcherFrameComponent pointer is stored there, not a pointer to one of its bases.
    return x ? static_cast<PatcherFrameComponent *>(x->patcherframe) : nullptr;
}

juce::Colour theme_colour(const char *name, juce::Colour fallback)
{
    // The parameter is a copy that doubles as the output: a lookup that writes nothing leaves the
    // fallback to be returned.
    jcolor_getjucecolor(gensym(name), &fallback);
    return fallback;
}

bool contains(const char *group, t_symbol *command)
{
    return jcommandgroup_contains(sym(group), command) != 0;
}

// Whether one of the patcher's lists of toolbar additions or exclusions
// holds the command.
bool patcher_list_holds(t_object *patcher, bool additions, t_symbol *command)
{
    auto *p = reinterpret_cast<t_jpatcher *>(patcher);
    // The lists hold symbols and are searched by pointer, which works because gensym gives one
    // symbol per name. A missing patcher or a missing list counts as not holding the command.
    t_linklist *list = p ? (additions ? p->toolbarinclusions : p->toolbarexclusions) : nullptr;
    return list && linklist_objptr2index(list, command) >= 0;
}

} // namespace

// The answer is built in layers. The "_hidden" groups that fit the kind of patcher hide a command,
// the matching positive groups bring it back, and with include set the patcher's own two lists
// have the last word. For example, a command found only in "default_excluded" is visible in an
// ordinary patcher when include is 0, but with include 1 it shows only if the patcher's inclusions
// hold it.
long patcherview_toolbarcommandvisible(t_patcherview *x, t_symbol *command, long include)
{
    // Without a view or a command there is nothing to decide by, and the command counts as
    // visible.
    if (!x || !command)
        return 1;
    // An owner that answers the message decides alone, and none of the group rules is consulted.
    // The flag travels as a pointer-sized value because object_method passes its arguments
    // untyped.
    if (x->owner && zgetfn(x->owner, sym("toolbarcommandvisible")))
        return long(reinterpret_cast<intptr_t>(object_method(x->owner, sym("toolbarcommandvisible"), command,
                                                             reinterpret_cast<void *>(include))));
    t_object *p = x->patcher;
    // An abstraction counts as read-only until it is marked as edited, so the same patcher can
    // gain commands once editing begins.
    const bool readonly =
        object_attr_getlong(p, sym("abstraction")) && !object_attr_getlong(p, sym("editedabstraction"));
    const bool vek = jpatcher_is_vek_patcher(p) != 0;
    const bool wuvo = jpatcher_is_wuvo_patcher(p) != 0;
    // Each further group is looked up only while the command is still visible, so one match is
    // enough to hide it, whichever group it comes from.
    bool hidden = contains("patchereditor_hidden", command);
    if (!hidden && readonly)
        hidden = contains("readonlypatcher_hidden", command);
    if (!hidden && vek)
        hidden = contains("vekeditor_hidden", command);
    if (!hidden && wuvo)
        hidden = contains("wuvopatcher_hidden", command);
    // In a read-only patcher the "readonlypatcher" group overrides whatever hid the command,
    // including the vek and wuvo groups, so this must come after all of them.
    if (readonly && hidden)
        hidden = !contains("readonlypatcher", command);
    // Belonging to a project or to a tarn rescues a hidden command if the matching editor group
    // lists it. Only when neither does are the groups of the special patcher kinds tried.
    if (hidden && !(object_attr_getobj(p, sym("project")) && contains("projecteditor", command)) &&
        !(jpatcher_is_in_tarn(p) && contains("tarneditor", command))) {
        if (vek) {
            // The group's name is built from the class namespace: a namespace called "foo" looks
            // in "vekeditor_foo".
            t_symbol *ns = object_attr_getsym(p, sym("classnamespace"));
            const std::string group = std::string("vekeditor_") + (ns ? ns->name : "");
            hidden = !contains(group.c_str(), command);
        }
        // A patcher of both kinds needs just one of the two groups to list the command, so this
        // one is tried only if the first left it hidden.
        if (wuvo && hidden)
            hidden = !contains("wuvopatcher", command);
    } else {
        hidden = false;
    }
    // With include at 0 the caller gets the verdict of the groups alone, before the default
    // exclusions and the patcher's own lists.
    if (!include)
        return !hidden;
    // The default exclusions apply to ordinary patchers only. They hide a command in the same way
    // as the groups do, so the patcher can still add it back.
    if (!vek && !wuvo && !hidden)
        hidden = contains("default_excluded", command);
    // A hidden command can only be added and a visible one only removed. The other list is not
    // looked at, so an exclusion has no effect on a command that is hidden already.
    if (hidden)
        return patcher_list_holds(p, true, command) ? 1 : 0;
    return patcher_list_holds(p, false, command) ? 0 : 1;
}

namespace
{

// ---------------------------------------------------------------- overlays

void draw_badge(juce::Graphics &g, float w, float h, const char *colourName)
{
    // Both diameters come from the width, so the badge stays a circle on an icon that is not
    // square. On a 32 by 32 icon it sits at 19.2, 3.2 and is 10.56 across.
    const juce::Rectangle<float> e(0.6f * w, 0.1f * h, 0.33f * w, 0.33f * w);
    g.setColour(theme_colour(colourName, juce::Colours::red));
    g.fillEllipse(e);
    // The ring takes the toolbar's background colour, which sets the badge apart from the icon
    // beneath it.
    g.setColour(theme_colour("toolbar_background_active", juce::Colours::grey));
    g.drawEllipse(e, 1.0f);
}

void draw_progress(juce::Graphics &g, float w, float h, double percent, const char *colourName)
{
    const juce::Colour base =
        colourName ? theme_colour(colourName, juce::Colours::cyan) : juce::Colours::cyan;
    // The track takes 80 percent of the width and is always 4 high: on a 32 by 32 icon it starts
    // at 3.2, 23.2 and is 25.6 wide.
    const juce::Rectangle<float> track(0.1f * w, 0.725f * h, 0.8f * w, 4.0f);
    g.setColour((colourName ? base.brighter(0.4f) : juce::Colours::skyblue).withAlpha(0.8f));
    g.fillRoundedRectangle(track, 2.0f);
    g.setColour(base.withAlpha(0.9f));
    // The percentage is clamped, so a value past 100 cannot draw beyond the track. At 50 the bar
    // is 0.5 * 0.8 * 32 = 12.8 wide on a 32-wide icon.
    g.fillRoundedRectangle(track.withWidth(float(std::clamp(percent, 0.0, 100.0) / 100.0) * 0.8f * w), 2.0f);
}

// Asks an object for its progress through an output pointer. A negative result means there is no
// progress to draw: the object is null, does not know the message, or left the initial -1 in
// place.
double answer_percent(t_object *o, const char *message)
{
    if (!o || !zgetfn(o, sym(message)))
        return -1;
    double p = -1;
    object_method(o, sym(message), &p);
    return p;
}

// Whether the drawer shows the tab (any tab for null); below.
bool drawer_shows(t_patcherview *x, const char *tab);

// The caption the plug-in scan replaced, put back once the scan is over.
char *s_savedcaption = nullptr;

} // namespace

void patcherview_paintovericon(t_patcherview *x, t_symbol *command, long draw, long, juce::Graphics *g,
                               long width, long height)
{
    // A call with draw at 0 does nothing at all, so it does not put back a replaced caption
    // either.
    if (!x || !command || !draw || !g)
        return;
    const float w = float(width), h = float(height);
    const juce::String name(command->name);
    if (name == "openkivwindowsidebar") {
        // The badge says there is something new to read: not while the
        // console tab shows it.
        if (x->consolehasnew && !drawer_shows(x, "Kiv"))
            draw_badge(*g, w, h, x->consolehaserror ? "toolbar_badge" : "toolbar_enabled_off");
    } else if (name == "packagemanager") {
        if (packages_hasupdates && packages_hasupdates())
            draw_badge(*g, w, h, "toolbar_enabled_on");
    } else if (name == "omnibrowser") {
        // The file database's indexing, while it runs.
        const long p = kivdb_getprogress ? kivdb_getprogress() : -1;
        if (p >= 0)
            draw_progress(*g, w, h, double(p), nullptr);
    } else if (name == "wuvoremotebuild" || name == "wuvostatus") {
        // Both build commands ask the view's owner, each with its own message. An owner that knows
        // neither gives -1 and the icon stays plain.
        const double p =
            answer_percent(x->owner, name == "wuvostatus" ? "getstatuspercent" : "getremotetargetpercent");
        if (p >= 0)
            draw_progress(*g, w, h, p, nullptr);
    } else if (name == "browser_plugin") {
        // Painting this icon is also what swaps the command's caption for the scan's progress text
        // and later swaps it back. The command is looked up by name and the saved caption is one
        // static, so the views share both.
        t_jcommand *c = jcommand_lookup(command);
        t_object *receiver = sym("kiv")->thing;
        const double p = answer_percent(receiver, "vstscan_getprogress");
        // A value from 0 to 98 counts as a running scan. Anything else, such as 99, 100 or the -1
        // of a receiver that does not answer, takes the branch that restores the caption.
        if (c && p >= 0 && p <= 98) {
            // The caption is saved on the first paint of a scan only. On later paints it is
            // already the progress text, and saving that would lose the real one.
            if (!s_savedcaption)
                s_savedcaption = c->caption ? strdup(c->caption) : strdup("");
            char *tip = nullptr;
            if (receiver && zgetfn(receiver, sym("vstscan_gettooltip")))
                object_method(receiver, sym("vstscan_gettooltip"), &tip);
            // The receiver hands over a string that this function frees. Without one the caption
            // stays as it is and only the bar is drawn.
            if (tip) {
                kiv::menu_setstring(c->caption, tip);
                sysmem_freeptr(tip);
            }
            draw_progress(*g, w, h, p, nullptr);
        } else if (c && s_savedcaption) {
            kiv::menu_setstring(c->caption, s_savedcaption);
            free(s_savedcaption);
            // Clearing the pointer marks the caption as restored, so further paints leave it alone
            // and the next scan saves it afresh.
            s_savedcaption = nullptr;
        }
    }
}

// ---------------------------------------------------------------- toolbar items

long patcherview_gettoolbaritemscreenboundsandbar(t_patcherview *x, t_symbol *command, t_rect *r, long *bar)
{
    // The result is -2 without a rectangle to fill and -1 when the view has no frame or its
    // toolbars have no item for the command. In the -1 cases the rectangle has been zeroed.
    if (!r)
        return -2;
    *r = t_rect{};
    PatcherFrameComponent *f = frame_of(x);
    if (!f)
        return -1;
    int position = 0;
    PatcherToolbarItemComponent *item = f->getToolbarItemForCommand(command, &position);
    if (!item)
        return -1;
    const juce::Rectangle<int> s = item->getScreenBounds();
    *r = t_rect{double(s.getX()), double(s.getY()), double(s.getWidth()), double(s.getHeight())};
    // The bar's position is optional, which lets the plain bounds call pass null for it.
    if (bar)
        *bar = position;
    return 0;
}

long patcherview_gettoolbaritemscreenbounds(t_patcherview *x, t_symbol *command, t_rect *r)
{
    return patcherview_gettoolbaritemscreenboundsandbar(x, command, r, nullptr);
}

long patcherview_gettoolbaritemcanvasboundsandbar(t_patcherview *x, t_symbol *command, t_rect *r, long *bar)
{
    const long err = patcherview_gettoolbaritemscreenboundsandbar(x, command, r, bar);
    // The error is tested first for a reason: a null view has no frame and so has already failed
    // with -1, which keeps the view from being dereferenced here.
    if (err || !x->patchercomponent)
        return err;
    // A null source component tells the toolkit that the point is in screen coordinates.
    const juce::Point<int> a = x->patchercomponent->getContentComponent()->getLocalPoint(
        nullptr, juce::Point<int>(juce::roundToInt(r->x), juce::roundToInt(r->y)));
    const juce::Point<int> b = x->patchercomponent->getContentComponent()->getLocalPoint(
        nullptr, juce::Point<int>(juce::roundToInt(r->x + r->width), juce::roundToInt(r->y + r->height)));
    // Both corners are converted and the size is their difference, so the width and height are
    // scaled by the zoom along with the position.
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    x->patchercomponent->contentToCanvas(a, x0, y0);
    x->patchercomponent->contentToCanvas(b, x1, y1);
    *r = t_rect{x0, y0, x1 - x0, y1 - y0};
    return 0;
}

long patcherview_gettoolbaritemcanvasbounds(t_patcherview *x, t_symbol *command, t_rect *r)
{
    return patcherview_gettoolbaritemcanvasboundsandbar(x, command, r, nullptr);
}

void patcherview_updatevisibletoolbarcommands(t_patcherview *x)
{
    // The four toolbar positions are tried in turn. A position without a toolbar answers null and
    // is skipped.
    if (PatcherFrameComponent *f = frame_of(x))
        for (int p : {0, 1, 2, 3})
            if (PatcherToolbarComponent *t = f->getPatcherToolbarComponent(p))
                t->updateAllItemPositions(false);
}

void patcherview_invalidatetoolbar(t_patcherview *x)
{
    if (PatcherFrameComponent *f = frame_of(x))
        f->invalidateToolbar();
}

void patcherview_refreshtoolbars(t_patcherview *x)
{
    // While the toolbar is hidden the refresh is skipped altogether.
    if (PatcherFrameComponent *f = frame_of(x); f && x->toolbarvisible)
        f->toolbarChanged();
}

// ---------------------------------------------------------------- images

namespace
{

// Draws the canvas's content over the rectangle (canvas coordinates; the
// whole content when empty) at the zoom, into a new image.
juce::Image canvas_image(t_patcherview *x, t_rect r, double zoom, bool selectedOnly, bool noFade)
{
    PatcherComponent *canvas = x ? x->patchercomponent : nullptr;
    if (!canvas)
        return {};
    // The picture is taken from the live canvas, so its zoom, scroll position, fade time and box
    // visibility are changed for a moment. Everything altered from here on has to be put back
    // before returning.
    const double was = canvas->getZoomFactor();
    const juce::Point<int> scroll =
        canvas->getViewport() ? canvas->getViewport()->getViewPosition() : juce::Point<int>();
    // Written as a negation so that a width or height that is not a number also counts as empty.
    // The rectangle is a copy, so the caller's own is not changed by what is filled in here.
    if (!(r.width > 0 && r.height > 0)) {
        // Returning here needs no clean-up, since the canvas has not been touched yet.
        if (jpatcher_boxspan(x->patcher, &x->ob, 0, nullptr, &r) != 0 || !(r.width > 0 && r.height > 0))
            return {};
        // A margin around the boxes, as the canvas shows them.
        r = t_rect{r.x - 10, r.y - 10, r.width + 20, r.height + 20};
    }
    // The zoom has to be set before the corners are converted, because canvasToContent answers for
    // the current zoom.
    canvas->ZoomTo(zoom);
    // The fade time is a static shared by all canvases, so leaving it at 0 would reach beyond this
    // view.
    const int fade = PatcherComponent::s_boxfadetime;
    if (noFade)
        PatcherComponent::s_boxfadetime = 0;
    juce::Component *content = canvas->getContentComponent();
    const juce::Point<int> a = canvas->canvasToContent(r.x, r.y);
    const juce::Point<int> b = canvas->canvasToContent(r.x + r.width, r.y + r.height);
    // The part outside the content is cut off. If nothing remains no picture is taken, but the
    // canvas is still restored and the null image is returned.
    juce::Rectangle<int> area = juce::Rectangle<int>(a, b).getIntersection(content->getLocalBounds());
    juce::Image img;
    if (!area.isEmpty()) {
        // Selected only: the other boxes are hidden while the picture is taken.
        std::vector<juce::Component *> hidden;
        // Only boxes that are visible now are hidden and noted, so the loop that shows them again
        // cannot reveal one that was hidden before.
        if (selectedOnly)
            for (int i = 0; i < content->getNumChildComponents(); i++)
                if (auto *bc = dynamic_cast<BoxComponent *>(content->getChildComponent(i));
                    bc && bc->isVisible() && !canvas->selectedBoxes.isSelected(bc)) {
                    bc->setVisible(false);
                    hidden.push_back(bc);
                }
        // The scale stays at 1 because the zoom has already enlarged the content itself.
        img = content->createComponentSnapshot(area, true, 1.0f);
        for (juce::Component *c : hidden)
            c->setVisible(true);
    }
    PatcherComponent::s_boxfadetime = fade;
    // The zoom goes back before the scroll position, which was read at the old zoom and fits only
    // the content at that size.
    canvas->ZoomTo(was);
    if (canvas->getViewport())
        canvas->getViewport()->setViewPosition(scroll);
    return img;
}

t_jsurface *surface_of(const juce::Image &img)
{
    // A null image becomes a null surface. Otherwise the caller owns the surface and releases it
    // with jgraphics_surface_destroy.
    return img.isValid() && img.getWidth() > 0 ? jgraphics_image_surface_create_from_juce_image(img)
                                               : nullptr;
}

} // namespace

t_jsurface *patcherview_dogetimage_ex(t_patcherview *x, t_rect r, double zoom, long selectedOnly, long noFade)
{
    return surface_of(canvas_image(x, r, zoom, selectedOnly != 0, noFade != 0));
}

t_jsurface *patcherview_getimage(t_patcherview *x, t_rect *r)
{
    // Without a rectangle an empty one is passed on, which stands for the whole content.
    return patcherview_dogetimage_ex(x, r ? *r : t_rect{}, 1.0, 0, 0);
}

t_jsurface *patcherview_getzoomedimage(t_patcherview *x, t_rect *r, double zoom)
{
    return patcherview_dogetimage_ex(x, r ? *r : t_rect{}, zoom > 0 ? zoom : 1.0, 0, 0);
}

t_jsurface *patcherview_getboximage(t_patcherview *x, t_object *box, t_rect *r)
{
    PatcherComponent *canvas = x ? x->patchercomponent : nullptr;
    if (!canvas || !box || !r)
        return nullptr;
    const double was = canvas->getZoomFactor();
    const juce::Point<int> scroll =
        canvas->getViewport() ? canvas->getViewport()->getViewPosition() : juce::Point<int>();
    t_jsurface *s = nullptr;
    // A box this canvas does not show is turned away before the zoom changes. The component is
    // looked up again afterwards, so nothing depends on the first pointer outliving ZoomTo.
    if (canvas->boxComponentFromBox(box)) {
        canvas->ZoomTo(4.0);
        if (BoxComponent *c = canvas->boxComponentFromBox(box)) {
            const double m = BoxComponent::getMargin();
            // The selection is emptied while the picture is taken, so the box is drawn unselected,
            // and it is restored right after.
            const std::vector<SelectableComponent *> selection = canvas->selectedBoxes.getItemArray();
            canvas->selectedBoxes.setSelectedComponents({});
            // Of the caller's rectangle only the size is used, since the area is measured inside
            // the box's own component, past its margin. At the zoom of 4, a box of 100 by 22 gives
            // an area of 400 by 88 pixels.
            const juce::Rectangle<int> area(juce::roundToInt(4 * m), juce::roundToInt(4 * m),
                                            juce::roundToInt(4 * r->width), juce::roundToInt(4 * r->height));
            s = surface_of(
                c->createComponentSnapshot(area.getIntersection(c->getLocalBounds()), false, 1.0f));
            canvas->selectedBoxes.setSelectedComponents(selection);
        }
    }
    // This runs even when the component was not found the second time, so the canvas gets its zoom
    // and scroll position back on every path past the change.
    canvas->ZoomTo(was);
    if (canvas->getViewport())
        canvas->getViewport()->setViewPosition(scroll);
    return s;
}

t_jsurface *patcherview_getexportimagesurface_ex(t_object *view, long resolution, long count,
                                                 t_object **boxes, long selectedOnly, long noFade,
                                                 t_rect *rect)
{
    t_patcherview *x = patcherview_cast(view);
    if (!x)
        return nullptr;
    // The resolution comes from the argument, then from the preference, then from the fixed 72.
    // The division that follows is a whole one: 300 gives a zoom of 4, while 50 gives 0 and is
    // raised to 1.
    if (resolution <= 0)
        resolution = preferences_getlong("export_dpi");
    if (resolution <= 0)
        resolution = 72;
    // Whole steps of 72: 144 is twice the canvas, 100 is the canvas.
    const double zoom = std::max<long>(1, resolution / 72);
    t_rect r = rect ? *rect : t_rect{};
    // The area is chosen in order: the given rectangle, the span of the given boxes, the span of
    // the selection. If it is still empty after that, canvas_image takes the whole content.
    if (!(r.width > 0 && r.height > 0)) {
        r = t_rect{};
        if (count > 0 && boxes) {
            // A list of boxes sets the area only. Clearing the flag keeps the current selection,
            // which may be a different set, from hiding them.
            selectedOnly = 0;
            jpatcher_boxspan(x->patcher, view, count, boxes, &r);
        } else {
            t_object *selected = object_attr_getobj(view, sym("selectedboxes"));
            long n = 0;
            t_atom *av = nullptr;
            // The attribute call hands back an atom array that belongs to this function and is
            // freed once the span is known.
            if (object_attr_getvalueof(view, sym("selectedboxes"), &n, &av) == 0 && n > 0) {
                std::vector<t_object *> list;
                for (long i = 0; i < n; i++)
                    if (t_object *b = static_cast<t_object *>(atom_getobj(av + i)))
                        list.push_back(b);
                // The selection sets the area as well, but other boxes inside it are drawn too
                // unless selectedOnly is set.
                if (!list.empty())
                    jpatcher_boxspan(x->patcher, view, long(list.size()), list.data(), &r);
            }
            sysmem_freeptr(av);
            (void)selected;
        }
    }
    return patcherview_dogetimage_ex(x, r, zoom, selectedOnly, noFade);
}

void patcherview_exportimage_fill_seams()
{
    // Snippets saved from a patcher carry this picture of their boxes.
    static const t_patcher_exportimage_services k_services = {patcherview_getexportimagesurface_ex,
                                                              jgraphics_write_image_surface_to_base64,
                                                              jgraphics_surface_destroy};
    // The table is static because its address is handed over and has to stay valid after this
    // function returns. It lets the model make, encode and release a picture through three
    // function pointers.
    patcher_exportimage_services_set(&k_services);
}

// Returns -2 when the object is no patcher view and -1 when the picture, the folder or the writing
// fails. An empty patcher and a cancelled save panel both give 0, as a written file does.
long patcherview_doexportimage(t_object *view, const char *filename, long resolution, t_rect *rect)
{
    t_patcherview *x = patcherview_cast(view);
    if (!x)
        return -2;
    // The preference is read here too, because the resolution is also handed to the PNG writer at
    // the end.
    if (resolution <= 0)
        resolution = preferences_getlong("export_dpi");
    // An empty patcher is caught first. It has no span to draw, so the missing surface would
    // otherwise come back as an error.
    if (jpatcher_get_count(x->patcher) == 0) {
        post("export image: nothing to do since patcher is empty");
        return 0;
    }
    // The picture is made before the file name is settled, so every return from here on must
    // destroy the surface.
    t_jsurface *s = patcherview_getexportimagesurface_ex(view, resolution, 0, nullptr, 0, 0, rect);
    if (!s)
        return -1;
    dialog_setkey(KIV_FOURCC('e', 'x', 'p', 'i'));
    char name[MAX_PATH_CHARS] = "";
    short path = 0;
    if (filename && *filename) {
        char given[513];
        // The given name is cut to 512 characters to fit the buffer, then split into a folder and
        // a file name.
        std::snprintf(given, sizeof given, "%s", filename);
        if (path_frompotentialpathname(given, &path, name) != 0) {
            error("export image: %s: no such folder", given);
            jgraphics_surface_destroy(s);
            return -1;
        }
    } else {
        // The panel starts with the patcher's name and folder: a patcher named "foo" suggests
        // "foo.png" beside it.
        t_symbol *pname = object_attr_getsym(x->patcher, sym("name"));
        std::snprintf(name, sizeof name, "%s.png", pname && *pname->name ? pname->name : "Untitled");
        path = short(object_attr_getlong(x->patcher, sym("path")));
        t_fourcc type = KIV_FOURCC('P', 'N', 'G', ' '), types[1] = {type};
        // Any answer but 0 means the user cancelled, which is not an error.
        if (saveasdialog_extended(name, &path, &type, types, 1) != 0) {
            jgraphics_surface_destroy(s);
            return 0;
        }
    }
    long err = 0;
    if (*name && jgraphics_image_surface_writepng(s, name, path, resolution > 0 ? resolution : 72) != 0) {
        // The image is written beside the target first, so nothing is left
        // half-written when the folder cannot take it.
        error("export image: %s: the file could not be written", name);
        err = -1;
    }
    jgraphics_surface_destroy(s);
    return err;
}

namespace
{

void m_exportimage(t_patcherview *x, t_symbol *, long argc, t_atom *argv)
{
    // Both arguments are optional. Without a symbol first the save panel asks for the name, and a
    // missing resolution becomes 0 and so falls back to the preference. With 144 as the second
    // argument the picture is twice the canvas size.
    const char *file = argc > 0 && atom_gettype(argv) == A_SYM ? atom_getsym(argv)->name : "";
    const long dpi = argc > 1 ? atom_getlong(argv + 1) : 0;
    patcherview_doexportimage(&x->ob, file, dpi, nullptr);
}

long m_toolbarcommandvisible(t_patcherview *x, t_symbol *command, long include)
{
    return patcherview_toolbarcommandvisible(x, command, include);
}

long m_getdrawerwidth(t_patcherview *x, long *out)
{
    PatcherFrameComponent *f = frame_of(x);
    if (out)
        *out = f ? f->getDrawerWidth() : 0;
    return 0;
}

// True while the view's canvas (or a box in it) has the keys.
long m_hasfocus(t_patcherview *x)
{
    // The argument makes the test include child components, so a box being typed into counts as
    // well.
    return x->patchercomponent && x->patchercomponent->hasKeyboardFocus(true) ? 1 : 0;
}

// ---------------------------------------------------------------- the side drawer

t_drawercontroller *drawer_of(t_patcherview *x)
{
    // The controller is made on first need and kept in the record. Code that only asks about the
    // drawer reads the field directly, so that asking does not create one.
    if (!x->drawercontroller)
        x->drawercontroller = reinterpret_cast<t_object *>(drawercontroller_new(&x->ob));
    return reinterpret_cast<t_drawercontroller *>(x->drawercontroller);
}

// A patcher view shown in another view's drawer: a frame of its own (the
// view owns it) inside the drawer, the window of the view whose drawer it
// is, and shown without coming to the front. A view with a window of its
// own is not taken out of it. The component the drawer shows, or null.
juce::Component *drawer_component_of_view(t_patcherview *x, t_patcherview *target)
{
    if (target == x || (target->window && target->ownswindow) || !target->patchercomponent)
        return nullptr;
    // A frame that is already there is reused. Only one made here is flagged as owned, and that
    // flag is what lets patcherview_drawer_free delete it.
    if (!target->patcherframe) {
        target->patcherframe = new PatcherFrameComponent(&target->ob, target->patchercomponent);
        target->ownsframe = 1;
    }
    // The window is lent before the view is told to appear, so it already has one when it handles
    // the message.
    target->window = x->window;
    object_method(&target->ob, sym("makevisible"));
    x->drawerview = &target->ob;
    return static_cast<PatcherFrameComponent *>(target->patcherframe);
}

// The patcher view the drawer showed last steps back: no longer active nor
// shown, and no longer in this window. Whether one did.
bool hide_drawer_view(t_patcherview *x, t_object *except)
{
    t_object *v = x->drawerview;
    // The view about to be shown is passed as the exception, so opening the drawer again on the
    // same view does not hide it first.
    if (!v || v == except)
        return false;
    // The link is dropped before any message is sent, so a call that comes back here during them
    // finds nothing left to hide.
    x->drawerview = nullptr;
    // The view may have been freed since it was shown, so the stored pointer is checked for life
    // before it is used.
    t_patcherview *view = patcherview_islive(v) ? patcherview_cast(v) : nullptr;
    if (!view)
        return false;
    if (view->visible) {
        t_atom off;
        atom_setlong(&off, 0);
        object_method_typed(v, sym("activate"), 1, &off, nullptr);
        object_method(v, sym("invis"));
    }
    // The window is taken away only if it is still the one this view lent. A view that has since
    // got a window of its own, or moved to another, keeps it.
    if (view->window == x->window && !view->ownswindow)
        view->window = nullptr;
    return true;
}

// Shows a sidebar view (what answers "getdrawercomponent") or a patcher
// view in the drawer; without one, the drawer's current view, else its
// reference tab for a help patcher and its default tab otherwise.
long m_opendrawerwithpatcherview(t_patcherview *x, t_object *shown)
{
    PatcherFrameComponent *f = frame_of(x);
    if (!f)
        return -1;
    t_drawercontroller *d = drawer_of(x);
    t_object *target = shown ? shown : drawercontroller_activeview(d);
    // With neither a given view nor a current one there is no component to show, so the controller
    // is asked to pick a tab instead.
    if (!target) {
        if (!d)
            return -1;
        if (object_attr_getlong(x->patcher, sym("ishelpfile")))
            drawercontroller_reference(d);
        else
            drawercontroller_clicked(d, drawercontroller_defaulttab(d));
        return 0;
    }
    // The view shown before steps back first, so it is no longer active by the time the new one is
    // made visible.
    hide_drawer_view(x, target);
    // The target may be either kind. A live patcher view is shown through its frame, and anything
    // else is asked for its drawer component.
    t_patcherview *view = patcherview_islive(target) ? patcherview_cast(target) : nullptr;
    juce::Component *c = view ? drawer_component_of_view(x, view) : drawerview_component(target);
    if (!c)
        return -1;
    juce::StringArray tabs;
    for (t_symbol *t : drawercontroller_showntabs())
        tabs.add(juce::String::fromUTF8(t->name));
    const t_symbol *current = d ? drawercontroller_activeviewname(d) : nullptr;
    f->openDrawer(c, d ? int(object_attr_getlong(x->drawercontroller, gensym("drawerwidth"))) : 400, tabs,
                  current ? juce::String::fromUTF8(current->name) : juce::String());
    // The controller is told only when it does not already hold this view as its active one.
    if (d && drawercontroller_activeview(d) != target)
        object_attr_setobj(x->drawercontroller, sym("activeview"), target);
    // This comes after the drawer has opened, because clients that read "patcherdraweropen" in
    // response get the frame's state at that moment.
    patcherview_notifyattr(x, "patcherdraweropen");
    object_notify(target, sym("indrawer"), x->patcher);
    patcherview_invalidatetoolbar(x);
    return 0;
}

// The divider dragged: a view with a width of its own keeps the new one,
// any other sets the width every drawer shares.
long m_drawerwidthchanged(t_patcherview *x, long width)
{
    if (width <= 0)
        return -1;
    // A width above 0 in the record marks a view with its own. Any other value means it uses the
    // shared one kept by the controller.
    if (x->drawerwidth > 0)
        x->drawerwidth = width;
    else if (t_drawercontroller *d = drawer_of(x))
        object_attr_setlong(reinterpret_cast<t_object *>(d), gensym("drawerwidth"), width);
    return 0;
}

// The patcher view the drawer shows steps back; a sidebar view given that
// the drawer shows closes it.
long m_deactivatedrawerview(t_patcherview *x, t_object *sidebar)
{
    hide_drawer_view(x, nullptr);
    PatcherFrameComponent *f = frame_of(x);
    // A sidebar view may close the drawer only while its own component is in it, or it would shut
    // a tab that has replaced it.
    if (sidebar && f && f->isDrawerOpen() && f->getDrawerComponent() == drawerview_component(sidebar))
        patcherview_closepatcherdrawer(&x->ob);
    return 0;
}

bool drawer_shows(t_patcherview *x, const char *tab)
{
    PatcherFrameComponent *f = frame_of(x);
    // The field is read as it is, without making a controller: a view that never had one shows no
    // tab. Passing null for the tab asks only whether the drawer is open.
    t_drawercontroller *d = reinterpret_cast<t_drawercontroller *>(x->drawercontroller);
    return f && d && f->isDrawerOpen() &&
           (!tab || drawercontroller_activeviewname(d) == drawercontroller_title(tab));
}

void drawer_close(t_patcherview *x)
{
    // Closing a closed drawer does nothing, so no notification goes out and no view is activated
    // for it.
    if (PatcherFrameComponent *f = frame_of(x); f && f->isDrawerOpen())
        patcherview_closepatcherdrawer(&x->ob);
}

long patcherdraweropen_get(t_patcherview *x, void *, long *argc, t_atom **argv)
{
    char alloc = 0;
    // The answer is a single atom, and atom_alloc provides the storage when the caller brought
    // none.
    if (atom_alloc(argc, argv, &alloc) != 0)
        return KIV_ERR_OUT_OF_MEM;
    PatcherFrameComponent *f = frame_of(x);
    atom_setlong(*argv, f && f->isDrawerOpen() ? 1 : 0);
    return 0;
}

// A tab chosen in the drawer's tab bar.
long m_drawertab(t_patcherview *x, t_symbol *tab)
{
    // A null tab is ignored before a controller would be made for it.
    if (t_drawercontroller *d = tab ? drawer_of(x) : nullptr)
        drawercontroller_clicked(d, tab);
    return 0;
}

// The sidebar button: hides an open drawer, else shows the tab shown last
// (the default tab the first time).
long cmd_sidebar(t_patcherview *x, t_symbol *, long, t_atom *, t_atom *)
{
    if (drawer_shows(x, nullptr)) {
        drawer_close(x);
        return 0;
    }
    t_drawercontroller *d = drawer_of(x);
    if (!d)
        return 0;
    // Without an active view there is no last tab to return to, so the default one is opened.
    const bool first = !drawercontroller_activeview(d);
    drawercontroller_clicked(d, first ? drawercontroller_defaulttab(d) : drawercontroller_activeviewname(d));
    return 0;
}

// The drawer shown on its default tab as a new window opens, the window
// widened by the drawer's width where the display has the room, so that the
// canvas keeps the size the document asked for.
long m_opensidebargrowing(t_patcherview *x)
{
    PatcherFrameComponent *f = frame_of(x);
    if (!f || drawer_shows(x, nullptr))
        return 0;
    t_drawercontroller *d = drawer_of(x);
    if (!d)
        return 0;
    const long want = long(object_attr_getlong(reinterpret_cast<t_object *>(d), gensym("drawerwidth")));
    drawercontroller_clicked(d, drawercontroller_defaulttab(d));
    // A window on the screen grew for the drawer already; one not shown
    // yet, whose drawer took the canvas's room, grows here.
    juce::Component *top = f->getTopLevelComponent();
    if (!f->isDrawerOpen() || !f->isDrawerContentOnly() || !top || want <= 0)
        return 0;
    const juce::Rectangle<int> b = top->getScreenBounds();
    // The display is chosen by the window's top right corner, since the window grows to the right.
    const t_pt corner{double(b.getRight()), double(b.getY())};
    t_rect display{};
    jmonitor_getdisplayrect_forpoint(&corner, &display);
    // The growth is limited to the space left on the display. With the display ending at 1920, the
    // window at 1700 and a drawer of 400, it grows by 220. A window already past the edge has
    // negative room, which becomes 0.
    const int room = int(display.x + display.width) - b.getRight();
    const int grow = std::clamp(int(want), 0, std::max(0, room));
    if (grow > 0)
        top->setSize(b.getWidth() + grow, b.getHeight());
    return 0;
}

long sidebar_enable(t_patcherview *x, t_symbol *command)
{
    if (!frame_of(x))
        return 0;
    // Besides enabling the command, this sets its on state to match the drawer, so the button
    // follows it at each update.
    jmenu_command_setstate(command, drawer_shows(x, nullptr) ? 1 : 0);
    return 1;
}

long cmd_closesidebar(t_patcherview *x, t_symbol *, long, t_atom *, t_atom *)
{
    drawer_close(x);
    return 0;
}

// The drawer opened on its console tab (left open when it shows it), its
// console answered, so that a box's "Show Output" can filter it.
long cmd_keepopenkivsidebar(t_patcherview *x, t_symbol *, long, t_atom *, t_atom *rv)
{
    t_drawercontroller *d = frame_of(x) ? drawer_of(x) : nullptr;
    if (!d)
        return 0;
    if (!drawer_shows(x, "Kiv"))
        drawercontroller_kivwindow(d);
    // The tab is checked again because opening it may not have worked. The result atom is left
    // untouched unless the console is really shown.
    t_object *console = drawer_shows(x, "Kiv") ? drawercontroller_activeview(d) : nullptr;
    if (console && rv)
        atom_setobj(rv, console);
    return 0;
}

long keepopenkivsidebar_enable(t_patcherview *x, t_symbol *)
{
    return frame_of(x) ? 1 : 0;
}

long closesidebar_enable(t_patcherview *x, t_symbol *)
{
    return drawer_shows(x, nullptr) ? 1 : 0;
}

// Mappings and search toggle their own tab: shown, the drawer closes.
template <void (*open)(t_drawercontroller *), const char *tab>
long cmd_toggletab(t_patcherview *x, t_symbol *, long, t_atom *, t_atom *)
{
    // The tab's name and its opener are template arguments, so each tab gets a plain function of
    // its own to register. With another tab showing, the drawer stays open and changes to this
    // one.
    if (drawer_shows(x, tab))
        drawer_close(x);
    else if (t_drawercontroller *d = drawer_of(x))
        open(d);
    return 0;
}

template <const char *tab> long toggletab_enable(t_patcherview *x, t_symbol *)
{
    return frame_of(x) && drawercontroller_hasviewmaker(tab) ? 1 : 0;
}

// These are named arrays because a string literal cannot be a template argument.
constexpr char k_mappings[] = "Mappings", k_search[] = "Search", k_snapshots[] = "Snapshots", k_kiv[] = "Kiv";

// The drawer's Snapshots tab, toggled; a view without a drawer shows the
// sidebar in a window of its own.
long cmd_showsnapshots(t_patcherview *x, t_symbol *s, long argc, t_atom *argv, t_atom *rv)
{
    if (frame_of(x) && drawercontroller_hasviewmaker(k_snapshots))
        return cmd_toggletab<drawercontroller_snapshots, k_snapshots>(x, s, argc, argv, rv);
    snapshots_sidebar_open(x->patcher);
    return 0;
}

long showsnapshots_enable(t_patcherview *x, t_symbol *)
{
    // The test is whether the patcher answers the message, not whether it has a snapshot yet.
    return x->patcher && zgetfn(x->patcher, sym("getnumsnapshots")) ? 1 : 0;
}

// The palette pop-up beside the button; it frees itself once it hides, and
// a click outside (the button too) hides it.
long cmd_objectpalette(t_patcherview *x, t_symbol *command, long, t_atom *, t_atom *)
{
    palettepopup_open(&x->ob, command ? command : sym("objectpalette"));
    return 0;
}

long objectpalette_enable(t_patcherview *x, t_symbol *)
{
    return frame_of(x) && x->patchercomponent ? 1 : 0;
}

// The selected boxes saved as a snippet under a name typed in the overlay
// beside the button; the button shows on until the overlay is done.
long cmd_savesnippet(t_patcherview *x, t_symbol *command, long, t_atom *, t_atom *)
{
    PatcherFrameComponent *f = frame_of(x);
    long argc = 0;
    t_atom *argv = nullptr;
    if (!f || object_attr_getvalueof(&x->ob, sym("selectedboxes"), &argc, &argv) != 0 || argc <= 0) {
        // The array can exist even when the call failed or held nothing, so it is freed on this
        // path as well.
        if (argv)
            sysmem_freeptr(argv);
        return 0;
    }
    if (!command)
        command = sym("savesnippet");
    if (favoritesave_make(&x->ob, f, command, argc, argc, argv)) {
        // The button is lit only if the overlay was really made, and the update that follows makes
        // the view refresh its commands.
        jmenu_command_setstate(command, 1);
        object_method(&x->ob, sym("commandupdate"));
    }
    sysmem_freeptr(argv);
    return 0;
}

// Object > Save Box As Snippet: the same overlay, once a box is selected.
long savebox_enable(t_patcherview *x, t_symbol *)
{
    long argc = 0;
    t_atom *argv = nullptr;
    const bool any = object_attr_getvalueof(&x->ob, sym("selectedboxes"), &argc, &argv) == 0 && argc > 0;
    if (argv)
        sysmem_freeptr(argv);
    return frame_of(x) && x->patchercomponent && any ? 1 : 0;
}

} // namespace

void patcherview_closepatcherdrawer(t_object *view)
{
    t_patcherview *x = patcherview_cast(view);
    PatcherFrameComponent *f = frame_of(x);
    if (!f)
        return;
    // The view to hand the activation back to is asked for before the drawer is changed in any
    // way.
    t_object *tab = nullptr;
    object_method(view, sym("currenttabpatcherview"), &tab);
    f->closeDrawer();
    // The window's own view takes back the activation the drawer's had.
    if (hide_drawer_view(x, nullptr) && tab) {
        // Hiding comes first in the condition, so the drawer's view steps back even when there is
        // no view to activate in its place.
        t_atom on;
        atom_setlong(&on, 1);
        object_method_typed(tab, sym("activate"), 1, &on, nullptr);
    }
    patcherview_notifyattr(x, "patcherdraweropen");
    patcherview_invalidatetoolbar(x);
}

void patcherview_drawer_free(t_patcherview *x)
{
    // Two separate ties are undone: first the view that this one's drawer shows, then the frame
    // this view made in order to sit in another's drawer. A frame it did not make is left alone.
    hide_drawer_view(x, nullptr);
    if (x->ownsframe) {
        x->ownsframe = 0;
        delete static_cast<PatcherFrameComponent *>(x->patcherframe);
        x->patcherframe = nullptr;
    }
}

void patcherview_toolbars_addmethods(t_kivclass *c)
{
    // The attribute cannot be set from outside. Its getter works the value out from the frame, so
    // no field of the record backs it.
    class_addattr(c, attr_offset_new("patcherdraweropen", sym("long"), attrflag_noset,
                                     meth(patcherdraweropen_get), nullptr, 0));
    // A_CANT marks messages whose handlers take raw C arguments, so they are called from code and
    // cannot be typed by a user or sent from a patch.
    class_addmethod(c, meth(m_toolbarcommandvisible), "toolbarcommandvisible", A_CANT, 0);
    class_addmethod(c, meth(patcherview_paintovericon), "paintovericon", A_CANT, 0);
    class_addmethod(c, meth(patcherview_updatevisibletoolbarcommands), "updatevisibletoolbarcommands", 0);
    class_addmethod(c, meth(patcherview_invalidatetoolbar), "invalidatetoolbar", 0);
    class_addmethod(c, meth(patcherview_refreshtoolbars), "refreshtoolbars", 0);
    class_addmethod(c, meth(patcherview_gettoolbaritemscreenboundsandbar), "gettoolbaritemscreenboundsandbar",
                    A_CANT, 0);
    class_addmethod(c, meth(patcherview_gettoolbaritemscreenbounds), "gettoolbaritemscreenbounds", A_CANT, 0);
    class_addmethod(c, meth(patcherview_gettoolbaritemcanvasboundsandbar), "gettoolbaritemcanvasboundsandbar",
                    A_CANT, 0);
    class_addmethod(c, meth(patcherview_gettoolbaritemcanvasbounds), "gettoolbaritemcanvasbounds", A_CANT, 0);
    class_addmethod(c, meth(patcherview_getimage), "getimage", A_CANT, 0);
    class_addmethod(c, meth(patcherview_getzoomedimage), "getzoomedimage", A_CANT, 0);
    class_addmethod(c, meth(patcherview_getboximage), "getboximage", A_CANT, 0);
    class_addmethod(c, meth(m_exportimage), "exportimage", A_GIMME, 0);
    class_addmethod(c, meth(m_getdrawerwidth), "getdrawerwidth", A_CANT, 0);
    class_addmethod(c, meth(m_hasfocus), "hasfocus", A_CANT, 0);
    class_addmethod(c, meth(m_opendrawerwithpatcherview), "opendrawerwithpatcherview", A_CANT, 0);
    class_addmethod(c, meth(m_deactivatedrawerview), "deactivatedrawerview", A_CANT, 0);
    class_addmethod(c, meth(m_opensidebargrowing), "opensidebargrowing", 0);
    class_addmethod(c, meth(m_drawerwidthchanged), "drawerwidthchanged", A_CANT, 0);
    class_addmethod(c, meth(m_drawertab), "drawertab", A_CANT, 0);
    patcherview_addcommand(c, meth(cmd_sidebar), meth(sidebar_enable), "sidebar", 0);
    patcherview_addcommand(c, meth(cmd_closesidebar), meth(closesidebar_enable), "closesidebar", 0);
    patcherview_addcommand(c, meth(cmd_keepopenkivsidebar), meth(keepopenkivsidebar_enable),
                           "keepopenkivsidebar", 0);
    patcherview_addcommand(c, meth(cmd_toggletab<drawercontroller_mappings, k_mappings>),
                           meth(toggletab_enable<k_mappings>), "showmappings", 1);
    patcherview_addcommand(c, meth(cmd_toggletab<drawercontroller_search, k_search>),
                           meth(toggletab_enable<k_search>), "showsidebarsearch", 1);
    patcherview_addcommand(c, meth(cmd_showsnapshots), meth(showsnapshots_enable), "showsnapshots", 0);
    // The console button: the drawer's console tab, toggled.
    patcherview_addcommand(c, meth(cmd_toggletab<drawercontroller_kivwindow, k_kiv>),
                           meth(toggletab_enable<k_kiv>), "openkivwindowsidebar", 1);
    patcherview_addcommand(c, meth(cmd_objectpalette), meth(objectpalette_enable), "objectpalette", 0);
    // One handler serves both commands and only the enablers differ. The toolbar button needs just
    // a frame and a canvas, and does nothing without a selection, while the menu item stays
    // disabled until a box is selected.
    patcherview_addcommand(c, meth(cmd_savesnippet), meth(objectpalette_enable), "savesnippet", 0);
    patcherview_addcommand(c, meth(cmd_savesnippet), meth(savebox_enable), "savebox", 0);
}
