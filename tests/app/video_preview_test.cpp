// The video owner's posters and previews in the started program, headless,
// over a stand-in of the video layer (a movie player that reads a table of
// movies, its video-layer object that reads frames, and its output matrix):
// a poster is read from the movie once and then comes from the file cache;
// a grid customized for previews; a movie larger than 120 pixels scaled to
// a shorter side of 120, a small one left alone, an unreadable one not
// started; pause and resume, a restart after the end; and an asynchronous
// read that keeps the cell pending until the read reports and a frame comes.
#include "support/started_program.h"

#include "kernel/files/files_test_support.h"
#include "kiv.h"
#include "kiv_browsersearch.h"
#include "kiv_jbox.h"
#include "kiv_jgraphics.h"
#include "kiv_smallstores.h"
#include "model/document/jpatcher_paste.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

// Google Test takes ownership of the environment. Because this is a static initializer, the
// environment is registered before the run starts and set up ahead of every test.
const auto *s_env = ::testing::AddGlobalTestEnvironment(new kivtest::StartedProgram);

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// Carries an integer in a pointer-sized argument, which the untyped object_method calls below
// need.
void *L(long v)
{
    return reinterpret_cast<void *>(intptr_t(v));
}

// Takes plain functions and captureless lambdas; the unary + at the call sites turns a lambda into
// a function pointer first, since reinterpret_cast cannot convert the lambda itself.
template <class F> method fm(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

// Messages the player received, in order, each with its first argument if that is a symbol, as in
// "read wide.mov". Tests clear it before a step and compare the whole list after.
std::vector<std::string> s_heard;
// Never reset, so a test notes the value beforehand and checks the difference.
int s_framesRead = 0;

// The attributes read and write these fields by offset, so each field's type must match the type
// declared in installVideoLayer: t_atom_long for "long", double for "float64". The object header
// has to stay first.
struct Movie {
    t_object ob;
    t_symbol *out_name, *engine;
    t_atom_long autostart, loop, vol, output_texture, adapt, time, movie_isplaying;
    t_atom_long dim[2], movie_dim[2];
    double duration;
};

struct Plain {
    t_object ob;
};

t_kivclass *s_movie = nullptr, *s_inner = nullptr, *s_matrix = nullptr, *s_glimra = nullptr;
// Set by the constructor of vzt.movie, so it points to the player created last.
Movie *s_player = nullptr;
t_object *s_innerobject = nullptr, *s_matrixobject = nullptr;

t_jsurface *newSurface()
{
    return jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 16, 12);
}

// One handler serves all six messages and tells them apart by the selector. "dispose", "asyncread"
// and "outputmatrix" are only recorded and change no field.
void movie_message(Movie *x, t_symbol *s, long ac, t_atom *av)
{
    std::string line = s->name;
    if (ac > 0 && atom_gettype(av) == A_SYM)
        line += std::string(" ") + atom_getsym(av)->name;
    s_heard.push_back(line);
    if (s == sym("read") && ac > 0) {
        // The movies this player can read, by name.
        const std::string name = atom_getsym(av)->name;
        // Zero duration is all that sets broken.mov apart from an ordinary 320 x 180 movie, so the
        // "not started" check rests on it.
        x->duration = name == "broken.mov" ? 0 : 5000;
        x->movie_dim[0] = name == "small.mov" ? 140 : 320;
        x->movie_dim[1] = name == "small.mov" ? 100 : 180;
    }
    if (s == sym("start"))
        x->movie_isplaying = 1;
    if (s == sym("stop"))
        x->movie_isplaying = 0;
}

