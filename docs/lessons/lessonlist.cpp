/*
 * Shows the browser's filtered lessons as painted rows and turns the mouse over them into
 * messages. The row model and the box talk by message: painting asks the box with "getitemcount"
 * and "getitem", whose handlers read the browser's filtered list at that moment, so no copy of the
 * lessons is kept here. The component writes the hover state into the model, and the row painter
 * reads it from there. Releasing the mouse over a row sends "itemclicked" to the box, which shows
 * the lesson. The box's pointer to its component is null while there is no view, so the handlers
 * test it first.
 */
#include "docs/lessons/lessonlist.h"

#include "graphics/jgraphics_juce.h"
#include "model/document/jpatcher_paste.h"

#include <cstdio>
#include <cstring>

namespace
{

// Stays null until lessonlist_initclass has registered the class; lessonlist_new makes no box
// before that.
t_kivclass *s_class = nullptr;
// The painter's fixed offsets rely on this height: the state line ends at 70 + 20 = 90 and the
// disc at 25 + 45 = 70, both inside 100.
constexpr int k_rowheight = 100;

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// The cast drops the argument types, so a sender must pass exactly the arguments the handler
// declares.
method M(auto f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

t_lessonbrowser *browser_of(t_lessonlist *x)
{
    return x->browser ? reinterpret_cast<t_lessonbrowser *>(x->browser) : nullptr;
}

// The row counts within the filtered list, not within all lessons. A missing browser, a missing
// list or a negative row gives null, so callers test just the result.
t_lesson *lesson_at(t_lessonlist *x, long row)
{
    t_lessonbrowser *b = browser_of(x);
    return (b && b->filtered && row >= 0) ? static_cast<t_lesson *>(linklist_getindex(b->filtered, row))
                                          : nullptr;
}

void *lessonlist_new(t_symbol *, long argc, t_atom *argv)
{
    t_dictionary *d = object_dictionaryarg(argc, argv);
    if (!d || !s_class)
        return nullptr;
    auto *x = static_cast<t_lessonlist *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    jbox_new(&x->b, 67, argc, argv);
    x->b.heldobject = &x->b.ob;
    // Both pointers are cleared before the attributes are processed: a "browser" given in the
    // dictionary is written by that step and would be wiped if the order were turned round.
    x->component = nullptr;
    x->browser = nullptr;
    attr_dictionary_process(&x->b.ob, d);
    jbox_ready(&x->b);
    return x;
}

void lessonlist_free(t_lessonlist *x)
{
    // Dropped before jbox_free, so a layout asked for while the box is taken down finds no
    // component.
    x->component = nullptr;
    jbox_free(&x->b);
}

void layout(t_lessonlist *x)
{
    if (x->component)
        x->component->resized();
}

t_kiv_err lessonlist_notify(t_lessonlist *x, t_symbol *s, t_symbol *msg, void *sender, void *data)
{
    // Acts just on the box's own rectangle: data is then the attribute object, which is asked for
    // its name. Every message, handled here or not, still goes on to jbox_notify.
    if (msg == sym("attr_modified") && sender == x && data &&
        object_method(static_cast<t_object *>(data), sym("getname")) == sym("patching_rect"))
        layout(x);
    return jbox_notify(&x->b.ob, s, msg, static_cast<t_object *>(sender), data);
}

void lessonlist_nothing(t_lessonlist *, t_object *) {}

void lessonlist_newpatcherview(t_lessonlist *x, t_object *view)
{
    auto *c = new LessonListComponent(&x->b.ob);
    // A JUCE component starts invisible, so it has to be shown explicitly.
    c->setVisible(true);
    // A view that cannot take a contained component leaves ownership here, so the new component is
    // deleted and x->component stays as it was.
    if (!view || !zgetfn(view, sym("setcontainedcomponent"))) {
        delete c;
        return;
    }
    // Stored before the hand-over, so that a resize caused by it already reaches the component
    // through layout.
    x->component = c;
    object_method(view, sym("setcontainedcomponent"), &x->b.ob, c);
}

void lessonlist_freepatcherview(t_lessonlist *x, t_object *)
{
    x->component = nullptr;
}

// To be sent after the filtered list has changed. The row count is read again before scrolling to
// the top, and the final repaint is needed because a row that keeps its index may now stand for
// another lesson.
void lessonlist_refresh(t_lessonlist *x)
{
    if (!x->component)
        return;
    juce::ListBox &l = x->component->listbox;
    l.deselectAllRows();
    l.updateContent();
    l.scrollToEnsureRowIsOnscreen(0);
    l.repaint();
}

void lessonlist_repaintrow(t_lessonlist *x, long row)
{
    if (x->component)
        x->component->listbox.repaintRow(int(row));
}

// The click position is ignored: a click anywhere in the row opens the lesson, not just one on the
// disc. A remote lesson, or a row without a lesson, does nothing.
void lessonlist_itemclicked(t_lessonlist *x, long row, long, long)
{
    if (t_lesson *l = lesson_at(x, row); l && !l->remote)
        lesson_show(l);
}

void lessonlist_getitemcount(t_lessonlist *x, long *count)
{
    if (!count)
        return;
    t_lessonbrowser *b = browser_of(x);
    *count = (b && b->filtered) ? long(linklist_getsize(b->filtered)) : 0;
}

// Each output pointer may be null. When the row has no lesson, just the state is written, so the
// caller must preset the other variables.
void lessonlist_getitem(t_lessonlist *x, long row, t_jsurface **image, const char **title,
                        const char **description, const char **statetext, const char **datetext, long *state,
                        long *isnew)
{
    // The description and date are handed out as pointers into these two buffers, which the next
    // call overwrites. The caller has to copy them at once, as LessonList::getItem does.
    static char s_description[500];
    static char s_date[512];
    if (state)
        *state = 0;
    t_lesson *l = lesson_at(x, row);
    if (!l)
        return;
    if (image)
        *image = lessonbrowser_coverimage(l);
    if (title)
        *title = l->title ? l->title->name : "";
    const std::string d = lessonlist_description(l);
    std::snprintf(s_description, sizeof s_description, "%s", d.c_str());
    if (description)
        *description = s_description;
    t_datetime when{};
    long st = 0;
    // Emptied first, so that a lesson without a status does not show the date left by the row
    // asked for before it.
    s_date[0] = 0;
    if (lesson_status(l, &when, &st))
        sysdateformat_formatdatetime(&when, 0, nullptr, s_date, sizeof s_date);
    if (datetext)
        *datetext = s_date;
    if (statetext)
        *statetext = lesson_statetext(st);
    if (state)
        *state = st;
    if (isnew)
        *isnew = l->isnew;
}

// The caller owns the font and must call jfont_destroy on it.
t_jfont *system_font(bool bold)
{
    return jfont_create(systemfontname(), JGRAPHICS_FONT_SLANT_NORMAL,
                        bold ? JGRAPHICS_FONT_WEIGHT_BOLD : JGRAPHICS_FONT_WEIGHT_NORMAL, 13);
}

void draw_text(t_jgraphics *g, const juce::String &text, t_jfont *font, const t_jrgba &colour, double x,
               double y, double w, double h,
               long justification = JGRAPHICS_TEXT_JUSTIFICATION_LEFT |
                                    JGRAPHICS_TEXT_JUSTIFICATION_VCENTERED)
{
    // Narrow rows lead to negative widths: with w = 170 and a title starting at 37, 170 - 140 - 37
    // = -7, and nothing is drawn.
    if (w <= 0 || text.isEmpty())
        return;
    t_jtextlayout *layout = jtextlayout_create();
    jtextlayout_set(layout, text.toRawUTF8(), font, x, y, w, h, justification,
                    JGRAPHICS_TEXTLAYOUT_USEELLIPSIS);
    jtextlayout_settextcolor(layout, &colour);
    jtextlayout_draw(layout, g);
    jtextlayout_destroy(layout);
}

t_jrgba interface_colour(const char *name)
{
    // Preset to opaque black, so the result is defined even if the lookup leaves it untouched.
    t_jrgba on{0, 0, 0, 1}, off;
    jcolor_getcolor(sym(name), &on, &off);
    return on;
}

} // namespace

// A null lesson or null description counts as empty text, and an estimated time of 0 leaves the
// minutes out. The minutes come last, so a description that fills the 499 usable bytes loses them.
// A translation of the format must keep the text before the number.
std::string lessonlist_description(const t_lesson *lesson)
{
    char buffer[500];
    const char *d = lesson && lesson->description ? lesson->description : "";
    if (lesson && lesson->estimated_time)
        std::snprintf(buffer, sizeof buffer, str_tr("%s (%ld minutes)"), d, long(lesson->estimated_time));
    else
        std::snprintf(buffer, sizeof buffer, "%s", d);
    return buffer;
}

// ---------------------------------------------------------------- the model

LessonList::LessonList(t_object *b) : box(b) {}

int LessonList::getNumRows()
{
    // Starts at 0, so a box that does not answer gives an empty list.
    long count = 0;
    object_method(box, sym("getitemcount"), &count);
    return int(count);
}

LessonRow LessonList::getItem(int row) const
{
    LessonRow r;
    t_jsurface *image = nullptr;
    // Preset because "getitem" leaves these alone for a row without a lesson; the strings below
    // are built from them either way.
    const char *title = "", *description = "", *statetext = "", *datetext = "";
    long state = 0, isnew = 0;
    // The message call is untyped, so the row is widened to pointer size to match the long that
    // the handler reads.
    object_method(box, sym("getitem"), reinterpret_cast<void *>(static_cast<t_atom_long>(row)), &image,
                  &title, &description, &statetext, &datetext, &state, &isnew);
    r.title = juce::String::fromUTF8(title);
    r.description = juce::String::fromUTF8(description);
    r.statetext = juce::String::fromUTF8(statetext);
    r.datetext = juce::String::fromUTF8(datetext);
    r.state = state;
    r.isnew = isnew;
    if (image)
        r.image = jgraphics_image_from_surface(image);
    return r;
}

// Tests the square around the disc, corners included. With w = 400 it accepts dx from 313 to 357
// and dy from 25 to 69, which matches the 45 by 45 ellipse painted at (w - 87, 25).
bool LessonList::onButton(int w, int dx, int dy)
{
    return dx >= w - 87 && dx < w - 42 && dy > 24 && dy < 70;
}

void LessonList::paintListBoxItem(int row, juce::Graphics &graphics, int w, int h, bool)
{
    // Kept for the hit test: handleMouse has no row width of its own and passes this one to
    // onButton.
    rowwidth = w;
    t_jgraphics *g = jgraphics_create_internal(graphics, {}, w, h);
    if (!g)
        return;
    const t_jrgba bg =
        interface_colour(row % 2 == 0 ? "lessonbrowser_row2_background" : "lessonbrowser_row1_background");
    jgraphics_set_source_jrgba(g, &bg);
    jgraphics_rectangle(g, 0, 0, w, h);
    jgraphics_fill(g);
    t_jfont *regular = system_font(false), *bold = system_font(true);
    const LessonRow r = getItem(row);
    const t_jrgba text = interface_colour("patcherbrowser_results_textcolor");
    // A new lesson's title moves right to clear the badge, which covers x from 9 to 34. The
    // description and state lines below keep their indent of 17.
    const double x0 = r.isnew ? 37 : 17;
    if (r.isnew) {
        t_jsvg *badge = nullptr;
        // The badge comes from the cache and is not destroyed here; the recoloured copy belongs to
        // this method and is destroyed after drawing. If recolouring gives nothing, the cached
        // picture is drawn as it is.
        jsvg_load_cached(sym("novel.svg"), &badge);
        if (badge) {
            t_jsvg_remap *remap = jsvg_remap_create(badge);
            const t_jrgba black{0, 0, 0, 1}, red{1, 0, 0, 1};
            jsvg_remap_addcolor(remap, &black, &red);
            t_jsvg *recoloured = nullptr;
            jsvg_remap_perform(remap, &recoloured);
            t_rect at{9, 8, 25, 25};
            jgraphics_draw_jsvg(g, recoloured ? recoloured : badge, &at, 0, 1.0);
            if (recoloured)
                jsvg_destroy(recoloured);
            jsvg_remap_destroy(remap);
        }
    }
    // The text ends 10 short of the cover, which starts at w - 130. With w = 400 and x0 = 37 the
    // width is 223, so the title ends at 260 and the cover starts at 270.
    draw_text(g, r.title, bold, text, x0, 10, w - 140 - x0, 20);
    draw_text(g, r.description, regular, text, 17, 30, w - 157, 40);
    t_jrgba statecolour{};
    lesson_colorforstate(r.state, &statecolour);
    const bool plain = r.state == LESSON_NOTSTARTED || r.state == LESSON_NOTDOWNLOADED;
    // The state is measured in the very font it is drawn with, since the date is placed right
    // behind it. With w = 400, sw = 50 and a gap of 6, the date starts at 73 and is 187 wide,
    // again ending at 260.
    double sw = 0, sh = 0;
    jfont_text_measure(plain ? regular : bold, r.statetext.toRawUTF8(), &sw, &sh);
    draw_text(g, r.statetext, plain ? regular : bold, statecolour, 17, 70, w - 157, 20);
    if (r.datetext.isNotEmpty()) {
        double gap = 0;
        jfont_text_measure(regular, "  ", &gap, &sh);
        draw_text(g, r.datetext, regular, text, 17 + sw + gap, 70, w - 157 - sw - gap, 20);
    }
    // Stretched to 130 by the row height without keeping the picture's proportions. It is drawn
    // before the disc, which lies on top of it.
    if (r.image.isValid())
        graphics.drawImage(r.image, juce::Rectangle<float>(float(w - 130), 0, 130, float(h)),
                           juce::RectanglePlacement::stretchToFit);
    // The disc shows just on the row under the mouse and not during a download. It is more opaque
    // while the mouse is on it.
    if (row == hoverrow && r.state != LESSON_DOWNLOADING) {
        const t_jrgba disc{1, 1, 1, overbutton ? 0.9 : 0.64}, grey{0.25, 0.25, 0.25, 1};
        jgraphics_set_source_jrgba(g, &disc);
        jgraphics_ellipse(g, w - 87, 25, 45, 45);
        jgraphics_fill(g);
        jgraphics_set_source_jrgba(g, &grey);
        jgraphics_set_line_width(g, 5);
        jgraphics_ellipse(g, w - 87, 25, 45, 45);
        jgraphics_stroke(g);
        // A lesson still to be downloaded gets a triangle pointing down, any other state one
        // pointing right. Both are filled with the grey set for the ring.
        if (r.state == LESSON_NOTDOWNLOADED) {
            jgraphics_move_to(g, w - 77, 42);
            jgraphics_line_to(g, w - 65, 58);
            jgraphics_line_to(g, w - 53, 42);
        } else {
            jgraphics_move_to(g, w - 70, 38);
            jgraphics_line_to(g, w - 53, 48);
            jgraphics_line_to(g, w - 70, 58);
        }
        jgraphics_close_path(g);
        jgraphics_fill(g);
    }
    // Both fonts are made anew for each painted row, so they must be released here. The early
    // return above comes before they are created.
    jfont_destroy(regular);
    jfont_destroy(bold);
    jgraphics_destroy(g);
}

// ---------------------------------------------------------------- the component

LessonListComponent::LessonListComponent(t_object *b) : model(b), box(b)
{
    listbox.setModel(&model);
    listbox.setRowHeight(k_rowheight);
    listbox.setColour(juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    addAndMakeVisible(listbox);
    // The rows are child components and receive the mouse themselves, so the listener is
    // registered for nested children too. Its events carry the child's coordinates, which is why
    // the handlers convert them to the list box's.
    listbox.addMouseListener(this, true);
}

LessonListComponent::~LessonListComponent()
{
    listbox.removeMouseListener(this);
    // Members are destroyed in reverse order, so the model goes before the list box; without this
    // line the list box would be left pointing at a dead model.
    listbox.setModel(nullptr);
}

void LessonListComponent::resized()
{
    listbox.setBounds(getLocalBounds());
}

// Sorts the point into three cases: outside the list box, on a row, or on the empty space below
// the last row. Within the list box, just the rows whose look changes are repainted.
void LessonListComponent::handleMouse(juce::Point<int> at, bool button)
{
    if (!listbox.getLocalBounds().contains(at)) {
        model.hoverrow = -1;
        model.pressed = model.overbutton = false;
        listbox.repaint();
        return;
    }
    const int row = listbox.getRowContainingPosition(at.x, at.y);
    if (row >= 0 && row < model.getNumRows()) {
        const juce::Rectangle<int> r = listbox.getRowPosition(row, true);
        // The row's rectangle is relative to the list box and takes scrolling into account.
        // Unscrolled, a mouse at y = 250 is on row 2, which starts at 200, so dy is 50.
        const bool over = LessonList::onButton(model.rowwidth, at.x - r.getX(), at.y - r.getY());
        const bool repaint = row != model.hoverrow || button != model.pressed;
        const bool overchanged = over != model.overbutton;
        // Remembered before it is overwritten, because the row the mouse has left must be
        // repainted to lose its disc.
        const int old = model.hoverrow;
        model.hoverrow = row;
        model.pressed = button;
        model.overbutton = over;
        if (repaint || overchanged) {
            if (old >= 0)
                listbox.repaintRow(old);
            listbox.repaintRow(row);
        }
        return;
    }
    if (model.hoverrow >= 0) {
        const int old = model.hoverrow;
        model.hoverrow = -1;
        model.pressed = model.overbutton = false;
        listbox.repaintRow(old);
    }
}

void LessonListComponent::mouseMove(const juce::MouseEvent &e)
{
    handleMouse(e.getEventRelativeTo(&listbox).getPosition(), false);
}

void LessonListComponent::mouseEnter(const juce::MouseEvent &e)
{
    handleMouse(e.getEventRelativeTo(&listbox).getPosition(), false);
}

// Leaving one row for another also raises an exit, so the position decides whether the mouse has
// really left the list.
void LessonListComponent::mouseExit(const juce::MouseEvent &e)
{
    handleMouse(e.getEventRelativeTo(&listbox).getPosition(), false);
}

void LessonListComponent::mouseDown(const juce::MouseEvent &e)
{
    handleMouse(e.getEventRelativeTo(&listbox).getPosition(), true);
}

void LessonListComponent::mouseUp(const juce::MouseEvent &e)
{
    const juce::MouseEvent rel = e.getEventRelativeTo(&listbox);
    // Updates hoverrow for the point of release before it is read. The row under the release is
    // the one clicked, even if the press was on another; a release outside the rows leaves -1 and
    // sends nothing.
    handleMouse(rel.getPosition(), false);
    if (model.hoverrow >= 0)
        object_method(box, sym("itemclicked"),
                      reinterpret_cast<void *>(static_cast<t_atom_long>(model.hoverrow)),
                      reinterpret_cast<void *>(static_cast<t_atom_long>(rel.x)),
                      reinterpret_cast<void *>(static_cast<t_atom_long>(rel.y)));
}

void lessonlist_initclass(void)
{
    if (s_class)
        return;
    t_kivclass *c = class_new("lessonlist", M(lessonlist_new), M(lessonlist_free), sizeof(t_lessonlist),
                              nullptr, A_GIMME, 0);
    // Lets the box be created from a dictionary, which lessonlist_new requires.
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, JBOX_FEATURE_FONTATTR);
    class_addmethod(c, M(lessonlist_notify), "notify", A_CANT, 0);
    class_addmethod(c, M(lessonlist_nothing), "patcherview_vis", A_CANT, 0);
    class_addmethod(c, M(lessonlist_nothing), "patcherview_invis", A_CANT, 0);
    class_addmethod(c, M(lessonlist_newpatcherview), "newpatcherview", A_CANT, 0);
    class_addmethod(c, M(lessonlist_freepatcherview), "freepatcherview", A_CANT, 0);
    class_addmethod(c, M(lessonlist_refresh), "refresh", 0);
    class_addmethod(c, M(lessonlist_repaintrow), "repaintrow", A_CANT, 0);
    class_addmethod(c, M(lessonlist_itemclicked), "itemclicked", A_CANT, 0);
    class_addmethod(c, M(lessonlist_getitemcount), "getitemcount", A_CANT, 0);
    class_addmethod(c, M(lessonlist_getitem), "getitem", A_CANT, 0);
    // The attribute writes straight into the field, so setting it does not redraw the list;
    // "refresh" does that.
    class_addattr(c, attr_offset_new("browser", sym("object"), 0, nullptr, nullptr,
                                     long(offsetof(t_lessonlist, browser))));
    class_attr_addattr_parse(c, "patching_rect", "default", sym("float64"), 0, "0. 0. 100. 100.");
    class_register(sym("box"), c);
    s_class = c;
}
