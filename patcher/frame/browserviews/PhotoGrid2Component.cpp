/*
 * Shows a scrolling grid of square picture cells and turns mouse input on them into messages to
 * the grid's box object. Appending only adds a cell to the list; layout gives it its bounds, and
 * the first paint fetches its picture, from the box's image supplier, a file or a snippet. A cell
 * belongs either to its grid or to a cache shared by the grids, from which a later grid can take
 * it over with its picture. Cells and grid point at each other, so whichever goes first must cut
 * the link. Selection, anchor and preview index live in the content component, not in the cells.
 */
#include "patcher/frame/browserviews/PhotoGrid2Component.h"

#include "graphics/jgraphics_juce.h"
#include "graphics/jsvg_juce.h"
#include "ui/windows/jpopupmenu.h"

#include "kiv_dictfiles.h"
#include "kiv_jdrag.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

void *L(long v)
{
    // object_method passes its arguments pointer-sized, so numbers are widened to that size before
    // they go in.
    return reinterpret_cast<void *>(intptr_t(v));
}

juce::Colour interfaceColour(const char *name, juce::Colour fallback)
{
    // Starting from the fallback means a lookup that writes nothing still yields a usable colour.
    juce::Colour c = fallback;
    jcolor_getjucecolors(sym(name), &c, nullptr);
    return c;
}

// The cells loaded from results, by file name, for the life of the run.
std::map<t_symbol *, std::unique_ptr<Photo2Component>> &cache()
{
    static std::map<t_symbol *, std::unique_ptr<Photo2Component>> cells;
    return cells;
}

// The picture of a snippet file: the base-64 PNG of its snippet info.
t_jsurface *snippetImage(const char *file, short path)
{
    t_dictionary *d = nullptr;
    if (dictionary_read(file, path, &d) != 0 || !d)
        return nullptr;
    t_jsurface *s = nullptr;
    t_object *patcher = nullptr, *info = nullptr;
    const char *image = nullptr;
    if (dictionary_getdictionary(d, sym("patcher"), &patcher) == 0 && patcher &&
        dictionary_getdictionary(reinterpret_cast<t_dictionary *>(patcher), sym("snippetinfo"), &info) == 0 &&
        info && dictionary_getstring(reinterpret_cast<t_dictionary *>(info), sym("image"), &image) == 0 && image)
        s = jgraphics_image_surface_create_from_base64(image, (unsigned long)std::strlen(image));
    // The picture is decoded before this, because its base-64 text was read out of the dictionary
    // being freed.
    object_free(d);
    return s;
}

// The source drawn into a new W × H image of its own format over the
// background: cropped to a square that fills it, or fitted from the top left.
juce::Image rescale(const juce::Image &src, int W, int H, juce::Colour background, bool crop, bool centre)
{
    // A single-channel image could not hold the coloured background, so such a source gets an ARGB
    // result.
    juce::Image out(src.getFormat() == juce::Image::SingleChannel ? juce::Image::ARGB : src.getFormat(), W, H,
                    true);
    juce::Graphics g(out);
    g.fillAll(background);
    g.setImageResamplingQuality(juce::Graphics::mediumResamplingQuality);
    const int w0 = src.getWidth(), h0 = src.getHeight();
    // The square has the source's shorter side: a 200 × 300 source gives 200 × 200 pixels, taken
    // from y = 50 when centred and from y = 0 otherwise.
    if (crop) {
        if (h0 > w0)
            g.drawImage(src, 0, 0, W, H, 0, centre ? h0 / 2 - w0 / 2 : 0, w0, w0);
        else
            g.drawImage(src, 0, 0, W, H, centre ? w0 / 2 - h0 / 2 : 0, 0, h0, h0);
        return out;
    }
    // Fitting only shrinks. Into 100 × 100, a 400 × 200 source becomes 100 × 50 and a 300 × 50
    // source 100 × 16, while a 60 × 40 source keeps its size and leaves background to its right
    // and below.
    int w = w0, h = h0;
    if (w0 >= W && h0 >= H) {
        if (double(w0) / h0 > double(W) / H)
            w = W, h = int(double(h0) * W / w0);
        else
            h = H, w = int(double(w0) * H / h0);
    } else if (w0 > W) {
        w = W, h = int(double(h0) * W / w0);
    } else if (h0 > H) {
        h = H, w = int(double(w0) * H / h0);
    }
    g.drawImage(src, 0, 0, w, h, 0, 0, w0, h0);
    return out;
}

