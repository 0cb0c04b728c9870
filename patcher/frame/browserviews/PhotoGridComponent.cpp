/*
 * Shows an owner's items as a grid of square cells inside a vertically scrolling viewport. Filling
 * asks the owner for its count and item paths, makes one cell for each item and lays the cells
 * out. A cell loads its image surface when it is made and swaps it for a scaled copy on its first
 * paint; a cell with no image asks the owner to paint it. Mouse events go to the owner as
 * messages, while presses, releases and drags also involve the draglist. The content holds the one
 * selected index, which the cells read as they paint.
 */
#include "patcher/frame/browserviews/PhotoGridComponent.h"

#include "graphics/jgraphics_juce.h"
#include "patcher/frame/browserviews/PlaylistComponent.h"

#include "kiv_jdrag.h"
#include "kiv_locate.h"

#include <algorithm>
#include <cstdio>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// Widens an integer to pointer size so that it can travel as an untyped argument of object_method:
// index 3 arrives as the pointer value 3.
void *L(long v)
{
    return reinterpret_cast<void *>(intptr_t(v));
}

// The system's modifier encoding: Command 1, Shift 2, Control 4, Option 8.
long modifierBits(juce::ModifierKeys m)
{
    // Shift with Option gives 2 | 8 = 10. The popup test is also true for a right click, so bit 4
    // does not prove that the Control key is down.
    return (m.isCommandDown() ? 1 : 0) | (m.isShiftDown() ? 2 : 0) | (m.isPopupMenu() ? 4 : 0) |
           (m.isAltDown() ? 8 : 0);
}

} // namespace

PhotoComponent::PhotoComponent(PhotoGridContentComponent *c, t_object *o, int i, const std::string &file, short p)
    : content(c), owner(o), index(i), filename(file), path(p)
{
    // An empty name leaves the surface null, which is what later sends painting to the owner.
    if (!file.empty())
        surface = jgraphics_image_surface_create_from_file(file.c_str(), p);
    // The size is noted now because the first paint destroys the surface.
    if (surface) {
        surfaceWidth = int(jgraphics_image_surface_get_width(surface));
        surfaceHeight = int(jgraphics_image_surface_get_height(surface));
    }
}

PhotoComponent::~PhotoComponent()
{
    // Still set only if the cell was never painted, since painting hands the picture over to the
    // scaled image and nulls this.
    if (surface)
        jgraphics_surface_destroy(surface);
}

void PhotoComponent::paint(juce::Graphics &g)
{
    paintCell(g, getWidth(), getHeight(), index);
}

// Also draws the drag picture, which is why size and index are parameters. An index of −1 leaves
// out the selection frame.
void PhotoComponent::paintCell(juce::Graphics &g, int w, int h, int asIndex)
{
    // Neither a surface nor a scaled copy means there is no picture, so the owner draws the cell
    // if it has a "paintphoto" method.
    if (owner && !surface && !scaled.isValid()) {
        const juce::Rectangle<int> clip = g.getClipBounds();
        if (zgetfn(owner, sym("paintphoto"))) {
            juce::Graphics::ScopedSaveState keep(g);
            g.reduceClipRegion(0, 0, clip.getWidth(), clip.getHeight());
            t_jgraphics *jg = jgraphics_create_internal(g, {}, clip.getWidth(), clip.getHeight());
            double cw = clip.getWidth(), ch = clip.getHeight();
            jgraphics_new_path(jg);
            object_method(owner, sym("paintphoto"), content ? content->view : nullptr, L(asIndex), jg, &cw, &ch);
            jgraphics_new_path(jg);
            jgraphics_destroy(jg);
        }
        // Kept for the mouse messages, which report this width to the owner with each event.
        lastPaintWidth = clip.getWidth();
    }
    // Scaling happens once, at the size of the first paint: an 80 × 80 cell keeps a 78 × 78 image,
    // and later sizes stretch that copy. The lower bound of 1 covers cells of two pixels or less.
    if (!scaled.isValid()) {
        // Cells without a picture end here, before the selection frame is drawn.
        if (!surface)
            return;
        const juce::Image src = jgraphics_image_from_surface(surface);
        scaled = src.rescaled(std::max(1, w - 2), std::max(1, h - 2), juce::Graphics::mediumResamplingQuality);
        jgraphics_surface_destroy(surface);
        surface = nullptr;
    }
    g.drawImage(scaled, 1, 1, w - 2, h - 2, 0, 0, scaled.getWidth(), scaled.getHeight());
    // The test for a negative index matters because "nothing selected" is also −1 and would
    // otherwise match the drag picture.
    if (content && asIndex >= 0 && asIndex == content->selected) {
        g.setColour(juce::Colours::black.withAlpha(0.4f));
        g.drawRect(0, 0, int(w - 1.5), int(h - 1.5), 3);
    }
}

