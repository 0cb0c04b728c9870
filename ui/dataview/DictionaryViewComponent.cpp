/*
 * Shows the dictionary registered under a box's name as a tree of striped rows, one for each entry
 * that can be shown. Each rebuild clones the dictionary, walks the clone recursively into branch
 * and leaf items under a hidden root, then frees the clone, so no item may keep a pointer into it.
 * Nested dictionaries and arrays that contain objects become branches; plain values and flat
 * arrays become single rows. The items paint themselves and read their colours from the box each
 * time.
 */
#include "ui/dataview/DictionaryViewComponent.h"

#include "graphics/font_internal.h"
#include "graphics/jgraphics_juce.h"
#include "kiv_atomtext.h"
#include "kiv_dictionary.h"
#include "kiv_dictobj.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace
{

constexpr int k_rowheight = 20;
constexpr float k_fontsize = 13;

// Decodes as UTF-8, and turns a null pointer into an empty string, so callers can pass names and
// texts unchecked.
juce::String text_of(const char *s)
{
    return juce::String::fromUTF8(s ? s : "");
}

// Falls back to Arial when there is no system font symbol or its name is empty.
juce::Font system_font(bool bold)
{
    t_symbol *name = systemfontsym();
    return jfont_makefont(text_of(name && name->name[0] ? name->name : "Arial"), false, bold, k_fontsize);
}

juce::Colour colour(const t_jrgba &c)
{
    return juce_color_from_jrgba(&c);
}

// The hidden root counts as one ancestor.
int depth(const juce::TreeViewItem *item)
{
    // An entry directly under the root gives 1 and an entry inside its branch gives 2. Painting
    // and the click test both derive their offsets from this.
    int d = 0;
    for (const juce::TreeViewItem *p = item->getParentItem(); p; p = p->getParentItem())
        ++d;
    return d;
}

// Rows alternate between the two background colours across the whole row.
void paint_row(juce::Graphics &g, const t_dictview *box, const juce::TreeViewItem &item, int width,
               int height)
{
    // The row number counts visible rows from 0, so the first row gets the stripe colour, and
    // opening or closing a branch can swap the colours of the rows below it.
    g.setColour(colour(item.getRowNumberInTree() % 2 ? box->bgcolor : box->stripecolor));
    g.fillRect(0, 0, width, height);
    // The text colour is left set on purpose: both callers draw their text, and the branch its
    // triangle, without choosing a colour again.
    g.setColour(colour(box->textcolor));
}

// A row that can be opened: a nested dictionary, an array holding objects, or the hidden root. It
// draws and handles its own triangle, so the stock open/close button is overridden to paint
// nothing.
class BranchItem : public juce::TreeViewItem
{
  public:
    BranchItem(t_dictview *b, const juce::String &text) : box(b), label(text)
    {
        setDrawsInLeftMargin(true);
        setLinesDrawnForSubItems(false);
    }

    bool mightContainSubItems() override { return true; }
    // A negative width makes the row span the whole tree, which the full-width stripes rely on.
    int getItemWidth() const override { return -1; }
    int getItemHeight() const override { return k_rowheight; }
    juce::String getUniqueName() const override { return label; }
    juce::String getAccessibilityName() override { return label; }
    void paintOpenCloseButton(juce::Graphics &, const juce::Rectangle<float> &, juce::Colour, bool) override
    {
    }

    void paintItem(juce::Graphics &g, int width, int height) override
    {
        paint_row(g, box, *this, width, height);
        const int d = depth(this);
        // Labels shift 24 pixels per level: depth 1 starts at 30, depth 2 at 54.
        const int x = d ? 24 * d + 6 : 30;
        g.setFont(system_font(false));
        g.drawText(label, x, 0, std::max(0, width - x), height, juce::Justification::centredLeft, true);
        // The triangle's shift is 0 at depth 1 and 24 at depth 2, which leaves it just left of the
        // label. itemClicked computes the same shift, so the two must change together.
        const float f = d ? float(24 * d - 24) : 0.0f, h = float(height) / 2;
        juce::Path p;
        if (isOpen())
            p.addTriangle(9 + f, h - 4, 13.5f + f, h + 4, 18 + f, h - 4);
        else
            p.addTriangle(10 + f, h - 4.5f, 17 + f, h, 10 + f, h + 4.5f);
        g.fillPath(p);
    }

    void itemClicked(const juce::MouseEvent &e) override
    {
        const int d = depth(this);
        const float f = d ? float(24 * d - 24) : 0.0f;
        // Only a click in the 20 pixels around the triangle toggles the branch: x between 0 and 20
        // at depth 1, between 24 and 44 at depth 2. Clicks on the label do not open or close it.
        if (e.position.x > f && e.position.x < f + 20)
            setOpen(!isOpen());
    }

  private:
    // Not owned. It is read at every paint, so the box must outlive the items.
    t_dictview *box;
    juce::String label;
};

// A row without children, showing a key and its value: a number, a symbol, or a flat array written
// on one line.
class LeafItem : public juce::TreeViewItem
{
  public:
    LeafItem(t_dictview *b, const juce::String &k, const t_atom &a) : box(b), key(k), atom(a)
    {
        setDrawsInLeftMargin(true);
        // An array is shown after its owner's copy has gone.
        if (atom_gettype(&atom) == A_OBJ && atom_getobj(&atom) &&
            object_classname(static_cast<t_object *>(atom_getobj(&atom))) == gensym("atomarray"))
            atom_setobj(&atom, atomarray_duplicate(static_cast<t_atomarray *>(atom_getobj(&atom))));
        else if (atom_gettype(&atom) == A_OBJ)
            atom_setobj(&atom, nullptr);
    }
    // Frees the duplicate made in the constructor; an object atom here is never the caller's own
    // array.
    ~LeafItem() override
    {
        if (atom_gettype(&atom) == A_OBJ && atom_getobj(&atom))
            object_free(atom_getobj(&atom));
    }

    bool mightContainSubItems() override { return false; }
    int getItemWidth() const override { return -1; }
    int getItemHeight() const override { return k_rowheight; }
    juce::String getUniqueName() const override { return key + key; }
    // What the row reads.
    juce::String getAccessibilityName() override { return key + ": " + valueText(); }
    void itemClicked(const juce::MouseEvent &) override {}
    void itemDoubleClicked(const juce::MouseEvent &) override {}
    juce::var getDragSourceDescription() override { return {}; }

    juce::String keyText() const { return key; }
    juce::String valueText() const
    {
        // Array elements are joined with spaces, so 1, 2 and 3 read "1 2 3". A null or unreadable
        // array gives an empty text.
        if (atom_gettype(&atom) == A_OBJ) {
            long ac = 0;
            t_atom *av = nullptr;
            juce::StringArray parts;
            if (atom_getobj(&atom) &&
                atomarray_getatoms(static_cast<t_atomarray *>(atom_getobj(&atom)), &ac, &av) == 0)
                for (long i = 0; i < ac; ++i)
                    parts.add(text_of(atom_string(av + i)));
            return parts.joinIntoString(" ");
        }
        char *text = nullptr;
        long size = 0;
        // The formatter takes a non-const atom, so this const method hands it a copy. The buffer
        // it allocates is freed below, once its text has been copied.
        t_atom a = atom;
        juce::String out;
        if (atom_gettext(1, &a, &size, &text, 0) == 0 && text)
            out = text_of(text);
        if (text)
            sysmem_freeptr(text);
        return out;
    }

    void paintItem(juce::Graphics &g, int width, int height) override
    {
        paint_row(g, box, *this, width, height);
        const int d = depth(this);
        const int x = d ? 24 * d - 19 : 5;
        char head[512];
        // A key too long for the buffer is cut here, for painting only; the accessible name keeps
        // it whole.
        std::snprintf(head, sizeof head, "%s: ", key.toRawUTF8());
        const juce::Font plain = system_font(false), bold = system_font(true);
        g.setFont(plain);
        const juce::String keytext = text_of(head);
        g.drawText(keytext, x, 0, std::max(0, width - x), height, juce::Justification::centredLeft, true);
        // The key is measured in the plain font it was drawn with, so the bold value starts right
        // where the key ends.
        const int vx = x + juce::roundToInt(plain.getStringWidthFloat(keytext));
        g.setFont(bold);
        g.drawText(valueText(), vx, 0, std::max(0, width - vx), height, juce::Justification::centredLeft,
                   true);
    }

  private:
    t_dictview *box;
    juce::String key;
    // After construction an object atom is either null or an atomarray that belongs to this row.
    t_atom atom;
};

// Class names are interned symbols, so comparing pointers is enough. A null object matches no
// class.
bool is_class(t_object *o, const char *name)
{
    return o && object_classname(o) == gensym(name);
}

} // namespace

