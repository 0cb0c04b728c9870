// Pop-up menus over the toolkit's: the items are kept as they are added and
// the toolkit menu is built when the menu shows, in the menu's own colours
// and font.
#include "ui/windows/jpopupmenu.h"
#include "kiv_jwind.h"

#include "graphics/jgraphics_juce.h"
#include "ui/windows/jmenu_internal.h"

#include "kiv.h"
#include "kiv_jkeyboard.h"
#include "kiv_jmenu.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{

// Keeps each pop-up menu as a list of items plus a look holding its colours and font, and turns
// that into a toolkit menu with build when it is shown. The waiting popup functions go through
// show, which reports highlights to the item callback and returns the chosen id, or 0 for none;
// the async one destroys its menu itself. Menus made by fill_from own their submenus through
// children(), while submenus added by hand stay the caller's. The sysmenu functions are a second
// interface over the same item list. Ids must be nonzero to be told from no choice.
juce::Colour colour_of(const t_jrgba &c)
{
    // Channels are clamped to 0..1 first, because casting a negative or too large double to a byte
    // has no defined result. The cast drops the fraction: 0.5 becomes 127.5 and then 127, while
    // 1.2 is held at 1 and gives 255.
    auto ch = [](double v) { return static_cast<juce::uint8>(juce::jlimit(0.0, 1.0, v) * 255.0); };
    return juce::Colour(ch(c.red), ch(c.green), ch(c.blue), ch(c.alpha));
}

// The look of one menu: its colours and font over the program's look.
class MenuLook : public juce::LookAndFeel_V4
{
  public:
    // Empty until a standard style or a font is set; until then getPopupMenuFont answers with the
    // toolkit's font.
    std::optional<juce::Font> font;
    juce::Colour header = juce::Colours::grey;
    // Pixels left on both sides of an item's text. With 0 the toolkit's own item sizes stay as
    // they are.
    int spacing = 0;
    // The item being drawn highlighted, for the owner's item callback.
    std::function<void(const juce::String &)> onHighlight;
    // The id last reported to the owner. Show sets it back to 0 for each run and compares against
    // it, so repainting the same item does not report it again.
    long highlighted = 0;

    // Painting doubles as the signal that the highlight moved, since the toolkit passes the
    // highlight state here. One item may be painted many times while the mouse rests on it, so
    // whoever sets onHighlight must expect repeats.
    void drawPopupMenuItem(juce::Graphics &g, const juce::Rectangle<int> &area, bool separator, bool active,
                           bool highlight, bool ticked, bool submenu, const juce::String &text,
                           const juce::String &shortcut, const juce::Drawable *icon,
                           const juce::Colour *colour) override
    {
        juce::LookAndFeel_V4::drawPopupMenuItem(g, area, separator, active, highlight, ticked, submenu, text,
                                                shortcut, icon, colour);
        // An empty std::function throws when called, so menus without an item callback have to be
        // told apart here.
        if (highlight && onHighlight)
            onHighlight(text);
    }

    juce::Font getPopupMenuFont() override { return font ? *font : juce::LookAndFeel_V4::getPopupMenuFont(); }

    void getIdealPopupMenuItemSize(const juce::String &text, bool separator, int standardHeight, int &width,
                                   int &height) override
    {
        // The toolkit's sizes are taken first and stay for separators and for menus without
        // spacing. Otherwise both are replaced: a font 14 pixels high gives a height of 20 (19.6
        // rounded), and a text 60 pixels wide with a spacing of 8 gives a width of 76.
        juce::LookAndFeel_V4::getIdealPopupMenuItemSize(text, separator, standardHeight, width, height);
        if (spacing && !separator) {
            juce::Font f = getPopupMenuFont();
            height = juce::roundToInt(f.getHeight() * 1.4);
            width = f.getStringWidth(text) + 2 * spacing;
        }
    }

    void drawPopupMenuSectionHeader(juce::Graphics &g, const juce::Rectangle<int> &area,
                                    const juce::String &name) override
    {
        // The header uses the menu's own font in bold, inset 12 pixels on both sides: an area 200
        // pixels wide leaves 176 for the name, which is fitted into one line.
        g.setFont(getPopupMenuFont().boldened());
        g.setColour(header);
        g.drawFittedText(name, area.reduced(12, 0).withTrimmedTop(2), juce::Justification::centredLeft, 1);
    }
};

// One struct serves all kinds, and the kind decides what build reads: nothing for a separator, the
// text for a header, text, submenu and disabled for a submenu, and everything but submenu for a
// plain item.
struct Item {
    enum Kind { Plain, Separator, Header, Submenu } kind = Plain;
    // What the popup functions return when the item is chosen. Build ignores it for submenus, but
    // the sysmenu functions still find a submenu's item by it.
    long id = 0;
    std::string text;
    std::string shortcut;
    // Left empty, the item's text takes the colour of the look.
    std::optional<juce::Colour> colour;
    bool checked = false;
    bool disabled = false;
    juce::Image icon;
    // Borrowed: an item does not delete its submenu, and a copied item points to the same one. The
    // submenu must therefore live as long as any menu listing it may be built.
    t_jpopupmenu *submenu = nullptr;
};

