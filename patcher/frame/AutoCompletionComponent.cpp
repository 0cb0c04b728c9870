/*
 * Runs the pop-up that completes text while it is typed in an editor. Each change of the text
 * reaches tryToComplete, where the completion object says which kind of token is being typed. That
 * mode picks either two name queries or the argument and attribute records of a class, and
 * updateList then shows the list, which reads its rows back through the model methods in the last
 * part. Choosing a row writes into the editor, with selfChange set first so that the listener does
 * not take the edit for typing. Section open states, winners and the user's window size are shared
 * by all pop-ups.
 */
#include "patcher/frame/AutoCompletionComponent.h"

#include "kiv_hashtab.h"
#include "kiv_jpatchline.h"
#include "kiv_prefs.h"
#include "patcher/frame/frame_seams.h"

#include <algorithm>
#include <cstring>
#include <optional>

// Zero means that the user has not sized a pop-up yet, and placeAndSize then uses its own width or
// height. The values are sizes of the content, without the window border.
int AutoCompletionComponent::windowHSize = 0;
int AutoCompletionComponent::windowVSize = 0;

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

juce::Colour colour(const char *name, juce::Colour fallback)
{
    return kivframe::interfaceColour(name, fallback);
}

// A null pointer gives an empty string, so optional text fields of the records can be passed in
// unchecked.
juce::String utf8(const char *s)
{
    return juce::String::fromUTF8(s ? s : "");
}

// The open state of each section lasts for the run, beyond every pop-up.
bool s_textCompletionOpen = true, s_descriptionsTagsOpen = true, s_argumentsOpen = true, s_attributesOpen = true;

// Sections are identified by interned symbols: gensym returns the same pointer for the same name,
// so the list can carry it as a void pointer and the model can compare it directly.
t_symbol *section_text()
{
    return sym("text_completion");
}
t_symbol *section_desc()
{
    return sym("descriptions_tags");
}
t_symbol *section_args()
{
    return sym("arguments");
}
t_symbol *section_attrs()
{
    return sym("attributes");
}

// Null for an unknown section makes isSectionOpen answer false and sectionSetOpen do nothing.
bool *open_flag(void *section)
{
    auto *s = static_cast<t_symbol *>(section);
    if (s == section_text())
        return &s_textCompletionOpen;
    if (s == section_desc())
        return &s_descriptionsTagsOpen;
    if (s == section_args())
        return &s_argumentsOpen;
    if (s == section_attrs())
        return &s_attributesOpen;
    return nullptr;
}

// The ordering hands the history to the comparison; two orderings never
// overlap (main thread).
struct _hashtab *s_ac_history = nullptr;

// Zero stands both for a name without an entry and for no table at all, so the ordering can use
// the result as a yes or no as well as a sort key.
t_atom_long history_date(t_symbol *name)
{
    t_atom_long v = 0;
    if (s_ac_history && hashtab_lookuplong(s_ac_history, name, &v) == 0)
        return v;
    return 0;
}

std::set<std::string> s_winners, s_losers;
// Kept apart from the set itself, because a file that was read may still hold no winners.
bool s_winnersRead = false;

bool starts_with_nocase(const juce::String &name, const juce::String &word)
{
    return name.startsWithIgnoreCase(word);
}

// Without a blank the whole text is the word.
juce::String first_word(const juce::String &text)
{
    return text.upToFirstOccurrenceOf(" ", false, false);
}

} // namespace

// ---------------------------------------------------------------- ordering