void drawSvg(juce::Graphics &g, juce::Drawable *d, juce::Rectangle<float> area)
{
    if (!d)
        return;
    // The recolouring goes into a copy, so the drawable passed in, which cells keep between
    // paints, stays as it was loaded.
    DrawableRemapper remap(d);
    remap.setMapColor(juce::Colours::black,
                      interfaceColour("patcherbrowser_results_lightrowbg", juce::Colour(0xffe8e8e8)));
    if (std::unique_ptr<juce::Drawable> copy = remap.createRemappedCopy())
        copy->drawWithin(g, area, juce::RectanglePlacement::centred, 1.0f);
}

// The placeholder of a cell without a picture: on the search path, else
// among the interface definition's icons; kept for the run.
juce::Drawable *placeholder()
{
    // The static initialiser runs once, and a null result is kept as well: a failed search is not
    // repeated on later paints.
    static juce::Drawable *drawing = [] {
        juce::Drawable *d = nullptr;
        jsvg_load_drawable(sym("no.svg"), &d);
        int16_t interfaces = 0, icons = 0;
        if (!d)
            if (int16_t support = path_getsupportpath();
                support && path_getpath(support, "interfaces", &interfaces) == 0 && interfaces &&
                path_getpath(interfaces, "icons", &icons) == 0 && icons)
                if (t_jsvg *svg = jsvg_create_from_file("no.svg", icons))
                    d = svg->drawable;
        return d;
    }();
    return drawing;
}

// Pictures read from files are decoded off the main thread, two at a time,
// so that a long grid's first screen does not wait for the files under it.
juce::ThreadPool &decoders()
{
    static juce::ThreadPool pool(2);
    return pool;
}

} // namespace

// ---------------------------------------------------------------- one cell

Photo2Component::Photo2Component(PhotoGrid2ContentComponent *c, int i, const std::string &file, short p)
    : content(c), index(i), filename(file), path(p)
{
    // The comparison is case-sensitive and looks at the last four characters only.
    isSvg = file.size() >= 4 && file.compare(file.size() - 4, 4, ".svg") == 0;
    playEnabled = c && c->box && c->box->playpreview;
}

Photo2Component::~Photo2Component()
{
    // A cell deleted while it is on a grid takes itself out of the grid's list. The cells behind
    // it move up one place, so placed goes back to 0 and the next layout positions all of them
    // again.
    stopTimer();
    if (content) {
        auto &v = content->cells;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
        content->placed = 0;
    }
}

// Moves a cached cell to a new grid or place. The former grid loses it from its list and must lay
// out again; hover and preview state are reset, while the picture already made stays with the
// cell.
void Photo2Component::rebind(PhotoGrid2ContentComponent *c, int i)
{
    if (content && content != c) {
        auto &v = content->cells;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
        content->placed = 0;
    }
    content = c;
    index = i;
    playing = false;
    previewStarted = false;
    mouseInside = false;
    alpha = 0;
}