// Tells whether an array can be shown as one row, which holds when none of its atoms is an object.
// An empty array counts as flat.
bool atomarray_terminalsonly(t_atomarray *a)
{
    long ac = 0;
    t_atom *av = nullptr;
    // Null or unreadable arrays also answer true, which sends them to a leaf with an empty value
    // and spares the caller from walking them.
    if (!a || atomarray_getatoms(a, &ac, &av) != 0)
        return true;
    for (long i = 0; i < ac; ++i)
        if (atom_gettype(av + i) == A_OBJ)
            return false;
    return true;
}

DictionaryViewComponent::DictionaryViewComponent(t_dictview *b) : box(b)
{
    // The root must exist before showTreeView, which hands it to the tree, and the tree before
    // regenerateTree, which scrolls it.
    root = std::make_unique<BranchItem>(box, "root");
    showTreeView();
    root->setOpen(true);
    regenerateTree();
}

DictionaryViewComponent::~DictionaryViewComponent()
{
    // The tree does not own its root, so it lets go of it here before either one is destroyed.
    tree->setRootItem(nullptr);
}

void DictionaryViewComponent::showTreeView()
{
    tree = std::make_unique<juce::TreeView>();
    // Rows indent themselves by depth. An indent added by the tree would move the click positions
    // away from the painted triangles.
    tree->setIndentSize(0);
    // Branches start open, so a rebuilt tree comes up fully expanded.
    tree->setDefaultOpenness(true);
    tree->setRootItem(root.get());
    tree->setRootItemVisible(false);
    tree->setMultiSelectEnabled(false);
    tree->setColour(juce::TreeView::backgroundColourId, juce::Colours::transparentBlack);
    addAndMakeVisible(*tree);
    tree->setBounds(getLocalBounds());
}