std::vector<t_jpopupmenu *> &showing()
{
    static std::vector<t_jpopupmenu *> s;
    return s;
}

} // namespace

// Used through a pointer that has to stay put: built menus refer to the address of look, and the
// struct's own address is the key in children().
struct _jpopupmenu {
    std::vector<Item> items;
    MenuLook look;
    t_jpopupmenu_itemcallback callback = nullptr;
    void *owner = nullptr;
};

namespace
{

void apply_standard_style(t_jpopupmenu *m, double size)
{
    // The size is in points; the toolkit's fonts are sized in pixels, so at
    // the screen's 96 pixels an inch 10.5 points is 14 pixels, near the menu
    // bar's own type rather than two thirds of it.
    const double points = size > 0 ? size : 10.5;
    juce::Font f = juce::Font(static_cast<float>(points * 96.0 / 72.0));
    m->look.font = f;
    // A program colour is used only when the lookup answers 0; c is not read otherwise, as it may
    // be unset then. The fallbacks keep the menu readable when the names are not defined.
    auto colour = [](const char *name, juce::Colour fallback) {
        t_jrgba c;
        return jcolor_getcolor(gensym(name), &c, nullptr) == 0 ? colour_of(c) : fallback;
    };
    m->look.setColour(juce::PopupMenu::backgroundColourId,
                      colour("menu_background", juce::Colour(0xfff0f0f0)));
    m->look.setColour(juce::PopupMenu::highlightedBackgroundColourId,
                      colour("menu_highlighted_background", juce::Colour(0xff3b6fd6)));
    m->look.setColour(juce::PopupMenu::textColourId, colour("menu_text", juce::Colours::black));
    m->look.setColour(juce::PopupMenu::highlightedTextColourId,
                      colour("menu_highlighted_text", juce::Colours::white));
}

// With own_look the menu (and each submenu) is drawn with its menu's look,
// which must then outlive the toolkit menu; without, it keeps nothing of
// the pop-up menu and is drawn in the program's look.
juce::PopupMenu build(t_jpopupmenu *m, bool own_look = true)
{
    // Submenus are built by recursion with the same own_look, so a detached menu is detached at
    // every depth. The argument must not be null, and a menu reachable from itself would never
    // finish building.
    juce::PopupMenu menu;
    if (own_look)
        menu.setLookAndFeel(&m->look);
    for (const Item &it : m->items) {
        switch (it.kind) {
        case Item::Separator:
            menu.addSeparator();
            break;
        case Item::Header:
            menu.addSectionHeader(juce::String::fromUTF8(it.text.c_str()));
            break;
        case Item::Submenu:
            if (it.submenu)
                menu.addSubMenu(juce::String::fromUTF8(it.text.c_str()), build(it.submenu, own_look),
                                !it.disabled);
            break;
        case Item::Plain: {
            juce::PopupMenu::Item item(juce::String::fromUTF8(it.text.c_str()));
            // The toolkit keeps ids as int, so an id has to fit one to come back unchanged as the
            // answer.
            item.itemID = static_cast<int>(it.id);
            item.isEnabled = !it.disabled;
            item.isTicked = it.checked;
            // This is only the text shown beside the item; it binds no key.
            item.shortcutKeyDescription = juce::String::fromUTF8(it.shortcut.c_str());
            if (it.colour)
                item.colour = *it.colour;
            // An item added without an icon holds an invalid image, and gets no drawable at all
            // rather than an empty one.
            if (it.icon.isValid()) {
                auto image = std::make_unique<juce::DrawableImage>();
                image->setImage(it.icon);
                item.image = std::move(image);
            }
            menu.addItem(std::move(item));
            break;
        }
        }
    }
    return menu;
}

// Headers and separators cannot be chosen, so a menu holding nothing else counts as empty, and the
// popup functions then answer 0 without opening it.
bool has_items(t_jpopupmenu *m)
{
    for (const Item &it : m->items)
        if (it.kind == Item::Plain || it.kind == Item::Submenu)
            return true;
    return false;
}

// The highlight callback brings only a text, so the id is searched by it, through submenus too, in
// the order of the items. A result of 0 means not found, and makes the search go on after a
// submenu that had no match.
long id_of(t_jpopupmenu *m, const std::string &text)
{
    for (const Item &it : m->items) {
        if (it.kind == Item::Plain && it.text == text)
            return it.id;
        if (it.kind == Item::Submenu && it.submenu)
            if (long id = id_of(it.submenu, text))
                return id;
    }
    return 0;
}

// Waits inside showMenu while events keep running. The menu must not be destroyed before this
// returns: its look draws the toolkit menu, and its callback is read again afterwards.
long show(t_jpopupmenu *m, juce::PopupMenu::Options options)
{
    // The null test has to come first, since has_items reads the menu.
    if (!m || !has_items(m) || !kiv::display_available())
        return 0;
    juce::PopupMenu menu = build(m);
    showing().push_back(m);
    // Without this reset, an item highlighted last in one run would go unreported if it were the
    // first one highlighted in the next.
    m->look.highlighted = 0;
    if (m->callback)
        m->look.onHighlight = [m](const juce::String &text) {
            long id = id_of(m, text.toStdString());
            // Painting repeats, so only a change of id is passed on. A text that matches no item
            // gives 0 and is dropped.
            if (id && id != m->look.highlighted) {
                m->look.highlighted = id;
                m->callback(m->owner, text.toRawUTF8(), id, 0, 0, 0);
            }
        };
    int chosen = menu.showMenu(options);
    // The owner hears of the closing before the caller gets the chosen id, and also when nothing
    // was chosen. The last argument tells the calls apart: 1 here, 0 for a highlight.
    if (m->callback)
        m->callback(m->owner, "", JPOPUPMENU_NOITEM, 0, 0, 1);
    auto &s = showing();
    s.erase(std::remove(s.begin(), s.end(), m), s.end());
    return chosen;
}

juce::Rectangle<int> rect_of(const t_rect &r)
{
    return juce::Rectangle<int>(juce::roundToInt(r.x), juce::roundToInt(r.y), juce::roundToInt(r.width),
                                juce::roundToInt(r.height));
}

// The toolkit places a menu against an area, so a point is given as a rectangle of one pixel.
juce::Rectangle<int> point_target(int x, int y)
{
    return juce::Rectangle<int>(x, y, 1, 1);
}

juce::Point<int> mouse_position()
{
    return juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt();
}

// Texts are copied into the item, so the caller may free its strings at once. A null text or
// shortcut becomes an empty one.
void add(t_jpopupmenu *menu, long id, const char *text, const t_jrgba *textcolor, long checked, long disabled,
         t_jsurface *icon, const char *shortcut)
{
    if (!menu)
        return;
    Item it;
    it.kind = Item::Plain;
    it.id = id;
    it.text = text ? text : "";
    it.shortcut = shortcut ? shortcut : "";
    // A fully transparent colour counts as none given, which leaves the item in the look's text
    // colour.
    if (textcolor && textcolor->alpha > 0)
        it.colour = colour_of(*textcolor);
    it.checked = checked != 0;
    it.disabled = disabled != 0;
    if (icon)
        it.icon = jgraphics_image_from_surface(icon);
    menu->items.push_back(std::move(it));
}

void fill_from(t_jpopupmenu *p, t_jmenu *m, std::vector<t_jmenu *> &open,
               std::vector<std::unique_ptr<t_jpopupmenu>> *keep);

} // namespace