// Makes the picture at once, on the calling thread. A supplier on the box takes precedence over
// the box's kind, and an empty image comes back when there is no box, no room or no picture.
juce::Image Photo2Component::makeThumbnail(int W, int H)
{
    t_photogrid *b = content ? content->box : nullptr;
    if (!b || W <= 0 || H <= 0)
        return {};
    t_jsurface *s = nullptr;
    if (b->imagesupplier)
        object_method(b->imagesupplier, sym("supplyimage"), L(index), const_cast<char *>(filename.c_str()), L(path), &s);
    else if (b->kind == sym("imagefile"))
        s = jgraphics_image_surface_create_from_file(filename.c_str(), path);
    else if (b->kind == sym("snippetfile"))
        s = snippetImage(filename.c_str(), path);
    if (!s)
        return {};
    // The pixels are copied because the surface they come from is destroyed just below.
    const juce::Image src = jgraphics_image_from_surface(s).createCopy();
    imageWidth = src.getWidth();
    imageHeight = src.getHeight();
    jgraphics_surface_destroy(s);
    if (!src.isValid())
        return {};
    return rescale(src, W, H, juce_color_from_jrgba(&b->imagebgcolor), b->scalingmode == 0, b->centeringmode != 0);
}

// Has the file read and scaled by a worker while the cell paints without a picture. The decoding
// flag stays set until the result arrives, which stops further paints from queuing the same file
// again.
void Photo2Component::decodeLater(int W, int H)
{
    t_photogrid *b = content ? content->box : nullptr;
    char native[MAX_PATH_CHARS];
    if (!b || W <= 0 || H <= 0 || path_toabsolutesystempath(path, filename.c_str(), native) != 0) {
        failed = true;
        return;
    }
    decoding = true;
    const juce::File file(juce::String::fromUTF8(native));
    // Whatever the job needs from the box is read here, so that the worker never touches the box
    // or the cell.
    const juce::Colour background = juce_color_from_jrgba(&b->imagebgcolor);
    const bool crop = b->scalingmode == 0, centre = b->centeringmode != 0;
    // The cell may be deleted before its job is done; the pointer is tested only back on the
    // message thread.
    juce::Component::SafePointer<Photo2Component> self(this);
    decoders().addJob([self, file, W, H, background, crop, centre] {
        juce::MemoryBlock data;
        juce::Image src;
        if (file.loadFileAsData(data))
            src = juce::ImageFileFormat::loadFrom(data.getData(), data.getSize());
        // rescale gives its result the source's format, so an opaque source is converted first to
        // let a translucent background keep its alpha.
        if (src.isValid() && !src.hasAlphaChannel())
            src = src.convertedToFormat(juce::Image::ARGB);
        const juce::Image made = src.isValid() ? rescale(src, W, H, background, crop, centre) : juce::Image();
        const int w0 = src.getWidth(), h0 = src.getHeight();
        // The members are written on the message thread, where paint reads them. An unreadable
        // file arrives as an invalid image and turns the cell into a failed one.
        juce::MessageManager::callAsync([self, made, w0, h0] {
            if (!self)
                return;
            self->decoding = false;
            self->imageWidth = w0;
            self->imageHeight = h0;
            if (made.isValid())
                self->thumbnail = made;
            else
                self->failed = true;
            self->repaint();
        });
    });
}

void Photo2Component::paint(juce::Graphics &g)
{
    paintCell(g, getWidth(), getHeight(), index, mouseInside);
}