void autocompletion_order(ACQuery &q, const juce::String &word, struct _hashtab *history,
                          const std::set<std::string> *winners)
{
    // The names are sorted into separate lists, one lead entry is taken out for the first row, and
    // the rest follow list by list. For "cyc" with cycle, cycles~ and bicycle, where only bicycle
    // has a history date and cycles~ is a winner, the lead is cycles~, then come bicycle and
    // cycle.
    const size_t before = q.names.size();
    std::vector<std::pair<t_symbol *, t_symbol *>> all;
    // A name without a role counts as an object, which keeps names and roles the same length for
    // the callers that index both with one row number.
    for (size_t i = 0; i < q.names.size(); i++)
        all.emplace_back(q.names[i], i < q.roles.size() ? q.roles[i] : sym("object"));
    using Entry = std::pair<t_symbol *, t_symbol *>;
    std::vector<Entry> prefix, other, prefixHistory, otherHistory;
    std::optional<Entry> exact;
    for (const Entry &e : all) {
        const juce::String n = utf8(e.first->name);
        // Case is ignored, and only the first equal name becomes the exact match. A second one
        // that differs in case falls through to the prefix list, so it is not lost.
        if (!exact && n.equalsIgnoreCase(word)) {
            exact = e;
            continue;
        }
        (starts_with_nocase(n, word) ? prefix : other).push_back(e);
    }
    // history_date reads this variable, and the sort comparison captures nothing, so it must be
    // set before the splits. It is cleared right after them, so that no pointer to the caller's
    // table stays behind.
    s_ac_history = history;
    if (history) {
        auto split = [](std::vector<Entry> &from, std::vector<Entry> &into) {
            std::vector<Entry> keep;
            for (const Entry &e : from)
                (history_date(e.first) ? into : keep).push_back(e);
            // What remains are the entries without a date, still in the order of the query.
            from.swap(keep);
            // The largest date comes first. A stable sort leaves entries with equal dates in the
            // order of the query.
            std::stable_sort(into.begin(), into.end(),
                             [](const Entry &a, const Entry &b) { return history_date(a.first) > history_date(b.first); });
        };
        split(prefix, prefixHistory);
        split(other, otherHistory);
    }
    s_ac_history = nullptr;
    // The entry found is erased from its list, otherwise it would appear twice: once as the lead
    // and once in its group.
    auto firstWinner = [&](std::vector<Entry> &list) -> std::optional<Entry> {
        if (!winners)
            return std::nullopt;
        for (auto it = list.begin(); it != list.end(); ++it)
            if (winners->count(it->first->name)) {
                Entry e = *it;
                list.erase(it);
                return e;
            }
        return std::nullopt;
    };
    auto takeFirst = [](std::vector<Entry> &list) -> std::optional<Entry> {
        if (list.empty())
            return std::nullopt;
        Entry e = list.front();
        list.erase(list.begin());
        return e;
    };
    // The lead is the row that autofill offers, so a name beginning with the typed word goes
    // before one that does not, even if the other was used before. Within each group history comes
    // first, then a winner, then the first name of the query.
    std::optional<Entry> lead = exact;
    if (!lead)
        lead = takeFirst(prefixHistory);
    if (!lead)
        lead = firstWinner(prefix);
    if (!lead)
        lead = takeFirst(prefix);
    if (!lead)
        lead = takeFirst(otherHistory);
    if (!lead)
        lead = firstWinner(other);
    if (!lead)
        lead = takeFirst(other);
    q.names.clear();
    q.roles.clear();
    auto put = [&](const Entry &e) {
        q.names.push_back(e.first);
        q.roles.push_back(e.second);
    };
    if (lead)
        put(*lead);
    // After the lead, names with a history date go before the others, whether or not they begin
    // with the word.
    for (auto *list : {&prefixHistory, &otherHistory, &prefix, &other})
        for (const Entry &e : *list)
            put(e);
    // Each entry ends in exactly one list or as the lead, so the count must be unchanged. The
    // message shows when an edit to the steps above breaks that.
    if (q.names.size() != before)
        cpost("we lost %d entries along the way\n", int(before) - int(q.names.size()));
}

const std::set<std::string> *autocompletion_winners()
{
    // Until a file has been parsed into an object each call tries again, including the one made by
    // every query with results. The null returned meanwhile makes the ordering skip its winner
    // steps.
    if (!s_winnersRead) {
        int16_t support = path_getsupportpath(), interfaces = 0;
        char full[MAX_PATH_CHARS] = "";
        if (support && path_getpath(support, "interfaces", &interfaces) == 0 && interfaces &&
            path_toabsolutesystempath(interfaces, "winners.json", full) == 0) {
            const juce::File f(juce::String::fromUTF8(full));
            if (f.existsAsFile()) {
                const juce::var doc = juce::JSON::parse(f);
                if (auto *d = doc.getDynamicObject()) {
                    for (const auto &entry : d->getProperties()) {
                        // The document is an object whose entries each may hold a list under the
                        // key. The lists of all entries are merged into one set, and an entry
                        // without the key adds nothing.
                        auto add = [&](const char *key, std::set<std::string> &into) {
                            if (auto *names = entry.value.getProperty(key, {}).getArray())
                                for (const juce::var &n : *names)
                                    into.insert(n.toString().toStdString());
                        };
                        add("winners", s_winners);
                        add("losers", s_losers);
                    }
                    // A missing file is looked for again by the next pop-up.
                    s_winnersRead = true;
                }
            }
        }
    }
    return s_winnersRead ? &s_winners : nullptr;
}

void autocompletion_install()
{
    // Registers the factory through which text fields get this pop-up. Each call makes a new
    // component, owned by whoever receives the pointer.
    textfieldcompletion_setmaker([](t_object *box, juce::TextEditor &editor, t_object *completion,
                                    int bottomMargin) -> std::unique_ptr<TextfieldCompletion> {
        return std::make_unique<AutoCompletionComponent>(box, editor, completion, bottomMargin);
    });
}

// ---------------------------------------------------------------- content

