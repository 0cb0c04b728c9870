// The dict box's editor window, seen from the box: what it hands the
// editor, what it takes back when the window closes (and what it keeps when
// the text does not parse), and what it tells its clients when the editor
// goes. The editor here is a small stand-in "jed" that keeps its text and
// records what it was told; the real window is the windows layer's.
#include "dict_object_test_support.h"
#include "kernel/data/dict_seams.h"
#include "kernel/files/files_test_support.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{

using namespace dicttest;

// object_alloc runs no C++ constructors, so text and told are pointers, made in fakejed_new and
// deleted in fakejed_free. ob stays first because the object is also used as a plain t_object.
struct t_fakejed {
    t_object ob;
    t_object *owner;
    t_symbol *title;
    char scratch;
    char visible;
    std::string *text;
    std::vector<std::string> *told;
};

t_fakejed *s_last = nullptr;

void *fakejed_new(t_object *owner)
{
    // Looked up once and kept, so register_fakejed must have run before the first editor is made.
    static t_kivclass *c = class_findbyname(gensym("nobox"), gensym("jed"));
    auto *x = static_cast<t_fakejed *>(object_alloc(c));
    x->owner = owner;
    x->title = gensym("");
    x->scratch = x->visible = 0;
    x->text = new std::string;
    x->told = new std::vector<std::string>;
    s_last = x;
    return x;
}

// As the real editor does: the owner hears of its end with its text.
void fakejed_free(t_fakejed *x)
{
    // The handle holds the text with its terminator, while the length passed on leaves it out:
    // "{}" gives 3 bytes and a length of 2. The handle is freed right after the call, so the owner
    // has to copy what it wants to keep. The deletes come last because the text is read here.
    t_handle h = sysmem_newhandle(long(x->text->size() + 1));
    std::memcpy(*h, x->text->c_str(), x->text->size() + 1);
    object_method(x->owner, gensym("edclose"), h, long(x->text->size()), x);
    sysmem_freehandle(h);
    if (s_last == x)
        s_last = nullptr;
    delete x->text;
    delete x->told;
}

void fakejed_settext(t_fakejed *x, const char *text, t_symbol *)
{
    *x->text = text ? text : "";
    x->told->push_back("settext");
}

// The buffer is made here and not kept, so it is the caller's to free. Empty text still gives one
// byte, the terminator.
void fakejed_gettext(t_fakejed *x, char **out)
{
    *out = static_cast<char *>(sysmem_newptr(long(x->text->size() + 1)));
    std::memcpy(*out, x->text->c_str(), x->text->size() + 1);
}

void fakejed_filename(t_fakejed *x, const char *name, short)
{
    x->told->push_back(std::string("filename ") + name);
}

void fakejed_openwindow(t_fakejed *x)
{
    x->told->push_back("openwindow");
}

void fakejed_wclose(t_fakejed *x)
{
    x->told->push_back("wclose");
}

void register_fakejed()
{
    // The static initialiser runs once per process, so the fixture can call this before each test
    // without registering "jed" twice. The attributes make the three fields settable by name.
    static bool s_done = [] {
        t_kivclass *c =
            class_new("jed", M(fakejed_new), M(fakejed_free), long(sizeof(t_fakejed)), nullptr, A_CANT, 0);
        class_addmethod(c, M(fakejed_settext), "settext", A_CANT, 0);
        class_addmethod(c, M(fakejed_gettext), "gettext", A_CANT, 0);
        class_addmethod(c, M(fakejed_filename), "filename", A_CANT, 0);
        class_addmethod(c, M(fakejed_openwindow), "openwindow", 0);
        class_addmethod(c, M(fakejed_wclose), "wclose", 0);
        class_addattr(c, attr_offset_new("title", gensym("symbol"), 0, nullptr, nullptr,
                                         long(offsetof(t_fakejed, title))));
        class_addattr(c, attr_offset_new("scratch", gensym("char"), 0, nullptr, nullptr,
                                         long(offsetof(t_fakejed, scratch))));
        class_addattr(c, attr_offset_new("visible", gensym("char"), 0, nullptr, nullptr,
                                         long(offsetof(t_fakejed, visible))));
        class_register(gensym("nobox"), c);
        return true;
    }();
    (void)s_done;
}