// Draws the cell at a given size, for the screen and for the drag image. dragImage passes -1 as
// the index, which the selection never holds, so no selection frame is drawn; the texts still come
// from the cell's own index.
void Photo2Component::paintCell(juce::Graphics &g, int w, int h, int asIndex, bool hovered)
{
    if (!content || !content->box)
        return;
    t_photogrid *b = content->box;
    if (isSvg && !failed) {
        if (!svg)
            jsvg_load_drawable(sym(filename.c_str()), &svg);
        if (!svg)
            failed = true;
        else
            drawSvg(g, svg, getLocalBounds().toFloat().withSize(float(w), float(h)));
    } else if (!thumbnail.isValid() && !failed && !decoding) {
        // Only plain image files go to the workers; supplied and snippet pictures are made within
        // this paint. The picture is 2 pixels smaller than the cell each way, and one that is
        // already valid is not made again when the cell changes size but stretched as it is drawn.
        if (!b->imagesupplier && b->kind == sym("imagefile"))
            decodeLater(w - 2, h - 2);
        else
            thumbnail = makeThumbnail(w - 2, h - 2);
    }
    const char *title = nullptr, *info = nullptr;
    object_method(&b->b.ob, sym("gettext"), L(index), &title, &info);
    const juce::String titleText = juce::String::fromUTF8(title ? title : "");
    const juce::String infoText = juce::String::fromUTF8(info ? info : "");
    auto drawTitle = [&] {
        const float tw = float(w - 2), half = float(h - 2) * 0.5f;
        g.setColour(juce::Colours::white);
        g.setFont(juce::Font("Arial", 12.0f, juce::Font::bold));
        // Without an info text the title stays in the lower half; with one it moves to the upper
        // half and the info takes the lower.
        if (infoText.isEmpty()) {
            g.drawText(titleText, juce::Rectangle<float>(1, half, tw, half), juce::Justification::centred);
            return;
        }
        g.drawText(titleText, juce::Rectangle<float>(1, 1, tw, half), juce::Justification::centred);
        g.setFont(juce::Font("Arial", 12.0f, juce::Font::plain));
        g.drawText(infoText, juce::Rectangle<float>(1, half, tw, half), juce::Justification::centred);
    };
    // A picture still being decoded is not a failure; one that was tried in this paint and came
    // back empty is.
    if (!isSvg && !thumbnail.isValid() && !decoding)
        failed = true;
    // A failed cell ends here with the placeholder and its title, hovered or not, and gets neither
    // shade, play button nor selection frame.
    if (failed) {
        juce::Drawable *no = placeholder();
        if (!no)
            return;
        drawSvg(g, no, juce::Rectangle<float>(0.2f * w, 0.2f * h, 0.6f * w, 0.6f * h));
        drawTitle();
        return;
    }
    if (!isSvg && thumbnail.isValid()) {
        juce::Image picture = thumbnail;
        // During a preview each paint asks for a fresh picture. If none comes, the thumbnail is
        // shown instead, and unless a read is still pending the preview counts as over.
        if (previewStarted && playEnabled) {
            const juce::Image fresh = makeThumbnail(w - 2, h - 2);
            if (fresh.isValid())
                picture = fresh;
            else if (!b->readpending)
                playing = false;
        }
        g.drawImage(picture, 1, 1, w - 2, h - 2, 0, 0, picture.getWidth(), picture.getHeight());
    }
    // The shade follows the fade in both directions, but title and button need the mouse inside,
    // so they vanish at once on leaving while the shade fades out.
    if (alpha > 0) {
        g.setColour(juce::Colour(40, 40, 40).withAlpha(alpha));
        g.fillRect(0, 0, w - 2, h - 2);
        if (hovered) {
            drawTitle();
            if (playEnabled) {
                const int c = w / 2;
                g.setColour(juce::Colours::white.withAlpha(overButton ? 0.8f : 0.6f));
                g.drawEllipse(juce::Rectangle<float>(float(c - 12), 20, 24, 24), 4.0f);
                const float x = float(c - 5);
                if (previewStarted && playing) {
                    g.fillRect(x, 27.0f, 4.0f, 10.0f);
                    g.fillRect(x + 6, 27.0f, 4.0f, 10.0f);
                } else {
                    juce::Path t;
                    t.addTriangle(x + 1, 27, x + 10, 32, x + 1, 37);
                    g.fillPath(t);
                }
            }
        }
    }
    if (content->isSelected(asIndex)) {
        g.setColour(interfaceColour("patcher_box_selection", juce::Colour(0xff5a8fd0)));
        g.drawRect(0, 0, int(w - 1.5), int(h - 1.5), 3);
    }
}

bool Photo2Component::buttonHit(juce::Point<int> p) const
{
    // This is the square around the circle that paintCell draws: in a cell 80 wide, x from 28 to
    // 51 and y from 20 to 43. The two must change together.
    const int c = getWidth() / 2;
    return p.x >= c - 12 && p.x < c + 12 && p.y >= 20 && p.y < 44;
}