// The list over the whole area, or over all but the bottom 60 pixels where
// the description of the class, argument or attribute shows.
class AutoCompletionComponent::Content : public juce::Component
{
  public:
    explicit Content(HierarchicalListBox &l) : list(l) { addAndMakeVisible(list); }
    void setDescriptionShown(bool shown)
    {
        // The list's height depends on the flag, so the layout must run again before the repaint.
        descriptionShown = shown;
        resized();
        repaint();
    }
    bool isDescriptionShown() const { return descriptionShown; }
    void setDescription(const juce::String &text)
    {
        // Text that arrives while the pane is hidden is dropped, not kept for later.
        if (!descriptionShown)
            return;
        description = text;
        repaint();
    }
    const juce::String &getDescription() const { return description; }
    // The height of 60 is used again in paint and in mouseUp. All three must agree, or clicks and
    // drawing would miss the area left free by the list.
    void resized() override { list.setBounds(getLocalBounds().withTrimmedBottom(descriptionShown ? 60 : 0)); }
    void paint(juce::Graphics &g) override
    {
        if (!descriptionShown)
            return;
        auto pane = getLocalBounds().removeFromBottom(60);
        g.setColour(colour("toolbar_background_active", juce::Colour(0xffe6e6e8)));
        g.fillRect(pane);
        // The description's links (between <o> tags) show as their text.
        juce::String plain = description.replace("<o>", "").replace("</o>", "");
        g.setColour(colour("toolbar_enabled_off", juce::Colour(0xff383a40)));
        g.setFont(kivframe::systemFont(11.0f));
        g.drawFittedText(plain, pane.reduced(5).withTrimmedTop(1), juce::Justification::topLeft, 4);
    }
    void mouseUp(const juce::MouseEvent &e) override
    {
        // A click on the pane opens the reference of the linked class.
        if (!descriptionShown || e.y < getHeight() - 60)
            return;
        // Only the first link counts, wherever in the pane the click lands. The opening tag is
        // three characters long, hence the offset below.
        const int at = description.indexOf("<o>");
        if (at < 0)
            return;
        const juce::String name = description.substring(at + 3).upToFirstOccurrenceOf("</o>", false, false);
        if (name.isNotEmpty())
            openrefpage(name.toRawUTF8());
    }

  private:
    HierarchicalListBox &list;
    bool descriptionShown = false;
    juce::String description;
};

// ---------------------------------------------------------------- the pop-up

AutoCompletionComponent::AutoCompletionComponent(t_object *b, juce::TextEditor &e, t_object *c, int offset)
    : juce::ResizableWindow({}, juce::Colours::white, false),
      juce::ComponentMovementWatcher(e.getTopLevelComponent()), box(b), editor(e), completion(c),
      done(kivframe::tr("Done")), topOffset(offset)
{
    setOpaque(true);
    setResizeLimits(250, 150, 5000, 5000);
    setResizable(true, true);
    // The shadow's own windows would take the display's input focus from
    // the box being typed.
    setDropShadowEnabled(false);
    // Called for its side effect: the winners are loaded here, before the first query needs them.
    autocompletion_winners();
    editor.addListener(this);
    // The editor must keep the keyboard focus while the list is up, so neither the window nor its
    // button or list may take it.
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
    setBroughtToFrontOnMouseClick(false);
    addAndMakeVisible(done);
    done.addListener(this);
    done.setWantsKeyboardFocus(false);
    done.setMouseClickGrabsKeyboardFocus(false);
    // Space stops accepting only when the preference reads as zero and its symbol reading is not
    // null.
    spaceAccepts = preferences_getlong("autocompletionspace") != 0 || !preferences_getsym("autocompletionspace");
}

AutoCompletionComponent::~AutoCompletionComponent()
{
    // The editor outlives this object and holds a plain pointer to it as a listener, so it has to
    // be told first. removeList leaves the argument and attribute records alone, so they are freed
    // separately.
    editor.removeListener(this);
    done.removeListener(this);
    removeList();
    freeRecords();
}

int AutoCompletionComponent::getDesktopWindowStyleFlags() const
{
    // A temporary window without title bar, shadow or taskbar entry. Ignoring key presses leaves
    // the keys to the editor's window.
    return (juce::ResizableWindow::getDesktopWindowStyleFlags() &
            ~(juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowHasDropShadow |
              juce::ComponentPeer::windowAppearsOnTaskbar)) |
           juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses;
}

juce::String AutoCompletionComponent::getDescription() const
{
    return content ? content->getDescription() : juce::String();
}

int AutoCompletionComponent::caretBytes() const
{
    // The editor counts characters while the completion object works with UTF-8 bytes. With the
    // caret after the second letter of "né", this gives 3, not 2.
    return int(editor.getText().substring(0, editor.getCaretPosition()).getNumBytesAsUTF8());
}

void AutoCompletionComponent::setDescription(const juce::String &text)
{
    if (content)
        content->setDescription(text);
}

// Fills one result set, already ordered for display. The name and role arrays and the history
// table come back through the pointers and are released here, while the symbols themselves are
// interned and stay valid in the result.
void AutoCompletionComponent::runQuery(const juce::String &word, long kind, ACQuery &into)
{
    into = ACQuery();
    long count = 0;
    t_symbol **names = nullptr, **roles = nullptr;
    struct _hashtab *history = nullptr;
    object_method(completion, sym("autocompletion_query"), const_cast<char *>(word.toRawUTF8()),
                  reinterpret_cast<void *>(kind), &count, &names, &roles, &history);
    for (long i = 0; names && i < count; i++) {
        into.names.push_back(names[i]);
        // The role array, or a single role in it, may be missing.
        into.roles.push_back(roles && roles[i] ? roles[i] : sym("object"));
    }
    sysmem_freeptr(names);
    sysmem_freeptr(roles);
    if (!into.names.empty())
        autocompletion_order(into, word, history, autocompletion_winners());
    // The ordering has put its lead first, so the best row is the first one.
    bestRow = 0;
    // The table may go only now, since the ordering above still looked up dates in it.
    if (history)
        object_free(reinterpret_cast<t_object *>(history));
}

