/*
 * Shows a project object as a tree of category headers with item rows, and hands clicks, keys,
 * menus, drags and drops back to that object as named messages. rebuild() asks the project for its
 * categories and items, applies the box's filter text and the project's sort mode, and makes new
 * tree items. The tree items hold only symbols: a row asks the project for its text, kind and
 * flags when it paints. Since a rebuild deletes the category and item rows, pointers to them must
 * not be kept across one; the selection is therefore handed to the project before and asked back
 * after.
 */
#include "ui/dataview/ProjectViewComponent.h"

#include "graphics/font_internal.h"
#include "graphics/jgraphics_juce.h"
#include "kiv_charset.h"
#include "kiv_filekind.h"
#include "kiv_jdrag.h"
#include "kiv_jmenu.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

juce::Colour colour(const char *name)
{
    t_jrgba c{0, 0, 0, 1};
    jcolor_getcolor(sym(name), &c, nullptr);
    return juce_color_from_jrgba(&c);
}

juce::String text_of(const char *s)
{
    return juce::String::fromUTF8(s ? s : "");
}

juce::Font system_font(float size, int style)
{
    const char *name = systemfontname();
    return jfont_makefont(text_of(name && name[0] ? name : "Arial"), (style & juce::Font::italic) != 0,
                          (style & juce::Font::bold) != 0, size);
}

// The key must already have been through projectview_filterkey, as the name is put through it here
// before the two are compared. An empty key lets everything pass, even a null name.
bool matches(const std::string &key, t_symbol *name)
{
    return key.empty() || (name && projectview_filterkey(name->name).find(key) != std::string::npos);
}

// Answers of the project's item-name queries: the names, the atoms freed.
std::vector<t_symbol *> names_of(t_object *project, const char *message, t_symbol *category)
{
    std::vector<t_symbol *> names;
    long count = 0;
    t_atom *atoms = nullptr;
    // object_method returns a pointer, so the error code is read back from its bits; 0 means the
    // answers are valid.
    const long err =
        long(reinterpret_cast<intptr_t>(object_method(project, sym(message), category, &count, &atoms)));
    if (err == 0)
        for (long i = 0; i < count && atoms; i++)
            if (atom_gettype(atoms + i) == A_SYM)
                names.push_back(atom_getsym(atoms + i));
    // The array is released even when the query reported an error but had already filled it.
    if (atoms)
        sysmem_freeptr(atoms);
    return names;
}

void paint_row_background(juce::Graphics &g, juce::TreeViewItem &item, int w, int h)
{
    juce::TreeView *tree = item.getOwnerView();
    if (item.isSelected()) {
        // Focus on a child of the tree counts too; without it the selection is drawn at half
        // strength.
        const bool focused = tree && (tree->hasKeyboardFocus(true));
        g.setColour(colour("inspector_selectedrow").withMultipliedAlpha(focused ? 1.0f : 0.5f));
    } else {
        g.setColour(colour(item.getRowNumberInTree() % 2 ? "refbar_stripe2" : "inspector_background"));
    }
    g.fillRect(0, 0, w, h);
}

// Shows the entries as a menu and gives chosen the index of the picked one. An entry "-" is a
// separator, and one starting with "(" is shown disabled without that sign. Both still use up an
// index: in {"Open", "-", "(Rename", "Delete"}, "Delete" has the id 4 and chosen gets 3, its place
// in the list. Ids start at 1 because the menu reports 0 when it is dismissed.
void show_menu(ProjectViewComponent &owner, std::vector<t_symbol *> entries, juce::Point<int> screen,
               std::function<void(long)> chosen)
{
    juce::PopupMenu menu;
    for (size_t i = 0; i < entries.size(); i++) {
        const char *t = entries[i] ? entries[i]->name : "";
        if (!std::strcmp(t, "-"))
            menu.addSeparator();
        else if (t[0] == '(')
            menu.addItem(int(i) + 1, text_of(t + 1), false);
        else
            menu.addItem(int(i) + 1, text_of(t));
    }
    // The menu returns at once and answers later, by which time the component may be gone; the
    // choice is then dropped.
    juce::Component::SafePointer<ProjectViewComponent> safe(&owner);
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetScreenArea({screen.x, screen.y, 1, 1}),
                       [safe, chosen](int id) {
                           if (safe && id > 0)
                               chosen(id - 1);
                       });
}