// The alert's answer, and what it was shown.
short s_button = 1;
std::string s_alerted;
// Returns s_button, where 1 picks b1 and 2 picks b2, and joins the texts with " | ", the form that
// the checks search for. s_button keeps its value from one test to the next, so a test that
// depends on it sets it first.
short fake_alert(t_object *, const char *message, const char *explanation, const char *b1, const char *b2,
                 const char *)
{
    s_alerted = std::string(message) + " | " + (explanation ? explanation : "") + " | " + b1 + " | " + b2;
    return s_button;
}
const t_dictseam_alert k_alert = {fake_alert};

// Asks the box whether the window may close: 3 lets it close, 4 keeps it open. The box may also
// leave answer alone, which a preset of 0 makes visible.
short okclose(Dict &d, short preset = 3)
{
    short answer = preset;
    object_method(d.get(), gensym("okclose"), const_cast<char *>("Save?"), &answer);
    return answer;
}

class DictEditor : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        register_fakejed();
        dictseam_set_alert(&k_alert);
        s_alerted.clear();
        posts();
    }
    void TearDown() override { dictseam_set_alert(nullptr); }
};

TEST_F(DictEditor, EditShowsTheDictionaryAsJsonAndASecondEditOnlyShowsTheWindowAgain)
{
    Dict d("editor_shows");
    d.msg("set", "a 1");
    d.msg("edit");
    t_fakejed *ed = s_last;
    ASSERT_NE(ed, nullptr);
    EXPECT_EQ(d->editor, &ed->ob);
    EXPECT_EQ(ed->owner, &d->ob);
    EXPECT_STREQ(ed->title->name, "Dictionary Editor");
    EXPECT_EQ(ed->scratch, 1);
    EXPECT_EQ(*ed->text, json_of(d->dictionary));
    // There is no "filename" entry, since this box remembers no file yet.
    EXPECT_EQ(*ed->told, (std::vector<std::string>{"settext", "openwindow"}));

    t_symbol *syntax = nullptr;
    object_method(d.get(), gensym("getsyntax"), &syntax);
    ASSERT_NE(syntax, nullptr);
    EXPECT_STREQ(syntax->name, ".js");

    // What the user typed since stays in the window.
    *ed->text = "{ \"typed\" : 1 }";
    object_method(d.get(), gensym("dblclick"));
    EXPECT_EQ(s_last, ed);
    // The window comes back through visible; another settext would have overwritten the typed
    // text.
    EXPECT_EQ(ed->visible, 1);
    EXPECT_EQ(*ed->text, "{ \"typed\" : 1 }");
}

TEST_F(DictEditor, ClosingWithValidJsonReplacesTheContentAndEmptyTextLeavesTheAnswer)
{
    Dict d("editor_valid");
    d.msg("set", "old 1");
    d.msg("edit");
    ASSERT_NE(s_last, nullptr);
    *s_last->text = "";
    // The preset 0 survives, so empty text gives no answer, and the old content stays.
    EXPECT_EQ(okclose(d, 0), 0);
    EXPECT_EQ(syntax_of(d->dictionary), "old : 1");

    *s_last->text = "{ \"new\" : [ 1, 2 ], \"name\" : \"x\" }";
    EXPECT_EQ(okclose(d, 0), 3);
    EXPECT_EQ(syntax_of(d->dictionary), "new : 1 2 name : x");
    EXPECT_TRUE(s_alerted.empty());
}