// Decides from text and caret what to offer. Empty text, before or after cutting it down to the
// current token, closes the list. With autofillNow the best name is also written into the editor,
// which is wanted after typing but not after deleting.
void AutoCompletionComponent::tryToComplete(bool autofillNow)
{
    juce::String text = editor.getText();
    if (text.isEmpty()) {
        removeList();
        return;
    }
    long start = 0;
    const int oldMode = mode;
    std::string bytes = text.toStdString();
    long m = long(reinterpret_cast<intptr_t>(object_method(completion, sym("tokenmode"),
                                                           const_cast<char *>(bytes.c_str()),
                                                           reinterpret_cast<void *>(long(caretBytes())), &start)));
    // Anything but the three known modes is handled as name completion.
    if (m < 0 || m > 2)
        m = 0;
    // The start is a byte offset, so the cut is made on the UTF-8 bytes. Clamping keeps a bad
    // offset inside the text.
    text = juce::String::fromUTF8(bytes.c_str() + std::clamp<long>(start, 0, long(bytes.size())));
    mode = int(m);
    if (mode != oldMode) {
        // The last name put in did not begin with the typed text, so the caret may still stand
        // inside it. It is moved to the end, and the whole text is used instead of the part from
        // the token's start.
        if (oldMode == 0 && insideText) {
            editor.moveCaretToEnd();
            text = editor.getText().trimStart();
        }
        if (listBox)
            listBox->deselectAllRows();
        setDescription({});
        // Names have no description pane; arguments and attributes do.
        descriptionShown = mode != 0;
        if (content)
            content->setDescriptionShown(descriptionShown);
    }
    if (text.isEmpty()) {
        removeList();
        return;
    }
    if (mode == 2) {
        argumentCompletion(text, oldMode, true);
    } else if (mode == 1) {
        argumentCompletion(text, oldMode, false);
    } else {
        nameCompletion(text);
        if (autofillNow && listBox) {
            // The row counts within the name section, while the list box selects by its own flat
            // row number that includes headers, hence the conversion.
            const int row = autofill();
            if (row < 0) {
                insideText = false;
            } else if (listBox) {
                int flat = 0;
                listBox->sectionAndRowToRow(section_text(), row, flat);
                listBox->selectRow(flat);
            }
        }
    }
}

void AutoCompletionComponent::nameCompletion(const juce::String &text)
{
    const juce::String word = first_word(text);
    runQuery(word, 0, query);
    // The second query depends on the length of the word: "cy" uses kind 1 and "cyc" kind 2.
    runQuery(word, word.length() < 3 ? 1 : 2, second);
    // A box of a message has one name section; its second query stays out.
    if (getNumSections() < 2)
        second = ACQuery();
    // Hits in either section are enough to show the list; with none it is closed.
    updateList(text, query.count() + second.count() > 0);
}

void AutoCompletionComponent::freeRecords()
{
    // The free functions need the old counts, so these are zeroed afterwards. Matches and their
    // count go too, because they index the freed attributes.
    autocomplete_freearginfo(argCount, args);
    autocomplete_freeattrinfo(attrCount, attrs);
    args = nullptr;
    attrs = nullptr;
    argCount = attrCount = 0;
    attrMatches.clear();
    matchCount = 0;
}

void AutoCompletionComponent::fetchRecords(t_symbol *classname)
{
    // Symbols are unique, so comparing pointers is enough to keep the records while the same class
    // is typed on. removeList clears infoClass, which forces a new fetch.
    if (classname == infoClass)
        return;
    // After removeList the old records are still held although infoClass is null; this is where
    // they go.
    freeRecords();
    object_method(completion, sym("getargumentinfo"), classname, &argCount, &args);
    object_method(completion, sym("getattributeinfo"), classname, &attrCount, &attrs);
    // A count without an array would let the loops below run over a null pointer.
    if (!args)
        argCount = 0;
    if (!attrs)
        attrCount = 0;
    attrMatches.assign(size_t(attrCount), true);
    matchCount = int(attrCount);
    hasInfo = argCount > 0 || attrCount > 0;
    infoClass = classname;
}