namespace kiv
{

// Modifiers come in a fixed order before the key: the key 's' with the command and shift modifiers
// gives "Ctrl+Shift+S". Without a key the result is empty, whatever the modifiers.
std::string shortcut_text(long key, long modifiers)
{
    if (!key)
        return {};
    std::string s;
    if (modifiers & eCommandKey)
        s += "Ctrl+";
    if (modifiers & eControlKey)
        s += "Super+";
    if (modifiers & eAltKey)
        s += "Alt+";
    if (modifiers & eShiftKey)
        s += "Shift+";
    static const std::pair<long, const char *> named[] = {
        {JKEY_SPACEBAR, "Space"},    {JKEY_ESC, "Esc"},          {JKEY_RETURN, "Return"},
        {JKEY_TAB, "Tab"},           {JKEY_DELETE, "Delete"},    {JKEY_BACKSPACE, "Backspace"},
        {JKEY_INSERT, "Insert"},     {JKEY_UPARROW, "Up"},       {JKEY_DOWNARROW, "Down"},
        {JKEY_LEFTARROW, "Left"},    {JKEY_RIGHTARROW, "Right"}, {JKEY_PAGEUP, "PageUp"},
        {JKEY_PAGEDOWN, "PageDown"}, {JKEY_HOME, "Home"},        {JKEY_END, "End"}};
    // Positive keys are characters and end here, so the function keys and the named keys below are
    // reached only by values that are not positive.
    if (key > 0) {
        s += static_cast<char>(std::toupper(static_cast<int>(key)));
        return s;
    }
    // Function keys are numbered downwards from JKEY_F1, hence the reversed range test: JKEY_F1 -
    // 2 gives 2 + 1 and so "F3".
    if (key <= JKEY_F1 && key >= JKEY_F16)
        return s + "F" + std::to_string(JKEY_F1 - key + 1);
    for (auto &[k, name] : named)
        if (k == key)
            return s + name;
    return s;
}

bool display_available()
{
    // Without the toolkit's message thread no window system is asked.
    return juce::MessageManager::getInstanceWithoutCreating() && windows_havedisplay();
}

} // namespace kiv