// Rebuilds all rows from the dictionary's current content and scrolls back to the top. With no
// name, or no dictionary registered under it, the tree is left empty.
void DictionaryViewComponent::regenerateTree()
{
    root->clearSubItems();
    t_symbol *name = nullptr;
    {
        // The lock covers only the reading of the name, and is not held during the lookup, the
        // cloning or the building of rows.
        std::lock_guard<std::mutex> hold(*box->lock);
        name = box->name;
    }
    if (name && name->name[0])
        if (t_dictionary *d = dictobj_findregistered_retain(name)) {
            // The retained dictionary is released as soon as it is cloned, even if cloning failed,
            // and the rows are then built from the private copy.
            t_dictionary *copy = dictionary_clone(d);
            dictobj_release(d);
            if (copy) {
                addDictionaryToItem(copy, root.get());
                object_free(copy);
            }
        }
    root->treeHasChanged();
    if (juce::Viewport *v = tree->getViewport())
        v->setViewPosition(0, 0);
}

// Adds one item per entry in the dictionary's own key order, calling itself for nested
// dictionaries. An entry that cannot be read is skipped, and an object that is neither a
// dictionary nor an atomarray gets a warning instead of a row.
void DictionaryViewComponent::addDictionaryToItem(t_dictionary *d, juce::TreeViewItem *parent)
{
    long count = 0;
    t_symbol **keys = nullptr;
    if (dictionary_getkeys_ordered(d, &count, &keys) != 0)
        return;
    for (long i = 0; i < count; ++i) {
        t_atom a;
        if (dictionary_getatom(d, keys[i], &a) != 0)
            continue;
        const juce::String key = text_of(keys[i]->name);
        switch (atom_gettype(&a)) {
        case A_LONG:
        case A_FLOAT:
        case A_SYM:
            parent->addSubItem(new LeafItem(box, key, a));
            break;
        case A_OBJ: {
            auto *o = static_cast<t_object *>(atom_getobj(&a));
            if (is_class(o, "dictionary")) {
                auto *branch = new BranchItem(box, key);
                parent->addSubItem(branch);
                addDictionaryToItem(reinterpret_cast<t_dictionary *>(o), branch);
            } else if (is_class(o, "atomarray"))
                addAtomArrayToItem(reinterpret_cast<t_atomarray *>(o), key, parent);
            else
                object_warn(&box->b.ob, "unknown dictionary element type %s",
                            o ? object_classname(o)->name : "(null)");
            break;
        }
        default:
            break;
        }
    }
    if (keys)
        dictionary_freekeys(d, count, keys);
}