void AutoCompletionComponent::argumentCompletion(const juce::String &text, int oldMode, bool attributes)
{
    // The first word of the text names the class whose records are shown.
    fetchRecords(sym(first_word(text).toRawUTF8()));
    // For text ending in "@ph 3" the prefix is "ph". For arguments it stays empty, and an empty
    // prefix matches every attribute.
    attrPrefix = attributes ? text.fromLastOccurrenceOf("@", false, false).upToFirstOccurrenceOf(" ", false, false)
                            : juce::String();
    matchCount = 0;
    int only = -1;
    for (long i = 0; i < attrCount; i++) {
        const bool match = utf8(attrs[i].name->name).startsWithIgnoreCase(attrPrefix);
        attrMatches[size_t(i)] = match;
        if (match) {
            // Holds the index of the match while there is exactly one, and falls back to -1 from
            // the second match on.
            only = matchCount == 0 ? int(i) : -1;
            matchCount++;
        }
    }
    // Once the prefix leaves a single attribute, its description is shown without a row being
    // chosen.
    if (attributes && matchCount == 1 && only >= 0)
        setDescription(utf8(attrs[only].description));
    updateList(text, hasInfo);
    // Opens the section that fits the caret and closes the other, but only when the mode has just
    // changed, so a section the user toggles afterwards stays as it was set.
    if (listBox && oldMode != mode) {
        s_argumentsOpen = !attributes;
        s_attributesOpen = attributes;
        // updateList has already built the rows with the old open states, so they are built again.
        listBox->updateContent();
    }
}

void AutoCompletionComponent::updateList(const juce::String &text, bool show)
{
    if (!show) {
        removeList();
        return;
    }
    showListBox();
    // Kept as the text the user typed: nameAutocomplete compares candidates with it, and
    // topWasSelected puts it back.
    str = text;
    listBox->updateContent();
    listBox->repaint();
    if (mode != 0)
        listBox->scrollToSectionHeader(getSectionAtIndex(0));
    placeAndSize();
}