TEST_F(DictEditor, TextThatDoesNotParseAsksAndKeepsTheWindowOrDiscardsAsChosen)
{
    Dict d("editor_invalid");
    d.msg("set", "kept 1");
    d.msg("edit");
    ASSERT_NE(s_last, nullptr);
    *s_last->text = "{ \"broken\" : ";

    s_button = 1;
    EXPECT_EQ(okclose(d), 4) << "Stop and Fix Problem keeps the window open";
    EXPECT_EQ(s_alerted.rfind("Cannot Parse JSON: Please Fix The Errors | ", 0), 0u) << s_alerted;
    EXPECT_NE(s_alerted.find(" | Stop and Fix Problem | Discard Changes and Continue"), std::string::npos);
    // With an empty reason " | Stop" would be found exactly where the prefix ends. A position
    // beyond that means at least one character of reason stands between them.
    EXPECT_GT(s_alerted.find(" | Stop"), std::strlen("Cannot Parse JSON: Please Fix The Errors | "))
        << "the parser's reason is shown: " << s_alerted;
    EXPECT_FALSE(posted(posts(), "unable to parse"));

    s_button = 2;
    EXPECT_EQ(okclose(d), 3) << "Discard Changes and Continue closes";
    EXPECT_TRUE(posted(posts(), "unable to parse dictionary from the editor window"));
    EXPECT_EQ(syntax_of(d->dictionary), "kept : 1");

    // Without anyone to ask, nothing typed is thrown away.
    dictseam_set_alert(nullptr);
    EXPECT_EQ(okclose(d), 4);
}

TEST_F(DictEditor, TheEditorsEndIsAnnouncedAndTheNextEditMakesANewOne)
{
    Dict d("editor_end");
    Client box;
    box.be_box_of(d.get());
    d.msg("edit");
    t_fakejed *ed = s_last;
    ASSERT_NE(ed, nullptr);
    // Drops what the edit itself sent, so that the counts below come from the editor's end alone.
    box.clear();
    // Freeing the editor sends "edclose" to the box, which must drop its pointer, or the next edit
    // would reuse a freed window.
    object_free(ed);
    EXPECT_EQ(d->editor, nullptr);
    EXPECT_EQ(box.count("editor_closed"), 1);
    EXPECT_EQ(box.count("modified"), 1);

    d.msg("edit");
    ASSERT_NE(s_last, nullptr);
    EXPECT_EQ(d->editor, &s_last->ob);
    // The box goes first: its editor goes with it, and tells nobody.
}

TEST_F(DictEditor, ASaveFromTheEditorIsRememberedAndWclosePassesOn)
{
    const std::string folder = kivtest::fresh_folder("dicteditor");
    const short path = kivtest::folder_id(folder);
    ASSERT_NE(path, 0);
    // The editor wrote the file before it says so.
    std::FILE *f = std::fopen((folder + "/saved.json").c_str(), "w");
    ASSERT_TRUE(f);
    std::fputs("{}", f);
    std::fclose(f);
    Dict d("editor_save");
    d.msg("edit");
    ASSERT_NE(s_last, nullptr);
    // The folder id travels in a pointer-sized argument, so the short is widened through intptr_t
    // first.
    object_method(d.get(), gensym("eddidsave"), const_cast<char *>("saved.json"),
                  reinterpret_cast<void *>(intptr_t(path)));
    ASSERT_NE(d->filename, nullptr);
    EXPECT_STREQ(d->filename->name, "saved.json");
    EXPECT_NE(d->watcher, nullptr) << "the saved file is watched";

    d.msg("wclose");
    EXPECT_EQ(s_last->told->back(), "wclose");

    // A remembered file names the next editor's window.
    object_free(d->editor);
    d.msg("edit");
    ASSERT_NE(s_last, nullptr);
    // Entry 0 is "settext", so the name is set after the text. at() throws on a shorter list
    // instead of reading past its end.
    EXPECT_EQ(s_last->told->at(1), "filename saved.json");
}

} // namespace