// Copies the symbols into a vector and releases the array, so the caller must not use entries
// afterwards. A null array gives an empty list whatever the count says.
std::vector<t_symbol *> take_entries(long count, t_symbol **entries)
{
    std::vector<t_symbol *> out(entries, entries + (entries ? count : 0));
    if (entries)
        sysmem_freeptr(entries);
    return out;
}

class ProjectItem;

// Serves both as the hidden root, which has a null category and no height, and as the visible
// header of one category. The root flag keeps the former from being selected, clicked or dragged.
class ProjectCategoryHeaderItem : public juce::TreeViewItem
{
  public:
    ProjectCategoryHeaderItem(ProjectViewComponent &o, t_symbol *c, bool isRoot)
        : owner(o), category(c), root(isRoot)
    {
    }
    bool mightContainSubItems() override { return true; }
    int getItemHeight() const override { return root ? 0 : 24; }
    juce::String getUniqueName() const override { return text_of(category ? category->name : "root"); }
    bool canBeSelected() const override { return !root; }

    void paintItem(juce::Graphics &g, int w, int h) override
    {
        g.setColour(colour("inspector_header_background"));
        g.fillRect(0, 0, w, h);
        g.setColour(colour("inspector_headerline"));
        g.fillRect(0, 0, w, 1);
        const float c = float(h) / 2;
        juce::Path p;
        if (isOpen())
            p.addTriangle(9, c - 4, 13.5f, c + 4, 18, c - 4);
        else
            p.addTriangle(10, c - 4.5f, 17, c, 10, c + 4.5f);
        g.setColour(juce::Colours::white);
        g.fillPath(p);
        char *title = nullptr;
        object_method(owner.project(), sym("getcategoryheadername"), category, &title);
        g.setColour(colour("kivwindow_posttext"));
        g.setFont(system_font(15, juce::Font::bold));
        g.drawText(text_of(title), 29, 0, std::max(0, w - 29), h, juce::Justification::centredLeft, true);
    }

    void itemClicked(const juce::MouseEvent &e) override;
    void itemSelectionChanged(bool now) override
    {
        if (now && !root)
            object_method(owner.project(), sym("headeritemselected"), category);
    }

    juce::var getDragSourceDescription() override;

    // The first item's name, or none.
    t_symbol *firstName() const;
    // The name of the item at an insertion index, from a fresh answer.
    t_symbol *nameAt(int index) const
    {
        // An insertion index past the last item gives null, so a drop at the end names no item.
        const std::vector<t_symbol *> names = names_of(owner.project(), "getitemsforcategory", category);
        return index >= 0 && index < int(names.size()) ? names[size_t(index)] : nullptr;
    }

    static juce::StringArray conformed(const juce::StringArray &files) { return files; }

    bool isInterestedInFileDrag(const juce::StringArray &files) override
    {
        // The root takes files of any kind, which lets them be dropped when there are no
        // categories to aim at; the project decides in filesDropped.
        if (root)
            return true;
        std::vector<t_atom> atoms = file_atoms(files);
        // The count travels as a pointer-sized integer, as do the other numbers passed through
        // object_method here.
        return object_method(owner.project(), sym("candropfiles"), category, firstName(),
                             reinterpret_cast<void *>(intptr_t(atoms.size())), atoms.data()) != nullptr;
    }
    void filesDropped(const juce::StringArray &files, int insertIndex) override
    {
        std::vector<t_atom> atoms = file_atoms(files);
        // A drop on the root names neither category nor item and leaves the placing to the
        // project.
        t_symbol *cat = root ? nullptr : category;
        t_symbol *name = root ? nullptr : nameAt(insertIndex);
        // A nonzero answer means the project took the files. The rebuild deletes this header
        // unless it is the root, so no member may be touched after it.
        if (object_method(owner.project(), sym("dropfiles"), cat, name,
                          reinterpret_cast<void *>(intptr_t(atoms.size())), atoms.data()))
            owner.rebuild();
    }
    bool isInterestedInDragSource(const juce::DragAndDropTarget::SourceDetails &details) override
    {
        // Unlike files, a drag from inside the program needs a category to land in.
        if (root)
            return false;
        t_jdrag *drag = jdrag_fromstring(details.description.toString().toRawUTF8(), 0);
        return drag && object_method(owner.project(), sym("item_acceptsdrag"), category, firstName(), drag);
    }
    void itemDropped(const juce::DragAndDropTarget::SourceDetails &details, int insertIndex) override
    {
        t_jdrag *drag = jdrag_fromstring(details.description.toString().toRawUTF8(), 0);
        // As in filesDropped, rebuild() deletes this header and has to come last.
        if (drag && object_method(owner.project(), sym("item_dragdrop"), category, nameAt(insertIndex), drag))
            owner.rebuild();
    }

