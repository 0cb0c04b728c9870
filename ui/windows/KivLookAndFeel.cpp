/*
 * Paints list rows, section headers, bars and disclosure triangles, mostly through the drawing
 * layer laid over a JUCE graphics, and holds the shared look-and-feel object. Each painter opens a
 * short-lived Context, and the helpers above the class's methods fill rectangles and lay out text
 * on it. draw_text also answers the width it used, which lets a painter place the next text beside
 * it. getInstance and shutdown work on one static pointer, so a getInstance call after shutdown
 * makes a new object.
 */
#include "ui/windows/KivLookAndFeel.h"

#include "graphics/jgraphics_juce.h"
#include "kiv_jfont.h"
#include "kiv_jgraphics.h"

#include <memory>

namespace
{

std::unique_ptr<KivLookAndFeel> &instance()
{
    static std::unique_ptr<KivLookAndFeel> s_instance;
    return s_instance;
}

// A drawing-layer context over the graphics for the length of one paint.
class Context
{
  public:
    Context(juce::Graphics &g, double width, double height)
        : m_g(jgraphics_create_internal(g, juce::AffineTransform(), width, height))
    {
    }
    // Tied to the scope, so the context also ends on an early return.
    ~Context() { jgraphics_destroy(m_g); }
    operator t_jgraphics *() const { return m_g; }

  private:
    t_jgraphics *m_g;
};

void set_colour(t_jgraphics *g, juce::Colour c)
{
    const t_jrgba rgba = jrgba_from_juce_color(c);
    jgraphics_set_source_jrgba(g, &rgba);
}

void fill_rect(t_jgraphics *g, double x, double y, double w, double h, juce::Colour c)
{
    set_colour(g, c);
    jgraphics_rectangle(g, x, y, w, h);
    jgraphics_fill(g);
}

juce::Colour interface_colour(const char *name, juce::Colour fallback)
{
    // Stored first, so the fallback remains if the lookup writes no colour.
    juce::Colour c = fallback;
    jcolor_getjucecolors(gensym(name), &c, nullptr);
    return c;
}

// The drawing layer's font for a toolkit font (the default family as the
// drawing layer's own default).
t_jfont *make_font(const juce::Font &font, bool bold)
{
    // The weight comes from the bold argument alone; a bold style in the toolkit font is not
    // carried over, while italic is.
    const bool sans = font.getTypefaceName() == juce::Font::getDefaultSansSerifFontName();
    return jfont_create(sans ? nullptr : font.getTypefaceName().toRawUTF8(),
                        font.isItalic() ? JGRAPHICS_FONT_SLANT_ITALIC : JGRAPHICS_FONT_SLANT_NORMAL,
                        bold ? JGRAPHICS_FONT_WEIGHT_BOLD : JGRAPHICS_FONT_WEIGHT_NORMAL, font.getHeight());
}

// One line of text, left-aligned and vertically centred in the rectangle,
// shortened with an ellipsis (width 0: only measured); answers its width.
double draw_text(t_jgraphics *g, const juce::String &text, const juce::Font &font, bool bold, double x, double y,
                 double w, double h, juce::Colour colour)
{
    if (text.isEmpty() || h <= 0)
        return 0;
    t_jfont *f = make_font(font, bold);
    t_jtextlayout *layout = jtextlayout_create();
    double used = 0;
    if (f && layout) {
        // Without a width the layout gets only text and font, which is enough for the measuring
        // below; paintSectionHeader uses this to size its show-more column.
        if (w <= 0) {
            jtextlayout_settext(layout, text.toRawUTF8(), f);
        } else {
            const t_jrgba rgba = jrgba_from_juce_color(colour);
            jtextlayout_set(layout, text.toRawUTF8(), f, x, y, w, h,
                            JGRAPHICS_TEXT_JUSTIFICATION_LEFT | JGRAPHICS_TEXT_JUSTIFICATION_VCENTERED,
                            JGRAPHICS_TEXTLAYOUT_NOWRAP | JGRAPHICS_TEXTLAYOUT_USEELLIPSIS);
            jtextlayout_settextcolor(layout, &rgba);
            jtextlayout_draw(layout, g);
        }
        jtextlayout_measuretext(layout, 0, -1, 1, &used, nullptr, nullptr);
    }
    // The layout goes first, as it was set up with the font.
    jtextlayout_destroy(layout);
    if (f)
        jfont_destroy(f);
    // A shortened text counts for no more than its rectangle: a measured 120 in a width of 100
    // answers 100.
    return w <= 0 ? used : juce::jmin(used, w);
}

} // namespace

KivLookAndFeel::KivLookAndFeel()
{
    setColourScheme(getLightColourScheme());
}

KivLookAndFeel &KivLookAndFeel::getInstance()
{
    if (!instance()) {
        instance() = std::make_unique<KivLookAndFeel>();
        juce::LookAndFeel::setDefaultLookAndFeel(instance().get());
    }
    return *instance();
}

void KivLookAndFeel::shutdown()
{
    if (instance()) {
        // JUCE keeps only a plain pointer to the default, so it must be cleared before the object
        // is freed. If another default has been set since, it is left in place.
        if (&juce::LookAndFeel::getDefaultLookAndFeel() == instance().get())
            juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
        instance().reset();
    }
}

