// The toolbar's control classes that are not menus: transport, calendar,
// meter and gain, audio power, title, search field, autosave toggle, and
// the free-standing caption.
#include "graphics/jsvg_juce.h"
#include "patcher/frame/PatcherToolbarComponent.h"
#include "patcher/frame/PatcherToolbarItemComponent.h"
#include "patcher/frame/ToolbarControlComponent.h"
#include "patcher/frame/calendar/calendarwindow.h"
#include "patcher/frame/filebrowser/patcherbrowser.h"
#include "patcher/frame/frame_seams.h"
#include "ui/dataview/CheckBoxToggleButton.h"
#include "ui/windows/ClearableTextEditor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// The time layer is the media library's: the frame's own suites do not
// link it, and there the transport stays a stopped ring.
extern "C" {
// A weak function that is not linked has a null address, so the code below tests the function's
// name before calling it. itm_reference and itm_dereference are called without that test, but only
// with a non-null `itm`, which can come only from a linked itm_getfromarg.
t_itm *itm_getfromarg(t_object *object, t_symbol *name) __attribute__((weak));
void itm_reference(t_itm *source) __attribute__((weak));
void itm_dereference(t_itm *source) __attribute__((weak));
long itm_getstate(t_itm *source) __attribute__((weak));
double itm_getticks(t_itm *source) __attribute__((weak));
void itm_gettimesignature(t_itm *source, long *numerator, long *denominator) __attribute__((weak));
void itm_pause(t_itm *source) __attribute__((weak));
void itm_resume(t_itm *source) __attribute__((weak));
void itm_tickstobarbeatunits(t_itm *source, double *bars, double *beats, double *units, long location,
                             double ticks) __attribute__((weak));
void itm_barbeatunitstoticks(t_itm *source, double bars, double beats, double *ticks, long location,
                             double units) __attribute__((weak));
double itm_tickstoms(t_itm *source, double ticks) __attribute__((weak));
}