// Has to run before obex_vzt_init, which needs the hooks to be in place. The classes are
// registered globally, hence once for the suite.
void installVideoLayer()
{
    s_movie = class_new(
        "vzt.movie", fm(+[](t_symbol *, long, t_atom *) -> void * {
            s_player = static_cast<Movie *>(object_alloc(s_movie));
            // With "qt" the owner sends "read", which fills in size and duration at once; the
            // asynchronous test switches to "avf".
            s_player->engine = sym("qt");
            s_player->out_name = sym("");
            return s_player;
        }),
        nullptr, sizeof(Movie), nullptr, A_GIMME, 0);
    for (const char *m : {"read", "asyncread", "start", "stop", "dispose", "outputmatrix"})
        class_addmethod(s_movie, fm(movie_message), m, A_GIMME, 0);
    // No accessors are passed, so whatever the owner sets lands directly in the struct, where
    // tests read it through s_player.
    auto attr = [](const char *name, const char *type, long offset, long size = 1) {
        class_addattr(s_movie, size > 1 ? attr_offset_array_new(name, sym(type), size, 0, nullptr, nullptr, 0, offset)
                                        : attr_offset_new(name, sym(type), 0, nullptr, nullptr, offset));
    };
    attr("out_name", "symbol", offsetof(Movie, out_name));
    attr("engine", "symbol", offsetof(Movie, engine));
    // Spelling out std::pair in the first entry fixes the element type, which lets the remaining
    // entries be bare braces.
    for (auto [n, o] : {std::pair{"autostart", offsetof(Movie, autostart)}, {"loop", offsetof(Movie, loop)},
                        {"vol", offsetof(Movie, vol)}, {"output_texture", offsetof(Movie, output_texture)},
                        {"adapt", offsetof(Movie, adapt)}, {"time", offsetof(Movie, time)},
                        {"movie_isplaying", offsetof(Movie, movie_isplaying)}})
        attr(n, "long", long(o));
    attr("dim", "long", offsetof(Movie, dim), 2);
    attr("movie_dim", "long", offsetof(Movie, movie_dim), 2);
    attr("duration", "float64", offsetof(Movie, duration));
    class_register(sym("box"), s_movie);

    s_inner = class_new("fakevztobject", nullptr, nullptr, sizeof(Plain), nullptr, 0);
    // The surface goes back through the rv atom, while the return value is the error code, 0 for
    // success. Only this path counts a frame; the matrix's get_image_surface does not, so the
    // counter shows reads from the movie alone.
    class_addmethod(s_inner, fm(+[](Plain *, t_symbol *, long, t_atom *, t_atom *rv) -> t_kiv_err {
                        s_framesRead++;
                        atom_setobj(rv, newSurface());
                        return 0;
                    }),
                    "frameasjsurface", A_GIMMEBACK, 0);
    class_register(sym("nobox"), s_inner);
    s_innerobject = static_cast<t_object *>(object_alloc(s_inner));

    s_matrix = class_new("fakematrix", nullptr, nullptr, sizeof(Plain), nullptr, 0);
    class_addmethod(s_matrix, fm(+[](Plain *, t_symbol *, long, t_atom *, t_atom *rv) -> t_kiv_err {
                        atom_setobj(rv, newSurface());
                        return 0;
                    }),
                    "get_image_surface", A_GIMMEBACK, 0);
    class_register(sym("nobox"), s_matrix);

    // The video layer's method binding: twelve hooks, one of which gives a
    // player's video-layer object.
    s_glimra = class_new("fakeglimra", nullptr, nullptr, sizeof(Plain), nullptr, 0);
    // Eleven hooks that answer null; they exist so that the binding finds every name.
    for (const char *h : {"exp_vzt_object_method", "exp_vzt_object_getmethod", "exp_vzt_object_findregistered",
                          "exp_kiv_vzt_method_is_attr", "exp_kiv_vzt_method_is_undocumented",
                          "exp_kiv_vzt_method_is_groupreference", "exp_kiv_vzt_obex_attrlist_get",
                          "exp_vzt_mop_ioproc_tosym", "exp_kiv_vzt_classex_get", "exp_kiv_defer_method",
                          "exp_kiv_vzt_usurp_method"})
        class_addmethod(s_glimra, fm(+[](void *) -> void * { return nullptr; }), h, A_CANT, 0);
    // Gives the same object whichever player is asked about, so a notification sent from
    // s_innerobject counts as coming from the current player.
    class_addmethod(s_glimra, fm(+[](void *) -> void * { return s_innerobject; }), "exp_kiv_vzt_obex_vztob_get",
                    A_CANT, 0);
    class_register(sym("nobox"), s_glimra);
    sym("glimra")->thing = static_cast<t_object *>(object_alloc(s_glimra));
}

class VideoPreview : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        installVideoLayer();
        ASSERT_TRUE(obex_vzt_init()) << "every hook of the stand-in found";
    }
    void SetUp() override
    {
        // Names run v1, v2, v3, so no test looks up an owner under a name an earlier test used.
        static int n = 0;
        owner = categoryowner_lookup(sym("browser_video"), sym(("v" + std::to_string(++n)).c_str()));
        ASSERT_TRUE(owner);
        patcher = static_cast<t_object *>(object_new_typed(sym("nobox"), sym("jpatcher"), 0, nullptr));
        ASSERT_TRUE(patcher);
        grid = jbox_get_object(newobject_sprintf(patcher, "@kivclass photogrid @patching_rect 0 0 200 200"));
        ASSERT_TRUE(grid);
        object_method(owner, sym("results_customize"), grid);
        ASSERT_TRUE(s_player) << "the clip viewer's player";
        // The player's output matrix, under the name the owner gave it.
        if (!s_matrixobject) {
            s_matrixobject = static_cast<t_object *>(object_alloc(s_matrix));
            object_register(sym("glimra"), s_player->out_name, s_matrixobject);
        }
        // Drops whatever the customizing sent to the player, so tests see only their own messages.
        s_heard.clear();
    }
    void TearDown() override
    {
        // The owner closes while the grid still exists; the grid goes with the patcher freed next.
        object_method(owner, sym("close"));
        object_free(patcher);
    }
    // The owner writes the surface through the pointer; null means it had no image to give. The
    // caller destroys the result.
    t_jsurface *image(long index, const char *file)
    {
        t_jsurface *s = nullptr;
        object_method(owner, sym("supplyimage"), L(index), const_cast<char *>(file), L(0), &s);
        return s;
    }
    void play(long index, const char *file, long on)
    {
        object_method(owner, sym("playpreview"), grid, L(index), const_cast<char *>(file), L(0), L(on));
    }
    t_object *owner = nullptr, *patcher = nullptr, *grid = nullptr;
};