    t_symbol *categoryRef() const { return category; }

  private:
    static std::vector<t_atom> file_atoms(const juce::StringArray &files)
    {
        std::vector<t_atom> atoms(size_t(files.size()));
        for (int i = 0; i < files.size(); i++) {
            char *conformed = nullptr;
            long size = 0;
            const char *raw = files[i].toRawUTF8();
            // The path is used in its conformed spelling, or as given when conforming fails or
            // yields nothing.
            t_symbol *s = kivstring_conform(raw, long(std::strlen(raw)), &conformed, &size) == 0 && conformed
                              ? sym(conformed)
                              : sym(raw);
            if (conformed)
                sysmem_freeptr(conformed);
            atom_setsym(&atoms[size_t(i)], s);
        }
        return atoms;
    }

    ProjectViewComponent &owner;
    t_symbol *category;
    bool root;
};

// One row for an item, used at two levels: directly under a header, or nested under another item
// that brought it in. A nested row may carry a category other than that of the header above it.
class ProjectItem : public juce::TreeViewItem
{
  public:
    ProjectItem(ProjectViewComponent &o, t_symbol *c, t_symbol *n) : owner(o), category(c), name(n) {}
    bool mightContainSubItems() override { return getNumSubItems() > 0; }
    int getItemHeight() const override { return int(std::lround(projectview_rowheight())); }
    juce::String getUniqueName() const override { return text_of(name ? name->name : ""); }

    void paintItem(juce::Graphics &g, int w, int h) override
    {
        paint_row_background(g, *this, w, h);
        char *text = nullptr;
        t_symbol *kind = nullptr;
        long flags = 0;
        // The flags steer the look: 1 bold, 2 an item listed in its own right, 4 upright instead
        // of italic, 8 error colour, 16 warning colour, 32 a dark red frame. With 6 the text is
        // plain, upright and at full strength; with 0 it is italic and dimmed.
        object_method(owner.project(), sym("getitemincategory"), category, name, &text, &kind, &flags);
        if (flags & 32) {
            g.setColour(juce::Colour::fromFloatRGBA(0.55f, 0, 0, 1));
            g.drawRect(0, 0, w, h, 2);
        }
        const bool flat = owner.flat();
        const bool explicit_ = flags & 2;
        // The arrow only shows where there is something to open; a flat view has no nested rows.
        if (!flat && getNumSubItems() > 0) {
            const float c = float(h) / 2;
            juce::Path p;
            if (isOpen()) {
                p.startNewSubPath(10.5f, c - 2);
                p.lineTo(13.5f, c + 2);
                p.lineTo(16.5f, c - 2);
            } else {
                p.startNewSubPath(11, c - 2.5f);
                p.lineTo(16, c);
                p.lineTo(11, c + 2.5f);
            }
            g.setColour(juce::Colours::white);
            g.strokePath(p, juce::PathStrokeType(1));
        }
        // The tree's own indent is 0, so nesting is drawn by shifting the contents: icon at 26 and
        // text at 48, or 36 and 58 for a nested row. The text thus starts 22 pixels after the
        // icon's left edge in both cases.
        paintIcon(g, kind, flat || explicit_ ? 26 : 36);
        juce::Colour tc = colour("kivwindow_posttext");
        if (flags & 8)
            tc = colour("kivwindow_errortext");
        // Tested after the error flag, so a row with both, 8 + 16 = 24, gets the warning colour.
        if (flags & 16)
            tc = colour("kivwindow_warningtext");
        if (!explicit_)
            tc = tc.withMultipliedAlpha(0.7f);
        const int tx = explicit_ ? 48 : (flat ? 48 : 58);
        int style = (flags & 1) ? juce::Font::bold : juce::Font::plain;
        if (!(flags & 4))
            style |= juce::Font::italic;
        g.setColour(tc);
        g.setFont(system_font(13, style));
        g.drawText(text_of(text).substring(0, 2048), tx, 0, std::max(0, w - tx), h,
                   juce::Justification::centredLeft, true);
    }

