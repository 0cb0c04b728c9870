// The completion pop-up without a display, over an editor and a completion
// object of the test's own: the order of class names (exact match, history,
// preferred names, prefix), the filled-in tail, the second query's kind by
// the word's length, attribute rows replacing the attribute being typed,
// keys, the remembered size, and texts that are long or not UTF-8.
#include "support/frame_fixtures.h"

#include "kiv_hashtab.h"
#include "patcher/frame/AutoCompletionComponent.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace kivtest
{
// Runs the message loop for 20 ms so that messages posted by JUCE, such as the editor's change
// message, are delivered before the test goes on. Without it an assertion would see the state
// before the pop-up reacted.
inline void pump_messages()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
}
} // namespace kivtest

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// The roles run parallel to the names, one "object" for each, so an ordering that moves a name has
// a role to move with it.
ACQuery names_of(std::initializer_list<const char *> list)
{
    ACQuery q;
    for (const char *n : list) {
        q.names.push_back(sym(n));
        q.roles.push_back(sym("object"));
    }
    return q;
}

std::vector<std::string> text_of(const ACQuery &q)
{
    std::vector<std::string> out;
    for (t_symbol *s : q.names)
        out.push_back(s->name);
    return out;
}

TEST(CompletionOrder, ExactMatchThenHistoryThenPreferredNamesThenPrefix)
{
    using V = std::vector<std::string>;
    // The stored numbers are weights for the names: 9, 4 and 2. "tempo" outweighs "metrotick" but
    // does not begin with the typed word, which the second case relies on.
    t_hashtab *history = hashtab_new(0);
    hashtab_storelong(history, sym("metronome"), 9);
    hashtab_storelong(history, sym("tempo"), 4);
    hashtab_storelong(history, sym("metrotick"), 2);
    const std::set<std::string> winners{"metrowin"};
    {
        // "Metro" differs from the typed "metro" in case and has no history entry, yet it must
        // pass "metronome" with its 9.
        ACQuery q = names_of({"metronome", "Metro", "metrowin"});
        autocompletion_order(q, "metro", history, &winners);
        EXPECT_EQ(text_of(q), (V{"Metro", "metronome", "metrowin"})) << "the exact match leads, whatever the history";
    }
    {
        // No exact match: a prefix name with history leads; a name typed
        // before that does not begin with the word comes before the
        // remaining prefix names.
        ACQuery q = names_of({"metroa", "metrowin", "tempo", "metrotick", "metronome"});
        autocompletion_order(q, "metro", history, &winners);
        // Among the prefix names with history, 9 goes before 2. "tempo" follows with its 4, since
        // the prefix counts before the weight. The preferred "metrowin" stays behind "metroa"
        // here, unlike in the next case, which has no history.
        EXPECT_EQ(text_of(q), (V{"metronome", "metrotick", "tempo", "metroa", "metrowin"}));
    }
    {
        ACQuery q = names_of({"metroa", "metrowin", "zmetro"});
        autocompletion_order(q, "metro", nullptr, &winners);
        EXPECT_EQ(text_of(q), (V{"metrowin", "metroa", "zmetro"})) << "a preferred name beats list order";
        ACQuery r = names_of({"metroa", "metrowin"});
        autocompletion_order(r, "metro", nullptr, nullptr);
        EXPECT_EQ(text_of(r), (V{"metroa", "metrowin"})) << "without preferred names, list order";
    }
    // The table is released through its object header, hence the cast.
    object_free(reinterpret_cast<t_object *>(history));
}

// A completion object of the test: names from a fixed list, the model's own
// token and replacement rules, one class with two arguments and two
// attributes, and every query's kind recorded.
struct Fake {
    // The header has to come first: the same pointer is used as a t_object by the object system
    // and as a Fake by the methods below.
    t_object ob;
};
// The kinds of all queries in the order they arrive. It is global, so the fixture empties it
// before each test.
std::vector<long> g_kinds;
// The counts expected below come from this list, matched by prefix without regard to case: "m"
// finds all nine, "me" finds five (metro, metronome, message, mean, Metro2), "metron" finds one.
const char *const k_classes[] = {"metro", "metronome", "message", "mean",      "Metro2",
                                 "mtof",  "midiin",    "match",   "mousestate"};