namespace
{
// Owns the submenus made for a menu by jpopupmenu_makefromjmenu, all depths of them in the one
// vector of the top menu. Submenus added by hand are not listed, which is why destroying a menu
// leaves those alone.
std::map<t_jpopupmenu *, std::vector<std::unique_ptr<t_jpopupmenu>>> &children()
{
    static std::map<t_jpopupmenu *, std::vector<std::unique_ptr<t_jpopupmenu>>> c;
    return c;
}

// What the one disabled line of a submenu with nothing to list says, by the
// submenu's label.
const char *nothing_listed(const char *label)
{
    static const std::pair<const char *, const char *> k_lines[] = {
        {"New From Template", "No Templates"},
        {"Open Recent", "No Recent Files"},
        {"Open Recent Project", "No Recent Projects"},
        {"Examples", "No Examples"},
        {"Paste From", "No Snippets"},
        {"Color Theme", "No Themes"},
        {"Load Settings", "No Settings"},
        {"Load Colors", "No Color Files"},
        {"Windows", "No Windows"},
        {"Extras", "No Extras"}};
    // The label must match exactly, so "Examples" gives "No Examples"; any other label, and a null
    // one, falls through to the general line.
    for (const auto &[menu, line] : k_lines)
        if (label && !std::strcmp(label, menu))
            return line;
    return "Nothing to List";
}

void fill_from(t_jpopupmenu *p, t_jmenu *m, std::vector<t_jmenu *> &open,
               std::vector<std::unique_ptr<t_jpopupmenu>> *keep)
{
    // Holds the chain of menus from the top one down to this one, not all menus seen so far. The
    // pop at the end lets one menu appear twice side by side, while a menu inside itself is cut.
    open.push_back(m);
    for (t_jmenuitem *line : kiv::menu_lines(m)) {
        switch (line->kind) {
        case JMENUITEM_SEPARATOR:
            jpopupmenu_addseparator(p);
            break;
        case JMENUITEM_SUBMENU: {
            // A menu that opens itself again further down is left out.
            if (!line->submenu || std::find(open.begin(), open.end(), line->submenu) != open.end())
                break;
            auto sub = std::make_unique<t_jpopupmenu>();
            sub->look.font = p->look.font;
            // The submenu is filled before it is handed over, and its own submenus go into the
            // same keep vector, so the top menu ends up owning the whole tree.
            fill_from(sub.get(), line->submenu, open, keep);
            jpopupmenu_addsubmenu(p, line->submenu->label ? line->submenu->label : "", sub.get(), 0);
            // Moving the pointer does not move the menu itself, so the address just stored in the
            // item stays valid.
            keep->push_back(std::move(sub));
            break;
        }
        case JMENUITEM_COMMAND:
        case JMENUITEM_ENUM: {
            // A command that lists entries (recent files, windows) shows as
            // its entries; without any, its own line stands there disabled.
            bool anchor = line->kind == JMENUITEM_COMMAND && line->command && line->command->enummsg &&
                          line->command->enummsg != gensym("");
            // Entries belong to a command line when they are in the same menu and share its
            // command. The whole menu is scanned, so they may stand before or after that line.
            bool has_entries = false;
            if (anchor)
                for (t_jmenuitem *other : kiv::menu_lines(m))
                    has_entries =
                        has_entries || (other->kind == JMENUITEM_ENUM && other->command == line->command);
            if (anchor && has_entries)
                break;
            const char *text =
                line->text ? line->text : (line->command && line->command->label ? line->command->label : "");
            // In a submenu, the empty list says so rather than repeating
            // the submenu's own name.
            if (anchor && open.size() > 1)
                text = nothing_listed(m->label);
            // Key and modifiers are taken as a pair from one source: the line's when it has a key,
            // else the command's. Modifiers on a line without a key are ignored, so the two never
            // mix.
            long key = line->key ? line->key : (line->command ? line->command->key : 0);
            long mods = line->key ? line->modifiers : (line->command ? line->command->modifiers : 0);
            // The line's own id is kept, because menu_popup_at hands the chosen id straight to
            // jmenu_process. An anchor that gets this far has no entries and is disabled even if
            // its line is enabled.
            add(p, line->id, text, nullptr, line->checked, anchor || !line->enabled, nullptr,
                kiv::shortcut_text(key, mods).c_str());
            break;
        }
        default:
            break;
        }
    }
    open.pop_back();
}
} // namespace

t_jpopupmenu *jpopupmenu_create(void)
{
    return new t_jpopupmenu;
}