    void itemClicked(const juce::MouseEvent &e) override
    {
        owner.tree().repaint();
        // The menu branch returns early, so a popup click neither opens or closes the row nor is
        // reported as an item click.
        if (e.mods.isPopupMenu()) {
            long count = 0;
            t_symbol **entries = nullptr;
            object_method(owner.project(), sym("getcontextualmenu"), category, name, &count, &entries);
            std::vector<t_symbol *> items = take_entries(count, entries);
            if (items.empty() || !owner.patcherView())
                return;
            // The callback gets copies of the symbols instead of this item, which a rebuild may
            // delete while the menu is open.
            t_object *project = owner.project();
            t_symbol *c = category, *n = name;
            show_menu(owner, items, e.getScreenPosition(), [project, c, n](long chosen) {
                object_method(project, sym("contextualmenuresult"), c, n, reinterpret_cast<void *>(chosen));
            });
            return;
        }
        // The left 24 pixels hold the arrow and act as the open button, since the tree's own
        // buttons are turned off. The click is still reported to the project below.
        if (e.x < 24)
            setOpen(!isOpen());
        object_method(owner.project(), sym("categoryitemclicked"), category, name, nullptr);
    }
    void itemDoubleClicked(const juce::MouseEvent &) override
    {
        object_method(owner.project(), sym("categoryitemdoubleclicked"), category, name);
    }
    // Losing the selection sends null for both symbols. When the selection moves, the project can
    // therefore get this empty message as well as the one for the new row.
    void itemSelectionChanged(bool now) override
    {
        if (now)
            object_method(owner.project(), sym("categoryitemselected"), category, name);
        else
            object_method(owner.project(), sym("categoryitemselected"), nullptr, nullptr);
    }
    juce::var getDragSourceDescription() override { return describeDrag(owner, category, name); }
    juce::String getTooltip() override
    {
        char *text = nullptr;
        object_method(owner.project(), sym("getitempathname"), category, name, &text);
        return text_of(text);
    }

    // Describes a dragged row as a drag of the view's own box: the project supplies a name and a
    // role, which are stored on the box before it is added as the source. The box holds one such
    // pair, so each new drag overwrites the last. An empty result, when the project declines or no
    // drag object can be made, starts no drag.
    static juce::var describeDrag(ProjectViewComponent &owner, t_symbol *category, t_symbol *name)
    {
        t_symbol *outname = nullptr, *role = nullptr;
        if (!object_method(owner.project(), sym("getdragdescription"), category, name, &outname, &role))
            return {};
        t_projectview *x = owner.box();
        x->dragrole = role ? role : sym("");
        object_method(&x->b.ob, sym("setname"), outname ? outname : sym(""));
        t_jdrag *drag = jdrag_new();
        if (!drag)
            return {};
        jdrag_addsource(drag, &x->b.ob, 0);
        const char *t = jdrag_tostring(drag);
        return text_of(t);
    }

    t_symbol *categoryRef() const { return category; }
    t_symbol *itemName() const { return name; }

  private:
    void paintIcon(juce::Graphics &g, t_symbol *kind, int x)
    {
        const juce::Image icon = jgraphics_filekind_image(kind);
        // Without an image the space stays blank and the text keeps its place.
        if (!icon.isNull())
            g.drawImage(icon, juce::Rectangle<float>(float(x), 4, 16, 16));
    }

    ProjectViewComponent &owner;
    t_symbol *category;
    t_symbol *name;
};