void Photo2Component::mouseEnter(const juce::MouseEvent &)
{
    if (!content || !content->box)
        return;
    if (content->count() > 0)
        object_method(&content->box->b.ob, sym("mousetrack"), L(index));
    mouseInside = true;
    // The shade starts at 0.2 at once, reaches 0.4 on the first tick, and the next tick stops the
    // timer.
    alpha = 0.2f;
    step = 0.2f;
    startTimer(100);
    repaint();
}

void Photo2Component::mouseExit(const juce::MouseEvent &)
{
    mouseInside = false;
    overButton = false;
    step = -0.2f;
    startTimer(100);
}

void Photo2Component::timerCallback()
{
    // The sign of step tells the direction. The small tolerances let rounded float sums count as
    // having reached the end, so that the timer stops.
    if (step > 0) {
        if (alpha >= 0.4f - 1e-4f) {
            stopTimer();
            return;
        }
        alpha = std::min(0.4f, alpha + step);
    } else {
        if (alpha <= 1e-4f) {
            alpha = 0;
            stopTimer();
            return;
        }
        alpha = std::max(0.0f, alpha + step);
    }
    repaint();
}

void Photo2Component::mouseMove(const juce::MouseEvent &e)
{
    const bool over = playEnabled && buttonHit(e.getPosition());
    if (over != overButton) {
        overButton = over;
        repaint();
    }
}

void Photo2Component::play(bool on)
{
    playing = on;
    if (!content || !content->box)
        return;
    // The cell that previewed before is reset first, so one cell at a time shows as playing in
    // this grid.
    content->setPreviewCell(index);
    if (t_object *supplier = content->box->imagesupplier)
        object_method(supplier, sym("playpreview"), &content->box->b.ob, L(index), const_cast<char *>(filename.c_str()), L(path),
                      L(on ? 1 : 0));
}

int Photo2Component::contextMenu(juce::PopupMenu &menu)
{
    long n = 0;
    t_symbol **names = nullptr;
    if (content && content->box)
        object_method(&content->box->b.ob, sym("getcontextmenu"), L(index), &n, &names);
    // Ids start at 1 because the menu reports 0 when it is dismissed without a choice.
    for (long i = 0; i < n && names; i++)
        menu.addItem(int(i + 1), juce::String::fromUTF8(names[i] ? names[i]->name : ""));
    // The name array is handed over to the caller and freed here; the symbols in it are not. A
    // null array gives a count of 0, and mouseDown then opens no menu.
    if (names)
        sysmem_freeptr(names);
    return names ? int(n) : 0;
}

void Photo2Component::contextChosen(int chosen)
{
    // The menu's ids start at 1; the controller counts its items from 0.
    if (chosen > 0 && content && content->box)
        object_method(&content->box->b.ob, sym("contextmenu"), L(index), L(chosen - 1));
}

void Photo2Component::mouseDown(const juce::MouseEvent &e)
{
    if (!content || !content->box)
        return;
    t_object *box = &content->box->b.ob;
    if (e.mods.isPopupMenu()) {
        DarkStylePopupMenu menu;
        if (contextMenu(menu) == 0)
            return;
        // The menu returns at once and answers later, when the cell may no longer exist.
        juce::Component::SafePointer<Photo2Component> self(this);
        menu.showMenuAsync(juce::PopupMenu::Options().withMousePosition(), [self](int chosen) {
            if (self)
                self->contextChosen(chosen);
        });
        return;
    }
    // Set only past the context menu branch, so a press that opens the menu cannot begin a drag.
    mousedown = true;
    if (playEnabled && buttonHit(e.getPosition())) {
        if (playing) {
            play(false);
        } else {
            previewStarted = true;
            play(true);
        }
        repaint();
        return;
    }
    // The selection changes before the box hears of the press, so its handler already finds the
    // new one.
    if (content->count() > 0)
        content->selectByModifiers(index, e.mods, false);
    object_method(box, sym("mouse"), L(index), L(e.getNumberOfClicks()), L(1));
}

