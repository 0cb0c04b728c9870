// The text editor window: it shows the text it was given, hands it back as
// UTF-8, survives bad and huge texts, asks its owner before closing and
// saves to a file, telling the owner.
#include "support/windows_fixtures.h"
#include "ui/windows/JedComponent.h"
#include "ui/windows/jwind_juce.h"

#include "kernel/data/dict_seams.h"
#include "kiv.h"

#include <cstring>
#include <string>

namespace
{

// The editor hands out a string that the caller must free, so it is copied first. A null answer
// counts as empty text.
std::string gettext(t_object *ed)
{
    char *text = nullptr;
    object_method(ed, gensym("gettext"), &text);
    std::string s = text ? text : "";
    sysmem_freeptr(text);
    return s;
}

// The way from an editor to its component goes through its "wind" attribute and the toolkit window
// behind that. The result is null when there is no such window, so callers check it or the cast
// made from it.
juce::Component *content_of(t_object *ed)
{
    t_object *wind = object_attr_getobj(ed, gensym("wind"));
    kiv::KivTopLevelWindow *w = jwind_getwindow(wind);
    return w ? w->getContentComponent() : nullptr;
}

TEST(Jed, AWindowShowsTheTextItWasGiven)
{
    t_object *ed = jed_new("hello from the editor\nsecond line", nullptr);
    ASSERT_NE(ed, nullptr);
    object_attr_setsym(ed, gensym("title"), gensym("notes.txt"));
    kivtest::pump(300);
    t_object *wind = object_attr_getobj(ed, gensym("wind"));
    kiv::KivTopLevelWindow *w = jwind_getwindow(wind);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->getName(), "notes.txt");
    EXPECT_EQ(object_attr_getlong(ed, gensym("visible")), 1);
    auto *c = dynamic_cast<JedComponent *>(content_of(ed));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->editor().getDocument().getAllContent(), "hello from the editor\nsecond line");
    // The document check above cannot tell whether anything was painted, so the picture is checked
    // too.
    juce::Image shot = kivtest::save_screenshot(*c);
    // Text on the first line, none far below the second.
    EXPECT_GT(kivtest::dark_pixels(shot, {0, 0, 200, 18}), 20);
    EXPECT_EQ(kivtest::dark_pixels(shot, {0, 200, 200, 100}), 0);
    kivtest::save_screen();
    EXPECT_EQ(gettext(ed), "hello from the editor\nsecond line");
    // wclose hides the window but leaves it in existence, so w can still be asked until the editor
    // is freed.
    object_method(ed, gensym("wclose"));
    EXPECT_FALSE(w->isVisible());
    object_free(ed);
}

TEST(Jed, BadAndHugeTextsAreShownWithoutLoss)
{
    t_object *ed = jed_new(nullptr, nullptr);
    ASSERT_NE(ed, nullptr);
    // Invalid UTF-8: every stray byte becomes a replacement character.
    const char bad[] = {'a', char(0xff), 'b', char(0xc3), 0};
    // 0xff can never occur in UTF-8, and 0xc3 opens a two-byte sequence that the end of the string
    // cuts short. Each comes back as EF BF BD, the replacement character U+FFFD.
    object_method(ed, gensym("settext"), const_cast<char *>(bad), gensym("utf-8"));
    // The literal is split because a "b" straight after \xbd would be read as another hex digit.
    EXPECT_EQ(gettext(ed), "a\xef\xbf\xbd"
                           "b\xef\xbf\xbd");
    // Another encoding is converted.
    const char latin[] = {'c', 'a', 'f', char(0xe9), 0};
    // 0xe9 is an accented e in ISO 8859-1 and comes back as the two UTF-8 bytes C3 A9.
    object_method(ed, gensym("settext"), const_cast<char *>(latin), gensym("iso-8859-1"));
    EXPECT_EQ(gettext(ed), "caf\xc3\xa9");
    // Four megabytes in lines.
    std::string huge;
    // Whole lines are added until the size reaches at least 4194304 bytes, so the checks below
    // compare with huge.size() and not with the round number.
    while (huge.size() < (4u << 20))
        huge += "a line of text that repeats, with some words in it 0123456789\n";
    object_method(ed, gensym("settext"), const_cast<char *>(huge.c_str()), gensym("utf-8"));
    kivtest::pump(200);
    EXPECT_EQ(gettext(ed).size(), huge.size());
    kivtest::save_screenshot(*content_of(ed));
    object_method(ed, gensym("inserttext"), const_cast<char *>("X"), gensym("utf-8"));
    EXPECT_EQ(gettext(ed).size(), huge.size() + 1);
    EXPECT_EQ(object_attr_getlong(ed, gensym("dirty")), 1);
    object_free(ed);
}