// Answers only queries of kind 0. The outputs are cleared first, so another kind, or a word
// without matches, leaves a count of 0 and null arrays.
long fake_query(Fake *, const char *text, long type, long *count, t_symbol ***names, t_symbol ***kinds,
                t_hashtab **history)
{
    // Recorded before the early returns, so that the second query shows up although it gets no
    // names.
    g_kinds.push_back(type);
    *count = 0;
    *names = *kinds = nullptr;
    if (history)
        *history = nullptr;
    if (type != 0)
        return 0;
    std::vector<t_symbol *> found;
    for (const char *c : k_classes)
        if (juce::String(c).startsWithIgnoreCase(juce::String::fromUTF8(text)))
            found.push_back(sym(c));
    if (found.empty())
        return 0;
    *names = static_cast<t_symbol **>(sysmem_newptr(long(sizeof(t_symbol *) * found.size())));
    *kinds = static_cast<t_symbol **>(sysmem_newptr(long(sizeof(t_symbol *) * found.size())));
    // Entry i of both arrays describes the same match, in the order of k_classes. That order
    // decides which name comes first when nothing else ranks them.
    for (size_t i = 0; i < found.size(); i++) {
        (*names)[i] = found[i];
        (*kinds)[i] = sym("object");
    }
    *count = long(found.size());
    return 0;
}
// Passes straight through to the model's own rule, so the modes 0, 1 and 2 checked below are real
// results and not canned ones.
long fake_tokenmode(Fake *, const char *text, long caret, long *start)
{
    return autocomplete_tokenmode(text, caret, start);
}
long fake_replace(Fake *, t_symbol *name, const char *text, void *, char **out, long *start, long *end)
{
    *out = autocomplete_replacename(name->name, text, start, end);
    return 0;
}
// Copies a literal, with its terminating zero, into memory from sysmem_newptr, so that no record
// handed out points at a literal.
char *dup(const char *s)
{
    char *p = static_cast<char *>(sysmem_newptr(long(std::strlen(s) + 1)));
    std::strcpy(p, s);
    return p;
}
// Only "metro" has records, and the count is given both in the output and as the result. The last
// field of "units" is 0, which the attribute test expects to read as "(symbol, required)".
long fake_args(Fake *, t_symbol *cls, long *count, t_autocomplete_arginfo **records)
{
    *count = 0;
    *records = nullptr;
    // gensym gives one pointer per text, so comparing pointers compares names.
    if (cls != sym("metro"))
        return 0;
    *records = static_cast<t_autocomplete_arginfo *>(sysmem_newptr(2 * sizeof(t_autocomplete_arginfo)));
    (*records)[0] = {sym("interval"), dup("interval"), dup("float"), dup(""), dup("The time"), 1};
    (*records)[1] = {sym("units"), dup("units"), dup("symbol"), dup(""), dup("The units"), 0};
    *count = 2;
    return 2;
}
// The two records cover different row texts: "active" has a single int with the default 1 and
// reads "(int: 1)", while the 2 in "interval" makes its type read "(2 floats)".
long fake_attrs(Fake *, t_symbol *cls, long *count, t_autocomplete_attrinfo **records)
{
    *count = 0;
    *records = nullptr;
    if (cls != sym("metro"))
        return 0;
    *records = static_cast<t_autocomplete_attrinfo *>(sysmem_newptr(2 * sizeof(t_autocomplete_attrinfo)));
    (*records)[0] = {sym("active"), dup("int"), dup("On or off"), dup("TEXT_HERE"), 0, 1, dup("1")};
    (*records)[1] = {sym("interval"), dup("float"), dup("The time"), dup("Time"), 0, 2, dup("")};
    *count = 2;
    return 2;
}
long fake_description(Fake *, t_symbol *cls, void *, char **out)
{
    *out = dup((std::string("About ") + cls->name).c_str());
    return 0;
}
long fake_digest(Fake *, t_symbol *, t_symbol *, char **text, t_object **icon)
{
    *text = dup("");
    *icon = nullptr;
    return 0;
}