void AutoCompletionComponent::showListBox()
{
    // The list is made on first need and again after each removeList.
    if (!listBox) {
        listBox = std::make_unique<HierarchicalListBox>("autocompletion", this);
        listBox->setColour(juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
        listBox->setOpaque(false);
        listBox->setWantsKeyboardFocus(false);
        listBox->setMouseClickGrabsKeyboardFocus(false);
        listBox->setRowHeight(20);
        listBox->getViewport()->setScrollBarsShown(true, false);
        // The content holds a reference to the list box, so it must be destroyed before the list
        // box is.
        content = std::make_unique<Content>(*listBox);
        content->setMouseClickGrabsKeyboardFocus(false);
        content->setDescriptionShown(false);
        // The window does not own the content; the unique_ptr does, which is why removeList
        // detaches it first.
        setContentNonOwned(content.get(), false);
    }
    if (!isVisible()) {
        // Placed before it is shown, so that it does not appear somewhere else first.
        placeAndSize();
        if (!juce::Desktop::getInstance().getDisplays().displays.isEmpty())
            addToDesktop(getDesktopWindowStyleFlags());
        setAlwaysOnTop(true);
        setVisible(true);
    }
}

void AutoCompletionComponent::placeAndSize()
{
    if (!content)
        return;
    const juce::Rectangle<int> e = editor.getScreenBounds();
    // Remembered so that notifyTextChanged can tell when the editor has grown or shrunk.
    editorHeight = editor.getHeight();
    // Between 7 and 10 rows of 20 pixels, the row height set in showListBox: 3 rows give a height
    // of 140, 25 rows give 200.
    int w = 350, h = 20 * std::clamp(listBox ? listBox->getNumRows() : 0, 7, 10);
    if (windowHSize || windowVSize) {
        w = windowHSize ? windowHSize : w;
        h = windowVSize ? windowVSize : h;
    }
    const juce::BorderSize<int> b = getBorderThickness();
    // While this is set, resized does not take the fitted size for one chosen by the user.
    const juce::ScopedValueSetter<bool> own(placing, true);
    setBounds(e.getX(), e.getY() + editorHeight + topOffset, w + b.getLeftAndRight(), h + b.getTopAndBottom());
}

void AutoCompletionComponent::removeList()
{
    // With infoClass cleared the next fetchRecords loads the records again and sets hasInfo anew.
    hasInfo = false;
    infoClass = nullptr;
    if (content) {
        // The order matters: detach the content, destroy it, and only then the list box it refers
        // to.
        clearContentComponent();
        content.reset();
    }
    listBox.reset();
    if (isOnDesktop())
        removeFromDesktop();
    setVisible(false);
}

// Puts the candidate into the text and selects from the old selection start to the end of the
// inserted name. Returns the caret position from before the change, or -1 if the text stayed the
// same.
int AutoCompletionComponent::nameAutocomplete(t_symbol *candidate)
{
    const juce::Range<int> region = editor.getHighlightedRegion();
    const juce::String word = first_word(str);
    const juce::String name = utf8(candidate->name);
    // True when the candidate does not begin with what was typed: for "cyc" it is false with
    // cycle~ and true with bicycle.
    insideText = !name.substring(0, word.length()).equalsIgnoreCase(str);
    std::string bytes = editor.getText().toStdString();
    char *out = nullptr;
    long start = 0, end = 0;
    object_method(completion, sym("replacenametext"), candidate, const_cast<char *>(bytes.c_str()),
                  reinterpret_cast<void *>(long(caretBytes())), &out, &start, &end);
    int caret = -1, endChars = region.getStart();
    if (out) {
        const juce::String now = utf8(out);
        // The selection end is a byte offset into the new text.
        endChars = juce::String::fromUTF8(out, int(std::clamp<long>(end, 0, long(std::strlen(out))))).length();
        sysmem_freeptr(out);
        // Setting equal text would bring no change callback, and selfChange would stay set and
        // swallow the user's next edit.
        if (now != editor.getText()) {
            selfChange = true;
            caret = editor.getCaretPosition();
            editor.setText(now, true);
        }
    }
    editor.setHighlightedRegion({region.getStart(), std::max(region.getStart(), endChars)});
    return caret;
}

// Returns the row of the name offered, even when nothing had to be added, or -1 without names.
int AutoCompletionComponent::autofill()
{
    const juce::String word = first_word(editor.getText().trimStart());
    if (query.count() == 0)
        return -1;
    const int row = std::clamp(bestRow, 0, query.count() - 1);
    t_symbol *candidate = query.names[size_t(row)];
    const juce::String name = utf8(candidate->name);
    if (name.length() > word.length()) {
        const int caret = nameAutocomplete(candidate);
        if (caret >= 0) {
            // Only the added tail is selected, so typing on replaces it. With "cyc" typed and
            // cycle~ filled in, characters 3 to 6 are selected.
            editor.setHighlightedRegion({caret, caret + name.length() - word.length()});
            autofilled = true;
        }
    }
    return row;
}

void AutoCompletionComponent::jumpToEnd()
{
    // Accepts a fill by dropping the selection and putting the caret behind it. A selection that
    // the user made is left alone, since autofilled is not set then.
    const juce::Range<int> r = editor.getHighlightedRegion();
    if (!r.isEmpty() && autofilled)
        editor.setCaretPosition(r.getEnd());
}

void AutoCompletionComponent::replaceAttribute(const juce::String &t)
{
    const juce::String text = editor.getText();
    // Replaces the last attribute name and keeps its values. With "cycle~ @ph 3" and "@phase", at
    // is 7 and the text becomes "cycle~ @phase 3" with the caret at 13, right behind the name.
    // Without an @ the new name is appended.
    const int at = text.lastIndexOfChar('@');
    juce::String now;
    int caret = 0;
    if (at < 0) {
        now = text + t;
        caret = now.length();
    } else {
        const juce::String rest = text.substring(at);
        const int blank = rest.indexOfChar(' ');
        now = text.substring(0, at) + t + (blank < 0 ? juce::String() : rest.substring(blank));
        caret = at + t.length();
    }
    selfChange = true;
    editor.setText(now, true);
    editor.setCaretPosition(caret);
}

// The common end of keyboard and mouse choice. Names and attributes are written into the editor,
// whereas an argument only shows its description.
void AutoCompletionComponent::chooseRow(void *section, int index)
{
    if (index < 0)
        return;
    if (mode == 0) {
        const ACQuery &q = section == section_desc() ? second : query;
        if (index >= q.count())
            return;
        nameAutocomplete(q.names[size_t(index)]);
        char *text = nullptr;
        object_method(completion, sym("getdescription"), q.names[size_t(index)], q.roles[size_t(index)], &text);
        setDescription(utf8(text));
        sysmem_freeptr(text);
    } else if (section == section_attrs()) {
        // The index counts the matching attributes only. If attributes 1 and 4 match, index 1
        // means attribute 4.
        for (long i = 0, n = 0; i < attrCount; i++)
            if (attrMatches[size_t(i)] && n++ == index) {
                replaceAttribute("@" + utf8(attrs[i].name->name));
                setDescription(utf8(attrs[i].description));
                break;
            }
    } else if (section == section_args() && index < argCount) {
        setDescription(utf8(args[index].description));
    }
}

void AutoCompletionComponent::autocompleteWithSelectedRow()
{
    if (!listBox)
        return;
    const int row = listBox->getSelectedRow();
    void *section = nullptr;
    int index = -1;
    bool header = false;
    listBox->rowToSectionAndRow(row, &section, index, header);
    if (!section || header)
        return;
    // Marks the coming selection as a fill, so that Tab, Return or Space can accept it through
    // jumpToEnd.
    if (mode == 0)
        autofilled = true;
    chooseRow(section, index);
}

void AutoCompletionComponent::notifyKeyPressed(const juce::KeyPress &key)
{
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::escapeKey) {
        removeList();
    } else if (code == juce::KeyPress::backspaceKey || code == juce::KeyPress::deleteKey) {
        // Read and cleared by textEditorTextChanged once the deletion has changed the text.
        deleting = true;
    } else if (code == juce::KeyPress::upKey) {
        if (!listBox || listBox->getSelectedRow() == 0)
            return;
        listBox->selectPrevious();
        autocompleteWithSelectedRow();
    } else if (code == juce::KeyPress::downKey) {
        if (!listBox)
            return;
        // Shift turns Down into Up, but without the stop at the first row that the Up key has.
        if (key.getModifiers().isShiftDown())
            listBox->selectPrevious();
        else
            listBox->selectNext();
        autocompleteWithSelectedRow();
    } else if (code == juce::KeyPress::tabKey || code == juce::KeyPress::returnKey) {
        jumpToEnd();
    } else if (code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey) {
    } else if (!key.getModifiers().isCommandDown() && key.getTextCharacter() != 0) {
        // Only refreshes the list; filling in a name is left to textEditorTextChanged.
        tryToComplete(false);
    }
}