// Works like the click on an item row, but with the header's own messages and only the category to
// name the target. The hidden root ignores clicks.
void ProjectCategoryHeaderItem::itemClicked(const juce::MouseEvent &e)
{
    if (root)
        return;
    owner.tree().repaint();
    if (e.mods.isPopupMenu()) {
        long count = 0;
        t_symbol **entries = nullptr;
        object_method(owner.project(), sym("getheadercontextualmenu"), category, &count, &entries);
        std::vector<t_symbol *> items = take_entries(count, entries);
        if (items.empty() || !owner.patcherView())
            return;
        t_object *project = owner.project();
        t_symbol *c = category;
        show_menu(owner, items, e.getScreenPosition(), [project, c](long chosen) {
            object_method(project, sym("headercontextualmenuresult"), c, reinterpret_cast<void *>(chosen));
        });
        return;
    }
    if (e.x < 24)
        setOpen(!isOpen());
    object_method(owner.project(), sym("headeritemclicked"), category);
}

// Defined after ProjectItem because the cast needs the complete class.
t_symbol *ProjectCategoryHeaderItem::firstName() const
{
    auto *first = getNumSubItems() > 0 ? dynamic_cast<ProjectItem *>(getSubItem(0)) : nullptr;
    return first ? first->itemName() : nullptr;
}

juce::var ProjectCategoryHeaderItem::getDragSourceDescription()
{
    // Dragging a header stands for dragging its first item; with no item the project is asked with
    // a null name.
    return root ? juce::var() : ProjectItem::describeDrag(owner, category, firstName());
}

// Items sorted by name without regard to case.
struct ProjectItemComparator {
    bool ascending;
    int compareElements(juce::TreeViewItem *a, juce::TreeViewItem *b) const
    {
        // Compares the names as stored in the symbols, not the text the project supplies for
        // painting.
        const int c = a->getUniqueName().compareIgnoreCase(b->getUniqueName());
        return ascending ? c : -c;
    }
};

} // namespace

// ---------------------------------------------------------------- the tree

ProjectViewTreeView::ProjectViewTreeView(ProjectViewComponent &o) : owner(o)
{
    // Indent, buttons, lines and selection colour are all switched off here because the items draw
    // these themselves.
    setIndentSize(0);
    // Items made by a rebuild start out open, so headers show their rows without a call to open
    // them.
    setDefaultOpenness(true);
    setRootItemVisible(false);
    setMultiSelectEnabled(false);
    setOpenCloseButtonsVisible(false);
    setColour(juce::TreeView::backgroundColourId, colour("inspector_background"));
    setColour(juce::TreeView::selectedItemBackgroundColourId, juce::Colours::transparentBlack);
    setColour(juce::TreeView::linesColourId, juce::Colours::transparentBlack);
}

juce::String ProjectViewTreeView::getTooltip()
{
    const juce::Point<int> p = getMouseXYRelative();
    // The cast fails for headers and for empty space, which therefore have no tooltip.
    if (auto *item = dynamic_cast<ProjectItem *>(getItemAt(p.y)))
        return item->getTooltip();
    return {};
}

bool ProjectViewTreeView::keyPressed(const juce::KeyPress &key)
{
    if (key.isKeyCode(juce::KeyPress::deleteKey) || key.isKeyCode(juce::KeyPress::backspaceKey)) {
        for (int i = 0; i < getNumSelectedItems(); i++)
            if (auto *item = dynamic_cast<ProjectItem *>(getSelectedItem(i))) {
                // The symbols are copied first because deselecting notifies the project, and
                // deleting may lead to a rebuild that frees the item. The selection is cleared
                // before the delete, so the project no longer has the doomed item as its selected
                // one.
                t_symbol *c = item->categoryRef(), *n = item->itemName();
                owner.deselect();
                object_method(owner.project(), sym("deleteitem"), c, n);
                break;
            }
        // False leaves the key unconsumed, so parent components still get to see it.
        return false;
    }
    return juce::TreeView::keyPressed(key);
}

// ---------------------------------------------------------------- the component

ProjectViewComponent::ProjectViewComponent(t_projectview *box, t_object *v) : x(box), view(v), treeView(*this)
{
    // The root must be in place before rebuild() fills it, and it stays the same object for the
    // life of the component; only its children are replaced.
    root = std::make_unique<ProjectCategoryHeaderItem>(*this, nullptr, true);
    treeView.setRootItem(root.get());
    addAndMakeVisible(treeView);
    // Listening to the tree and its nested children brings clicks on its empty area to mouseDown,
    // which would otherwise not hear them.
    treeView.addMouseListener(this, true);
    rebuild();
}