// An owner that records what the editor tells it. ob must stay the first member, because the
// object system handles the struct through a t_object pointer. answer is what the test wants
// okclose to reply, preset is the value okclose found on entry, and the other fields count calls
// or keep the last length.
struct t_edowner {
    t_object ob;
    short answer;
    long asked;
    short preset;
    long edclosed;
    long closedlength;
    long didsave;
};
t_kivclass *s_edowner = nullptr;

// Handlers of differing signatures are stored as one generic type, with void (*)() as the step
// between. Nothing checks the arguments after that, so a handler's parameters must match what the
// editor sends under its name.
template <class F> method meth(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

void edowner_okclose(t_edowner *x, char *, short *answer)
{
    ++x->asked;
    // The incoming value has to be kept before the reply overwrites it, since both use the same
    // variable.
    x->preset = *answer;
    *answer = x->answer;
}
void edowner_edclose(t_edowner *x, char **, long length, t_object *)
{
    ++x->edclosed;
    x->closedlength = length;
}
void edowner_eddidsave(t_edowner *x, char *, short)
{
    ++x->didsave;
}
void edowner_getsyntax(t_edowner *, t_symbol **syntax)
{
    *syntax = gensym("lua");
}
void *edowner_new()
{
    auto *x = static_cast<t_edowner *>(object_alloc(s_edowner));
    x->answer = 0;
    x->asked = x->edclosed = x->closedlength = x->didsave = 0;
    // Neither close below expects -1, so a preset of 0 or 3 proves that okclose was called.
    x->preset = -1;
    return x;
}

TEST(Jed, TheOwnerIsAskedBeforeClosingAndToldOfSavesAndTheEnd)
{
    // A class is registered once per process; the static pointer lets a repeated run of this test
    // reuse it. It must be set before object_new, because edowner_new allocates from it.
    if (!s_edowner) {
        t_kivclass *c = class_new("jedtestowner", meth(edowner_new), nullptr, sizeof(t_edowner), nullptr, 0);
        class_addmethod(c, meth(edowner_okclose), "okclose", A_CANT, 0);
        class_addmethod(c, meth(edowner_edclose), "edclose", A_CANT, 0);
        class_addmethod(c, meth(edowner_eddidsave), "eddidsave", A_CANT, 0);
        class_addmethod(c, meth(edowner_getsyntax), "getsyntax", A_CANT, 0);
        class_register(gensym("nobox"), c);
        s_edowner = c;
    }
    auto *owner = static_cast<t_edowner *>(object_new(gensym("nobox"), gensym("jedtestowner")));
    t_object *ed = jed_new("print(1)", &owner->ob);
    ASSERT_NE(ed, nullptr);
    t_object *wind = object_attr_getobj(ed, gensym("wind"));
    kivtest::pump(200);
    // Edited: the owner is asked, preset to 0; 4 keeps it open.
    object_method(ed, gensym("inserttext"), const_cast<char *>("-- more\n"), gensym("utf-8"));
    owner->answer = 4;
    // jwind_close answers 1 when the window stays open and 0 when it has closed.
    EXPECT_EQ(jwind_close(wind), 1);
    EXPECT_EQ(owner->asked, 1);
    EXPECT_EQ(owner->preset, 0);
    EXPECT_TRUE(jwind_getwindow(wind)->isVisible());
    // A scratch editor is preset to close without asking.
    object_attr_setlong(ed, gensym("scratch"), 1);
    owner->answer = 3;
    // The owner is still called, and replying 3 leaves the preset as it was. Since this editor has
    // an owner, closing only hides the window: the editor lives on and can still be saved below.
    EXPECT_EQ(jwind_close(wind), 0);
    EXPECT_EQ(owner->preset, 3);
    EXPECT_FALSE(jwind_getwindow(wind)->isVisible());
    EXPECT_EQ(object_attr_getlong(ed, gensym("visible")), 0);

    // Saved through the window: the file holds the text, the owner hears.
    const juce::File dir = juce::File::getSpecialLocation(juce::File::tempDirectory);
    int16_t path = 0;
    char name[MAX_FILENAME_CHARS];
    const std::string full = dir.getChildFile("jed_saved.txt").getFullPathName().toStdString();
    // The full path is split into a folder number and a file name, the pair that saveto and
    // jed_openfile take.
    ASSERT_EQ(path_frompotentialpathname(full.c_str(), &path, name), 0);
    object_method(ed, gensym("saveto"), name, path);
    EXPECT_EQ(owner->didsave, 1);
    EXPECT_EQ(object_attr_getlong(ed, gensym("dirty")), 0);
    // The inserted line stands before the original text because nothing had moved the insertion
    // point from the start.
    EXPECT_EQ(dir.getChildFile("jed_saved.txt").loadFileAsString(), "-- more\nprint(1)");
    EXPECT_EQ(object_attr_getsym(ed, gensym("title")), gensym("jed_saved.txt"));
    // A file opens in an editor of its own, titled by its name.
    t_object *opened = jed_openfile(name, path);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(gettext(opened), "-- more\nprint(1)");
    EXPECT_EQ(object_attr_getsym(opened, gensym("title")), gensym("jed_saved.txt"));
    object_free(opened);
    // A missing file gives no editor at all, not an empty one.
    EXPECT_EQ(jed_openfile("no such file.txt", path), nullptr);
    dir.getChildFile("jed_saved.txt").deleteFile();

    // The editor reports its end to the owner while it is being freed, so the owner must be freed
    // after it. The length reported is 16: 8 characters for "-- more" with its newline and 8 for
    // "print(1)".
    object_free(ed);
    EXPECT_EQ(owner->edclosed, 1);
    EXPECT_EQ(owner->closedlength, long(std::strlen("-- more\nprint(1)")));
    object_free(owner);
}

TEST(Jed, AnEditorWithoutAnOwnerGoesAwayWithItsWindow)
{
    // The count is compared with its earlier value, so windows left by other tests do not matter.
    const long before = jwind_getcount();
    t_object *ed = jed_new("scratch text", nullptr);
    ASSERT_NE(ed, nullptr);
    EXPECT_EQ(jwind_getcount(), before + 1);
    object_attr_setlong(ed, gensym("scratch"), 1);
    EXPECT_EQ(jwind_close(object_attr_getobj(ed, gensym("wind"))), 0);
    // The editor may go only once pending messages have run, so the count is taken after pumping.
    // It is not freed here: it has gone with its window, and ed must not be used again.
    kivtest::pump(100);
    EXPECT_EQ(jwind_getcount(), before);
}

// A decoder as the patcher model's would be: text between the markers
// stands for the JSON it decodes to.
long fake_decompressjson(const char *text, long, t_handle h)
{
    // The opening marker is exactly 38 characters long, so only the marker is compared and
    // whatever follows it is accepted. Any other text is refused with -1.
    if (std::strncmp(text, "----------begin_kiv5_patcher----------", 38) != 0)
        return -1;
    const char json[] = "{ \"patcher\" : {} }";
    // sizeof counts the terminating null, so the handle receives a complete C string. Resizing can
    // move the block, which is why *h is read only afterwards.
    sysmem_resizehandle(h, sizeof json);
    std::memcpy(*h, json, sizeof json);
    return 0;
}

TEST(Jed, PasteDecodesCompressedPatcherTextWhenTheModelCan)
{
    t_object *ed = jed_new(nullptr, nullptr);
    ASSERT_NE(ed, nullptr);
    const juce::String compressed =
        "----------begin_kiv5_patcher----------\nabc\n-----------end_kiv5_patcher-----------\n";
    juce::SystemClipboard::copyTextToClipboard(compressed);
    // Without the decoder the text is pasted as it is.
    object_method(ed, gensym("paste"));
    EXPECT_EQ(gettext(ed), compressed.toStdString());
    // Only the decoding entry is filled in. The table is static so that it stays valid for as long
    // as it is installed.
    static const t_dictseam_compression s_fake = {nullptr, nullptr, fake_decompressjson};
    dictseam_set_compression(&s_fake);
    // The editor is emptied before each further paste, so the whole text is what that paste put
    // in.
    object_method(ed, gensym("settext"), const_cast<char *>(""), gensym("utf-8"));
    object_method(ed, gensym("paste"));
    EXPECT_EQ(gettext(ed), "{ \"patcher\" : {} }");
    // Plain text stays plain.
    juce::SystemClipboard::copyTextToClipboard("plain words");
    // The decoder is still installed here, so this shows that text without the marker passes
    // through unchanged.
    object_method(ed, gensym("settext"), const_cast<char *>(""), gensym("utf-8"));
    object_method(ed, gensym("paste"));
    EXPECT_EQ(gettext(ed), "plain words");
    // The decoder is shared by the whole process; left in place, it would change what later tests
    // paste.
    dictseam_set_compression(nullptr);
    object_free(ed);
}

// The Edit menu's Select All, Copy and Cut reach the window's text.
TEST(Jed, SelectAllCopyAndCutActOnTheWindowsText)
{
    t_object *ed = jed_new("some notes", nullptr);
    ASSERT_NE(ed, nullptr);
    // The clipboard belongs to the system and may hold text from elsewhere, so it is emptied
    // before the copy.
    juce::SystemClipboard::copyTextToClipboard("");
    object_method(ed, gensym("selectall"));
    object_method(ed, gensym("copy"));
    EXPECT_EQ(juce::SystemClipboard::getTextFromClipboard(), "some notes");
    EXPECT_EQ(gettext(ed), "some notes");
    // The copy left the very text that cut should deliver. Without emptying the clipboard again,
    // the check would pass even if cut put nothing there.
    juce::SystemClipboard::copyTextToClipboard("");
    object_method(ed, gensym("cut"));
    EXPECT_EQ(juce::SystemClipboard::getTextFromClipboard(), "some notes");
    EXPECT_EQ(gettext(ed), "");
    object_free(ed);
}

// File > Save of a text window from a file writes its text back there; till
// then the title bar marks the unsaved text, which Undo and Redo step
// through.
TEST(Jed, FileSaveWritesTheTextToItsFile)
{
    const juce::File file =
        juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("jed_menu.txt");
    ASSERT_TRUE(file.replaceWithText("first"));
    int16_t path = 0;
    char name[MAX_FILENAME_CHARS];
    ASSERT_EQ(path_frompotentialpathname(file.getFullPathName().toRawUTF8(), &path, name), 0);
    t_object *ed = jed_openfile(name, path);
    ASSERT_NE(ed, nullptr);
    kiv::KivTopLevelWindow *w = jwind_getwindow(object_attr_getobj(ed, gensym("wind")));
    ASSERT_NE(w, nullptr);
    // Asks the editor whether a menu command is available now. The flag starts at -1, so a 0 or 1
    // can only be the editor's own answer.
    const auto can = [&](const char *command) {
        long flag = -1;
        object_method(ed, gensym("updatecommand"), gensym(command), &flag);
        return flag;
    };
    EXPECT_EQ(can("undo"), 0) << "nothing typed yet";
    object_method(ed, gensym("inserttext"), const_cast<char *>("then "), gensym("utf-8"));
    EXPECT_EQ(object_attr_getlong(ed, gensym("dirty")), 1);
    EXPECT_EQ(w->getName(), "*jed_menu.txt") << "the title bar marks the unsaved text";
    // Edit > Undo and Redo step through the typing, the mark with it.
    EXPECT_EQ(can("undo"), 1);
    EXPECT_EQ(can("redo"), 0);
    // Undoing the only edit brings back the text as the file holds it, so the dirty flag clears
    // without a save; redo sets it again.
    object_method(ed, gensym("undo"));
    EXPECT_EQ(gettext(ed), "first");
    EXPECT_EQ(object_attr_getlong(ed, gensym("dirty")), 0);
    EXPECT_EQ(w->getName(), "jed_menu.txt");
    EXPECT_EQ(can("redo"), 1);
    object_method(ed, gensym("redo"));
    EXPECT_EQ(gettext(ed), "then first");
    EXPECT_EQ(w->getName(), "*jed_menu.txt");
    // windsave takes no name or folder: the editor remembers the file it was opened from.
    object_method(ed, gensym("windsave"));
    EXPECT_EQ(file.loadFileAsString(), "then first");
    EXPECT_EQ(object_attr_getlong(ed, gensym("dirty")), 0);
    EXPECT_EQ(w->getName(), "jed_menu.txt") << "saved: the mark goes";
    object_free(ed);
    file.deleteFile();
}

// Edit > Find selects the next place of the text after the selection,
// whatever its case, from the top again past the end; Find Next goes on.
TEST(Jed, FindAndFindNextSelectTheNextPlaceOfTheText)
{
    t_object *ed = jed_new("one two One two ONE", nullptr);
    ASSERT_NE(ed, nullptr);
    auto *jc = dynamic_cast<JedComponent *>(content_of(ed));
    ASSERT_NE(jc, nullptr);
    t_atom a;
    atom_setsym(&a, gensym("one"));
    object_method_typed(ed, gensym("find"), 1, &a, nullptr);
    // With nothing selected yet the search starts at the top, so the very first word is found.
    EXPECT_EQ(jc->editor().getHighlightedRegion(), juce::Range<int>(0, 3));
    for (const juce::Range<int> next :
         {juce::Range<int>(8, 11), juce::Range<int>(16, 19), juce::Range<int>(0, 3)}) {
        // Each search starts at the end of the selection: from 3 it finds "One" at 8, from 11 it
        // finds "ONE" at 16, and from 19 nothing is left, so it wraps round to 0.
        object_method(ed, gensym("findnext"));
        EXPECT_EQ(jc->editor().getHighlightedRegion(), next);
    }
    atom_setsym(&a, gensym("three"));
    object_method_typed(ed, gensym("find"), 1, &a, nullptr);
    EXPECT_EQ(jc->editor().getHighlightedRegion(), juce::Range<int>(0, 3))
        << "not found: the selection stays";
    object_free(ed);
}

TEST(Jed, TheSyntaxNameChoosesTheColouring)
{
    EXPECT_NE(JedComponent::tokeniserFor("js"), nullptr);
    // The capital letter matters: the name is accepted in this form too, while the owner above
    // answers "lua". Unknown and empty names give null.
    EXPECT_NE(JedComponent::tokeniserFor("Lua"), nullptr);
    EXPECT_NE(JedComponent::tokeniserFor("xml"), nullptr);
    EXPECT_EQ(JedComponent::tokeniserFor("nosuchlanguage"), nullptr);
    EXPECT_EQ(JedComponent::tokeniserFor(""), nullptr);
}

} // namespace

// These tests open real windows, so they run through the window fixtures' entry point and not
// through the default main of the test library.
int main(int argc, char **argv)
{
    return kivtest::windows_gui_main(argc, argv);
}