namespace
{

// Goes through void(*)() so that functions of any signature can be registered. The compiler then
// checks nothing, so the argument types in class_addmethod must fit the function.
template <class F> method meth(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

t_symbol *sym(const char *s)
{
    return gensym(s);
}

juce::Colour theme(const char *name, juce::Colour fallback)
{
    return kivframe::interfaceColour(name, fallback);
}

t_symbol *attr_name(void *data)
{
    return data ? static_cast<t_symbol *>(object_method(static_cast<t_object *>(data), sym("getname")))
                : nullptr;
}

bool optionDown(const juce::MouseEvent &e)
{
    return e.mods.isAltDown();
}

// The hosting item and the control entry, as the item hands them over.
template <class T> T *control_alloc(t_kivclass *c, long argc, t_atom *argv)
{
    // Called before the class is registered, or without two object atoms, this gives null, and the
    // new functions pass that on. It fills just the shared header `h`; further fields are for each
    // class to set. `component` stays null until "createcomponent", so code that uses it tests it
    // first.
    if (!c || argc < 2 || atom_gettype(argv) != A_OBJ || atom_gettype(argv + 1) != A_OBJ)
        return nullptr;
    auto *x = static_cast<T *>(object_alloc(c));
    if (!x)
        return nullptr;
    x->h.item = static_cast<PatcherToolbarItemComponent *>(atom_getobj(argv));
    x->h.control = static_cast<t_jcontrol *>(atom_getobj(argv + 1));
    x->h.component = nullptr;
    return x;
}

t_object *active_view(t_toolbarcontrol *h)
{
    return h->item ? h->item->getActivePatcherview() : nullptr;
}

t_kivclass *new_control_class(const char *name, method make, method free, size_t size)
{
    return class_new(name, make, free, long(size), nullptr, A_GIMME, 0);
}

// The system font with its face named in place of "Regular".
juce::Font system_face(const char *face, float height)
{
    // "Regular Italic" with the face "Bold" becomes "Bold Italic". A style without "Regular" in it
    // is replaced by the face alone.
    juce::Font f = kivframe::systemFont(height);
    juce::String typeface = f.getTypefaceStyle();
    if (typeface.contains("Regular"))
        f.setTypefaceStyle(typeface.replace("Regular", face));
    else
        f.setTypefaceStyle(face);
    return f;
}

// The patcher owner of the audio mixer, from the active view: no audio
// engine is part of this system, so only a view that knows one answers.
t_object *mixer_owner_of(t_object *view)
{
    t_object *owner = nullptr;
    if (view && kivframe::understands(view, sym("getmixerpatcherowner")))
        object_method(view, sym("getmixerpatcherowner"), &owner);
    return owner;
}

// Audio counts as local in two cases: the top patcher has a non-zero "isolateaudio", or the
// mixer's owner has an "exclusivepatcher". The first attribute is looked up before it is read, as
// a patcher may not have it. With neither view nor owner the answer is false.
bool audio_is_local(t_object *view, t_object *owner)
{
    t_object *top = view ? kivframe::viewPatcher(view) : nullptr;
    if (top) {
        t_object *root = jpatcher_get_toppatcher(top);
        if (root && object_attr_get(root, sym("isolateaudio")) &&
            object_attr_getlong(root, sym("isolateaudio")))
            return true;
    }
    return owner && object_attr_getlong(owner, sym("exclusivepatcher")) != 0;
}

juce::Colour audio_colour(bool local)
{
    return local ? theme("local_audiocolor", juce::Colour(0xffe8a040))
                 : theme("audiocolor", juce::Colour(0xff8fd14f));
}

// ---------------------------------------------------------------- transport

struct t_toolbartransport {
    // The clock fires on beats while the transport runs, and the qelem turns each firing into a
    // repaint. `itm` is null without a time layer and again after the time object has been freed,
    // and the functions below treat that as stopped.
    t_toolbarcontrol h;
    t_itm *itm;
    t_clock *clock;
    t_qelem *qelem;
};

t_kivclass *s_transport = nullptr;

long transport_running(t_toolbartransport *x)
{
    return x->itm && itm_getstate ? itm_getstate(x->itm) : 0;
}

void transport_getstate(t_toolbartransport *x, long *out)
{
    if (out)
        *out = transport_running(x);
}

// Gives 0 when no time signature is known. The paint code relies on it: with 0 it draws neither
// the beat's arc nor the dividing lines, so it never divides by zero.
void transport_getnum(t_toolbartransport *x, long *out)
{
    long num = 0, den = 0;
    if (x->itm && itm_gettimesignature)
        itm_gettimesignature(x->itm, &num, &den);
    if (out)
        *out = num;
}

// Beats count from 1, and a position within a beat is cut to the beat it lies in: 2.7 gives 2.
// Without a time object the answer is 1.
void transport_getbeat(t_toolbartransport *x, long *out)
{
    double bars = 0, beats = 1, units = 0;
    if (x->itm && itm_getticks && itm_tickstobarbeatunits)
        itm_tickstobarbeatunits(x->itm, &bars, &beats, &units, 1, itm_getticks(x->itm));
    if (out)
        *out = long(beats);
}

void transport_setstate(t_toolbartransport *x, long on)
{
    if (!x->itm || !itm_resume || !itm_pause)
        return;
    if (on)
        itm_resume(x->itm);
    else
        itm_pause(x->itm);
}

// Keeps itself going: each call asks for a repaint and, while the transport runs, sets the clock
// for the next beat. Once stopped it returns without setting the clock, and the chain ends until
// transport_notify sees "start".
void transport_tick(t_toolbartransport *x)
{
    qelem_set(x->qelem);
    if (!transport_running(x) || !itm_barbeatunitstoticks || !itm_getticks || !itm_tickstoms)
        return;
    double beat = 0;
    // The length of one beat is asked for as a position of 0 bars and 1 beat, so it follows the
    // current time signature.
    itm_barbeatunitstoticks(x->itm, 0, 1, &beat, 0, 0);
    const double delay = toolbarcontrols::ticksToNextBeat(itm_getticks(x->itm), beat);
    // A beat boundary reached exactly is the next one's start.
    clock_fdelay(x->clock, std::max(1.0, std::trunc(itm_tickstoms(x->itm, delay))));
}

// The qelem's function. The component may not exist yet, as the object is made before
// "createcomponent" is called.
void transport_repaint(t_toolbartransport *x)
{
    if (x->h.component)
        x->h.component->repaint();
}

class ToolbarTransportComponent : public ToolbarControlComponent
{
  public:
    ToolbarTransportComponent(t_toolbartransport *x)
        : ToolbarControlComponent(x->h.item, &x->h.ob, x->h.control), transport(x)
    {
    }

    void mouseDown(const juce::MouseEvent &e) override
    {
        // A click that checkEditClick claims, or one with the option key held, must not start or
        // stop the transport.
        if (checkEditClick(e) || optionDown(e))
            return;
        transport_setstate(transport, transport_running(transport) ? 0 : 1);
        repaint();
    }

    void paint(juce::Graphics &g) override
    {
        juce::Colour on, off, disabled, background;
        getEnabledColors(on, off);
        getDisabledColor(disabled);
        getBackgroundColor(background);
        const float cx = getWidth() * 0.5f, cy = getHeight() * 0.5f;
        long n = 0, beat = 1;
        transport_getnum(transport, &n);
        const bool running = transport_running(transport) != 0;
        juce::Path ring;
        ring.addEllipse(cx - 9.5f, cy - 9.5f, 19.0f, 19.0f);
        g.setColour(disabled);
        g.strokePath(ring, juce::PathStrokeType(3.5f));
        const float tau = juce::MathConstants<float>::twoPi;
        if (running && n > 0) {
            transport_getbeat(transport, &beat);
            juce::Path arc;
            // JUCE measures these angles clockwise from the top. With 4 beats, beat 1 covers 0 to
            // 90 degrees and beat 2 covers 90 to 180.
            arc.addCentredArc(cx, cy, 9.5f, 9.5f, 0, float(beat - 1) * tau / float(n),
                              float(beat) * tau / float(n), true);
            g.setColour(off);
            g.strokePath(arc, juce::PathStrokeType(3.5f));
        }
        if (n > 0) {
            g.setColour(background);
            for (long i = 0; i < n; i++) {
                const float a = float(i) * tau / float(n);
                g.drawLine(cx, cy, cx + 24.0f * std::sin(a), cy - 24.0f * std::cos(a), 1.5f);
            }
        }
        // The corner of the ring's 19 by 19 square, from which both signs are placed.
        const float x0 = cx - 9.5f, y0 = cy - 9.5f;
        g.setColour(off);
        if (!running) {
            juce::Path play;
            play.addTriangle(x0 + 7, y0 + 5.5f, x0 + 14, y0 + 9.5f, x0 + 7, y0 + 13.5f);
            g.fillPath(play);
        } else {
            g.fillRect(x0 + 5.5f, y0 + 5.5f, 2.5f, 8.0f);
            g.fillRect(x0 + 11.0f, y0 + 5.5f, 2.5f, 8.0f);
        }
    }

  private:
    t_toolbartransport *transport;
};

void transport_createcomponent(t_toolbartransport *x, juce::Component **out)
{
    auto *c = new ToolbarTransportComponent(x);
    x->h.component = c;
    // A transport that was already running sent its "start" before this component existed, so the
    // chain of ticks is begun here.
    if (transport_running(x))
        clock_fdelay(x->clock, 0);
    if (out)
        *out = c;
}

// "start" sets the clock going at once, and "free" drops the pointer so that transport_free does
// not release an object that is gone. Any other message, such as a stop, just asks for a repaint,
// through the qelem and not directly.
t_kiv_err transport_notify(t_toolbartransport *x, t_symbol *, t_symbol *msg, void *sender, void *)
{
    if (sender != x->itm)
        return 0;
    if (msg == sym("start"))
        clock_fdelay(x->clock, 0);
    else if (msg == sym("free"))
        x->itm = nullptr;
    else
        qelem_set(x->qelem);
    return 0;
}

void *transport_new(t_symbol *, long argc, t_atom *argv)
{
    auto *x = control_alloc<t_toolbartransport>(s_transport, argc, argv);
    if (!x)
        return nullptr;
    // The clock and the qelem exist before the time object is attached, because transport_notify
    // uses both.
    x->clock = clock_new(x, meth(transport_tick));
    x->qelem = qelem_new(x, meth(transport_repaint));
    t_object *patcher = kivframe::viewPatcher(active_view(&x->h));
    x->itm = patcher && itm_getfromarg ? itm_getfromarg(patcher, sym("")) : nullptr;
    if (x->itm) {
        // The reference and the attachment are two separate holds on the time object, and
        // transport_free gives back both.
        itm_reference(x->itm);
        object_attach_byptr(&x->h.ob, reinterpret_cast<t_object *>(x->itm));
    }
    return x;
}

// The clock goes first: a tick after qelem_free would set a qelem that no longer exists. The time
// object is detached before its reference is released, so its end cannot notify an object that is
// being freed.
void transport_free(t_toolbartransport *x)
{
    if (x->clock) {
        clock_unset(x->clock);
        clock_free(x->clock);
    }
    if (x->qelem)
        qelem_free(x->qelem);
    if (x->itm) {
        object_detach_byptr(&x->h.ob, reinterpret_cast<t_object *>(x->itm));
        itm_dereference(x->itm);
    }
}

// ---------------------------------------------------------------- calendar

struct t_toolbarcalendar {
    t_toolbarcontrol h;
};

t_kivclass *s_calendar = nullptr;

// The event calendar is the database layer's; the frame's own suites do not
// link it, and there today is an ordinary day.
extern "C" long calendar_todayisspecial(void) __attribute__((weak));

// A press opens the view's calendar pop-up, the next one closes it.
void calendar_clicked(t_toolbarcalendar *x)
{
    if (t_object *view = active_view(&x->h))
        calendarwindow_show(view);
}

class ToolbarCalendarComponent : public ToolbarControlComponent
{
  public:
    explicit ToolbarCalendarComponent(t_toolbarcalendar *x)
        : ToolbarControlComponent(x->h.item, &x->h.ob, x->h.control), calendar(x)
    {
    }

    void mouseDown(const juce::MouseEvent &e) override
    {
        if (checkEditClick(e) || optionDown(e))
            return;
        calendar_clicked(calendar);
        repaint();
    }

    void paint(juce::Graphics &g) override
    {
        juce::Colour on, off;
        getEnabledColors(on, off);
        const juce::Colour base = off;
        // Today shows whether the calendar holds events for it, and a
        // lesson completed today above all.
        const long special = calendar_todayisspecial ? calendar_todayisspecial() : 0;
        const juce::Colour today = special == 2   ? kivframe::interfaceColour("calendar_success", base)
                                   : special == 1 ? kivframe::interfaceColour("toolbar_active_unique", base)
                                                  : base.withAlpha(0.8f);
        const juce::Time now = juce::Time::getCurrentTime();
        long first = 0, previous = 0, days = 0;
        // JUCE counts months from 0 and this function from 1, hence the added 1.
        calendargrid_firstdayofmonth(now.getYear(), now.getMonth() + 1, &first, &previous, &days);
        const int length = int(days);
        // The column of the month's first day, moved by the weekday on which the user's week
        // begins. `first` is raised by 1 because firstColumn is given weekdays that count from 1.
        const int column0 =
            toolbarcontrols::firstColumn(int(first) + 1, int(sysdateformat_getfirstweekday()));
        // Days are 2 by 3 pixels, set 3 apart across and 4 down. Seven columns take 6 * 3 + 2 = 20
        // pixels and five rows take 4 * 4 + 3 = 19, so 10 and 9 centre the grid.
        const int gx = getWidth() / 2 - 10, gy = getHeight() / 2 - 9;
        for (int d = 0; d < length; d++) {
            // Days run on from the first column: with column0 = 3, day 1 lies in column 3 of row
            // 0, and day 5 is cell 7, which is column 0 of row 1.
            const int cell = column0 + d;
            const int col = cell % 7, row = cell / 7;
            // A month of 31 days that starts in the last column ends in cell 36, row 5, so this
            // stops only a length or column outside the normal range.
            if (row > 5)
                break;
            g.setColour(d + 1 == now.getDayOfMonth() ? today : base.withAlpha(0.45f));
            g.fillRect(gx + col * 3, gy + row * 4, 2, 3);
        }
    }

  private:
    t_toolbarcalendar *calendar;
};

// The component is kept in the header as well as handed out, which is how the other methods of a
// control reach it.
void calendar_createcomponent(t_toolbarcalendar *x, juce::Component **out)
{
    auto *c = new ToolbarCalendarComponent(x);
    x->h.component = c;
    if (out)
        *out = c;
}

void *calendar_new(t_symbol *, long argc, t_atom *argv)
{
    return control_alloc<t_toolbarcalendar>(s_calendar, argc, argv);
}

// ---------------------------------------------------------------- meter slider

struct t_toolbarmeterslider {
    t_toolbarcontrol h;
    // The mixer's owner is borrowed and looked up when first needed. The three objects on the next
    // line are made by meterslider_setup and freed in meterslider_free.
    t_object *owner;
    t_object *global, *gain, *meter;
    bool setupDone;
};

t_kivclass *s_meterslider = nullptr;

// Called again from several places, because the view may not know its mixer owner when the toolbar
// is built. As long as there is no owner, nothing is made and the next call asks again.
void meterslider_setup(t_toolbarmeterslider *x)
{
    if (!x->owner)
        x->owner = mixer_owner_of(active_view(&x->h));
    if (!x->owner || x->setupDone)
        return;
    // Set before the objects are made, so a failed creation is not repeated at each mouse event.
    x->setupDone = true;
    t_symbol *unique = object_attr_getsym(x->owner, sym("uniquename"));
    if (!unique)
        unique = sym("");
    x->global = static_cast<t_object *>(object_new_typed(sym("nobox"), sym("mixer_global"), 0, nullptr));
    char gainname[512];
    // The gain control's name is made from the owner's: "u1" gives "u1.OutputGain". The same name
    // goes to the global mixer object below, which ties the two together.
    std::snprintf(gainname, sizeof gainname, "%s.OutputGain", unique->name);
    t_atom a;
    atom_setsym(&a, sym(gainname));
    x->gain = static_cast<t_object *>(object_new_typed(sym("nobox"), sym("mixer_gaincontrol"), 1, &a));
    if (x->gain) {
        if (x->global) {
            t_atom av[5];
            atom_setsym(av, unique);
            atom_setsym(av + 1, sym("audiooutput"));
            atom_setsym(av + 2, sym("Output"));
            atom_setsym(av + 3, sym("gaincontrol"));
            atom_setsym(av + 4, sym(gainname));
            object_method_typed(x->global, sym("patcher"), 5, av, nullptr);
        }
        // Attached so that a gain changed elsewhere moves the knob, by way of meterslider_notify.
        // The meter made below is not attached, as the component's timer reads it.
        object_attach_byptr(&x->h.ob, x->gain);
    }
    x->meter = static_cast<t_object *>(object_new_typed(sym("nobox"), sym("mixer_audiometer"), 0, nullptr));
    if (x->meter) {
        t_atom av[3];
        atom_setsym(av, unique);
        atom_setsym(av + 1, sym("audiooutput"));
        atom_setsym(av + 2, sym("Output"));
        object_method_typed(x->meter, sym("patcher"), 3, av, nullptr);
    }
}

class ToolbarMeterSliderComponent : public ToolbarControlComponent, private juce::Timer
{
  public:
    explicit ToolbarMeterSliderComponent(t_toolbarmeterslider *x)
        : ToolbarControlComponent(x->h.item, &x->h.ob, x->h.control), slider(x)
    {
        // JUCE calls this only when the state changes, so the constructor calls it once to place
        // the knob and start the timer.
        enablementChanged();
    }
    ~ToolbarMeterSliderComponent() override { stopTimer(); }

    // Turns the control's gain into the slider's value. Without a gain object the value stays as
    // it is.
    void updateGainSliderPosition()
    {
        meterslider_setup(slider);
        if (slider->gain)
            setValue(toolbarcontrols::valueForGain(object_attr_getfloat(slider->gain, sym("gain"))));
    }

    void enablementChanged() override
    {
        if (isEnabled()) {
            updateGainSliderPosition();
            // Every 33 ms, about 30 times a second; a disabled slider reads no levels.
            startTimer(33);
        } else {
            stopTimer();
        }
        repaint();
    }

    // Press, drag and release all set the value from the mouse position, so the knob jumps to a
    // press and follows from there.
    void mouseDown(const juce::MouseEvent &e) override { drive(e); }
    void mouseDrag(const juce::MouseEvent &e) override { drive(e); }
    void mouseUp(const juce::MouseEvent &e) override { drive(e); }

    void paint(juce::Graphics &g) override
    {
        juce::Colour on, off, disabled, background;
        getEnabledColors(on, off);
        getDisabledColor(disabled);
        getBackgroundColor(background);
        // The height is cut to a multiple of 4, the height of one segment: 30 pixels give 28,
        // which is 7 segments.
        const int w = getWidth(), h = getHeight() / 4 * 4;
        juce::Colour c = audio_colour(audio_is_local(getActivePatcherview(), slider->owner));
        juce::Colour bright = c.brighter(0.65f);
        if (!isEnabled()) {
            c = c.withMultipliedSaturation(0.0f).darker(0.4f);
            bright = bright.withMultipliedSaturation(0.0f).darker(0.4f);
        }
        if (h >= 4) {
            // The row of level 100 on the scale of 0 to 127. With h = 28, 100 / 127 * 28 is cut to
            // 22, so zero = 6: the segments at 0 and 4 are drawn bright and without gaps, those
            // from 8 down in the normal colour with a line of background between them.
            const int zero = h - int(100.0 / 127.0 * h);
            for (int ch = 0; ch < 2; ch++) {
                // Two bars 7 pixels wide, with 4 pixels between them, around the middle.
                const int x = ch == 0 ? w / 2 - 9 : w / 2 + 2;
                g.setColour(disabled);
                g.fillRect(x, 0, 7, h);
                // Level 64 with h = 28 gives 64 * 28 / 127 = 14, so lit = 14 and the segments at
                // 16, 20 and 24 light up. Level 0 gives 28, below the last segment, so none does;
                // level 127 gives 0 and lights them all.
                const int lit = h - levels[ch] * h / 127;
                for (int top = 0; top < h; top += 4) {
                    const bool below = top >= zero;
                    if (below) {
                        g.setColour(background);
                        g.fillRect(x, top, 7, 1);
                    }
                    if (top >= lit) {
                        g.setColour(below ? c : bright);
                        g.fillRect(x, below ? top + 1 : top, 7, below ? 3 : 4);
                    }
                }
            }
        }
        if (slider->owner) {
            // The knob's centre stays 8 pixels away from both ends: value 127 gives 8 and value 0
            // gives the height less 8. At a height of 30, value 100 lands on 10. The shadow is the
            // same circle, moved by 2 pixels.
            const int y = int((getHeight() - 16) / 127.0 * (127 - value) + 8);
            g.setColour(juce::Colours::black.withAlpha(0.2f));
            g.fillEllipse(float(w / 2 - 3), float(y - 3), 10, 10);
            g.setColour(off);
            g.fillEllipse(float(w / 2 - 5), float(y - 5), 10, 10);
        }
    }

    // The last level of each channel on the scale of 0 to 127, written by the timer and read by
    // paint.
    int levels[2] = {0, 0};

  private:
    void drive(const juce::MouseEvent &e)
    {
        if (checkEditClick(e) || !isEnabled())
            return;
        // A double click or the option key sets 100. The click count stays above 1 while a double
        // click is held, so dragging then does not leave 100.
        if (e.getNumberOfClicks() > 1 || optionDown(e))
            setValue(100);
        else
            setValue(toolbarcontrols::valueForMouseY(e.y, getHeight()));
        // The gain control may not exist yet, so setup is tried first. The knob moves even if
        // there is still no control, and setting the gain comes back through meterslider_notify,
        // which places the knob from the stored gain.
        meterslider_setup(slider);
        if (slider->gain)
            object_attr_setfloat(slider->gain, sym("gain"), toolbarcontrols::gainForValue(value));
    }

    void timerCallback() override
    {
        if (!slider->meter)
            return;
        long n = 0;
        t_atom *av = nullptr;
        if (object_attr_getvalueof(slider->meter, sym("peakvalue"), &n, &av) != 0)
            return;
        bool changed = false;
        for (int ch = 0; ch < 2; ch++) {
            // A channel the meter does not report counts as -200 dB, so a mono source leaves the
            // second bar without its old level.
            const double db = ch < n ? atom_getfloat(av + ch) : -200.0;
            const int level = toolbarcontrols::meterLevel(db);
            changed |= level != levels[ch];
            levels[ch] = level;
        }
        // The values arrive in memory allocated for the caller, because `av` went in as null, and
        // this function has to free it on each pass.
        if (av)
            sysmem_freeptr(av);
        if (changed)
            repaint();
    }

    t_toolbarmeterslider *slider;
};

void meterslider_createcomponent(t_toolbarmeterslider *x, juce::Component **out)
{
    auto *c = new ToolbarMeterSliderComponent(x);
    x->h.component = c;
    if (out)
        *out = c;
}

t_kiv_err meterslider_notify(t_toolbarmeterslider *x, t_symbol *, t_symbol *msg, void *sender, void *data)
{
    // The cast needs no check, because `component` is set only in meterslider_createcomponent, to
    // this very type.
    if (sender == x->gain && msg == sym("attr_modified") && attr_name(data) == sym("gain") && x->h.component)
        static_cast<ToolbarMeterSliderComponent *>(x->h.component)->updateGainSliderPosition();
    return 0;
}

void *meterslider_new(t_symbol *, long argc, t_atom *argv)
{
    auto *x = control_alloc<t_toolbarmeterslider>(s_meterslider, argc, argv);
    if (x) {
        // Cleared by hand, since control_alloc fills the header alone, while setup and
        // meterslider_free both test these fields for null.
        x->owner = x->global = x->gain = x->meter = nullptr;
        x->setupDone = false;
    }
    return x;
}

// The gain control is detached before it is freed, so that its end does not notify this object.
// The owner is not freed, as it belongs to the mixer.
void meterslider_free(t_toolbarmeterslider *x)
{
    if (x->gain) {
        object_detach_byptr(&x->h.ob, x->gain);
        object_free(x->gain);
    }
    if (x->meter)
        object_free(x->meter);
    if (x->global)
        object_free(x->global);
}

// ---------------------------------------------------------------- audio power

struct t_toolbaraudiopower {
    t_toolbarcontrol h;
    t_object *owner;
};

t_kivclass *s_audiopower = nullptr;

// Looks the owner up on first use and attaches to it, so that "started" changes repaint the
// button. audiopower_notify sets the field to null when the owner is freed, and the next call then
// looks for one again.
t_object *audiopower_owner(t_toolbaraudiopower *x)
{
    if (!x->owner) {
        x->owner = mixer_owner_of(active_view(&x->h));
        if (x->owner)
            object_attach_byptr_register(&x->h.ob, x->owner, sym("nobox"));
    }
    return x->owner;
}

class ToolbarAudioPowerComponent : public ToolbarControlComponent
{
  public:
    explicit ToolbarAudioPowerComponent(t_toolbaraudiopower *x)
        : ToolbarControlComponent(x->h.item, &x->h.ob, x->h.control), power(x)
    {
        if (item)
            icon = item->createDrawableForIcon(sym("audiopower.svg"));
    }

    void mouseDown(const juce::MouseEvent &e) override
    {
        if (checkEditClick(e) || optionDown(e))
            return;
        if (t_object *owner = audiopower_owner(power)) {
            t_atom a;
            // The argument is the state wanted, not a toggle: 0 when the audio is started, 1 when
            // it is not. The button keeps no state of its own; paint reads "started" again from
            // the owner.
            atom_setlong(&a, object_attr_getlong(owner, sym("started")) ? 0 : 1);
            t_atom result;
            object_handlecommand(owner, sym("audiopower"), 1, &a, &result);
        }
        repaint();
    }

    void paint(juce::Graphics &g) override
    {
        if (!icon)
            return;
        juce::Colour on, off, ink, background;
        getEnabledColors(on, off);
        getBackgroundColor(background);
        t_object *owner = audiopower_owner(power);
        if (!isEnabled())
            getDisabledColor(ink);
        else if (owner && object_attr_getlong(owner, sym("started")))
            ink = audio_colour(audio_is_local(getActivePatcherview(), owner));
        else
            ink = off;
        DrawableRemapper remap(icon.get());
        remap.setMapColor(juce::Colours::black, ink);
        remap.setMapColor(juce::Colours::white, background);
        if (std::unique_ptr<juce::Drawable> copy = remap.createRemappedCopy())
            copy->drawWithin(g,
                             item ? item->getContentCenterArea(float(getWidth()), float(getHeight()))
                                  : getLocalBounds().toFloat().withSizeKeepingCentre(16, 16),
                             juce::RectanglePlacement::centred, 1.0f);
    }

  private:
    t_toolbaraudiopower *power;
    std::unique_ptr<juce::Drawable> icon;
};

void audiopower_createcomponent(t_toolbaraudiopower *x, juce::Component **out)
{
    auto *c = new ToolbarAudioPowerComponent(x);
    x->h.component = c;
    if (out)
        *out = c;
}

t_kiv_err audiopower_notify(t_toolbaraudiopower *x, t_symbol *, t_symbol *msg, void *sender, void *data)
{
    // `owner` is null until it is found, so a null sender has to be turned away before the
    // comparison.
    if (!sender || sender != x->owner)
        return 0;
    if (msg == sym("free"))
        x->owner = nullptr;
    else if (msg == sym("attr_modified") && attr_name(data) == sym("started") && x->h.component)
        x->h.component->repaint();
    return 0;
}

void *audiopower_new(t_symbol *, long argc, t_atom *argv)
{
    auto *x = control_alloc<t_toolbaraudiopower>(s_audiopower, argc, argv);
    if (x)
        x->owner = nullptr;
    return x;
}

void audiopower_free(t_toolbaraudiopower *x)
{
    if (x->owner)
        object_detach_byptr(&x->h.ob, x->owner);
}

// ---------------------------------------------------------------- title

struct t_toolbartitle {
    t_toolbarcontrol h;
    t_object *patcher;
};

t_kivclass *s_title = nullptr;

class ToolbarTitleComponent : public ToolbarControlComponent
{
  public:
    explicit ToolbarTitleComponent(t_toolbartitle *x)
        : ToolbarControlComponent(x->h.item, &x->h.ob, x->h.control)
    {
        // The title takes no mouse clicks, neither itself nor through children, so they reach the
        // component behind it.
        setInterceptsMouseClicks(false, false);
    }

    juce::String getTitle() const
    {
        t_object *view = getActivePatcherview();
        t_symbol *t = view ? object_attr_getsym(view, sym("title")) : nullptr;
        return t ? juce::String::fromUTF8(t->name) : juce::String();
    }

    void paint(juce::Graphics &g) override
    {
        juce::Colour on, off;
        getEnabledColors(on, off);
        t_object *view = getActivePatcherview();
        bool focused = false;
        // The answer comes back in a pointer-sized result, where anything but null means focus. It
        // is asked only of views that know the message.
        if (view && kivframe::understands(view, sym("hasfocus")))
            focused = object_method(view, sym("hasfocus")) != nullptr;
        g.setColour(focused ? on : off);
        const juce::String t = getTitle();
        // The part before the split is drawn bold and the rest light. Both are cut from the same
        // string, so no character is lost between them.
        const int split = toolbarcontrols::titleSplit(t);
        const juce::String head = t.substring(0, split), tail = t.substring(split);
        const juce::Font bold = system_face("Bold", 16.0f), light = system_face("Light", 16.0f);
        const int w = getWidth();
        g.setFont(bold);
        g.drawText(head, 4, 0, w - 4, getHeight(), juce::Justification::centredLeft, true);
        const int headWidth = bold.getStringWidth(head);
        // The tail is drawn only where some room remains. With w = 200 and a head of 150 pixels it
        // starts at 154 and has 46 left; a head of 192 reaches 196, past the limit of 195, and the
        // tail is left out.
        if (tail.isNotEmpty() && headWidth + 4 < w - 5) {
            g.setFont(light);
            g.drawText(tail, headWidth + 4, 0, w - headWidth - 4, getHeight(),
                       juce::Justification::centredLeft, true);
        }
    }
};

void title_createcomponent(t_toolbartitle *x, juce::Component **out)
{
    auto *c = new ToolbarTitleComponent(x);
    x->h.component = c;
    // The text drawn is the view's title, but the notice that it changed comes from the patcher,
    // so the patcher is what this object attaches to.
    x->patcher = kivframe::viewPatcher(active_view(&x->h));
    if (x->patcher)
        object_attach_byptr(&x->h.ob, x->patcher);
    if (out)
        *out = c;
}

t_kiv_err title_notify(t_toolbartitle *x, t_symbol *, t_symbol *msg, void *sender, void *data)
{
    if (sender != x->patcher)
        return 0;
    if (msg == sym("free"))
        x->patcher = nullptr;
    else if (msg == sym("attr_modified") && attr_name(data) == sym("title") && x->h.component)
        x->h.component->repaint();
    return 0;
}

void *title_new(t_symbol *, long argc, t_atom *argv)
{
    auto *x = control_alloc<t_toolbartitle>(s_title, argc, argv);
    if (x)
        x->patcher = nullptr;
    return x;
}

void title_free(t_toolbartitle *x)
{
    if (x->patcher)
        object_detach_byptr(&x->h.ob, x->patcher);
}

// ---------------------------------------------------------------- search bar

struct t_toolbarsearchbar {
    t_toolbarcontrol h;
    // Linked to a theme colour in searchbar_new. What matters is its setter,
    // searchbar_dummycolor_set, which recolours the field when the theme changes.
    double dummycolor[4];
};

t_kivclass *s_searchbar = nullptr;

class ToolbarSearchBarComponent : public ToolbarControlComponent, private ClearableTextEditorListener
{
  public:
    explicit ToolbarSearchBarComponent(t_toolbarsearchbar *x)
        : ToolbarControlComponent(x->h.item, &x->h.ob, x->h.control)
    {
        field.setHasMagnifyingGlass(true);
        // The control's `extra` symbol, if it is not empty, is the hint shown while the field is
        // empty.
        if (control && control->extra && *control->extra->name)
            field.setEmptyText(juce::String::fromUTF8(control->extra->name));
        field.addClearableTextEditorListener(this);
        addAndMakeVisible(field);
        updateColors();
    }
    ~ToolbarSearchBarComponent() override { field.removeClearableTextEditorListener(this); }

    void updateColors()
    {
        field.setBackgroundColour(theme("toolbar_searchbar_background", juce::Colour(0xff2a2c30)));
        const juce::Colour text = theme("toolbar_searchbar_text", juce::Colour(0xffd0d3d8));
        field.setTextColour(text);
        field.setMagnifyingGlassColour(text);
        field.setHighlightBackgroundColour(theme("toolbar_searchbar_hilite", juce::Colour(0xff4a6a8a)));
        field.setEmptyTextColour(theme("toolbar_searchbar_emptytext", juce::Colour(0xff808488)));
        repaint();
    }

    // The field is 22 pixels high and centred: a bar 30 high places it at 15 - 11 = 4.
    void resized() override { field.setBounds(0, getHeight() / 2 - 11, getWidth(), 22); }
    void enablementChanged() override { updateColors(); }
    ClearableTextEditor &getField() { return field; }

  private:
    void textChanged(ClearableTextEditor &) override
    {
        // Searching at each keystroke is right only when the view's owner does the search itself.
        // Without such an owner, searchbar_performsearch may open a file browser, and that must
        // wait for the return key.
        t_object *target = nullptr;
        method fn = nullptr;
        object_method(object, sym("wantslivesearch"), &target, &fn);
        if (target)
            search();
    }
    void returnKeyPressed(ClearableTextEditor &) override { search(); }
    void search()
    {
        // `text` has to live until the call returns, because the receiver gets a pointer into it.
        // searchbar_performsearch turns it into a symbol or a string of its own and does not keep
        // the pointer.
        const juce::String text = field.getEditor().getText();
        object_method(object, sym("performsearch"), const_cast<char *>(text.toRawUTF8()));
    }

    ClearableTextEditor field;
};

t_object *searchbar_owner(t_toolbarsearchbar *x)
{
    t_object *view = active_view(&x->h);
    return view ? object_attr_getobj(view, sym("owner")) : nullptr;
}

// Answers with the owner and its "performsearch" function, or with null for both when there is no
// owner or it has no such method. Either out pointer may be null.
void searchbar_wantslivesearch(t_toolbarsearchbar *x, t_object **target, method *fn)
{
    t_object *owner = searchbar_owner(x);
    method m = owner ? zgetfn(owner, sym("performsearch")) : nullptr;
    if (target)
        *target = m ? owner : nullptr;
    if (fn)
        *fn = m;
}

// Tries three receivers in order and stops at the first: the view's owner, the file browser panel
// open on the window, and last a new file browser. A null text counts as empty.
void searchbar_performsearch(t_toolbarsearchbar *x, const char *text)
{
    t_object *owner = searchbar_owner(x);
    // Owners take the text as a symbol, as a typed "performsearch" brings it.
    if (owner && zgetfn(owner, sym("performsearch"))) {
        object_method(owner, sym("performsearch"), gensym(text ? text : ""));
        return;
    }
    // The file browser's panel open on the window searches its category.
    if (t_object *panel = patcherbrowser_visiblefortarget(active_view(&x->h))) {
        patcherbrowser_search(panel, text);
        return;
    }
    // Nothing of the window's own searches: the file browser does.
    const char *t = text ? text : "";
    // Encoding can turn one byte into three, as "/" into "%2F", so the buffer holds three times
    // the length and the closing zero: 3 bytes of text need 10.
    std::vector<char> encoded(std::strlen(t) * 3 + 1, '\0');
    charset_urlencode(t, encoded.data());
    std::string target = std::string("#search/") + encoded.data();
    t_atom a;
    atom_setsym(&a, sym(target.c_str()));
    object_new_typed(sym("nobox"), sym("unibrowser"), 1, &a);
}

void searchbar_setsearchtext(t_toolbarsearchbar *x, const char *text)
{
    // Inserts at the caret, in place of a selection, and does not replace the rest of the field's
    // text. The cast gives null while there is no component, and then nothing happens.
    if (auto *c = dynamic_cast<ToolbarSearchBarComponent *>(x->h.component))
        c->getField().getEditor().insertTextAtCaret(juce::String::fromUTF8(text ? text : ""));
}

void searchbar_createcomponent(t_toolbarsearchbar *x, juce::Component **out)
{
    auto *c = new ToolbarSearchBarComponent(x);
    x->h.component = c;
    if (out)
        *out = c;
}

// With fewer than four values the remaining ones keep what they held. A change that comes before
// the component exists needs no repeat, as the component's constructor reads the theme colours
// itself.
t_kiv_err searchbar_dummycolor_set(t_toolbarsearchbar *x, void *, long argc, t_atom *argv)
{
    for (long i = 0; i < 4 && i < argc; i++)
        x->dummycolor[i] = atom_getfloat(argv + i);
    if (auto *c = dynamic_cast<ToolbarSearchBarComponent *>(x->h.component))
        c->updateColors();
    return 0;
}

void *searchbar_new(t_symbol *, long argc, t_atom *argv)
{
    auto *x = control_alloc<t_toolbarsearchbar>(s_searchbar, argc, argv);
    if (!x)
        return nullptr;
    // Every theme change sets the linked colour, which recolours the field.
    jcolor_linkcolor(&x->h.ob, sym("toolbar_enabled_off"), sym("dummycolor"));
    return x;
}

// ---------------------------------------------------------------- autosave toggle

struct t_toolbarautosavesnapshot {
    t_toolbarcontrol h;
    // Both are borrowed and attached to: the view to learn when its owner changes, the owner to
    // learn when its snapshot state changes.
    t_object *view;
    t_object *owner;
};

t_kivclass *s_autosave = nullptr;

class ToolbarAutosavesnapshotComponent : public ToolbarControlComponent
{
  public:
    explicit ToolbarAutosavesnapshotComponent(t_toolbarautosavesnapshot *x)
        : ToolbarControlComponent(x->h.item, &x->h.ob, x->h.control), box(kivframe::tr("Autosave Snapshot"))
    {
        box.setWantsKeyboardFocus(false);
        // The box flips itself before onClick runs, so getToggleState in the handler below already
        // gives the new state.
        box.setClickingTogglesState(true);
        box.setTriggeredOnMouseDown(true);
        box.textColourName = "kivwindow_posttext";
        box.font = system_face("Light", 14.0f);
        box.onClick = [this] {
            object_method(object, sym("setstate"), reinterpret_cast<void *>(long(box.getToggleState())));
        };
        addAndMakeVisible(box);
    }
    void resized() override
    {
        // The text's width plus 28 pixels, but no more than the toolbar leaves: with 120 pixels
        // and a text of 100, min(116, 128) = 116. The max calls below keep a very small bar from
        // giving negative sizes.
        const int w = std::min(getWidth() - 4, box.font.getStringWidth(box.getButtonText()) + 28);
        box.setBounds(2, 2, std::max(0, w), std::max(0, getHeight() - 4));
    }
    CheckBoxToggleButton box;
};

// Brings the owner's state into the check box. Without dontSendNotification the change would run
// onClick and send the state straight back to the owner.
void autosave_copystate(t_toolbarautosavesnapshot *x)
{
    auto *c = dynamic_cast<ToolbarAutosavesnapshotComponent *>(x->h.component);
    if (!c || !x->owner || !kivframe::understands(x->owner, sym("getautosavesnapshotstate")))
        return;
    const bool on = object_method(x->owner, sym("getautosavesnapshotstate")) != nullptr;
    c->box.setToggleState(on, juce::dontSendNotification);
}

// Moves the attachment from the old owner to the view's present one, and must detach first, as the
// field is overwritten. It runs at creation and whenever the view's "owner" attribute changes, and
// a view without an owner leaves null.
void autosave_track(t_toolbarautosavesnapshot *x)
{
    if (x->owner)
        object_detach_byptr(&x->h.ob, x->owner);
    x->owner = x->view ? object_attr_getobj(x->view, sym("owner")) : nullptr;
    if (x->owner) {
        object_attach_byptr_register(&x->h.ob, x->owner, sym("nobox"));
        autosave_copystate(x);
    }
}

// Passes the new state on to the owner if it knows the message. Nothing is stored here; the owner
// holds the state, and autosave_copystate reads it back.
void autosave_setstate(t_toolbarautosavesnapshot *x, long on)
{
    if (x->owner && kivframe::understands(x->owner, sym("setautosavesnapshotstate")))
        object_method(x->owner, sym("setautosavesnapshotstate"), reinterpret_cast<void *>(on));
}

void autosave_createcomponent(t_toolbarautosavesnapshot *x, juce::Component **out)
{
    auto *c = new ToolbarAutosavesnapshotComponent(x);
    x->h.component = c;
    x->view = active_view(&x->h);
    if (x->view) {
        object_attach_byptr(&x->h.ob, x->view);
        // The view may get its owner later; autosave_notify then starts the tracking.
        if (object_attr_getobj(x->view, sym("owner")))
            autosave_track(x);
    }
    if (out)
        *out = c;
}

t_kiv_err autosave_notify(t_toolbarautosavesnapshot *x, t_symbol *, t_symbol *msg, void *sender, void *data)
{
    // Both fields can be null, so the sender is tested before each comparison.
    if (sender && sender == x->view) {
        if (msg == sym("free")) {
            x->view = nullptr;
        } else if (msg == sym("attr_modified") && attr_name(data) == sym("owner")) {
            autosave_track(x);
        }
    } else if (sender && sender == x->owner) {
        if (msg == sym("free"))
            x->owner = nullptr;
        else if (msg == sym("updateautosavesnapshotstate"))
            autosave_copystate(x);
    }
    return 0;
}

void *autosave_new(t_symbol *, long argc, t_atom *argv)
{
    auto *x = control_alloc<t_toolbarautosavesnapshot>(s_autosave, argc, argv);
    if (x)
        x->view = x->owner = nullptr;
    return x;
}

void autosave_free(t_toolbarautosavesnapshot *x)
{
    if (x->view)
        object_detach_byptr(&x->h.ob, x->view);
    if (x->owner)
        object_detach_byptr(&x->h.ob, x->owner);
}

// ---------------------------------------------------------------- caption

struct t_caption {
    t_object ob;
    // Owned by this object: made in caption_new and deleted in caption_free.
    ToolbarCaptionContainer *container;
};

t_kivclass *s_caption = nullptr;

// Shows a caption for the screen rectangle given, which is the one required pointer. A missing
// colour falls back to the theme and a null text to an empty one. `position` and `overTabs` are
// passed on to the caption component.
void caption_show(t_caption *x, t_object *owner, t_rect *screen, char *text, t_jrgba *textColor,
                  t_jrgba *backgroundColor, long position, long overTabs)
{
    if (!x->container || !screen)
        return;
    auto jc = [](t_jrgba *c, juce::Colour fallback) {
        return c ? juce::Colour::fromFloatRGBA(float(c->red), float(c->green), float(c->blue),
                                               float(c->alpha))
                 : fallback;
    };
    const juce::Colour ink = jc(textColor, theme("toolbar_enabled_off", juce::Colour(0xffd0d3d8)));
    const juce::Colour bg = jc(backgroundColor, theme("toolbar_background_active", juce::Colour(0xff3a3d42)));
    // Starts as the item's own rectangle and is replaced by the owner's window rectangle, if an
    // owner is given.
    t_rect bounds{screen->x, screen->y, screen->width, screen->height};
    if (owner)
        object_attr_get_rect(owner, sym("windowrect"), &bounds);
    auto area = [](const t_rect &r) {
        return juce::Rectangle<int>(int(r.x), int(r.y), int(r.width), int(r.height));
    };
    // The previous caption is taken down before its pointer is overwritten, so one container shows
    // one caption at a time.
    x->container->hideCaption();
    x->container->caption =
        new ToolbarCaptionComponent(x->container, juce::String::fromUTF8(text ? text : ""), area(*screen),
                                    int(position), area(bounds), ink, bg, overTabs != 0);
    x->container->caption->show(false);
}

void caption_hide(t_caption *x)
{
    if (x->container)
        x->container->hideCaption();
}

void *caption_new(t_symbol *, long, t_atom *)
{
    if (!s_caption)
        return nullptr;
    auto *x = static_cast<t_caption *>(object_alloc(s_caption));
    if (x)
        x->container = new ToolbarCaptionContainer;
    return x;
}

void caption_free(t_caption *x)
{
    delete x->container;
    x->container = nullptr;
}

// Marked A_CANT because the method is handed a raw Component pointer to fill and cannot be called
// by a typed message.
void add_create(t_kivclass *c, method fn)
{
    class_addmethod(c, fn, "createcomponent", A_CANT, 0);
}

} // namespace

// The static pointer is both the guard against a second registration and the class that
// control_alloc allocates from, so objects can be made only after this has run. The size given
// must be that of the whole struct, as the fields after the header lie in the same block.
void toolbartransport_initclass(void)
{
    if (s_transport)
        return;
    t_kivclass *c = new_control_class("toolbartransport", meth(transport_new), meth(transport_free),
                                      sizeof(t_toolbartransport));
    add_create(c, meth(transport_createcomponent));
    class_addmethod(c, meth(transport_notify), "notify", A_CANT, 0);
    class_addmethod(c, meth(transport_getstate), "getstate", A_CANT, 0);
    class_addmethod(c, meth(transport_getnum), "getnum", A_CANT, 0);
    class_addmethod(c, meth(transport_getbeat), "getbeat", A_CANT, 0);
    class_addmethod(c, meth(transport_setstate), "setstate", A_CANT, 0);
    class_register(sym("nobox"), c);
    s_transport = c;
}

void toolbarcalendar_initclass(void)
{
    if (s_calendar)
        return;
    // No free function is given, as the calendar holds nothing beyond the header.
    t_kivclass *c =
        new_control_class("toolbarcalendar", meth(calendar_new), nullptr, sizeof(t_toolbarcalendar));
    add_create(c, meth(calendar_createcomponent));
    class_addmethod(c, meth(calendar_clicked), "clicked", A_CANT, 0);
    class_register(sym("nobox"), c);
    s_calendar = c;
}

void toolbarmeterslider_initclass(void)
{
    if (s_meterslider)
        return;
    t_kivclass *c = new_control_class("toolbarmeterslider", meth(meterslider_new), meth(meterslider_free),
                                      sizeof(t_toolbarmeterslider));
    add_create(c, meth(meterslider_createcomponent));
    // Needed for the attachment to the gain control: notifications arrive through the method of
    // this name.
    class_addmethod(c, meth(meterslider_notify), "notify", A_CANT, 0);
    class_register(sym("nobox"), c);
    s_meterslider = c;
}

void toolbaraudiopower_initclass(void)
{
    if (s_audiopower)
        return;
    t_kivclass *c = new_control_class("toolbaraudiopower", meth(audiopower_new), meth(audiopower_free),
                                      sizeof(t_toolbaraudiopower));
    add_create(c, meth(audiopower_createcomponent));
    class_addmethod(c, meth(audiopower_notify), "notify", A_CANT, 0);
    class_register(sym("nobox"), c);
    s_audiopower = c;
}

void toolbartitle_initclass(void)
{
    if (s_title)
        return;
    t_kivclass *c =
        new_control_class("toolbartitle", meth(title_new), meth(title_free), sizeof(t_toolbartitle));
    add_create(c, meth(title_createcomponent));
    class_addmethod(c, meth(title_notify), "notify", A_CANT, 0);
    class_register(sym("nobox"), c);
    s_title = c;
}

void toolbarsearchbar_initclass(void)
{
    if (s_searchbar)
        return;
    t_kivclass *c =
        new_control_class("toolbarsearchbar", meth(searchbar_new), nullptr, sizeof(t_toolbarsearchbar));
    add_create(c, meth(searchbar_createcomponent));
    // These three take C pointers. The field's component reaches the first two by name through
    // object_method, so the names here must match those it sends.
    class_addmethod(c, meth(searchbar_performsearch), "performsearch", A_CANT, 0);
    class_addmethod(c, meth(searchbar_wantslivesearch), "wantslivesearch", A_CANT, 0);
    class_addmethod(c, meth(searchbar_setsearchtext), "setsearchtext", A_CANT, 0);
    // An attribute of four doubles at the offset of `dummycolor`, with a setter of its own.
    // jcolor_linkcolor in searchbar_new refers to it by this name.
    class_addattr(c, attr_offset_array_new("dummycolor", sym("float64"), 4, 0, nullptr,
                                           meth(searchbar_dummycolor_set), 0,
                                           long(offsetof(t_toolbarsearchbar, dummycolor))));
    class_register(sym("nobox"), c);
    s_searchbar = c;
}

void toolbarautosavesnapshot_initclass(void)
{
    if (s_autosave)
        return;
    t_kivclass *c = new_control_class("toolbarautosavesnapshot", meth(autosave_new), meth(autosave_free),
                                      sizeof(t_toolbarautosavesnapshot));
    add_create(c, meth(autosave_createcomponent));
    class_addmethod(c, meth(autosave_notify), "notify", A_CANT, 0);
    // The check box's onClick sends this message with the new state as a pointer-sized value,
    // which autosave_setstate receives as a long.
    class_addmethod(c, meth(autosave_setstate), "setstate", A_CANT, 0);
    class_register(sym("nobox"), c);
    s_autosave = c;
}

void caption_initclass(void)
{
    if (s_caption)
        return;
    // Made with class_new directly, as the caption has no toolbar item or control behind it: its
    // struct begins with a plain t_object, not with the shared header.
    t_kivclass *c = class_new("caption", meth(caption_new), meth(caption_free), long(sizeof(t_caption)),
                              nullptr, A_GIMME, 0);
    class_addmethod(c, meth(caption_show), "show", A_CANT, 0);
    class_addmethod(c, meth(caption_hide), "hide", A_CANT, 0);
    class_register(sym("nobox"), c);
    s_caption = c;
}