ProjectViewComponent::~ProjectViewComponent()
{
    treeView.removeMouseListener(this);
    // The tree keeps a plain pointer to a root it does not own, so it has to let go before the
    // root is destroyed.
    treeView.setRootItem(nullptr);
}

bool ProjectViewComponent::flat() const
{
    t_object *p = project();
    return p && object_attr_getlong(p, sym("viewmode")) != 0;
}

// Replaces the rows with what the project now answers, in this order: hand the selection to the
// project, delete the old rows, make the new ones, ask for the selection back. Without a project
// the tree is left empty.
void ProjectViewComponent::rebuild()
{
    t_object *p = project();
    const std::string key = projectview_filterkey(x && x->filtertext ? x->filtertext->name : "");
    bool restore = false;
    if (auto *sel = dynamic_cast<ProjectItem *>(treeView.getSelectedItem(0))) {
        // The project has to remember the selection, since the selected item is deleted a few
        // steps below. A selected header is not remembered.
        if (p)
            object_method(p, sym("regenerate_cacheselection"), sel->categoryRef(), sel->itemName());
        restore = true;
    }
    root->clearSubItems();
    if (p) {
        const bool isflat = flat();
        const long n = long(reinterpret_cast<intptr_t>(object_method(p, sym("getnumcategories"))));
        for (long i = 0; i < n; i++) {
            // Mode 0 keeps the order of the project's answer, 1 sorts by rising name, and any
            // other value by falling name. Nested rows are not affected and always rise.
            const long sortmode = object_attr_getlong(p, sym("sortmode"));
            auto *category = static_cast<t_symbol *>(
                object_method(p, sym("getcategoryreference"), reinterpret_cast<void *>(intptr_t(i))));
            // The flat view lists everything in a category side by side; the grouped view lists
            // only explicit items and nests the implicit ones below them.
            const std::vector<t_symbol *> names =
                names_of(p, isflat ? "getitemsforcategory" : "getexplicititemsforcategory", category);
            if (names.empty())
                continue;
            auto header = std::make_unique<ProjectCategoryHeaderItem>(*this, category, false);
            ProjectItemComparator sorter{sortmode == 1};
            ProjectItemComparator deps{true};
            for (t_symbol *name : names) {
                auto item = std::make_unique<ProjectItem>(*this, category, name);
                if (!isflat) {
                    long count = 0;
                    t_atom *atoms = nullptr;
                    // Each atom of the answer holds a pointer to a block of two symbols, the
                    // category and the name. Both the blocks and the array are this function's to
                    // release.
                    object_method(p, sym("getimplicititemsforcategoryitem"), category, name, &count, &atoms);
                    t_symbol *groupcat = nullptr;
                    std::vector<std::unique_ptr<ProjectItem>> group;
                    auto flush = [&] {
                        // Each group is kept sorted as it is collected.
                        for (auto &d : group)
                            item->addSubItemSorted(deps, d.release());
                        // The item owns the rows by now and the pointers left here are null, so
                        // this deletes no row and only readies the list for the next group.
                        group.clear();
                    };
                    for (long a = 0; a < count && atoms; a++) {
                        auto **block = static_cast<void **>(atom_getobj(atoms + a));
                        if (!block)
                            continue;
                        auto *dc = static_cast<t_symbol *>(block[0]);
                        auto *dn = static_cast<t_symbol *>(block[1]);
                        // Released before the filter test, so that blocks of rows that are
                        // filtered out are freed as well.
                        sysmem_freeptr(block);
                        if (!matches(key, dn))
                            continue;
                        // Entries are collected while the category stays the same and handed to
                        // the item when it changes. The first entry only flushes an empty group.
                        if (dc != groupcat)
                            flush();
                        groupcat = dc;
                        group.push_back(std::make_unique<ProjectItem>(*this, dc, dn));
                    }
                    // No change of category follows the last group, so it has to be added here.
                    flush();
                    if (atoms)
                        sysmem_freeptr(atoms);
                }
                // In the grouped view an item whose own name does not match stays if a nested one
                // did, because the nested rows were filtered above. In the flat view its name
                // alone decides. An item skipped here is deleted with its unique_ptr.
                if (!key.empty() && (isflat || item->getNumSubItems() == 0) && !matches(key, name))
                    continue;
                // release() passes the row to the header, which deletes it when it is itself
                // deleted.
                if (sortmode)
                    header->addSubItemSorted(sorter, item.release());
                else
                    header->addSubItem(item.release());
            }
            // A category whose items were all filtered out gets no header, which is also how a
            // filter without matches leads to the sign drawn by paintOverChildren.
            if (header->getNumSubItems() > 0)
                root->addSubItem(header.release());
        }
    }
    // Asked only once the new rows are in the tree, since there would be nothing to select before.
    if (restore && p)
        object_method(p, sym("regenerate_restoreselection"));
    treeView.repaint();
    repaint();
}