void AutoCompletionComponent::notifyTextChanged()
{
    // The list hangs below the editor, so it has to follow when the editor's height changes.
    if (isVisible() && editor.getHeight() != editorHeight)
        placeAndSize();
}

bool AutoCompletionComponent::handleSpaceBar()
{
    // Accepting puts the caret behind the filled name before the blank is handled. With the
    // preference off the fill stays selected.
    if (spaceAccepts)
        jumpToEnd();
    autofilled = false;
    return false;
}

void AutoCompletionComponent::textEditorTextChanged(juce::TextEditor &)
{
    // The change came from this object. The flag covers one callback and is cleared here, so each
    // setText must set it again.
    if (selfChange) {
        selfChange = false;
    } else {
        if (listBox)
            listBox->deselectAllRows();
        setDescription({});
        const juce::Range<int> r = editor.getHighlightedRegion();
        if (autofilled && deleting && !r.isEmpty() && editor.getCaretPosition() > 0) {
            const int caret = editor.getCaretPosition();
            editor.setHighlightedRegion({caret - 1, caret});
        }
        // After a deletion nothing is filled in, otherwise the letters just removed would come
        // straight back.
        tryToComplete(!deleting);
        deleting = false;
    }
    // Without a selection there is no pending fill left to accept.
    if (autofilled && editor.getHighlightedRegion().isEmpty())
        autofilled = false;
}

void AutoCompletionComponent::componentMovedOrResized(bool wasMoved, bool)
{
    // The watched component is the editor's top-level window. The pop-up is a desktop window of
    // its own and would not move along, so it closes; a mere resize leaves it open.
    if (wasMoved && isVisible())
        removeList();
}

// ---------------------------------------------------------------- the model

int AutoCompletionComponent::getNumSections()
{
    if (mode != 0)
        return 2;
    // A message box shows names only. nameCompletion relies on this count to discard the second
    // query.
    return box && object_classname(box) == sym("message") ? 1 : 2;
}

void *AutoCompletionComponent::getSectionAtIndex(int index)
{
    if (mode != 0)
        return index == 0 ? section_args() : index == 1 ? section_attrs() : nullptr;
    return index == 0 ? section_text() : index == 1 ? section_desc() : nullptr;
}

bool AutoCompletionComponent::isSectionOpen(void *section)
{
    bool *f = open_flag(section);
    return f && *f;
}

void AutoCompletionComponent::sectionSetOpen(void *section, bool open)
{
    if (bool *f = open_flag(section))
        *f = open;
}

bool AutoCompletionComponent::getSectionHeaderShowItemCount(void *section)
{
    // Argument and attribute headers carry their count in the name built by getSectionHeaderName,
    // so the list must not add another.
    return section != section_args() && section != section_attrs();
}

int AutoCompletionComponent::getSectionDefaultShowingItemCount(void *section)
{
    return section == section_args() || section == section_attrs() ? 0 : 5;
}

int AutoCompletionComponent::getNumRowsForSection(void *section)
{
    if (section == section_args())
        return int(argCount);
    // The number of matches, not of all attributes. chooseRow and getSectionItem skip the others
    // in the same way, and the three must stay in step.
    if (section == section_attrs())
        return matchCount;
    if (section == section_text())
        return query.count();
    if (section == section_desc())
        return second.count();
    return 0;
}

juce::String AutoCompletionComponent::getSectionHeaderName(void *section)
{
    if (section == section_text())
        return kivframe::tr("Text Completion");
    if (section == section_desc())
        return kivframe::tr("Descriptions and Tags");
    // Gives for example "cycle~ Arguments (2)". For attributes the number is the total of the
    // class, even while a prefix hides some rows.
    juce::String name = hasInfo && infoClass ? utf8(infoClass->name) + " " : juce::String();
    const bool arguments = section == section_args();
    name << kivframe::tr(arguments ? "Arguments" : "Attributes");
    const long n = arguments ? argCount : attrCount;
    if (n != 0)
        name << " (" << juce::String(n) << ")";
    return name;
}