// Leaves a gap of half the tip's height under the cell. For a cell at x 100, 80 wide, a tip 60
// wide starts at 140 − 30 = 110.
juce::Rectangle<int> PhotoComponent::updateTooltipBounds(juce::Rectangle<int> tip) const
{
    const juce::Rectangle<int> cell = getScreenBounds();
    tip.setPosition(cell.getCentreX() - tip.getWidth() / 2, cell.getBottom() + tip.getHeight() / 2);
    if (const auto *display = juce::Desktop::getInstance().getDisplays().getDisplayForRect(cell))
        tip = tip.constrainedWithin(display->userArea);
    return tip;
}

// Sends nothing if the owner lacks the method. Position and modifiers are passed as addresses of
// locals, so the owner has to read them during the call.
void PhotoComponent::tell(const char *msg, const juce::MouseEvent &e)
{
    if (!owner || !zgetfn(owner, sym(msg)))
        return;
    double pos[2] = {double(e.position.x), double(e.position.y)};
    long mods = modifierBits(e.mods);
    object_method(owner, sym(msg), L(index), pos, &lastPaintWidth, &mods);
}

void PhotoComponent::mouseEnter(const juce::MouseEvent &e)
{
    hover("photomouseenter", e);
}

void PhotoComponent::mouseExit(const juce::MouseEvent &e)
{
    hover("photomouseexit", e);
}

void PhotoComponent::mouseMove(const juce::MouseEvent &e)
{
    hover("photomousemove", e);
}

// Clearing the pressed flag means a drag cannot start until the next mouse down sets it again.
void PhotoComponent::hover(const char *msg, const juce::MouseEvent &e)
{
    tell(msg, e);
    mousedown = false;
    repaint();
}

// The owner hears of the press before the selection moves; the draglist hears of it last, with 1
// for down where mouseUp sends 0.
void PhotoComponent::mouseDown(const juce::MouseEvent &e)
{
    tell("photomousedown", e);
    mousedown = true;
    if (!content || content->cells.empty())
        return;
    content->setSelected(index);
    if (content->draglist)
        object_method(content->draglist, sym("mouse"), L(index), L(1));
}

void PhotoComponent::mouseUp(const juce::MouseEvent &e)
{
    tell("photomouseup", e);
    mousedown = dragging = false;
    if (content && content->draglist)
        object_method(content->draglist, sym("mouse"), L(index), L(0));
    repaint();
}

void PhotoComponent::mouseDrag(const juce::MouseEvent &e)
{
    // An owner that handles drags itself gets every move, and the draglist's drag below is never
    // started.
    if (owner && zgetfn(owner, sym("photomousedrag"))) {
        tell("photomousedrag", e);
        return;
    }
    // Drag events repeat while the mouse moves; the dragging flag lets one press start at most one
    // drag.
    if (dragging || !mousedown || !e.mouseWasDraggedSinceMouseDown() || !content || !content->draglist)
        return;
    dragging = true;
    // The draglist answers through this pointer; if it stays null there is nothing to drag.
    t_object *o = nullptr;
    object_method(content->draglist, sym("getdrag"), L(index), &o);
    if (!o)
        return;
    t_jdrag *d = jdrag_new();
    jdrag_addsource(d, o, 0);
    auto *container = juce::DragAndDropContainer::findParentDragContainerFor(this);
    if (!container)
        return;
    // Cells are laid out square, so the height serves for both sides.
    juce::Image image(juce::Image::ARGB, getHeight(), getHeight(), true);
    {
        juce::Graphics g(image);
        paintCell(g, getWidth(), getHeight(), -1);
    }
    image.multiplyAllAlphas(0.6f);
    // The negated position keeps the grabbed point under the cursor: a grab at (20, 30) puts the
    // picture's corner at (−20, −30) from the mouse.
    const juce::Point<int> offset = -e.getPosition();
    container->startDragging(juce::String(jdrag_tostring(d)), this, juce::ScaledImage(image), true, &offset);
}