void jpopupmenu_destroy(t_jpopupmenu *menu)
{
    if (!menu)
        return;
    // Menus made from a program menu free their submenus here. A menu without an entry in the map
    // is not affected, and null has already returned.
    children().erase(menu);
    delete menu;
}

void jpopupmenu_clear(t_jpopupmenu *menu)
{
    if (menu) {
        // The items go first, as some may point to the submenus freed on the next line. Colours,
        // font and callback stay for the next filling.
        menu->items.clear();
        children().erase(menu);
    }
}

void jpopupmenu_setstandardstyle(t_jpopupmenu *menu, long style, long spacing, double size)
{
    if (!menu)
        return;
    // Only style 1 sets the font and colours; any other value leaves them. The spacing below is
    // set in either case, so passing 0 takes an earlier spacing back.
    if (style == 1)
        apply_standard_style(menu, size);
    menu->look.spacing = static_cast<int>(spacing);
}

void jpopupmenu_setcolors(t_jpopupmenu *menu, t_jrgba text, t_jrgba background, t_jrgba highlightedtext,
                          t_jrgba highlightedbackground)
{
    if (!menu)
        return;
    // A colour with alpha 0 is skipped and the present one stays, so a caller can change some of
    // the four and leave the others.
    auto set = [menu](int id, const t_jrgba &c) {
        if (c.alpha > 0)
            menu->look.setColour(id, colour_of(c));
    };
    set(juce::PopupMenu::textColourId, text);
    set(juce::PopupMenu::backgroundColourId, background);
    set(juce::PopupMenu::highlightedTextColourId, highlightedtext);
    set(juce::PopupMenu::highlightedBackgroundColourId, highlightedbackground);
}

void jpopupmenu_setheadercolor(t_jpopupmenu *menu, t_jrgba color)
{
    if (menu && color.alpha > 0)
        menu->look.header = colour_of(color);
}

void jpopupmenu_setfont(t_jpopupmenu *menu, t_jfont *font)
{
    if (!menu || !font)
        return;
    char name[256];
    const char *family = jfont_get_family(font) ? jfont_get_family(font)->name : nullptr;
    std::snprintf(name, sizeof name, "%s", family ? family : "");
    juce::Font f(juce::String::fromUTF8(name), static_cast<float>(jfont_get_font_size(font)),
                 juce::Font::plain);
    menu->look.font = f;
}

void jpopupmenu_additem(t_jpopupmenu *menu, long id, const char *text, const t_jrgba *textcolor, long checked,
                        long disabled, t_jsurface *icon)
{
    add(menu, id, text, textcolor, checked, disabled, icon, nullptr);
}

void jpopupmenu_additemwithshortcut(t_jpopupmenu *menu, long id, const char *text, const t_jrgba *textcolor,
                                    long checked, long disabled, t_jsurface *icon, const char *shortcut)
{
    add(menu, id, text, textcolor, checked, disabled, icon, shortcut);
}

// The submenu stays the caller's and must outlive the menu's use. Adding a menu to itself is
// refused, as build would recurse without end.
void jpopupmenu_addsubmenu(t_jpopupmenu *menu, const char *text, t_jpopupmenu *submenu, long disabled)
{
    if (!menu || !submenu || submenu == menu)
        return;
    Item it;
    it.kind = Item::Submenu;
    it.text = text ? text : "";
    it.submenu = submenu;
    it.disabled = disabled != 0;
    menu->items.push_back(std::move(it));
}

void jpopupmenu_addseparator(t_jpopupmenu *menu)
{
    if (!menu)
        return;
    Item it;
    it.kind = Item::Separator;
    menu->items.push_back(std::move(it));
}

void jpopupmenu_addseperator(t_jpopupmenu *menu)
{
    jpopupmenu_addseparator(menu);
}

void jpopupmenu_addheader(t_jpopupmenu *menu, const char *text)
{
    if (!menu)
        return;
    Item it;
    it.kind = Item::Header;
    it.text = text ? text : "";
    menu->items.push_back(std::move(it));
}

// Separators and headers count too, so this can be above 0 for a menu that has nothing to choose.
long jpopupmenu_getcount(t_jpopupmenu *menu)
{
    return menu ? static_cast<long>(menu->items.size()) : 0;
}

t_jpopupmenu *jpopupmenu_makefromjmenu(t_jmenu *m)
{
    if (!m)
        return nullptr;
    t_jpopupmenu *p = jpopupmenu_create();
    std::vector<t_jmenu *> open;
    // The map entry is created here, and its address holds during the recursion because std::map
    // does not move its elements when others are added.
    fill_from(p, m, open, &children()[p]);
    return p;
}

void jpopupmenu_setitemcallback(t_jpopupmenu *menu, t_jpopupmenu_itemcallback fn, void *owner)
{
    if (!menu)
        return;
    menu->callback = fn;
    menu->owner = owner;
}

