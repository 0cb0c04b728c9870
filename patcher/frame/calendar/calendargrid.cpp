// The month grid: a title row with the month, its arrows, and six rows of
// day cells coloured by the day state its model answers; a click on a day
// with events pops up the model's menu of them.
#include "patcher/frame/calendar/calendarwindow.h"

#include "kiv_dateformat.h"
#include "kiv_jbox.h"
#include "kiv_jfont.h"
#include "kiv_jgraphics.h"
#include "kiv_jpatchline.h"
#include "kiv_jpopupmenu.h"
#include "kiv_systime.h"
#include "model/document/jpatcher_paste.h"
#include "model/patcher/patcher_seams.h"
#include "patcher/frame/frame_seams.h"
#include "ui/windows/jpopupmenu.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <set>
#include <tuple>

namespace
{

template <class F> method fm(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// Carries state from painting to the mouse methods: calendargrid_paint works out the arrows'
// rectangles and enabled flags, and calendargrid_mouseup tests clicks against them.
struct t_calendargrid {
    t_jbox b;
    long year, month;       // shown
    long curyear, curmonth; // when made: the grid goes no further
    // Index from 0 to 41 of the cell whose menu is open, or -1 for none.
    long highlighted;
    t_rect prevrect, nextrect;
    char prevenabled, nextenabled;
    // A value of 2 makes the week start on Monday; any other value leaves it starting on Sunday.
    long firstweekday;
    // Set when a menu has closed; the next mouse-up that hits no arrow clears it and redraws.
    char menuclosed;
    // Without a model no day has a state, and so no click opens a menu.
    t_object *model;
    double color[4], elementcolor[4], bgcolor[4];
};

t_kivclass *s_class = nullptr;
// The grids that are alive, for menu answers that come after a grid went.
std::set<t_calendargrid *> s_live;

// By this rule 2024 and 2000 are leap years, while 1900 is not, being divisible by 100 but not by
// 400.
bool leap(long year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

long month_days(long year, long month)
{
    static const long k_days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2)
        return leap(year) ? 29 : 28;
    // The sum wraps a month just outside the range: 0 reads December's entry and 13 January's.
    return k_days[(month - 1 + 12) % 12];
}

// 0 Sunday .. 6 Saturday (Gregorian).
long weekday(long year, long month, long day)
{
    static const long k_offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    // January and February count with the year before, which puts the leap day at the end of the
    // counted year. For 1 March 2024 the sum is 2024 + 506 - 20 + 5 + 2 + 1 = 2518, and 2518 % 7
    // is 5, a Friday.
    if (month < 3)
        year -= 1;
    return (year + year / 4 - year / 100 + year / 400 + k_offsets[month - 1] + day) % 7;
}

t_jrgba colour(const char *name)
{
    // Both start as mid grey, so a name for which the lookup writes nothing still gives a defined
    // colour.
    t_jrgba on{0.5, 0.5, 0.5, 1}, off = on;
    jcolor_getcolor(sym(name), &on, &off);
    return on;
}

void set_colour(t_jgraphics *g, const char *name)
{
    const t_jrgba c = colour(name);
    jgraphics_set_source_jrgba(g, &c);
}

// Falls back to the stored rectangle when there is no view or the view gives none. Its origin is
// the box's place in the patcher, whereas painting and mouse points count from the box's own
// corner.
t_rect box_rect(t_calendargrid *x, t_object *view)
{
    t_rect r{};
    if (!view || jbox_get_rect_for_view(&x->b.ob, view, &r) != 0)
        r = x->b.patching_rect;
    return r;
}

// Days of the neighbouring months are not asked about, so they show no state and open no menu. The
// model writes its answer through the pointer; if it writes nothing, the state stays 0.
long day_state(t_calendargrid *x, const calendargrid::Cell &c)
{
    if (!c.inmonth || !x->model)
        return 0;
    long state = 0;
    object_method(x->model, sym("getdaystate"), reinterpret_cast<void *>(c.year),
                  reinterpret_cast<void *>(c.month), reinterpret_cast<void *>(c.day), &state);
    return state;
}

void draw_text(t_jgraphics *g, const char *text, const char *font, double size, long weight, const t_rect &r,
               const char *colourname)
{
    t_jfont *f = jfont_create(font, JGRAPHICS_FONT_SLANT_NORMAL, weight, size);
    t_jtextlayout *layout = jtextlayout_create();
    // Either object may fail to be created, so drawing needs both, while each is destroyed on its
    // own below.
    if (f && layout) {
        jtextlayout_set(layout, text, f, r.x, r.y, r.width, r.height, JGRAPHICS_TEXT_JUSTIFICATION_CENTERED,
                        JGRAPHICS_TEXTLAYOUT_NOWRAP);
        const t_jrgba c = colour(colourname);
        jtextlayout_settextcolor(layout, &c);
        jtextlayout_draw(layout, g);
    }
    if (layout)
        jtextlayout_destroy(layout);
    if (f)
        jfont_destroy(f);
}

void triangle(t_jgraphics *g, double x0, double y0, double x1, double y1, double x2, double y2)
{
    jgraphics_move_to(g, x0, y0);
    jgraphics_line_to(g, x1, y1);
    jgraphics_line_to(g, x2, y2);
    jgraphics_close_path(g);
    jgraphics_fill(g);
}

const char *font_of(t_calendargrid *x)
{
    t_symbol *f = jbox_get_fontname(&x->b.ob);
    return f && *f->name ? f->name : "Arial";
}

// Paints in layers, where later ones cover earlier ones: background, grid lines, title row, then
// the day cells. It also updates the arrow rectangles and flags, so the mouse handling depends on
// it having run.
void calendargrid_paint(t_calendargrid *x, t_object *view)
{
    t_jgraphics *g = patcherseam_view_get_jgraphics(view);
    if (!g)
        return;
    const t_rect r = box_rect(x, view);
    // Seven rows of equal height: one for the title and six for the days. A box of 210 by 140
    // gives columns 30 wide and rows 20 high.
    const double w = r.width, h = r.height, cw = w / 7, rh = h / 7;
    set_colour(g, "browser_background");
    jgraphics_rectangle(g, 0, 0, w, h);
    jgraphics_fill(g);

    set_colour(g, "toolbar_enabled_off");
    jgraphics_set_line_width(g, 1);
    // The vertical lines start below the title row. The horizontal line at the top edge is covered
    // by the header filled next.
    for (int i = 0; i < 7; i++) {
        jgraphics_move_to(g, i * cw, rh);
        jgraphics_line_to(g, i * cw, h);
        jgraphics_move_to(g, 0, i * rh);
        jgraphics_line_to(g, w, i * rh);
    }
    jgraphics_stroke(g);

    set_colour(g, "inspector_header_background");
    jgraphics_rectangle(g, 0, 0, w, rh);
    jgraphics_fill(g);
    set_colour(g, "inspector_headerline");
    jgraphics_rectangle(g, 0, 0, w, 1);
    jgraphics_fill(g);

    static const char *const k_months[] = {"January",   "February", "March",    "April",
                                           "May",       "June",     "July",     "August",
                                           "September", "October",  "November", "December"};
    char title[128];
    std::snprintf(title, sizeof title, "%s %ld", kivframe::tr(k_months[(x->month - 1 + 12) % 12]).toRawUTF8(),
                  x->year);
    draw_text(g, title, font_of(x), 14, JGRAPHICS_FONT_WEIGHT_NORMAL, t_rect{0, 0, w, rh},
              "kivwindow_posttext");
    // Just the measured height is used further on; 14 stands in when no font could be made. The
    // fixed title width keeps the arrows in place while the month's name changes.
    double tw = 0, th = 14;
    if (t_jfont *f =
            jfont_create(font_of(x), JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_NORMAL, 14)) {
        jfont_text_measure(f, title, &tw, &th);
        jfont_destroy(f);
    }

    // The title is taken as 105 pixels wide, centred.
    const double left = w / 2 - 52.5, top = (rh - th) / 2, ah = th - 6;
    // With w 300, rh 40 and th 16, left is 97.5 and top is 12. The left arrow then starts at x
    // 75.5 and the right one at 216.5, both at y 15, 6 wide and 10 high.
    x->prevrect = t_rect{left - 22, top + 3, 6, ah};
    x->nextrect = t_rect{left + 105 + 14, top + 3, 6, ah};
    x->prevenabled = calendargrid::previousEnabled(x->year, x->month);
    x->nextenabled = calendargrid::nextEnabled(x->year, x->month, x->curyear, x->curmonth);
    const t_rect &p = x->prevrect, &n = x->nextrect;
    set_colour(g, x->prevenabled ? "toolbar_enabled_off" : "toolbar_disabled_active");
    triangle(g, p.x + p.width, p.y, p.x, p.y + p.height / 2, p.x + p.width, p.y + p.height);
    set_colour(g, x->nextenabled ? "toolbar_enabled_off" : "toolbar_disabled_active");
    triangle(g, n.x, n.y, n.x + n.width, n.y + n.height / 2, n.x, n.y + n.height);

    // Read afresh at each paint, so the frame around today moves on with the date, while curyear
    // and curmonth keep the month in which the grid was made.
    t_datetime now{};
    systime_datetime(&now);
    // Six weeks hold any month: 31 days that begin in the last column need 6 + 31 = 37 cells.
    for (int i = 0; i < 42; i++) {
        const calendargrid::Cell c = calendargrid::cell(x->year, x->month, i, x->firstweekday);
        // The 1 skips the title row: index 9 lies in column 2 and row 2, the second row of days.
        // The marks are squares as wide as a column, which equals the row height when the box is
        // square.
        const double cx = (i % 7) * cw, cy = (i / 7 + 1) * rh, s = cw;
        const long state = day_state(x, c);
        if (state) {
            // The cell whose menu is open takes precedence over the colour of its state. State 2
            // has a colour of its own, and other nonzero states share one.
            set_colour(g, x->highlighted == i ? "inspector_selectedrow"
                          : state == 2        ? "calendar_success"
                                              : "calendar_activity");
            jgraphics_rectangle(g, cx + 0.5, cy + 0.5, s - 1, s - 1);
            jgraphics_fill(g);
            set_colour(g, "toolbar_enabled_off");
            // A small triangle pointing down near the foot of the square. With s 40 it runs from
            // 16 to 24 across at a depth of 30, with its tip at 20, 34.
            triangle(g, cx + 0.4 * s, cy + 0.75 * s, cx + 0.6 * s, cy + 0.75 * s, cx + 0.5 * s,
                     cy + 0.85 * s);
        }
        char day[16];
        std::snprintf(day, sizeof day, "%ld", c.day);
        draw_text(g, day, font_of(x), 12, state ? JGRAPHICS_FONT_WEIGHT_BOLD : JGRAPHICS_FONT_WEIGHT_NORMAL,
                  t_rect{cx, cy, s, rh}, c.inmonth ? "kivwindow_posttext" : "toolbar_disabled_active");
        // Compares the whole date, so today is framed even when it shows as a greyed day beside a
        // neighbouring month.
        if (c.year == now.year && c.month == now.month && c.day == now.day) {
            set_colour(g, "toolbar_enabled_off");
            jgraphics_set_line_width(g, 2);
            jgraphics_rectangle(g, cx + 1, cy + 1, s - 2, s - 2);
            jgraphics_stroke(g);
        }
    }
}

// The cell's rectangle on the screen, for the menu to drop below.
t_rect cell_on_screen(t_calendargrid *x, t_object *view, int index)
{
    const t_rect r = box_rect(x, view);
    const double cw = r.width / 7, rh = r.height / 7;
    // Adds the box's origin, which painting leaves out, because the conversion below expects
    // canvas coordinates.
    const double cx = r.x + (index % 7) * cw, cy = r.y + (index / 7 + 1) * rh;
    long sx = 0, sy = 0, ex = 0, ey = 0;
    // Two opposite corners are converted and the size is taken from their difference, so the
    // view's zoom is included.
    patcherview_canvas_to_screen(view, cx, cy, &sx, &sy);
    patcherview_canvas_to_screen(view, cx + cw, cy + rh, &ex, &ey);
    return t_rect{double(sx), double(sy), double(ex - sx), double(ey - sy)};
}

void menu_done(void *owner, long chosen)
{
    auto *x = static_cast<t_calendargrid *>(owner);
    // The pointer may be stale by now; it is looked up in the set before anything is read through
    // it.
    if (!s_live.count(x))
        return;
    // A choice of 0 or less means that nothing was picked. The model is not told then, but the
    // highlight still has to be cleared.
    if (chosen > 0 && x->model)
        object_method(x->model, sym("menuresult"), reinterpret_cast<void *>(chosen));
    // Looked up again, because the model's handling of the choice may close the window around this
    // grid and free it during the call.
    if (!s_live.count(x))
        return;
    x->highlighted = -1;
    x->menuclosed = 1;
    jbox_redraw(&x->b.ob);
}

void calendargrid_mousedown(t_calendargrid *x, t_object *view, t_pt pt, long)
{
    const t_rect r = box_rect(x, view);
    if (r.width <= 0 || r.height <= 0)
        return;
    // Uses floor because a plain cast rounds towards zero: a point 0.2 columns left of the box
    // would land in column 0, whereas floor gives -1, which is rejected below.
    const long row = long(std::floor(pt.y / (r.height / 7))), col = long(std::floor(pt.x / (r.width / 7)));
    // Row 0 is the title, whose arrows react on mouse-up.
    if (row <= 0 || row > 6 || col < 0 || col > 6)
        return;
    // The reverse of the layout used in painting: row 2, column 3 gives 3 + 7 = 10.
    const int index = int(col + 7 * (row - 1));
    const calendargrid::Cell c = calendargrid::cell(x->year, x->month, index, x->firstweekday);
    // The model is asked again instead of relying on what was painted, since its events may have
    // changed in between.
    if (!c.inmonth || !x->model || !day_state(x, c))
        return;
    t_jpopupmenu *menu = nullptr;
    t_datetime date{};
    date.year = int32_t(c.year);
    date.month = int32_t(c.month);
    date.day = int32_t(c.day);
    object_method(x->model, sym("calendarmenu"), &date, &menu);
    // The model may decline to give a menu; the highlight is set after this test, so no cell is
    // left marked without one.
    if (!menu)
        return;
    x->highlighted = index;
    jbox_redraw(&x->b.ob);
    // The menu answers later; the grid may be gone by then (its pop-up
    // closed meanwhile), and then the answer is dropped.
    s_live.insert(x);
    jpopupmenu_popup_belowrect_async(menu, cell_on_screen(x, view, index), 0, menu_done, x);
}

// Adds 4 units on each side, which makes a target 14 wide out of an arrow 6 wide.
bool near_rect(const t_rect &r, t_pt pt)
{
    return pt.x >= r.x - 4 && pt.x <= r.x + r.width + 4 && pt.y >= r.y - 4 && pt.y <= r.y + r.height + 4;
}

// Steps the shown month when an enabled arrow is hit: back from January 2020 gives December 2019,
// and forward from there January 2020. The redraw then brings the flags up to date for the new
// month.
void calendargrid_mouseup(t_calendargrid *x, t_object *, t_pt pt, long)
{
    if (x->prevenabled && near_rect(x->prevrect, pt)) {
        if (--x->month < 1) {
            x->month = 12;
            x->year--;
        }
        jbox_redraw(&x->b.ob);
    } else if (x->nextenabled && near_rect(x->nextrect, pt)) {
        if (++x->month > 12) {
            x->month = 1;
            x->year++;
        }
        jbox_redraw(&x->b.ob);
    } else if (x->menuclosed) {
        x->menuclosed = 0;
        jbox_redraw(&x->b.ob);
    }
}

t_kiv_err calendargrid_notify(t_calendargrid *, t_symbol *, t_symbol *, void *, void *)
{
    return 0;
}

void *calendargrid_new(t_symbol *, long argc, t_atom *argv)
{
    t_dictionary *d = object_dictionaryarg(argc, argv);
    if (!d || !s_class)
        return nullptr;
    auto *x = static_cast<t_calendargrid *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    jbox_new(&x->b, JBOX_FLAG_DRAWFIRSTIN | JBOX_FLAG_NODRAWBORDER | JBOX_FLAG_GROWBOTH, argc, argv);
    x->b.heldobject = &x->b.ob;
    t_datetime now{};
    systime_datetime(&now);
    x->year = x->curyear = now.year;
    x->month = x->curmonth = now.month;
    x->highlighted = -1;
    x->prevrect = x->nextrect = t_rect{};
    // The arrows stay off until the first paint has given them rectangles.
    x->prevenabled = x->nextenabled = 0;
    x->firstweekday = sysdateformat_getfirstweekday();
    x->menuclosed = 0;
    // Cleared before the attributes are processed, which may fill it in.
    x->model = nullptr;
    attr_dictionary_process(&x->b.ob, d);
    jbox_ready(&x->b);
    return x;
}

void calendargrid_free(t_calendargrid *x)
{
    // Taken out of the set first, so that the answer of a menu still open finds the grid gone and
    // is dropped.
    s_live.erase(x);
    jbox_free(&x->b);
}

} // namespace

namespace calendargrid
{

// Maps a cell index to its date. In March 2024 with Sunday first, f is 5, prev is 29 and days is
// 31: index 0 gives 0 - 5 + 29 + 1 = 25 February, index 5 gives 1 March, index 35 gives 31 March
// and index 36 gives 1 April.
Cell cell(long year, long month, int index, long firstweekday)
{
    long f = 0, prev = 0, days = 0;
    calendargrid_firstdayofmonth(year, month, &f, &prev, &days);
    // Shifts the first day one column left for a week that starts on Monday: a Friday goes from 5
    // to 4, and a Sunday from 0 to -1, which wraps to 6, the last column. For other values the
    // decrement is not evaluated.
    if (firstweekday == 2 && --f < 0)
        f = 6;
    if (index < f) {
        const long pm = month == 1 ? 12 : month - 1;
        return Cell{month == 1 ? year - 1 : year, pm, index - f + prev + 1, false};
    }
    if (index < f + days)
        return Cell{year, month, index - f + 1, true};
    const long nm = month == 12 ? 1 : month + 1;
    return Cell{month == 12 ? year + 1 : year, nm, index - f - days + 1, false};
}

// February 2009 is the last month that allows a step back, which makes January 2009 the earliest
// one shown.
bool previousEnabled(long year, long month)
{
    return year > 2009 || (year == 2009 && month >= 2);
}

// Strictly before the current month: with June 2024 as the limit, May 2024 can step forward and
// June cannot.
bool nextEnabled(long year, long month, long curyear, long curmonth)
{
    return year < curyear || (year == curyear && month < curmonth);
}

} // namespace calendargrid

// Each output may be null when the caller does not need it. A month outside 1 to 12 is treated as
// January. The weekday counts from Sunday as 0 whatever the system's setting is;
// calendargrid::cell does the shifting.
void calendargrid_firstdayofmonth(long year, long month, long *firstweekday, long *prevdays, long *days)
{
    if (month < 1 || month > 12)
        month = 1;
    if (firstweekday)
        *firstweekday = weekday(year, month, 1);
    // The year goes along because of February: for March 2023 this gives 28, for March 2024 it
    // gives 29.
    if (prevdays)
        *prevdays = month_days(month == 1 ? year - 1 : year, month == 1 ? 12 : month - 1);
    if (days)
        *days = month_days(year, month);
}

void calendargrid_initclass(void)
{
    if (s_class)
        return;
    // A class already registered under this name is used as it stands, without adding methods to
    // it.
    if (t_kivclass *existing = class_findbyname(sym("box"), sym("calendargrid"))) {
        s_class = existing;
        return;
    }
    t_kivclass *c = class_new("calendargrid", fm(calendargrid_new), fm(calendargrid_free),
                              long(sizeof(t_calendargrid)), nullptr, A_GIMME, 0);
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, JBOX_FEATURE_FONTATTR);
    class_addmethod(c, fm(calendargrid_paint), "paint", A_CANT, 0);
    class_addmethod(c, fm(calendargrid_mousedown), "mousedown", A_CANT, 0);
    class_addmethod(c, fm(calendargrid_mouseup), "mouseup", A_CANT, 0);
    class_addmethod(c, fm(calendargrid_notify), "notify", A_CANT, 0);
    class_attr_addattr_parse(c, "patching_rect", "default", sym("float64"), 0, "0. 0. 200. 200.");
    // Stored for the document; the painting takes the theme's colours.
    for (auto [name, label, offset] :
         {std::tuple{"color", "Event 1 Color", offsetof(t_calendargrid, color)},
          std::tuple{"elementcolor", "Event 2 Color", offsetof(t_calendargrid, elementcolor)},
          std::tuple{"bgcolor", "Background Color", offsetof(t_calendargrid, bgcolor)}}) {
        class_addattr(c,
                      attr_offset_array_new(name, sym("float64"), 4, 0, nullptr, nullptr, 0, long(offset)));
        class_attr_addattr_parse(c, name, "style", sym("symbol"), 0, "rgba");
        class_attr_addattr_format(c, name, "label", sym("symbol"), 0, "s", sym(label));
        class_attr_addattr_parse(c, name, "paint", sym("long"), 0, "1");
    }
    // The grid keeps a plain pointer and does not attach itself to the model, so whoever sets it
    // has to keep the model alive while the grid uses it, or set the attribute to null first.
    class_addattr(c, attr_offset_new("model", sym("object"), 0, nullptr, nullptr,
                                     long(offsetof(t_calendargrid, model))));
    class_register(sym("box"), c);
    s_class = c;
}