t_object *fake_new()
{
    // A static initialised by a lambda: the class is built and registered on the first call only,
    // and later fixtures just allocate another object of it.
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("acfake", nullptr, nullptr, sizeof(Fake), nullptr, 0);
        // The methods are bound by message name with their plain C signatures. A_CANT marks them
        // as not typed for atoms, so each signature must match what the sender passes.
        class_addmethod(k, kivtest::as_method(fake_query), "autocompletion_query", A_CANT, 0);
        class_addmethod(k, kivtest::as_method(fake_tokenmode), "tokenmode", A_CANT, 0);
        class_addmethod(k, kivtest::as_method(fake_replace), "replacenametext", A_CANT, 0);
        class_addmethod(k, kivtest::as_method(fake_args), "getargumentinfo", A_CANT, 0);
        class_addmethod(k, kivtest::as_method(fake_attrs), "getattributeinfo", A_CANT, 0);
        class_addmethod(k, kivtest::as_method(fake_description), "getdescription", A_CANT, 0);
        class_addmethod(k, kivtest::as_method(fake_digest), "getnametextandicon", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return static_cast<t_object *>(object_alloc(c));
}

class Popup : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        g_kinds.clear();
        completion = fake_new();
        window.setSize(400, 300);
        window.addAndMakeVisible(editor);
        editor.setBounds(10, 10, 200, 20);
        popup = std::make_unique<AutoCompletionComponent>(nullptr, editor, completion, 2);
    }
    void TearDown() override
    {
        // The pop-up was given the completion object, so it goes before that object is freed.
        popup.reset();
        object_free(completion);
    }
    // Typing as the editor does: the key changes the text, the key is told,
    // and the editor's change message follows from the message loop.
    void type(const juce::String &text)
    {
        for (juce::juce_wchar c : text) {
            // Inserting replaces the highlighted text. After "m" the tail "etro" is highlighted,
            // and the "e" typed next overwrites it.
            editor.insertTextAtCaret(juce::String::charToString(c));
            popup->notifyKeyPressed(juce::KeyPress(int(c), {}, c));
            // Pumped after every letter, so that the tail for one letter is in place before the
            // next is typed.
            kivtest::pump_messages();
        }
    }
    juce::Component window;
    juce::TextEditor editor;
    t_object *completion = nullptr;
    std::unique_ptr<AutoCompletionComponent> popup;
};

TEST_F(Popup, TheBestNameIsFilledInAsATailThatTheNextKeyReplaces)
{
    type("me");
    ASSERT_TRUE(popup->listBoxVisible());
    EXPECT_EQ(popup->getMode(), 0);
    EXPECT_EQ(popup->getQuery(0).count(), 5);
    const juce::String best = popup->getQuery(0).names[0]->name;
    EXPECT_EQ(best, "metro") << "no history, no preferred names: the first prefix name";
    EXPECT_EQ(editor.getText(), best);
    // Two letters were typed and "metro" has five, so the tail covers positions 2 to 5.
    EXPECT_EQ(editor.getHighlightedRegion(), juce::Range<int>(2, 5));
    EXPECT_TRUE(popup->isAutofilled());
    for (size_t i = 0; i < g_kinds.size(); i++)
        EXPECT_EQ(g_kinds[i], i % 2 ? 1 : 0) << "a word under three letters: the second query is of kind 1";

    type("t");
    EXPECT_EQ(editor.getText(), "metro") << "the typed letter replaced the tail";
    EXPECT_EQ(g_kinds.back(), 2) << "three letters: kind 2";
    // Tab accepts the tail: the caret goes to its end.
    popup->notifyKeyPressed(juce::KeyPress(juce::KeyPress::tabKey));
    EXPECT_EQ(editor.getCaretPosition(), 5);

    // A deletion fills nothing in.
    editor.setText("metr", false);
    // The caret is at the end and "metro" still matches "metr", so a tail "o" would be possible
    // here; the backspace is what prevents it.
    editor.setCaretPosition(4);
    popup->notifyKeyPressed(juce::KeyPress(juce::KeyPress::backspaceKey));
    kivtest::pump_messages();
    EXPECT_EQ(editor.getText(), "metr");
    popup->notifyKeyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
    EXPECT_FALSE(popup->listBoxVisible());
}

