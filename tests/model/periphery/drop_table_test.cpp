// Drop-to-create: the table a drag is offered in each patcher state, and the
// boxes its handlers make at the drop point, through a drag description of
// the test's own standing in for the windows layer.
#define OBJBOX_HAVE_EDITING
#include "tests/model/objbox_fixture.h"

#include "kernel/seams/audio_services.h"
#include "kiv_undo.h"
#include "model/boxes/jbox_order.h"
#include "model/document/patcher_load.h"
#include "model/patcher/jpatcher.h"
#include "model/periphery/jdrag_seams.h"
#include "model/periphery/jpatcher_drop.h"

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace
{

// What a drag carries: the role that matchdragrole compares, the text that getitemstring turns
// into a symbol, and an object that stays null unless a test sets it.
struct Item {
    std::string role, text;
    t_object *object = nullptr;
};

// An offer as add_iterated recorded it. An empty extra means the handler is later called without
// that last argument.
struct Action {
    std::string handler, label, extra;
};

// The drag description: items, a drop point and the actions offered.
struct FakeDrag {
    t_object ob; // only its address is used
    std::vector<Item> items;
    std::vector<Action> actions;
    double x = 0, y = 0;
};

// The cast back works because ob is the first member of FakeDrag, so both share one address. A
// member placed ahead of it would shift what the services read.
FakeDrag *fd(t_object *d)
{
    return reinterpret_cast<FakeDrag *>(d);
}

bool s_option = false;

const t_jdrag_services k_fake = {
    .matchdragrole = [](t_object *d, t_symbol *role, long index) -> long {
        // A negative index asks whether some item has the role, any other index asks about that
        // item alone. With items audiofile and textfile, the role textfile gives 1 for index -1, 0
        // for index 0 and 1 for index 1. An index past the end gives 0.
        for (size_t i = 0; i < fd(d)->items.size(); i++)
            if ((index < 0 || static_cast<long>(i) == index) && fd(d)->items[i].role == role->name)
                return 1;
        return 0;
    },
    .itemcount = [](t_object *d) -> long { return static_cast<long>(fd(d)->items.size()); },
    .getitemstring = [](t_object *d, long index, long quote) -> t_symbol * {
        // An index outside the items gives null, not an empty symbol, so a handler can tell a
        // missing item from one with no text.
        if (index < 0 || index >= static_cast<long>(fd(d)->items.size()))
            return nullptr;
        const std::string &t = fd(d)->items[static_cast<size_t>(index)].text;
        // Quotes are added when the caller asks for them and the text has a space: /tmp/b c.wav
        // comes back in quotes, /tmp/a.wav as it is.
        return gensym((quote && t.find(' ') != std::string::npos ? "\"" + t + "\"" : t).c_str());
    },
    .getobject = [](t_object *d, long index) -> t_object * {
        return index >= 0 && index < static_cast<long>(fd(d)->items.size())
                   ? fd(d)->items[static_cast<size_t>(index)].object
                   : nullptr;
    },
    .getlocation =
        [](t_object *d, long, double *x, double *y) {
            *x = fd(d)->x;
            *y = fd(d)->y;
        },
    .gettargetbox = [](t_object *) -> t_object * { return nullptr; },
    .actioncount = [](t_object *d) -> long { return static_cast<long>(fd(d)->actions.size()); },
    .add_iterated =
        [](t_object *d, t_object *, t_symbol *handler, t_symbol *label, t_symbol *extra) {
            // The offers are appended, never replaced. A test that asks twice without clearing the
            // list finds both rounds in it, and positions count from the older one.
            fd(d)->actions.push_back({handler->name, label->name, extra ? extra->name : ""});
        },
    // Action 0, once per item.
    .process_drop = [](t_object *d, t_object *patcher, t_object *view, t_symbol *, double x, double y,
                       long) -> long {
        FakeDrag *f = fd(d);
        if (f->actions.empty())
            return 0;
        // The drop point has to be stored before the handlers run, since they get no coordinates
        // as arguments and getlocation reads them from here.
        f->x = x;
        f->y = y;
        // A copy, so the names stay valid even if a handler's work were to change the list of
        // actions.
        const Action a = f->actions[0];
        // The handler runs once per item, with the item's index passed as a pointer-sized argument
        // and the same drop point each time. A handler that makes one box for the whole drag must
        // therefore do so on just one of these calls.
        for (size_t i = 0; i < f->items.size(); i++) {
            if (a.extra.empty())
                object_method(patcher, gensym(a.handler.c_str()), d, reinterpret_cast<void *>(i), view);
            else
                object_method(patcher, gensym(a.handler.c_str()), d, reinterpret_cast<void *>(i), view,
                              gensym(a.extra.c_str()));
        }
        return 1;
    },
    .optionkeydown = []() -> long { return s_option ? 1 : 0; },
    .snippet_droppable = nullptr,
    .snippet_drop = nullptr,
    .url_droppable = nullptr,
    .url_drop = nullptr,
};

// An object box's text, or the "text" a placeholder of a missing
// interface class (the message box here) keeps.
std::string text_of(t_object *box)
{
    // Two sources: atoms held in boxtext are borrowed from the box, while the attribute getter
    // hands over an array that this function has to free.
    t_atombuf *b = reinterpret_cast<t_jbox *>(box)->boxtext;
    long ac = 0;
    t_atom *av = nullptr;
    if (b && b->count) {
        ac = static_cast<long>(b->count);
        av = b->atoms;
    } else if (object_attr_getvalueof(box, gensym("text"), &ac, &av) != 0 || !ac) {
        return "";
    }
    long size = 0;
    char *text = nullptr;
    std::string out;
    // A lone symbol is returned bare, so a path such as /tmp/sub patch.kvpat has no quotes. In a
    // longer text the atoms go through atom_gettext, where a word with a space shows up quoted, as
    // the playlist~ test expects.
    if (ac == 1 && atom_gettype(av) == A_SYM)
        out = atom_getsym(av)->name;
    else if (atom_gettext(ac, av, &size, &text, 0) == 0 && text)
        out = text;
    sysmem_freeptr(text);
    // The same condition as above decides ownership: atoms taken from boxtext still belong to the
    // box, and freeing them here would leave it with a dangling array.
    if (!(b && b->count))
        sysmem_freeptr(av);
    return out;
}

// The channel count the audio services report for loop.wav. It ends up as the closing 2 of the
// buffer~ text.
long s_channels = 2;
// Filled in by SetUpTestSuite, so it is empty during static initialization and has to be read from
// inside a test body.
std::string s_wav;

class DropTable : public objbox::PatcherFixture
{
  protected:
    static void SetUpTestSuite()
    {
        // The table keeps no state of its own apart from s_option: its functions work on the drag
        // they are passed, so one installation serves the whole suite.
        jdrag_services_set(&k_fake);
        // Bpatchers, and the loader that reads the patcher files they show.
        jpatcher_api_init();
        patcher_load_init();
        // A sound file that exists; the audio side reads two channels from it.
        s_wav = ::testing::TempDir() + "loop.wav";
        // Four bytes are enough: the file has to exist, but its channel count comes from the audio
        // services below and not from its content. The temporary stream closes at the end of the
        // statement.
        std::ofstream(s_wav) << "RIFF";
        // Static, because the services are handed over by address and must outlive this function.
        static const t_audio_services audio = {
            .soundfile_info = [](const char *name, short, t_fourcc, long *channels) -> long {
                // The comparison is with the bare file name, without a folder. Another name
                // returns 1, the failure result, and leaves the channel count unwritten.
                if (std::string(name) != "loop.wav")
                    return 1;
                *channels = s_channels;
                return 0;
            }};
        audio_services_set(&audio);
    }

    void SetUp() override
    {
        PatcherFixture::SetUp();
        // A patcher without a view starts locked; the drags here are over an unlocked one.
        jpatcher_set_locked(patcher_, 0);
        drag.items.clear();
        drag.actions.clear();
    }

    // The pointer the patcher calls take for a drag; fd turns it back into the FakeDrag in the
    // services.
    t_object *d() { return &drag.ob; }

    // A bpatcher box showing an empty embedded patcher.
    t_object *embeddedBpatcher()
    {
        t_dictionary *b = objbox::boxdict("bpatcher", nullptr, "@embed 1");
        dictionary_appenddictionary(b, gensym("patcher"), reinterpret_cast<t_object *>(dictionary_new()));
        return make(b, "bpatcher");
    }

    // The boxes are gathered into a vector before the caller sees them, so a test can free them in
    // a loop. Freeing while walking the patcher's own chain would ask a freed box for its
    // successor.
    std::vector<t_object *> boxes()
    {
        std::vector<t_object *> out;
        for (t_object *b = jpatcher_get_firstobject(patcher_); b; b = jbox_get_nextobject(b))
            out.push_back(b);
        return out;
    }

    // Accepting has to come before dropping: it fills the actions, and process_drop returns 0 when
    // there are none. The first offer is the one carried out; a test that wants another must trim
    // the list and call jpatcher_dragdrop itself. A failed assertion here leaves this helper, not
    // the test that called it.
    void drop(double x, double y)
    {
        t_pt where = {x, y};
        ASSERT_EQ(jpatcher_acceptsdrag(patcher_, d(), nullptr), 1);
        jpatcher_dragdrop(patcher_, d(), nullptr, &where);
    }

    FakeDrag drag;
};

// An object that writes down the messages it gets.
std::vector<std::string> g_heard;

// Two tests call this, in whatever order they run; the static local makes the registration happen
// once.
void droprec_class()
{
    static bool done = [] {
        t_kivclass *k = class_new(
            "droprec",
            reinterpret_cast<method>(reinterpret_cast<void (*)()>(+[](t_symbol *, long, t_atom *) -> void * {
                // A lambda has to be without captures to become a plain function pointer, so the
                // class is looked up by name instead of using k.
                return object_alloc(class_findbyname(gensym("box"), gensym("droprec")));
            })),
            nullptr, sizeof(t_object), nullptr, A_GIMME, 0);
        class_addmethod(k,
                        reinterpret_cast<method>(
                            reinterpret_cast<void (*)()>(+[](t_object *, t_symbol *s, long ac, t_atom *av) {
                                // Just the first argument is written down. A text split into
                                // several atoms would therefore lose its tail, which is how the
                                // tests see that it arrived as one symbol.
                                g_heard.push_back(std::string(s->name) + " " +
                                                  (ac > 0 ? atom_getsym(av)->name : ""));
                            })),
                        "anything", A_GIMME, 0);
        class_register(gensym("box"), k);
        return true;
    }();
    (void)done;
}

// "drag_newobj_message": each item of a drag dropped on an object box
// reaches the held object as the selector with the item's text.
TEST_F(DropTable, ADragsItemsReachTheHeldObjectOneByOne)
{
    droprec_class();
    g_heard.clear();
    t_object *box = newobj("droprec");
    ASSERT_TRUE(box);
    // A drag local to the test, hiding the fixture's. The message goes straight to the box, so no
    // actions are needed.
    FakeDrag drag;
    drag.items = {{"file", "a.wav"}, {"file", "my loop.wav"}};
    object_method(box, gensym("drag_newobj_message"), &drag.ob, gensym("open"));
    // The file name with a space arrives whole and without quotes. Had it been split at the space,
    // the second entry would read "open my".
    EXPECT_EQ(g_heard, (std::vector<std::string>{"open a.wav", "open my loop.wav"}));
}

TEST_F(DropTable, EachRoleIsOfferedItsTableInOrder)
{
    struct Case {
        const char *role;
        std::vector<std::string> handlers;
    };
    // The order matters as much as the names: the first handler is what a plain drop runs, and
    // other tests pick handlers by position, such as 2 for drag_audiofile_buffer and 3 for
    // drag_file_message.
    const Case cases[] = {
        {"audiofile",
         {"drag_audiofile_sound", "drag_audiofile_sfplay", "drag_audiofile_buffer", "drag_file_message"}},
        {"helpfile",
         {"drag_patcher_abstraction", "drag_patcher_subpatcher", "drag_patcher_insert",
          "drag_patcher_bpatcher", "drag_patcher_open"}},
        {"textfile", {"drag_text_text", "drag_file_message"}},
        {"vectorimagefile", {"drag_image_fpic", "drag_image_embedded", "drag_file_message"}},
        {"folder", {"drag_folder_umenu", "drag_folder_folder"}},
        {"color", {"drag_color_bg", "drag_color_editingbg"}},
    };
    for (const Case &c : cases) {
        drag.items = {{c.role, "/tmp/some file"}};
        // Without this the offers of the previous role would stand in front of the new ones.
        drag.actions.clear();
        ASSERT_EQ(jpatcher_acceptsdrag(patcher_, d(), nullptr), 1) << c.role;
        std::vector<std::string> got;
        for (const Action &a : drag.actions)
            got.push_back(a.handler);
        EXPECT_EQ(got, c.handlers) << c.role;
    }
    drag.items = {{"audiofile", "/tmp/a b.wav"}};
    drag.actions.clear();
    jpatcher_acceptsdrag(patcher_, d(), nullptr);
    // The label shows the path without quotes even though it has a space. The word "open" travels
    // separately, as the extra that process_drop passes on to the handler.
    EXPECT_EQ(drag.actions[3].label, "Create a message box with 'open /tmp/a b.wav'");
    EXPECT_EQ(drag.actions[3].extra, "open");
    // A role no table names is refused.
    drag.items = {{"nosuchrole", "x"}};
    drag.actions.clear();
    EXPECT_EQ(jpatcher_acceptsdrag(patcher_, d(), nullptr), 0);
    EXPECT_TRUE(drag.actions.empty());
}

TEST_F(DropTable, ALockedPatcherOffersNothingForAudioButCouldWereItUnlocked)
{
    drag.items = {{"audiofile", "/tmp/loop.wav"}};
    jpatcher_set_locked(patcher_, 1);
    EXPECT_EQ(jpatcher_acceptsdrag(patcher_, d(), nullptr), 0);
    EXPECT_TRUE(drag.actions.empty());
    // This call answers for a drag that was refused because of the lock, and it records no offers
    // while doing so. The same drag gives 0 once the patcher is unlocked, where
    // jpatcher_acceptsdrag is the one to ask.
    EXPECT_EQ(jpatcher_couldacceptdrag(patcher_, d()), 1);
    EXPECT_TRUE(drag.actions.empty());
    // A module drag is what a locked patcher takes.
    drag.items = {{"module", "/tmp/m.kvpat"}};
    EXPECT_EQ(jpatcher_acceptsdrag(patcher_, d(), nullptr), 1);
    ASSERT_EQ(drag.actions.size(), 1u);
    EXPECT_EQ(drag.actions[0].handler, "drag_module");
    jpatcher_set_locked(patcher_, 0);
    // Unlocked, it could not be asked.
    drag.items = {{"audiofile", "/tmp/loop.wav"}};
    EXPECT_EQ(jpatcher_couldacceptdrag(patcher_, d()), 0);
}

TEST_F(DropTable, ThreeAudioFilesMakeOnePlaylistOrThreeBoxes25PixelsApart)
{
    drag.items = {{"audiofile", "/tmp/a.wav"}, {"audiofile", "/tmp/b c.wav"}, {"audiofile", "/tmp/d.wav"}};
    // The first offer is drag_audiofile_sound. It is called for items 0, 1 and 2, yet a single box
    // comes out, holding the three paths with the second one quoted.
    drop(100, 50);
    std::vector<t_object *> made = boxes();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(text_of(made[0]), "playlist~ @autochan 1 @sources /tmp/a.wav \"/tmp/b c.wav\" /tmp/d.wav");
    t_jpatchercontroller *c =
        reinterpret_cast<t_jpatchercontroller *>(reinterpret_cast<t_jpatcher *>(patcher_)->controller);
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(jpatchercontroller_topundoname(c), "insertobject");

    // Removed so that the count of three further down covers the boxes of the second drop alone.
    for (t_object *b : made)
        object_free(b);
    // The sfplay action: one box per item.
    drag.actions.clear();
    jpatcher_acceptsdrag(patcher_, d(), nullptr);
    // process_drop runs action 0, so dropping the playlist offer moves drag_audiofile_sfplay to
    // the front.
    drag.actions.erase(drag.actions.begin());
    t_pt where = {100, 50};
    jpatcher_dragdrop(patcher_, d(), nullptr, &where);
    made = boxes();
    ASSERT_EQ(made.size(), 3u);
    // The test does not rely on the order in which the patcher lists its boxes. Sorted by x,
    // made[i] is the box of item i, as later items lie further right.
    std::sort(made.begin(), made.end(), [](t_object *a, t_object *b) {
        t_rect ra, rb;
        jbox_get_patching_rect(a, &ra);
        jbox_get_patching_rect(b, &rb);
        return ra.x < rb.x;
    });
    for (size_t i = 0; i < made.size(); i++) {
        t_rect r;
        ASSERT_EQ(jbox_get_patching_rect(made[i], &r), 0);
        // Both coordinates move by 25 per item: (100, 50), (125, 75) and (150, 100).
        EXPECT_DOUBLE_EQ(r.x, 100 + 25.0 * static_cast<double>(i));
        EXPECT_DOUBLE_EQ(r.y, 50 + 25.0 * static_cast<double>(i));
    }
    EXPECT_EQ(text_of(made[1]), "sfplay~ 2 @audiofile \"/tmp/b c.wav\"");
    // The mark of a drop in progress has to be gone once the drop returns.
    EXPECT_FALSE(jpatcher_isindrop(patcher_, nullptr));
}

TEST_F(DropTable, HandlersBuildTheirBoxTexts)
{
    // The action is a position in the list of offers for the role. An empty text means the
    // expected string depends on the temporary folder and is put together in the loop.
    struct Case {
        const char *role, *item;
        size_t action;
        const char *text;
    };
    const Case cases[] = {
        {"audiofile", s_wav.c_str(), 2, ""},
        // A sound file that cannot be read leaves the channel count empty.
        {"audiofile", "/tmp/gone.wav", 2, "buffer~ /tmp/gone.wav /tmp/gone.wav -1"},
        {"audiofile", "/tmp/loop.wav", 3, "open /tmp/loop.wav"},
        {"textfile", "/tmp/notes.txt", 0, "text /tmp/notes.txt"},
        {"shader", "/tmp/s.jxs", 1, "vzt.gl.shader @name new_shader @file /tmp/s.jxs"},
        {"message", "list", 0, "$1 $2"},
        {"message", "set", 0, "set"},
        // The quoted path is one word of the box text.
        {"patcher", "/tmp/sub patch.kvpat", 0, "/tmp/sub patch.kvpat"},
    };
    for (const Case &c : cases) {
        // Each case counts exactly one box, so those of the case before have to go first.
        for (t_object *b : boxes())
            object_free(b);
        drag.items = {{c.role, c.item}};
        drag.actions.clear();
        ASSERT_EQ(jpatcher_acceptsdrag(patcher_, d(), nullptr), 1) << c.item;
        ASSERT_GT(drag.actions.size(), c.action);
        // Cuts the offers ahead of the wanted one: for action 3 the first three go and
        // drag_file_message becomes action 0. The size check above keeps the range inside the
        // list.
        drag.actions.erase(drag.actions.begin(), drag.actions.begin() + static_cast<long>(c.action));
        t_pt where = {10, 10};
        jpatcher_dragdrop(patcher_, d(), nullptr, &where);
        std::vector<t_object *> made = boxes();
        ASSERT_EQ(made.size(), 1u) << c.item;
        // The readable file gets its channel count at the end, so the text closes with "-1 2". The
        // file that is gone stops at "-1".
        const std::string want = *c.text ? std::string(c.text) : "buffer~ " + s_wav + " " + s_wav + " -1 2";
        EXPECT_EQ(text_of(made[0]), want) << c.item;
    }
}

TEST_F(DropTable, OtherNamespacesTakeOnlyTheirOwnClassesAndCodePatchers)
{
    // Written straight into the patcher's structure. An audio file is accepted in the box
    // namespace but refused from here on.
    reinterpret_cast<t_jpatcher *>(patcher_)->classnamespace = gensym("dsp.vek");
    drag.items = {{"audiofile", "/tmp/loop.wav"}};
    EXPECT_EQ(jpatcher_acceptsdrag(patcher_, d(), nullptr), 0);
    drag.items = {{"object", "toggle"}};
    EXPECT_EQ(jpatcher_acceptsdrag(patcher_, d(), nullptr), 0);
    drag.items = {{"vekdsp", "/tmp/code.vekdsp"}};
    EXPECT_EQ(jpatcher_acceptsdrag(patcher_, d(), nullptr), 1);
    // This asks a second time, so the offers are listed twice; the first is still the one that
    // runs.
    drop(0, 0);
    std::vector<t_object *> made = boxes();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(text_of(made[0]), "vek @vek /tmp/code.vekdsp");
    // Put back before the fixture takes the patcher down.
    reinterpret_cast<t_jpatcher *>(patcher_)->classnamespace = gensym("box");
}

TEST_F(DropTable, AHandlerWithoutItsItemDoesNothing)
{
    // The drag has no items here, so indexes 3 and 0 both lie past the end and the services return
    // null for text and object. The handlers are called directly, without the accept step that
    // would have turned the drag away.
    object_method(patcher_, gensym("drag_text_text"), d(), reinterpret_cast<void *>(3), nullptr);
    object_method(patcher_, gensym("drag_attr_values"), d(), reinterpret_cast<void *>(0), nullptr);
    EXPECT_TRUE(boxes().empty());
}

// ---------------------------------------------------------------- bpatchers

// A patcher document of the given boxes (JSON texts of box entries).
std::string patcher_file(const std::string &name, const std::string &boxes)
{
    const std::string path = ::testing::TempDir() + name;
    // The stream is a temporary, so the file is closed and complete by the time its path is
    // returned. The spaces at the end lie outside the JSON value and do not change it.
    std::ofstream(path)
        << R"({ "patcher" : { "fileversion" : 1, "rect" : [ 0.0, 0.0, 300.0, 200.0 ], "boxes" : [ )" << boxes
        << " ], \"lines\" : [ ] } }" << std::string(256, ' ');
    return path;
}

// The number serves twice, as the embed value and in the id (b0 or b1), so both kinds can stand in
// one file without sharing an id. Both carry a patcher of their own; embed is what sets them
// apart.
std::string bpatcher_entry(int embed)
{
    return R"({ "box" : { "kivclass" : "bpatcher", "id" : "b)" + std::to_string(embed) + R"(", "embed" : )" +
           std::to_string(embed) +
           R"(, "patching_rect" : [ 10.0, 10.0, 80.0, 60.0 ], "patcher" : { "fileversion" : 1, "rect" : [ 0.0, 0.0, 80.0, 60.0 ] } } })";
}

// A box that is not a bpatcher. Its id "c" lets a test find it again in the patcher that loaded
// the file.
const char *k_comment =
    R"({ "box" : { "kivclass" : "newobj", "id" : "c", "text" : "t b", "patching_rect" : [ 0.0, 0.0, 30.0, 22.0 ] } })";

TEST_F(DropTable, APatcherShownInsideABoxLeavesDragsAndFilesToThePatcherAroundIt)
{
    t_object *box = embeddedBpatcher();
    ASSERT_TRUE(box);
    t_object *inner = objbox::held(box);
    // objbox::held gives the box itself when it shows nothing, so being non-null is not enough to
    // know there is a patcher inside.
    ASSERT_TRUE(inner && inner != box);
    // Unlocked, so that the refusal below comes from being shown in a box and not from the lock.
    jpatcher_set_locked(inner, 0);
    EXPECT_EQ(jpatcher_is_displayedinbox(inner), 1);
    EXPECT_EQ(jpatcher_is_displayedinbox(patcher_), 0);
    drag.items = {{"patcher", "/tmp/some.kivpat"}};
    EXPECT_EQ(jpatcher_acceptsdrag(inner, d(), nullptr), 0);
    EXPECT_TRUE(drag.actions.empty());
    EXPECT_EQ(jpatcher_acceptsdrag(patcher_, d(), nullptr), 1);
    t_atom file;
    atom_setsym(&file, gensym("/tmp/some.kivpat"));
    t_pt at = {0, 0};
    const auto interested = [&](t_object *p) {
        // The answer comes back in a pointer-sized return value, hence the cast to an integer.
        return reinterpret_cast<t_atom_long>(object_method(p, gensym("isinterestedinfiledrag"), nullptr, &at,
                                                           reinterpret_cast<void *>(1), &file));
    };
    EXPECT_EQ(interested(inner), 0);
    EXPECT_EQ(interested(patcher_), 1);
}

TEST_F(DropTable, APatcherFileDroppedOnABpatcherBecomesItsPatcherAsOneUndoableStep)
{
    const std::string file = patcher_file("setpatcher.kivpat", k_comment);
    t_object *box = make(objbox::boxdict("bpatcher", nullptr), "bpatcher");
    ASSERT_TRUE(box);
    // The box is its own drag target, which is why the calls below go to it directly.
    ASSERT_EQ(jbox_get_dragtarget(box, 0), box);
    struct Case {
        const char *role;
        long accepted;
    };
    for (const Case &c : {Case{"patcher", 1}, Case{"helpfile", 1}, Case{"audiofile", 0}}) {
        drag.items = {{c.role, file}};
        drag.actions.clear();
        EXPECT_EQ(jbox_acceptsdrag(box, d(), nullptr), c.accepted) << c.role;
        if (c.accepted) {
            ASSERT_EQ(drag.actions.size(), 1u) << c.role;
            EXPECT_EQ(drag.actions[0].handler, "drag_replace");
            EXPECT_EQ(drag.actions[0].label, "Set Patcher");
        } else {
            EXPECT_TRUE(drag.actions.empty()) << c.role;
        }
    }
    // The loop ended on the audio file role, so the drag is set up again. The handler is then
    // called straight on the box, without process_drop.
    drag.items = {{"patcher", file}};
    object_method(box, gensym("drag_replace"), d(), reinterpret_cast<void *>(0));
    // Symbols with the same text are one pointer, so comparing pointers compares names.
    EXPECT_EQ(object_attr_getsym(box, gensym("name")), gensym(file.c_str()));
    t_object *shown = objbox::held(box);
    ASSERT_TRUE(shown && shown != box) << "the dropped file is shown";
    // Finding the id from the file proves its content was loaded, not just its name stored.
    EXPECT_TRUE(jpatcher_getboxfromid(shown, gensym("c")));
    auto *c = reinterpret_cast<t_jpatchercontroller *>(jpatcher_get_controller(patcher_));
    ASSERT_TRUE(c);
    EXPECT_STREQ(jpatchercontroller_topundoname(c), "dragpatcher");
    // A single undo has to take back both the name and the patcher shown; two steps would leave
    // one of them behind.
    jpatchercontroller_undo(c);
    EXPECT_EQ(object_attr_getsym(box, gensym("name")), gensym("<none>"));
    EXPECT_EQ(objbox::held(box), box) << "undone, the box shows nothing again";

    // An embedded box keeps its content: no drop sets its name.
    t_object *embedded = embeddedBpatcher();
    ASSERT_TRUE(embedded);
    drag.actions.clear();
    // The drag still holds the patcher file that the other box accepted, so embedding is what
    // makes the difference.
    EXPECT_EQ(jbox_acceptsdrag(embedded, d(), nullptr), 0);
    EXPECT_TRUE(drag.actions.empty());
}

TEST_F(DropTable, OnlyAFileWhoseFirstBpatcherIsEmbeddedIsDroppedAsAnExtractingBpatcher)
{
    struct Case {
        const char *name;
        std::string boxes;
        long contains;
    };
    // What counts is the first bpatcher, not the first box. In clip_embedded another box comes
    // before it and the answer is still 1. In clip_second the first bpatcher has embed 0, so the
    // embedded one after it does not help.
    const Case cases[] = {
        {"clip_embedded.kivpat", std::string(k_comment) + ", " + bpatcher_entry(1), 1},
        {"clip_second.kivpat", bpatcher_entry(0) + ", " + bpatcher_entry(1), 0},
        {"clip_none.kivpat", k_comment, 0},
    };
    for (const Case &c : cases) {
        const std::string file = patcher_file(c.name, c.boxes);
        EXPECT_EQ(jpatcher_file_contains_bpatcher(file.c_str()), c.contains) << c.name;
        for (t_object *b : boxes())
            object_free(b);
        drag.items = {{"clipping", file}};
        drag.actions.clear();
        drop(50, 50);
        const std::vector<t_object *> made = boxes();
        ASSERT_FALSE(made.empty()) << c.name;
        if (c.contains) {
            ASSERT_EQ(made.size(), 1u) << c.name;
            EXPECT_EQ(object_classname(made[0]), gensym("bpatcher"));
            EXPECT_EQ(object_attr_getlong(made[0], gensym("extract")), 1);
            EXPECT_EQ(object_attr_getsym(made[0], gensym("name")), gensym(file.c_str()));
        } else {
            // The class alone cannot tell a paste apart, since the boxes of clip_second are
            // bpatchers themselves. One box that is not an extracting bpatcher is enough.
            EXPECT_TRUE(std::any_of(made.begin(), made.end(),
                                    [](t_object *b) {
                                        return object_classname(b) != gensym("bpatcher") ||
                                               !object_attr_getlong(b, gensym("extract"));
                                    }))
                << c.name << ": pasted";
        }
    }
    // A file that cannot be read gives the same 0 as one without an embedded bpatcher.
    EXPECT_EQ(jpatcher_file_contains_bpatcher("/tmp/no such clipping.kivpat"), 0);
}

// "Insert the contents": a patcher file's boxes land at the drop point, and
// one undo, named "drag", takes them all away again.
TEST_F(DropTable, APatcherFileInsertedIsOneUndoableStepNamedDrag)
{
    const std::string file = ::testing::TempDir() + "insert_me.kivpat";
    std::ofstream(file)
        << R"({"patcher":{"fileversion":1,"rect":[0,0,200,100],"boxes":[)"
        << R"({"box":{"kivclass":"newobj","text":"+ 1","id":"obj-1","patching_rect":[0,0,40,22]}},)"
        << R"({"box":{"kivclass":"newobj","text":"+ 2","id":"obj-2","patching_rect":[0,40,40,22]}}],)"
        << R"("lines":[]}})";
    drag.items = {{"patcher", file}};
    ASSERT_EQ(jpatcher_acceptsdrag(patcher_, d(), nullptr), 1);
    // Looked up by name, so the test holds if the offers change places.
    const auto insert = std::find_if(drag.actions.begin(), drag.actions.end(),
                                     [](const Action &a) { return a.handler == "drag_patcher_insert"; });
    ASSERT_NE(insert, drag.actions.end());
    // The braced list copies the action before the vector is overwritten, so the iterator into
    // that same vector is still good when it is read.
    drag.actions = {*insert};
    t_pt where = {100, 50};
    jpatcher_dragdrop(patcher_, d(), nullptr, &where);
    std::vector<t_object *> made = boxes();
    ASSERT_EQ(made.size(), 2u);
    std::vector<double> ys;
    for (t_object *b : made) {
        t_rect r;
        jbox_get_patching_rect(b, &r);
        EXPECT_DOUBLE_EQ(r.x, 100);
        ys.push_back(r.y);
    }
    std::sort(ys.begin(), ys.end());
    // The boxes keep their layout: y values 0 and 40 in the file become 50 and 90, and x goes from
    // 0 to 100 for both.
    EXPECT_EQ(ys, (std::vector<double>{50, 90}));
    t_jpatchercontroller *c =
        reinterpret_cast<t_jpatchercontroller *>(reinterpret_cast<t_jpatcher *>(patcher_)->controller);
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(jpatchercontroller_topundoname(c), "drag");
    jpatchercontroller_undo(c);
    EXPECT_TRUE(boxes().empty());
    std::remove(file.c_str());
}

// Dropped on a box: each item's text becomes a message box connected to
// it, as one symbol; or reaches the box's object as the message the action
// names.
TEST_F(DropTable, ItemsDroppedOnABoxAreConnectedInMessageBoxesOrSentToIt)
{
    droprec_class();
    t_object *target = newobj("droprec");
    ASSERT_NE(target, nullptr);
    drag.items = {{"text", "hello"}, {"text", "two words"}};
    // One call handles both items, unlike the patcher's sfplay handler, which runs once per item.
    object_method(target, gensym("drag_jbox_connect"), d(), nullptr, nullptr);
    std::vector<std::string> texts;
    long cords = 0;
    for (t_object *b : boxes()) {
        if (b == target)
            continue;
        texts.push_back(text_of(b));
        // Counts cords that run from this box's outlet 0 to the target's inlet 0. Two boxes with
        // one such cord each give 2; a cord to another inlet or in the other direction adds
        // nothing.
        for (t_object *l = jpatcher_get_firstline(patcher_); l; l = jpatchline_get_nextline(l))
            cords += jpatchline_get_box1(l) == b && jpatchline_get_box2(l) == target &&
                     jpatchline_get_outletnum(l) == 0 && jpatchline_get_inletnum(l) == 0;
    }
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"hello", "two words"}));
    EXPECT_EQ(cords, 2);

    g_heard.clear();
    // The extra argument is the selector to send, and the text of the item follows it as a single
    // symbol.
    object_method(target, gensym("drag_jbox_message"), d(), nullptr, nullptr, gensym("read"));
    EXPECT_EQ(g_heard, (std::vector<std::string>{"read hello", "read two words"}));
    // Without a message to send, nothing is sent.
    g_heard.clear();
    object_method(target, gensym("drag_jbox_message"), d(), nullptr, nullptr, nullptr);
    EXPECT_TRUE(g_heard.empty());
}

TEST_F(DropTable, AClippingThatCannotBeReadIsPastedAndSaysWhy)
{
    drag.items = {{"clipping", "/tmp/no such clipping.kivpat"}};
    console_rows();
    // The drag is accepted even though the file does not exist; the failure shows when the drop
    // tries to read it.
    drop(10, 10);
    EXPECT_TRUE(boxes().empty());
    bool said = false;
    for (const ConsoleRow &r : console_rows())
        said = said || r.text == "can't open /tmp/no such clipping.kivpat: no such file";
    EXPECT_TRUE(said);
}

} // namespace