juce::PopupMenu jpopupmenu_getjucemenu(t_jpopupmenu *menu)
{
    return menu ? build(menu) : juce::PopupMenu();
}

juce::PopupMenu jpopupmenu_getjucemenu_detached(t_jpopupmenu *menu)
{
    return menu ? build(menu, false) : juce::PopupMenu();
}

long jpopupmenu_popup(t_jpopupmenu *menu, long atmouse, long x, long y)
{
    // With atmouse set, x and y are ignored and the mouse position is read at the moment of the
    // call.
    juce::Point<int> at =
        atmouse ? mouse_position() : juce::Point<int>(static_cast<int>(x), static_cast<int>(y));
    return show(menu, juce::PopupMenu::Options().withTargetScreenArea(point_target(at.x, at.y)));
}

// The id in defitem names the item to keep in view when the menu is too long for the screen; 0
// names none.
long jpopupmenu_popup_belowrect(t_jpopupmenu *menu, t_rect rect, long defitem)
{
    return show(menu, juce::PopupMenu::Options()
                          .withTargetScreenArea(rect_of(rect))
                          .withPreferredPopupDirection(juce::PopupMenu::Options::PopupDirection::downwards)
                          .withItemThatMustBeVisible(static_cast<int>(defitem)));
}

void jpopupmenu_popup_belowrect_async(t_jpopupmenu *menu, t_rect rect, long defitem,
                                      void (*done)(void *owner, long chosen), void *owner)
{
    // Even when nothing can be shown the menu is destroyed and done is called, so the caller need
    // not tell the cases apart. In this case done runs before the call returns.
    if (!menu || !has_items(menu) || !kiv::display_available()) {
        jpopupmenu_destroy(menu);
        if (done)
            done(owner, 0);
        return;
    }
    // The toolkit menu refers to the look inside menu, so menu has to live until the answer comes
    // and is freed only in the callback below.
    juce::PopupMenu built = build(menu);
    showing().push_back(menu);
    // The menu goes with its answer; the loop goes on meanwhile.
    built.showMenuAsync(juce::PopupMenu::Options()
                            .withTargetScreenArea(rect_of(rect))
                            .withPreferredPopupDirection(juce::PopupMenu::Options::PopupDirection::downwards)
                            .withItemThatMustBeVisible(static_cast<int>(defitem)),
                        [menu, done, owner](int chosen) {
                            auto &s = showing();
                            s.erase(std::remove(s.begin(), s.end(), menu), s.end());
                            // The menu is gone before done runs, so done must not use it; the
                            // chosen id is a plain number and stays good.
                            jpopupmenu_destroy(menu);
                            if (done)
                                done(owner, chosen);
                        });
}

long jpopupmenu_popup_aboverect(t_jpopupmenu *menu, t_rect rect, long defitem)
{
    return show(menu, juce::PopupMenu::Options()
                          .withTargetScreenArea(rect_of(rect))
                          .withPreferredPopupDirection(juce::PopupMenu::Options::PopupDirection::upwards)
                          .withItemThatMustBeVisible(static_cast<int>(defitem)));
}

long jpopupmenu_popup_leftofpt(t_jpopupmenu *menu, t_pt pt, long defitem)
{
    // A target just left of the point: the menu opens to its left when
    // there is room.
    juce::Rectangle<int> target(juce::roundToInt(pt.x) - 1, juce::roundToInt(pt.y), 1, 1);
    return show(menu, juce::PopupMenu::Options().withTargetScreenArea(target).withItemThatMustBeVisible(
                          static_cast<int>(defitem)));
}

long jpopupmenu_popup_centered(t_jpopupmenu *menu, t_pt pt, long defitem)
{
    return show(menu, juce::PopupMenu::Options()
                          .withTargetScreenArea(point_target(juce::roundToInt(pt.x), juce::roundToInt(pt.y)))
                          .withItemThatMustBeVisible(static_cast<int>(defitem)));
}

long jpopupmenu_popup_nearbox(t_jpopupmenu *menu, t_object *, t_object *, long defitem)
{
    // The box's place on the screen is the view's to tell; the menu opens
    // where the click on the box was.
    juce::Point<int> at = mouse_position();
    return show(menu, juce::PopupMenu::Options()
                          .withTargetScreenArea(point_target(at.x, at.y))
                          .withItemThatMustBeVisible(static_cast<int>(defitem)));
}

long jpopupmenu_popup_abovebox(t_jpopupmenu *menu, t_object *, t_object *, long defitem)
{
    juce::Point<int> at = mouse_position();
    return show(menu, juce::PopupMenu::Options()
                          .withTargetScreenArea(point_target(at.x, at.y))
                          .withPreferredPopupDirection(juce::PopupMenu::Options::PopupDirection::upwards)
                          .withItemThatMustBeVisible(static_cast<int>(defitem)));
}