void Photo2Component::mouseUp(const juce::MouseEvent &)
{
    mousedown = false;
    if (content && content->box) {
        t_object *box = &content->box->b.ob;
        // A release is the same message with 0 clicks and 0 for the button state. The dragend
        // after it goes out on each release, even when no drag was started.
        object_method(box, sym("mouse"), L(index), L(0), L(0));
        object_method(box, sym("dragend"));
    }
    dragging = false;
    repaint();
}

void Photo2Component::mouseDrag(const juce::MouseEvent &e)
{
    if (dragging || !mousedown || !content || !content->box || !e.mouseWasDraggedSinceMouseDown())
        return;
    t_object *box = &content->box->b.ob;
    t_jdrag *drag = nullptr;
    // A failed cell offers nothing to drag. Otherwise the whole selection is asked, and the drag
    // object is made with the first source found, so a selection without sources leaves it null
    // and the text empty.
    if (!failed)
        for (long i : content->selected()) {
            t_object *o = nullptr;
            object_method(box, sym("getdrag"), L(i), &o);
            if (!o)
                continue;
            if (!drag)
                drag = jdrag_new();
            jdrag_addsource(drag, o, 0);
        }
    const juce::String text = drag ? juce::String(jdrag_tostring(drag)) : juce::String();
    // Once per press, drag or not.
    dragging = true;
    if (text.isEmpty())
        return;
    auto *container = juce::DragAndDropContainer::findParentDragContainerFor(this);
    if (!container)
        return;
    juce::Point<int> at;
    juce::Image image = content->dragImage(index, &at);
    image.multiplyAllAlphas(0.6f);
    object_method(box, sym("dragstart"));
    // The image must lie so that the grabbed cell stays under the mouse: with the cell at (80, 0)
    // in the image and the press at (10, 20) in the cell, the offset is (-90, -20).
    const juce::Point<int> offset = -at - e.getPosition();
    container->startDragging(text, this, juce::ScaledImage(image), true, &offset);
}

// ---------------------------------------------------------------- the content

PhotoGrid2ContentComponent::PhotoGrid2ContentComponent(t_photogrid *b, t_object *v) : box(b), view(v) {}

PhotoGrid2ContentComponent::~PhotoGrid2ContentComponent()
{
    // The cached cells outlive this grid.
    for (Photo2Component *c : cells)
        if (c->cached) {
            removeChildComponent(c);
            c->content = nullptr;
        }
    cells.clear();
    // Owned cells still point at this grid, and their destructors write to its cells and placed
    // members, so they must go while those members are alive.
    owned.clear();
}

void PhotoGrid2ContentComponent::paint(juce::Graphics &g)
{
    if (box)
        g.fillAll(juce_color_from_jrgba(&box->bgcolor));
}

// Sets columns, cell side and total height from the width vw. With vw = 400 and an item size of 80
// there are 5 columns of side 80, and 7 cells take 2 rows, so the height is 160. There are never
// fewer than 2 columns, and the height is at least 100.
void PhotoGrid2ContentComponent::layout(int vw)
{
    int cols = 2;
    if (vw >= 101 && box) {
        const t_atom_long item = box->itemsize > 0 ? box->itemsize : 80;
        cols = std::max(2, int(vw / item));
    }
    // Cells keep their places while the width and the columns stay: a cell
    // appended places itself alone.
    if (cols != columns || vw != laidWidth)
        placed = 0;
    columns = cols;
    laidWidth = vw;
    const int n = count(), rows = (n + cols - 1) / cols;
    const int s = vw / cols;
    setSize(vw, std::max(100, s * rows));
    // Only cells from placed onwards get bounds, so code that removes or shifts cells has to set
    // placed back first.
    for (int i = std::min(placed, n); i < n; i++)
        cells[size_t(i)]->setBounds((i % cols) * s, (i / cols) * s, s, s);
    placed = n;
    if (n > 0 && box && box->imagesupplier)
        object_method(box->imagesupplier, sym("imagedimensions"), L(s), L(s));
}