void KivLookAndFeel::drawDisclosureTriangle(juce::Graphics &g, juce::Colour colour, float height, bool open)
{
    if (height <= 0)
        return;
    Context c(g, height, height);
    // For a height of 20 the inset is 5: open gives the points (5, 7), (15, 7) and (10, 15),
    // closed gives (7, 5), (15, 10) and (7, 15).
    const double s = height, inset = s * 0.25;
    set_colour(c, colour);
    if (open) {
        jgraphics_move_to(c, inset, s * 0.35);
        jgraphics_line_to(c, s - inset, s * 0.35);
        jgraphics_line_to(c, s * 0.5, s * 0.75);
    } else {
        jgraphics_move_to(c, s * 0.35, inset);
        jgraphics_line_to(c, s * 0.75, s * 0.5);
        jgraphics_line_to(c, s * 0.35, s - inset);
    }
    jgraphics_close_path(c);
    jgraphics_fill(c);
}

void KivLookAndFeel::paintBarBackground(juce::Graphics &g, int width, int height, bool active)
{
    if (width <= 0 || height <= 0)
        return;
    Context c(g, width, height);
    const juce::Colour top = active ? juce::Colour(0xffdcdcdc) : juce::Colour(0xffececec);
    const juce::Colour bottom = active ? juce::Colour(0xffc8c8c8) : juce::Colour(0xffe4e4e4);
    // Two bands give the active bar its depth; the inactive one stays flat.
    fill_rect(c, 0, 0, width, height / 2.0, top);
    // Halved as a double, so an odd height leaves no gap between the bands: 25 gives two of 12.5.
    // The edge line is drawn last because it lies over this band.
    fill_rect(c, 0, height / 2.0, width, height - height / 2.0, bottom);
    fill_rect(c, 0, height - 1, width, 1, juce::Colour(active ? 0xffa0a0a0u : 0xffc0c0c0u));
}

void KivLookAndFeel::paintRowItem(juce::Graphics &g, int width, int height, bool, bool, const juce::Font &font,
                                  const juce::Image &image, const juce::Image *secondImage,
                                  const juce::String &text, const juce::String &secondText, bool dash)
{
    // The row's colour is the one the caller set.
    g.fillRect(0, 0, width, height);
    const juce::Colour textColour = interface_colour("kivwindow_posttext", juce::Colours::black);
    g.setColour(textColour);
    if (image.isValid())
        g.drawImageAt(image, 18, 4);
    const bool two = secondImage && secondImage->isValid();
    if (two)
        g.drawImageAt(*secondImage, 36, 4);
    // Images and text step by 18 pixels. The text starts at 36 even when the first image is
    // missing, so titles stay lined up; only a valid second image moves it to 54.
    const double x = two ? 54 : 36;
    Context c(g, width, height);
    const double used = draw_text(c, text, font, true, x, 0, width - x, height, textColour);
    // In a row 200 wide with one image and a title of 90, 200 - 36 - 90 leaves 74 for the second
    // text, starting at 126. A title that fills its space leaves 0, and the second text is
    // skipped.
    const double rest = width - x - used;
    if (secondText.isNotEmpty() && rest > 0)
        draw_text(c, (dash ? " - " : " ") + secondText, font, false, x + used, 0, rest, height, textColour);
}

void KivLookAndFeel::paintSectionHeader(juce::Graphics &g, int width, int height, bool selected,
                                        const juce::String &title, bool open, const juce::Font &font,
                                        const juce::String &showMore, bool hasRowsAndOpen)
{
    if (width <= 0 || height <= 0)
        return;
    const juce::Colour textColour = interface_colour("kivwindow_posttext", juce::Colours::black);
    {
        // Closed before the triangle is drawn, since drawDisclosureTriangle opens a context of its
        // own on the same graphics; the texts then get a fresh one.
        Context c(g, width, height);
        fill_rect(c, 0, 0, width, height, selected ? juce::Colour(0xffb4cdee) : juce::Colour(0xffe6e6e6));
        fill_rect(c, 0, height - 1, width, 1, juce::Colour(0xffc8c8c8));
    }
    const float tri = juce::jmin(14.0f, float(height));
    {
        // Without the saved state the translation would also shift the texts drawn afterwards. A
        // header 22 high gets a triangle of 14, moved down by 4.
        juce::Graphics::ScopedSaveState state(g);
        g.addTransform(juce::AffineTransform::translation(2.0f, (height - tri) / 2.0f));
        drawDisclosureTriangle(g, textColour.withAlpha(0.7f), tri, open);
    }
    Context c(g, width, height);
    double moreWidth = 0;
    if (hasRowsAndOpen && showMore.isNotEmpty()) {
        const double needed = draw_text(c, showMore, font, false, 0, 0, 0, height, textColour);
        // Capped at half the header so that a long show-more text cannot crowd out the title. With
        // a width of 300 and a text of 60, the column is 70 wide and starts at 230; the text may
        // use 64 of it, which keeps 6 free at the right edge.
        moreWidth = juce::jmin(width / 2.0, needed + 10);
        draw_text(c, showMore, font, false, width - moreWidth, 0, moreWidth - 6, height, textColour.withAlpha(0.6f));
    }
    // The title starts past the triangle and stops at the show-more column: with a triangle of 14
    // and the 70 above, it starts at 18 and has 212 of the 300.
    const double x = 4 + tri;
    draw_text(c, title, font, true, x, 0, width - x - moreWidth, height, textColour);
}