TEST_F(VideoPreview, APosterIsReadFromTheMovieOnceAndThenFromTheCache)
{
    EXPECT_EQ(object_attr_getlong(grid, sym("itemsize")), 120);
    EXPECT_EQ(object_attr_getlong(grid, sym("playpreview")), 1);
    EXPECT_EQ(object_attr_getobj(grid, sym("imagesupplier")), owner);
    // The count below holds only if poster.mov.jpg is not in the cache yet.
    const int before = s_framesRead;
    t_jsurface *first = image(3, "poster.mov");
    ASSERT_TRUE(first);
    jgraphics_surface_destroy(first);
    EXPECT_EQ(s_framesRead, before + 1);
    char folder[MAX_PATH_CHARS];
    path_toabsolutesystempath(kivcache_getpath(), "poster.mov.jpg", folder);
    EXPECT_TRUE(std::filesystem::exists(folder)) << folder;
    t_jsurface *again = image(3, "poster.mov");
    ASSERT_TRUE(again);
    jgraphics_surface_destroy(again);
    EXPECT_EQ(s_framesRead, before + 1) << "the cached poster";
}

TEST_F(VideoPreview, APlayedMovieIsScaledToAShorterSideOf120AndPausesAndResumes)
{
    play(0, "wide.mov", 1);
    EXPECT_EQ(s_heard, (std::vector<std::string>{"dispose", "read wide.mov", "start"}));
    EXPECT_EQ(s_player->adapt, 0);
    // 320 x 180 scaled by 120/180 gives 213.3 x 120, and the width is cut to 213.
    EXPECT_EQ(s_player->dim[0], 213);
    EXPECT_EQ(s_player->dim[1], 120);
    t_jsurface *frame = image(0, "wide.mov");
    EXPECT_TRUE(frame) << "the player's current frame";
    if (frame)
        jgraphics_surface_destroy(frame);

    s_heard.clear();
    play(0, "wide.mov", 0);
    s_player->time = 77;
    play(0, "wide.mov", 1);
    EXPECT_EQ(s_heard, (std::vector<std::string>{"stop", "start"}));
    EXPECT_EQ(s_player->time, 77) << "resumed where it paused";
    // At its end the next play starts over.
    s_player->movie_isplaying = 0;
    // Playing ended here without a "stop" from the owner, which is how it tells an ended movie
    // from a paused one.
    play(0, "wide.mov", 1);
    EXPECT_EQ(s_player->time, 0);

    s_heard.clear();
    play(1, "small.mov", 1);
    EXPECT_EQ(s_player->adapt, 1) << "a movie 100 high keeps its size";
    s_heard.clear();
    play(2, "broken.mov", 1);
    EXPECT_EQ(s_heard, (std::vector<std::string>{"dispose", "read broken.mov"})) << "not started";
}

TEST_F(VideoPreview, AnAsynchronousReadKeepsTheCellPendingUntilItReportsAndAFrameComes)
{
    s_player->engine = sym("avf");
    play(0, "async.mov", 1);
    // "start" follows at once, without waiting for the read to report.
    EXPECT_EQ(s_heard, (std::vector<std::string>{"asyncread async.mov", "start"}));
    EXPECT_EQ(s_player->dim[0], 160);
    EXPECT_EQ(object_attr_getlong(grid, sym("readpending")), 1);
    EXPECT_EQ(image(0, "async.mov"), nullptr) << "nothing while the read is pending";

    // The report holds the message name, the file and 1 for success.
    t_atom report[3];
    atom_setsym(report, sym("read"));
    atom_setsym(report + 1, sym("async.mov"));
    atom_setlong(report + 2, 1);
    t_atomarray *data = atomarray_new(3, report);
    object_method(owner, sym("notify"), sym("nobox"), sym("typedmess"), s_innerobject, data);
    object_free(data);
    // Asking for the image is part of the sequence: readpending is checked only after a frame has
    // been delivered.
    t_jsurface *frame = image(0, "async.mov");
    ASSERT_TRUE(frame);
    jgraphics_surface_destroy(frame);
    EXPECT_EQ(object_attr_getlong(grid, sym("readpending")), 0);
    s_player->engine = sym("qt");
}

} // namespace