void PhotoGrid2ContentComponent::clear()
{
    // The links are cut before owned is emptied, so the destructors of the owned cells have no
    // grid to write to. Cached cells survive, free for another grid.
    for (Photo2Component *c : cells) {
        removeChildComponent(c);
        c->content = nullptr;
    }
    cells.clear();
    owned.clear();
    selection.clear();
    anchor = previewIndex = -1;
    placed = 0;
}

Photo2Component *PhotoGrid2ContentComponent::cell(int i) const
{
    return i >= 0 && i < count() ? cells[size_t(i)] : nullptr;
}

void PhotoGrid2ContentComponent::appendCached(const std::string &file, short path)
{
    // gensym gives equal names the same symbol, so the pointer serves as the key. The path is not
    // part of it: a cell found here keeps the path it was made with.
    t_symbol *key = sym(file.c_str());
    auto it = cache().find(key);
    Photo2Component *c = nullptr;
    if (it != cache().end()) {
        c = it->second.get();
        // One cell cannot stand twice in one grid: a repeated name shows once.
        if (c->content == this)
            return;
        // count() is read before the cell joins the list, so it is the index the cell is about to
        // get.
        c->rebind(this, count());
    } else {
        auto made = std::make_unique<Photo2Component>(this, count(), file, path);
        made->cached = true;
        c = made.get();
        cache()[key] = std::move(made);
    }
    cells.push_back(c);
    addAndMakeVisible(c);
}

void PhotoGrid2ContentComponent::appendOwned(const std::string &file, short path)
{
    // Unlike in appendCached, a repeated name gets a cell of its own here, which lives until clear
    // or the end of the grid.
    auto made = std::make_unique<Photo2Component>(this, count(), file, path);
    cells.push_back(made.get());
    addAndMakeVisible(made.get());
    owned.push_back(std::move(made));
    lastAdded = file;
}

void PhotoGrid2ContentComponent::selectCell(int i, bool keepOthers)
{
    // Nothing to do for a selected cell, unless it must become the only one: with 2 and 5
    // selected, selecting 5 without keepOthers goes on and leaves 5 alone.
    if (isSelected(i) && !(!keepOthers && selection.size() > 1))
        return;
    // An index outside the grid, such as -1, empties the selection unless the others are to be
    // kept.
    if (i < 0 || i >= count()) {
        if (!keepOthers) {
            selection.clear();
            repaint();
        }
        return;
    }
    if (!keepOthers)
        selection.clear();
    selection.addRange({i, i + 1});
    anchor = i;
    repaint();
}

void PhotoGrid2ContentComponent::deselectCell(int i)
{
    selection.removeRange({i, i + 1});
    // A lost anchor passes to the lowest cell still selected, or to -1 when there is none.
    if (anchor == i)
        anchor = selection.isEmpty() ? -1 : selection[0];
    repaint();
}

void PhotoGrid2ContentComponent::selectRange(int from, int to, int grabbed)
{
    if (count() == 0)
        return;
    from = juce::jlimit(0, count() - 1, from);
    to = juce::jlimit(0, count() - 1, to);
    selection.addRange({std::min(from, to), std::max(from, to) + 1});
    // The grabbed cell is taken out so that selectCell does not return early on finding it
    // selected; it puts the cell back, moves the anchor to it and repaints. With anchor 2 and a
    // Shift press on 5, cells 2 to 5 are selected and the anchor becomes 5.
    selection.removeRange({grabbed, grabbed + 1});
    selectCell(grabbed, true);
}

void PhotoGrid2ContentComponent::selectByModifiers(int c, juce::ModifierKeys mods, bool release)
{
    if (multiple) {
        if (mods.isCommandDown()) {
            if (isSelected(c))
                deselectCell(c);
            else
                selectCell(c, true);
            return;
        }
        // Without an anchor there is no range to span, and Shift acts like a plain press.
        if (mods.isShiftDown() && anchor >= 0) {
            selectRange(anchor, c, c);
            return;
        }
    }
    // A context menu opened on a selected cell keeps the whole selection for its command to act
    // on.
    if (mods.isPopupMenu() && isSelected(c))
        return;
    // Pressing a cell that is already selected keeps the others, so that several can be dragged
    // together; with release set, the call reduces the selection to this cell.
    selectCell(c, multiple && !release && isSelected(c));
}