// A popup function still waiting in show then returns as if nothing had been chosen.
void jpopupmenu_closeall(void)
{
    juce::PopupMenu::dismissAllActiveMenus();
}

// ---------------------------------------------------------------- the dark style

DarkStylePopupMenu::DarkStylePopupMenu()
{
    setLookAndFeel(&darkLookAndFeel());
}

// One look, made on the first call and shared by the dark menus. A toolkit menu does not own its
// look, so it has to outlive them, which the static storage sees to.
juce::LookAndFeel &DarkStylePopupMenu::darkLookAndFeel()
{
    static juce::LookAndFeel_V4 s_dark(juce::LookAndFeel_V4::getDarkColourScheme());
    return s_dark;
}

// ---------------------------------------------------------------- native pop-ups

struct _sysmenu {
    // Owned: created in sysmenu_new and destroyed in sysmenu_dispose. Other menus may borrow it as
    // a submenu.
    t_jpopupmenu *menu;
    void *reference = nullptr;
    long command = 0; // the command the menu stands for, where it has one
};

namespace
{

// The item of an id (separators have none), or null.
Item *sysmenu_item(t_sysmenu *m, long id)
{
    if (!m)
        return nullptr;
    // Looks at this menu's own level only, not into submenus, and takes the first match. The
    // pointer leads into the vector, so it is good only until items are added or removed.
    for (Item &it : m->menu->items)
        if (it.kind != Item::Separator && it.id == id)
            return &it;
    return nullptr;
}

Item plain_item(long id, const char *text, long enabled)
{
    Item it;
    it.kind = Item::Plain;
    it.id = id;
    it.text = text ? text : "";
    it.disabled = !enabled;
    return it;
}

} // namespace

t_sysmenu *sysmenu_new(void)
{
    return new t_sysmenu{jpopupmenu_create()};
}

long sysmenu_itemcount(t_sysmenu *m)
{
    return m ? long(m->menu->items.size()) : 0;
}

// Counts every item, separators included. An index out of range gives 0, the same as an item that
// has no id.
long sysmenu_getid(t_sysmenu *m, long index)
{
    if (!m || index < 0 || size_t(index) >= m->menu->items.size())
        return 0;
    return m->menu->items[size_t(index)].id;
}

void sysmenu_cmdid_set(t_sysmenu *m, long index, long id)
{
    if (m && index >= 0 && size_t(index) < m->menu->items.size())
        m->menu->items[size_t(index)].id = id;
}

long sysmenu_gettext(t_sysmenu *m, long id, char *text, long size)
{
    Item *it = sysmenu_item(m, id);
    if (!it || !text || size <= 0)
        return -1;
    // A text too long for the buffer is cut to size - 1 bytes and still ended with a zero; the
    // answer is 0 in that case too.
    std::snprintf(text, size_t(size), "%s", it->text.c_str());
    return 0;
}

void sysmenu_settext(t_sysmenu *m, long id, const char *text)
{
    if (Item *it = sysmenu_item(m, id))
        it->text = text ? text : "";
}

long sysmenu_gettitle(t_sysmenu *m, long id, char *text, long size)
{
    // A submenu's title is the text of the item that holds it.
    return sysmenu_gettext(m, id, text, size);
}

long sysmenu_getcheck(t_sysmenu *m, long id)
{
    Item *it = sysmenu_item(m, id);
    return it && it->checked ? 1 : 0;
}

void sysmenu_setitem(t_sysmenu *m, long id, const char *text, long enabled)
{
    if (Item *it = sysmenu_item(m, id)) {
        it->text = text ? text : "";
        it->disabled = !enabled;
    }
}

void sysmenu_appendrawitem(t_sysmenu *m, long id, const char *text, long enabled)
{
    // The text is shown as it is: no part of it is read as a separator or a
    // shortcut.
    if (m)
        m->menu->items.push_back(plain_item(id, text, enabled));
}

void sysmenu_insert(t_sysmenu *m, long index, long id, const char *text, long enabled)
{
    if (!m)
        return;
    auto &items = m->menu->items;
    // The index is held between 0 and the number of items: in a menu of four, -3 inserts at the
    // front and 99 appends.
    items.insert(items.begin() + std::clamp(index, 0L, long(items.size())), plain_item(id, text, enabled));
}

void sysmenu_insertsubmenu(t_sysmenu *m, long index, long id, const char *text, t_sysmenu *submenu)
{
    if (!m || !submenu || submenu == m)
        return;
    // The new item goes in as a plain one and is then found again by its id to become a submenu,
    // so the id should not be in use in this menu already.
    sysmenu_insert(m, index, id, text, 1);
    sysmenu_assignsubmenu(m, id, submenu);
}