TEST_F(Popup, KeysMoveThroughTheNamesAndTheSizeIsRememberedForTheRun)
{
    type("me");
    HierarchicalListBox *list = popup->getListBox();
    ASSERT_TRUE(list);
    // Fixes the starting row, so the moves below do not depend on what the pop-up selected by
    // itself.
    list->selectRow(0);
    popup->notifyKeyPressed(juce::KeyPress(juce::KeyPress::upKey));
    EXPECT_EQ(list->getSelectedRow(), 0) << "Up on the first row does nothing";
    popup->notifyKeyPressed(juce::KeyPress(juce::KeyPress::downKey));
    EXPECT_EQ(list->getSelectedRow(), 1);
    EXPECT_EQ(editor.getText(), juce::String(popup->getQuery(0).names[1]->name)) << "the row is chosen";
    popup->notifyKeyPressed(juce::KeyPress(juce::KeyPress::downKey, juce::ModifierKeys::shiftModifier, 0));
    EXPECT_EQ(list->getSelectedRow(), 0) << "Shift+Down moves up";

    // The list fits its rows as they change, and a fitted size is not one
    // to remember: nine names, then five (the seven-row least), then one.
    for (const char *text : {"m", "me", "metron"}) {
        editor.setText(text, false);
        // The text was set without a change message, so completion has to be asked for directly.
        popup->tryToComplete(false);
        kivtest::pump_messages();
        // Nine rows give 20 * 9 + 20 = 200. Five rows or one are held at seven and give 20 * 7 +
        // 20 = 160.
        EXPECT_EQ(popup->getHeight(), 20 * std::clamp(list->getNumRows(), 7, 10) + 20) << text;
    }
    EXPECT_EQ(AutoCompletionComponent::windowVSize, 0) << "the list's own fitted size was remembered";
    // A size set from outside, unlike the fitted ones, is remembered: 260 less the border of 20
    // leaves 240.
    popup->setSize(420, 260);
    EXPECT_EQ(AutoCompletionComponent::windowHSize, 420);
    EXPECT_EQ(AutoCompletionComponent::windowVSize, 240) << "the content, without the bottom border";
    AutoCompletionComponent other(nullptr, editor, completion, 0);
    editor.setText("m", false);
    other.tryToComplete(false);
    EXPECT_EQ(other.getWidth(), 420) << "a later pop-up opens at the remembered size";
    // The remembered size is static and outlives both pop-ups, so it is put back to 0 for the
    // tests that follow.
    AutoCompletionComponent::windowHSize = AutoCompletionComponent::windowVSize = 0;
}

TEST_F(Popup, AttributeRowsReplaceTheAttributeBeingTyped)
{
    editor.setText("metro @act 1", false);
    // Position 10 is just after "@act", which occupies 6 to 10, so the caret is in the attribute
    // and not in the "1".
    editor.setCaretPosition(10);
    popup->tryToComplete(false);
    EXPECT_EQ(popup->getMode(), 2);
    ASSERT_TRUE(popup->listBoxVisible());
    EXPECT_EQ(popup->getNumRowsForSection(popup->getSectionAtIndex(1)), 1) << "only @active matches";
    // The header counts all the attributes of the class, not just the row that passed the filter.
    EXPECT_EQ(popup->getSectionHeaderName(popup->getSectionAtIndex(1)), "metro Attributes (2)");
    juce::Image icon;
    juce::String text, detail;
    popup->getSectionItem(popup->getSectionAtIndex(1), 0, icon, nullptr, text, detail);
    EXPECT_EQ(text, "@active");
    EXPECT_EQ(detail, "(int: 1)") << "a digest of TEXT_HERE is left out";
    popup->getSectionItem(popup->getSectionAtIndex(0), 1, icon, nullptr, text, detail);
    EXPECT_EQ(detail, "(symbol, required)");
    popup->sectionItemClicked(popup->getSectionAtIndex(1), 0, kivtest::mouse_at(window, {0, 0}));
    EXPECT_EQ(editor.getText(), "metro @active 1");
    // "@active" has seven characters and starts at 6, so it ends at 13; the " 1" after it is kept.
    EXPECT_EQ(editor.getCaretPosition(), 13) << "the caret just after @active";
    // The pane follows mode changes only: this list was made in the
    // attribute mode, so it shows no description.
    EXPECT_EQ(popup->getDescription(), "");

    editor.setText("metro 1", false);
    editor.setCaretPosition(7);
    popup->tryToComplete(false);
    EXPECT_EQ(popup->getMode(), 1);
    // With the caret in an argument no attribute name filters the rows, so "interval" is available
    // as the second.
    popup->getSectionItem(popup->getSectionAtIndex(1), 1, icon, nullptr, text, detail);
    EXPECT_EQ(detail, "(2 floats) - Time");
}

TEST_F(Popup, LongAndInvalidTextsAnswerWithoutHanging)
{
    struct Case {
        // The texts are 32768 characters, a short one with two bytes that never occur in UTF-8,
        // and an attribute of 7 + 32760 = 32767 characters.
        std::string text;
    } cases[] = {{std::string(32768, 'm')}, {"me\xff\xfe" "tro"}, {std::string("metro @") + std::string(32760, 'a')}};
    for (const Case &c : cases) {
        editor.setText(juce::String::fromUTF8(c.text.c_str()), false);
        editor.moveCaretToEnd();
        popup->tryToComplete(true);
        // Getting here at all is the main check. The length is printed on failure because the text
        // itself would flood the output.
        EXPECT_GE(popup->getMode(), 0) << c.text.size();
    }
    editor.setText("", false);
    popup->tryToComplete(true);
    EXPECT_FALSE(popup->listBoxVisible()) << "an empty text removes the list";
}

} // namespace

int main(int argc, char **argv)
{
    return kivtest::frame_test_main(argc, argv);
}
