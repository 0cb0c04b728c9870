/*
 * Lists an owner's items as the rows of a flat tree under a hidden root. The rows are a snapshot:
 * regenerateTree asks the owner for the count and each path, so it has to be called again when the
 * items change. Row height is read from the list instead, so a new size needs no rebuild. The two
 * draglist_owner functions wrap the owner's messages and are shared with the photo grid.
 */
#include "patcher/frame/browserviews/PlaylistComponent.h"

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

class PlaylistItem : public juce::TreeViewItem
{
  public:
    PlaylistItem(PlaylistComponent &l, juce::String t) : list(l), text(std::move(t)) {}
    bool mightContainSubItems() override { return false; }
    // Fractions are cut off: a size of 30.7 gives rows of 30.
    int getItemHeight() const override { return int(list.getItemSize()); }
    void paintItem(juce::Graphics &g, int width, int height) override
    {
        if (isSelected())
            g.fillAll(juce::Colour(0x405a8fd0));
        g.setColour(juce::Colours::black);
        g.setFont(juce::Font(13.0f));
        g.drawText(text, 4, 0, width - 8, height, juce::Justification::centredLeft);
    }
    PlaylistComponent &list;
    juce::String text;
};

class RootItem : public juce::TreeViewItem
{
  public:
    bool mightContainSubItems() override { return true; }
};

} // namespace

// An owner that is null or lacks the method counts as empty, so callers can loop without checking.
long draglist_owner_count(t_object *owner)
{
    if (!owner || !zgetfn(owner, sym("getnumitems")))
        return 0;
    return long(reinterpret_cast<intptr_t>(object_method(owner, sym("getnumitems"))));
}

// Never returns null, which lets callers read the symbol's name directly.
t_symbol *draglist_owner_item(t_object *owner, long index)
{
    if (!owner || !zgetfn(owner, sym("getitem_source")))
        return sym("");
    auto *s = static_cast<t_symbol *>(
        object_method(owner, sym("getitem_source"), reinterpret_cast<void *>(intptr_t(index))));
    return s ? s : sym("");
}

PlaylistComponent::PlaylistComponent(t_object *v, t_object *l, t_object *o)
    : juce::TreeView("playlist"), view(v), list(l), owner(o), root(std::make_unique<RootItem>())
{
    setRootItem(root.get());
    setRootItemVisible(false);
    regenerateTree();
}

PlaylistComponent::~PlaylistComponent()
{
    // The tree view does not own its root, and the root member is destroyed before the base class,
    // so it is detached first.
    setRootItem(nullptr);
}

void PlaylistComponent::regenerateTree()
{
    // Deletes the old rows as well, so pointers to them must not be kept across a rebuild.
    root->clearSubItems();
    const long n = draglist_owner_count(owner);
    for (long i = 0; i < n; i++) {
        const juce::String path = juce::String::fromUTF8(draglist_owner_item(owner, i)->name);
        // Only the part after the last slash is shown: "a/b/c.wav" becomes "c.wav", and a name
        // without a slash stays whole. The root takes ownership of the row.
        root->addSubItem(new PlaylistItem(*this, path.fromLastOccurrenceOf("/", false, false)));
    }
    // The root is hidden and cannot be opened by hand; closed, it would show no rows.
    root->setOpen(true);
    root->treeHasChanged();
}

void PlaylistComponent::repaintItem(int index)
{
    // An index out of range gives null and is ignored.
    if (juce::TreeViewItem *item = root->getSubItem(index))
        item->repaintItem();
}

void PlaylistComponent::setItemSize(double size)
{
    itemSize = size;
    root->treeHasChanged();
}

void PlaylistComponent::setBackground(juce::Colour c)
{
    background = c;
    repaint();
}

void PlaylistComponent::paint(juce::Graphics &g)
{
    // Goes first so that the tree paints over it.
    g.fillAll(background);
    juce::TreeView::paint(g);
}