// A flat array becomes one leaf; otherwise it becomes a branch with an item per element. For
// instance, key "pts" holding 5 and a dictionary gives the branch "pts (2)" with the leaf "1: 5"
// and the branch "2".
void DictionaryViewComponent::addAtomArrayToItem(t_atomarray *a, const juce::String &label,
                                                 juce::TreeViewItem *parent)
{
    if (atomarray_terminalsonly(a)) {
        t_atom whole;
        atom_setobj(&whole, a);
        parent->addSubItem(new LeafItem(box, label, whole));
        return;
    }
    long ac = 0;
    t_atom *av = nullptr;
    // The result needs no check: the flat test above already answered true for a null or
    // unreadable array.
    atomarray_getatoms(a, &ac, &av);
    auto *branch = new BranchItem(box, label + " (" + juce::String(ac) + ")");
    parent->addSubItem(branch);
    for (long i = 0; i < ac; ++i) {
        char position[32];
        // Positions count from 1. An element of a type not handled below gets no row but still
        // uses up its number and counts in the branch's total.
        std::snprintf(position, sizeof position, "%ld", i + 1);
        const juce::String at(position);
        t_atom *v = av + i;
        switch (atom_gettype(v)) {
        case A_LONG:
        case A_FLOAT:
        case A_SYM:
            branch->addSubItem(new LeafItem(box, at, *v));
            break;
        case A_OBJ: {
            auto *o = static_cast<t_object *>(atom_getobj(v));
            t_atom shown;
            if (!o) {
                atom_setsym(&shown, gensym("<empty>"));
                branch->addSubItem(new LeafItem(box, at, shown));
            } else if (is_class(o, "dictionary")) {
                auto *sub = new BranchItem(box, at);
                branch->addSubItem(sub);
                addDictionaryToItem(reinterpret_cast<t_dictionary *>(o), sub);
            } else if (is_class(o, "atomarray"))
                addAtomArrayToItem(reinterpret_cast<t_atomarray *>(o), at, branch);
            else if (is_class(o, "string")) {
                const char *text = string_getptr(reinterpret_cast<t_string *>(o));
                // Long strings are cut to 255 bytes before being turned into a symbol for the
                // leaf.
                const std::string cut = std::string(text ? text : "").substr(0, 255);
                atom_setsym(&shown, gensym(cut.c_str()));
                branch->addSubItem(new LeafItem(box, at, shown));
            } else {
                char name[256];
                // Objects of other classes are shown by their class name in angle brackets, so
                // their position stays visible.
                std::snprintf(name, sizeof name, "<%s>", object_classname(o)->name);
                atom_setsym(&shown, gensym(name));
                branch->addSubItem(new LeafItem(box, at, shown));
            }
            break;
        }
        default:
            break;
        }
    }
}

void DictionaryViewComponent::paint(juce::Graphics &g)
{
    // The tree's own background is transparent, so this colour shows wherever no row is painted,
    // such as below the last one.
    g.fillAll(colour(box->bgcolor));
}

void DictionaryViewComponent::resized()
{
    tree->setBounds(getLocalBounds());
}