void ProjectViewComponent::rowHeightChanged()
{
    // The tree measures its rows again when its items are put back.
    treeView.setRootItem(nullptr);
    treeView.setRootItem(root.get());
    repaint();
}

int ProjectViewComponent::headerCount() const
{
    return root->getNumSubItems();
}

juce::TreeViewItem *ProjectViewComponent::rowAt(juce::Point<int> p) const
{
    // Only the height counts: a point anywhere across a row's width finds it.
    return treeView.getItemAt(p.y);
}

void ProjectViewComponent::resized()
{
    treeView.setBounds(getLocalBounds());
}

void ProjectViewComponent::paintOverChildren(juce::Graphics &g)
{
    // A view lower than 21 pixels is left without the sign, and so is one with at least one
    // header.
    if (headerCount() > 0 || getHeight() < 21)
        return;
    g.setColour(colour("toolbar_enabled_off"));
    g.setFont(system_font(96, juce::Font::bold));
    g.drawText("+", juce::Rectangle<int>(4, 0, std::max(0, getWidth() - 4), getHeight()),
               juce::Justification::centred, false);
}

void ProjectViewComponent::mouseDown(const juce::MouseEvent &e)
{
    if (!e.mods.isPopupMenu() || !view)
        return;
    // The event may come from the tree or one of its nested children, so its position is brought
    // into the tree's coordinates before a row is looked up.
    const juce::MouseEvent local = e.getEventRelativeTo(&treeView);
    // Rows show their own menus in itemClicked; only a click beside them gets the menu for adding
    // items.
    if (treeView.getItemAt(local.y))
        return;
    t_jmenu *menu = jmenu_lookup(sym("addprojectitem"));
    if (!menu)
        return;
    // The view's "popupmenu" takes the menu itself and the screen point.
    const juce::Point<int> s = e.getScreenPosition();
    object_method(view, sym("popupmenu"), menu, (void *)(intptr_t)s.x, (void *)(intptr_t)s.y);
}

// Reports the selected item row. With no selection, or with a header selected, it returns false
// and leaves both outputs as they were; either pointer may be null.
bool ProjectViewComponent::selection(t_symbol **category, t_symbol **name) const
{
    auto *sel = dynamic_cast<ProjectItem *>(treeView.getSelectedItem(0));
    if (!sel)
        return false;
    if (category)
        *category = sel->categoryRef();
    if (name)
        *name = sel->itemName();
    return true;
}

void ProjectViewComponent::restoreSelection(t_symbol *category, t_symbol *name)
{
    if (!category || !name || !name->name[0])
        return;
    // Symbols are unique per name, so comparing pointers is enough. Only rows directly under a
    // header are searched; nested ones are not found, and then the selection stays as it is.
    for (int h = 0; h < root->getNumSubItems(); h++) {
        auto *header = dynamic_cast<ProjectCategoryHeaderItem *>(root->getSubItem(h));
        if (!header || header->categoryRef() != category)
            continue;
        for (int i = 0; i < header->getNumSubItems(); i++)
            if (auto *item = dynamic_cast<ProjectItem *>(header->getSubItem(i));
                item && item->itemName() == name) {
                // Other rows are deselected, and no notice is sent, so the project is not told of
                // a selection it may have asked for itself.
                item->setSelected(true, true, juce::dontSendNotification);
                return;
            }
    }
}

void ProjectViewComponent::deselect()
{
    // Each row that loses its selection reports this through itemSelectionChanged, so the project
    // hears that nothing is selected.
    treeView.clearSelectedItems();
}