void AutoCompletionComponent::getSectionItem(void *section, int index, juce::Image &icon, juce::Image *,
                                             juce::String &text, juce::String &detail)
{
    // Cleared first, so that an index out of range leaves an empty row and not the values of
    // another one.
    icon = {};
    text = detail = {};
    if (section == section_text() || section == section_desc()) {
        const ACQuery &q = section == section_text() ? query : second;
        if (index < 0 || index >= q.count())
            return;
        text = utf8(q.names[size_t(index)]->name);
        char *digest = nullptr;
        t_object *surface = nullptr;
        object_method(completion, sym("getnametextandicon"), q.names[size_t(index)], q.roles[size_t(index)], &digest,
                      &surface);
        if (digest && *digest)
            detail = "- " + utf8(digest);
        sysmem_freeptr(digest);
    } else if (section == section_args()) {
        if (index < 0 || index >= argCount)
            return;
        const t_autocomplete_arginfo &a = args[index];
        text = utf8(a.name->name);
        // A type of "int" shows as "(int)" if the argument is optional and as "(int, required)" if
        // not.
        if (a.type && *a.type)
            detail = a.optional ? "(" + utf8(a.type) + ")" : "(" + utf8(a.type) + ", " + kivframe::tr("required") + ")";
    } else if (section == section_attrs()) {
        for (long i = 0, n = 0; i < attrCount; i++) {
            // The counter moves on only for matching attributes, because the first test cuts the
            // second one off.
            if (!attrMatches[size_t(i)] || n++ != index)
                continue;
            const t_autocomplete_attrinfo &a = attrs[i];
            text = "@" + utf8(a.name->name);
            if (a.type && *a.type) {
                // Size 4, type "float", default "0 0 0 1" and digest "Color" give "(4 floats: 0 0
                // 0 1) - Color". Without a type the detail stays empty, digest included.
                juce::String inner = a.size >= 2 ? juce::String(a.size) + " " + utf8(a.type) + "s" : utf8(a.type);
                if (a.defaultvalue && *a.defaultvalue)
                    inner << ": " << utf8(a.defaultvalue);
                const juce::String digest = utf8(a.digest);
                // The text TEXT_HERE is treated like an empty digest and not shown.
                detail = "(" + inner + ")" +
                         (digest.isEmpty() || digest == "TEXT_HERE" ? juce::String() : " - " + digest);
            }
            break;
        }
    }
}

void AutoCompletionComponent::topWasSelected()
{
    // Puts back what the user had typed before rows were tried out. The flag keeps this from
    // starting a new completion.
    selfChange = true;
    editor.setText(str, true);
}

juce::Colour AutoCompletionComponent::getSectionItemTextColour(void *, int, bool)
{
    return colour("toolbar_enabled_off", juce::Colour(0xff383a40));
}

juce::Colour AutoCompletionComponent::getSectionItemBackgroundColour(void *section, int index, bool selected)
{
    if (selected)
        return colour("inspector_selectedrow", juce::Colour(0xffb8cff2));
    // Stripes follow the flat row number, so they alternate across the whole list and do not
    // restart in each section.
    int flat = 0;
    if (listBox)
        listBox->sectionAndRowToRow(section, index, flat);
    return flat % 2 ? colour("inspector_background", juce::Colours::white)
                    : colour("refbar_stripe2", juce::Colour(0xfff2f2f2));
}

bool AutoCompletionComponent::paintSectionHeader(void *section, juce::Graphics &g, int width, int height, bool)
{
    g.fillAll(colour("inspector_header_background", juce::Colour(0xffd9d9db)));
    g.setColour(colour("inspector_headerline", juce::Colour(0xffbfbfc2)));
    g.fillRect(0, 0, width, 1);
    drawDisclosureTriangle(section, g, width, height, isSectionOpen(section), false, false);
    g.setColour(colour("kivwindow_posttext", juce::Colour(0xff1a1a1a)));
    g.setFont(getSectionHeaderFont(section));
    // The name starts at 23 pixels to leave room for the triangle drawn before it.
    g.drawText(getSectionHeaderName(section), 23, 0, width - 23, height, juce::Justification::centredLeft, true);
    return true;
}

void AutoCompletionComponent::paintBackground(juce::Graphics &g, int x, int y, int width, int height)
{
    g.setColour(colour("inspector_background", juce::Colours::white));
    g.fillRect(x, y, width, height);
}

void AutoCompletionComponent::sectionItemClicked(void *section, int index, const juce::MouseEvent &)
{
    chooseRow(section, index);
}

void AutoCompletionComponent::sectionItemDoubleClicked(void *section, int index, const juce::MouseEvent &)
{
    if (mode != 0)
        return;
    const ACQuery &q = section == section_desc() ? second : query;
    if (index < 0 || index >= q.count())
        return;
    nameAutocomplete(q.names[size_t(index)]);
    removeList();
    // Set by hand because jumpToEnd acts only on a fill. The selection left by nameAutocomplete
    // ends behind the name, which is where the caret goes.
    autofilled = true;
    jumpToEnd();
}

void AutoCompletionComponent::paint(juce::Graphics &g)
{
    g.fillAll(colour("toolbar_background_active", juce::Colour(0xffe6e6e8)));
}

void AutoCompletionComponent::resized()
{
    juce::ResizableWindow::resized();
    // The base class has laid out the content by now; the button goes into the bottom left corner.
    done.setBounds(7, getHeight() - 15, 12, 12);
    // Only a size the user gives is kept for later pop-ups: were the fitted
    // size of a long list kept, every later list, even of one name, would
    // open at that height.
    if (content && isVisible() && !placing) {
        // The content's size is stored, not the window's, because placeAndSize adds the border
        // again. Storing the outer size would make each new pop-up larger.
        if (content->getWidth() > 0)
            windowHSize = content->getWidth();
        if (content->getHeight() > 0)
            windowVSize = content->getHeight();
    }
}