void PhotoGrid2ContentComponent::setSelection(const std::vector<long> &indices)
{
    selection.clear();
    for (long i : indices)
        if (i >= 0 && i < count())
            selection.addRange({int(i), int(i) + 1});
    // The anchor stays if its cell is still selected. Indices outside the grid were dropped above,
    // so it cannot land on one of them.
    if (!isSelected(anchor))
        anchor = selection.isEmpty() ? -1 : selection[0];
    repaint();
}

std::vector<long> PhotoGrid2ContentComponent::selected() const
{
    // The set is kept sorted, so the indices come out ascending; dragImage relies on this for its
    // first and last row.
    std::vector<long> out;
    for (int k = 0; k < selection.size(); k++)
        out.push_back(selection[k]);
    return out;
}

void PhotoGrid2ContentComponent::setPreviewCell(int i)
{
    // cell() gives null for -1 or an index past the end, so having no earlier preview needs no
    // test of its own.
    if (previewIndex != i)
        if (Photo2Component *old = cell(previewIndex)) {
            old->previewStarted = false;
            old->playing = false;
            old->repaint();
        }
    previewIndex = i;
}

juce::Image PhotoGrid2ContentComponent::dragImage(int grabbed, juce::Point<int> *grabbedAt)
{
    const std::vector<long> chosen = selected();
    const int s = side();
    if (chosen.empty() || s <= 0 || columns <= 0)
        return {};
    // The image covers the smallest block of cells around the selection: with 5 columns of side
    // 80, cells 1 and 8 span columns 1 to 3 and rows 0 to 1, giving 240 × 160. Places of
    // unselected cells in between stay transparent.
    int minCol = columns, maxCol = 0;
    for (long i : chosen) {
        minCol = std::min(minCol, int(i % columns));
        maxCol = std::max(maxCol, int(i % columns));
    }
    const int firstRow = int(chosen.front() / columns), lastRow = int(chosen.back() / columns);
    juce::Image image(juce::Image::ARGB, (maxCol - minCol + 1) * s, (lastRow - firstRow + 1) * s, true);
    juce::Graphics g(image);
    for (long i : chosen) {
        Photo2Component *c = cell(int(i));
        if (!c)
            continue;
        // setOrigin adds to the current origin, so each cell needs the state restored before the
        // next one. The clip keeps its drawing inside its own square.
        juce::Graphics::ScopedSaveState keep(g);
        g.setOrigin((int(i % columns) - minCol) * s, (int(i / columns) - firstRow) * s);
        g.reduceClipRegion(0, 0, s, s);
        c->paintCell(g, s, s, -1, false);
    }
    // The grabbed cell's corner within the image, for cell 8 above (160, 80), lets mouseDrag line
    // the image up with the mouse.
    if (grabbedAt)
        *grabbedAt = {std::max(0, (grabbed % columns - minCol) * s), std::max(0, (grabbed / columns - firstRow) * s)};
    return image;
}

// ---------------------------------------------------------------- the viewport

PhotoGrid2Component::PhotoGrid2Component(t_photogrid *box, t_object *view)
    : inner(std::make_unique<PhotoGrid2ContentComponent>(box, view))
{
    setScrollBarsShown(true, false);
    // The false leaves ownership with inner; otherwise the viewport would delete the content too.
    setViewedComponent(inner.get(), false);
}

void PhotoGrid2Component::resized()
{
    juce::Viewport::resized();
    // The content follows the new width and sets its own height, which gives the vertical bar its
    // range.
    inner->layout(getWidth());
}

void photogrid_cache_clear(void)
{
    // Cells still shown on a grid are deleted as well; each leaves its grid's list through its
    // destructor.
    cache().clear();
}

long photogrid_cache_count(void)
{
    return long(cache().size());
}