// ---------------------------------------------------------------- the content

PhotoGridContentComponent::PhotoGridContentComponent(t_object *d, t_object *o, t_object *v)
    : draglist(d), owner(o), view(v)
{
}

// Starts from transparent black, so a missing attribute or missing components count as 0. The
// attribute call allocates the atoms, which are freed here.
void PhotoGridContentComponent::paint(juce::Graphics &g)
{
    long ac = 0;
    t_atom *av = nullptr;
    double c[4] = {0, 0, 0, 0};
    if (draglist && object_attr_getvalueof(draglist, sym("bgcolor"), &ac, &av) == 0 && av) {
        for (long i = 0; i < ac && i < 4; i++)
            c[i] = atom_getfloat(av + i);
        sysmem_freeptr(av);
    }
    g.fillAll(juce_color_from_doubles(c[0], c[1], c[2], c[3]));
}

void PhotoGridContentComponent::fill()
{
    if (!owner)
        return;
    const long n = draglist_owner_count(owner);
    // A non-zero answer means the owner manages the content: its cells get no file name and are
    // painted by the owner.
    const bool managed = zgetfn(owner, sym("photomanagecontent")) &&
                         object_method(owner, sym("photomanagecontent")) != nullptr;
    for (long i = 0; i < n; i++) {
        std::string file;
        int16_t id = 0;
        if (!managed) {
            t_symbol *s = draglist_owner_item(owner, i);
            char name[MAX_PATH_CHARS];
            // The item is first taken as a full path and, if that fails, looked up by name in the
            // search path. When both fail the cell is still made, without a file, so cell and item
            // indices stay in step.
            if (path_frompathname(s->name, &id, name) == 0) {
                file = name;
            } else {
                std::snprintf(name, 513, "%s", s->name);
                t_fourcc type = 0;
                if (locatefile_extended(name, &id, &type, nullptr, 0) == 0)
                    file = name;
                else
                    id = 0;
            }
        }
        auto cell = std::make_unique<PhotoComponent>(this, owner, int(cells.size()), file, id);
        // Adding a child does not transfer ownership; the cells vector owns it.
        addAndMakeVisible(cell.get());
        cells.push_back(std::move(cell));
        layout(getParentWidth() > 0 ? getParentWidth() : getWidth());
    }
}

// Columns are 80 wide or a little more, and there are at least two. A width of 400 gives 5 columns
// of 80, 250 gives 3 of 83, and 100 gives 2 of 50. Seven cells at width 400 need (7 + 4) / 5 = 2
// rows, so the content is 160 high; it is never lower than 100.
void PhotoGridContentComponent::layout(int vw)
{
    columns = vw >= 101 && vw / 80 >= 3 ? vw / 80 : 2;
    const int n = int(cells.size()), rows = (n + columns - 1) / columns, s = vw / columns;
    setSize(vw, std::max(100, s * rows));
    for (int i = 0; i < n; i++)
        cells[size_t(i)]->setBounds((i % columns) * s, (i / columns) * s, s, s);
}

// Repaints the old and the new cell. The range check skips −1 and an index left over from a longer
// list.
void PhotoGridContentComponent::setSelected(int index)
{
    const int old = selected;
    selected = index;
    for (int i : {old, index})
        if (i >= 0 && size_t(i) < cells.size())
            cells[size_t(i)]->repaint();
}

// ---------------------------------------------------------------- the viewport

PhotoGridComponent::PhotoGridComponent(t_object *d, t_object *o, t_object *v) : inner(d, o, v)
{
    setScrollBarsShown(true, false);
    // False because the content is a member, which the viewport must not delete.
    setViewedComponent(&inner, false);
    inner.fill();
}

void PhotoGridComponent::resized()
{
    juce::Viewport::resized();
    inner.layout(getWidth());
}

// Emptied first: appending to the cells there would show every item twice.
void PhotoGridComponent::regenerate()
{
    // The selection is kept by position, not by item: with 3 items left, index 3 is dropped and
    // index 2 stays.
    if (inner.selected >= int(draglist_owner_count(inner.owner)))
        inner.selected = -1;
    inner.cells.clear();
    inner.fill();
    // Needed for an empty list too, as fill lays out only when it adds a cell.
    inner.layout(getWidth());
}