void sysmenu_assignsubmenu(t_sysmenu *m, long id, t_sysmenu *submenu)
{
    Item *it = sysmenu_item(m, id);
    if (!it || !submenu || submenu == m)
        return;
    // The submenu stays the caller's.
    it->kind = Item::Submenu;
    // Only the inner menu's pointer is kept, so the submenu must not be disposed of while this
    // menu can still be shown. The item keeps its id and text.
    it->submenu = submenu->menu;
}

void sysmenu_deleteitem(t_sysmenu *m, long id)
{
    if (!m)
        return;
    auto &items = m->menu->items;
    // Removes every item with the id, where the lookups stop at the first. Separators stay,
    // whatever their id.
    items.erase(std::remove_if(items.begin(), items.end(),
                               [id](const Item &it) { return it.kind != Item::Separator && it.id == id; }),
                items.end());
}

void sysmenu_deleteallitems(t_sysmenu *m)
{
    if (m)
        m->menu->items.clear();
}

void sysmenu_copyitems(t_sysmenu *from, t_sysmenu *to)
{
    // Copying a menu onto itself is ruled out, as inserting a range of a vector into that same
    // vector is not allowed. Copied submenu items share the submenu with the source.
    if (from && to && from != to)
        to->menu->items.insert(to->menu->items.end(), from->menu->items.begin(), from->menu->items.end());
}

long sysmenu_gethelp(t_sysmenu *m, long id, char *text, long size)
{
    // Menus here carry no help texts: an item's help is empty.
    if (!sysmenu_item(m, id) || !text || size <= 0)
        return -1;
    *text = 0;
    return 0;
}

void sysmenu_setshortcut(t_sysmenu *m, long id, const char *shortcut)
{
    if (Item *it = sysmenu_item(m, id))
        it->shortcut = shortcut ? shortcut : "";
}

void sysmenu_setreference(t_sysmenu *m, void *reference)
{
    if (m)
        m->reference = reference;
}

void *sysmenu_getreference(t_sysmenu *m, long)
{
    return m ? m->reference : nullptr;
}

void sysmenu_setcmd(t_sysmenu *m, long command)
{
    if (m)
        m->command = command;
}

void sysmenu_appenditem(t_sysmenu *m, long id, const char *text, long enabled)
{
    if (m)
        jpopupmenu_additem(m->menu, id, text, nullptr, 0, !enabled, nullptr);
}

void sysmenu_appendseparator(t_sysmenu *m)
{
    if (m)
        jpopupmenu_addseparator(m->menu);
}

void sysmenu_checkitem(t_sysmenu *m, long id, long check)
{
    if (!m)
        return;
    // Only plain items take the mark, all of them with this id; a submenu of the same id is left
    // as it is.
    for (Item &it : m->menu->items)
        if (it.kind == Item::Plain && it.id == id)
            it.checked = check != 0;
}

long sysmenu_cmdid_popup(t_sysmenu *m, long top, long left, long)
{
    // The arguments come as top and left, so they are swapped into x and y here.
    return m ? jpopupmenu_popup(m->menu, 0, left, top) : 0;
}

void sysmenu_dispose(t_sysmenu *m)
{
    if (!m)
        return;
    jpopupmenu_destroy(m->menu);
    delete m;
}

// ---------------------------------------------------------------- menus of the definition

namespace kiv
{

void menu_popup_at(t_jmenu *m, t_object *view, long x, long y, t_object *window)
{
    // Brings the lines up to date for the view before they are copied, since the pop-up menu does
    // not follow later changes.
    jmenu_update(m, view);
    t_jpopupmenu *p = jpopupmenu_makefromjmenu(m);
    jpopupmenu_setstandardstyle(p, 1, 0, 0);
    long id = jpopupmenu_popup(p, 0, x, y);
    // The menu can go before the command runs, because the chosen id is a plain number that
    // jmenu_process resolves by itself.
    jpopupmenu_destroy(p);
    if (id > 0)
        jmenu_process(id, window);
}

} // namespace kiv

long jmenu_proxy_popup(long count, t_symbol **items, t_object *, long x, long y)
{
    if (count <= 0 || !items)
        return -1;
    t_jpopupmenu *p = jpopupmenu_create();
    jpopupmenu_setstandardstyle(p, 1, 0, 0);
    // Ids start at 1 because 0 means nothing chosen. Choosing the third entry gives id 3 and the
    // answer 2; closing the menu without a choice gives -1. Null symbols keep their place with an
    // empty text, so the indexes still match the caller's array.
    for (long i = 0; i < count; i++)
        jpopupmenu_additem(p, i + 1, items[i] ? items[i]->name : "", nullptr, 0, 0, nullptr);
    long id = jpopupmenu_popup(p, 0, x, y);
    jpopupmenu_destroy(p);
    return id > 0 ? id - 1 : -1;
}
