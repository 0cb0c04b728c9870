// The audio category owner in the started program, headless: metadata made
// from the headers of WAV files the test writes and read back from the base
// scan; the duration tabs keeping a file at its lower limit and dropping one
// at its upper; the slider range as durations; the details text; and the
// preview player (stand-ins of the audio engine's file player and output,
// and a number box that reports positions): pause and resume, a replay
// after the end from the start, a second file resetting the first file's
// play circle.
#include "support/started_program.h"

#include "kernel/files/files_test_support.h"
#include "kiv.h"
#include "kiv_browsersearch.h"
#include "kiv_jbox.h"
#include "kiv_jpatcher_api.h"
#include "model/document/jpatcher_paste.h"
#include "patcher/frame/browserviews/PlayCircleComponent.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

t_dictionary *audio_categoryowner_filemetadata(const char *name, short path);

namespace
{

// Registered during static initialisation, so the program is started before any suite's set-up
// looks up or registers classes. The test framework owns the environment and deletes it.
const auto *s_env = ::testing::AddGlobalTestEnvironment(new kivtest::StartedProgram);

// Symbols are interned: equal text gives the same pointer, which is why the code here compares
// symbols with ==.
t_symbol *sym(const char *s)
{
    return gensym(s);
}

// object_method takes its arguments untyped, so a number has to travel at pointer width; going
// through intptr_t gives it that width first.
void *L(long v)
{
    return reinterpret_cast<void *>(intptr_t(v));
}

// The step through void (*)() keeps compilers from warning about a cast between unlike function
// types. F must be a real function pointer, so a lambda is passed with a leading + to convert it.
template <class F> method fm(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

// A RIFF WAVE file of silence: 16-bit samples at 8 kHz.
void writeWav(const std::string &file, double seconds, int channels)
{
    // Frames are cut to a whole number. With 0.5 seconds and one channel this gives 4000 frames
    // and 8000 bytes; with 6 seconds and six channels, 48000 frames and 576000 bytes.
    const uint32_t rate = 8000, frames = uint32_t(seconds * rate), bytes = frames * uint32_t(channels) * 2;
    std::ofstream out(file, std::ios::binary);
    // The bytes go out in the machine's own order, which matches the format's little-endian fields
    // only on a little-endian machine.
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char *>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char *>(&v), 2); };
    out.write("RIFF", 4);
    // The RIFF size leaves out its own 8-byte header: 4 bytes for WAVE, 24 for the fmt chunk and 8
    // for the data chunk's header make 36, plus the samples.
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    // Format 1 is uncompressed PCM.
    u16(1);
    u16(uint16_t(channels));
    u32(rate);
    u32(rate * uint32_t(channels) * 2);
    u16(uint16_t(channels * 2));
    u16(16);
    out.write("data", 4);
    u32(bytes);
    out << std::string(bytes, '\0');
}

std::vector<std::string> s_heard;

// The audio engine's objects, as the preview patcher makes them by name.
struct Fake {
    // Must stay the first member, because a pointer to the struct is also used as a pointer to its
    // object header.
    t_object ob;
    const char *name;
};

// The last of the engine's stand-ins made: its patcher is the preview's.
Fake *s_lastFake = nullptr;

// Writes one line from the class name, the message and its arguments, such as "sfplay~ pause".
// Symbols are written by name and anything else as a whole number, so a fraction would not show.
void fake_log(Fake *x, t_symbol *s, long ac, t_atom *av)
{
    std::string line = std::string(x->name) + " " + s->name;
    for (long i = 0; i < ac; i++)
        line += " " + std::string(atom_gettype(av + i) == A_SYM ? atom_getsym(av + i)->name
                                                                  : std::to_string(atom_getlong(av + i)));
    s_heard.push_back(line);
}

void fake_int(Fake *x, t_atom_long n)
{
    s_heard.push_back(std::string(x->name) + " int " + std::to_string(n));
}

void fakeClass(const char *name)
{
    static std::vector<std::unique_ptr<std::string>> names;
    names.push_back(std::make_unique<std::string>(name));
    const char *kept = names.back()->c_str();
    t_kivclass *c = class_new(
        name, fm(+[](t_symbol *s, long, t_atom *) -> void * {
            t_kivclass *k = class_findbyname(sym("box"), s);
            auto *x = static_cast<Fake *>(object_alloc(k));
            x->name = s->name;
            s_lastFake = x;
            // Four outlets, so that cords from outlets 0 to 3 have something to connect to.
            for (int i = 0; i < 4; i++)
                outlet_new(x, nullptr);
            return x;
        }),
        nullptr, sizeof(Fake), nullptr, A_GIMME, 0);
    for (const char *m : {"open", "pause", "resume"})
        class_addmethod(c, fm(fake_log), m, A_GIMME, 0);
    class_addmethod(c, fm(fake_int), "int", A_LONG, 0);
    class_register(sym("box"), c);
    (void)kept;
}

// The preview patcher's box of that class, or null.
t_object *preview_box(const char *cls)
{
    t_object *patcher = nullptr;
    if (!s_lastFake || object_obex_lookup(&s_lastFake->ob, gensym("#P"), &patcher) != 0 || !patcher)
        return nullptr;
    // The first match wins, and what is returned is the object in the box, not the box around it.
    for (t_object *box = jpatcher_get_firstobject(patcher); box; box = jbox_get_nextobject(box))
        if (object_classname(jbox_get_object(box)) == sym(cls))
            return jbox_get_object(box);
    return nullptr;
}

// Hears a player's changed position.
struct Listener {
    t_object ob;
    // Points to a counter in the test's own stack frame, so the listener has to be detached and
    // freed before the test returns.
    int *changes;
};

// The program's own player, without an audio device here: it keeps time
// without sound, reports its position, and at the end returns to 0; a file
// that is no sound file opens nothing.
TEST(PreviewPlayer, KeepsTimeWithoutSoundAndEndsAtTheFilesLength)
{
    const std::string folder = kivtest::fresh_folder("previewplayer");
    writeWav(folder + "/short.wav", 0.5, 1);
    kivtest::write_file(folder + "/notes.txt", "not a sound");
    t_object *player = static_cast<t_object *>(object_new_typed(sym("box"), sym("previewplayer~"), 0, nullptr));
    ASSERT_TRUE(player);
    // Built once per process, so running the test again does not register the class a second time.
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("previewlistener", nullptr, nullptr, sizeof(Listener), nullptr, 0);
        // Counts only "modified"; other notifications, such as one about the player being freed,
        // leave the counter alone.
        class_addmethod(k, fm(+[](Listener *x, t_symbol *, t_symbol *msg, void *, void *) {
                            if (msg == sym("modified"))
                                (*x->changes)++;
                        }),
                        "notify", A_CANT, 0);
        class_register(sym("nobox"), k);
        return k;
    }();
    int changes = 0;
    auto *l = static_cast<Listener *>(object_alloc(c));
    l->changes = &changes;
    object_attach_byptr_register(&l->ob, player, sym("box"));
    // Reads the player's current value into memory the caller must free. No value gives -1, which
    // cannot be mistaken for 0, the position at the start.
    auto position = [&] {
        long ac = 0;
        t_atom *av = nullptr;
        object_getvalueof(player, &ac, &av);
        const double p = ac > 0 ? atom_getfloat(av) : -1;
        sysmem_freeptr(av);
        return p;
    };
    t_atom a;
    atom_setsym(&a, sym((folder + "/notes.txt").c_str()));
    object_method_typed(player, sym("open"), 1, &a, nullptr);
    object_method_long(player, sym("int"), 1, nullptr);
    EXPECT_EQ(position(), 0) << "nothing opened, nothing plays";

    atom_setsym(&a, sym((folder + "/short.wav").c_str()));
    object_method_typed(player, sym("open"), 1, &a, nullptr);
    object_method_long(player, sym("int"), 1, nullptr);
    // The loop has to run for time to pass in the player. The wait must stay well under the file's
    // 500 ms, because at the end the position is 0 again and the next check would fail.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(250);
    EXPECT_GT(position(), 100);
    object_method(player, sym("pause"));
    const double paused = position();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(200);
    EXPECT_EQ(position(), paused);
    object_method(player, sym("resume"));
    // Stops as soon as the position is 0 and gives up after 40 rounds of 50 ms, 2 seconds in all.
    // The loop cannot end too early, since playing resumes from the paused position, which is
    // above 100.
    for (int i = 0; i < 40 && position() != 0; i++)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_EQ(position(), 0) << "back at the start after the end";
    EXPECT_GE(changes, 2);
    // The listener lets go of the player while both still exist; only then are they freed.
    object_detach_byptr(&l->ob, player);
    object_free(&l->ob);
    object_free(player);
}

class AudioOwner : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        // One check stands for all three classes, as they are registered together. Classes last as
        // long as the process, so a repeated run must not add them again.
        if (!class_findbyname(sym("box"), sym("sfplay~"))) {
            fakeClass("sfplay~");
            fakeClass("dac~");
            fakeClass("snapshot~");
        }
    }
    void SetUp() override
    {
        // The counter gives each test an owner name of its own, a1, a2 and so on, so that no test
        // asks for one whose scan another has already filled.
        static int n = 0;
        owner = categoryowner_lookup(sym("browser_audio"), sym(("a" + std::to_string(++n)).c_str()));
        ASSERT_TRUE(owner);
        folder = kivtest::fresh_folder("audioowner");
        s_heard.clear();
    }
    // A file written, its metadata read from its header as the file index
    // keeps it, and handed to the owner's base scan.
    std::string add(const char *name, double seconds, int channels)
    {
        const std::string file = folder + "/" + name;
        writeWav(file, seconds, channels);
        char leaf[MAX_PATH_CHARS];
        int16_t id = 0;
        // Splits the full path into a folder id and a leaf name, the form the metadata function
        // takes.
        EXPECT_EQ(path_frompathname(file.c_str(), &id, leaf), 0);
        t_dictionary *meta = audio_categoryowner_filemetadata(leaf, id);
        EXPECT_TRUE(meta) << name;
        t_handle text = nullptr;
        dictionary_serializeblob(meta, &text);
        object_free(meta);
        // The scan reads the text inside the handle, so the handle is freed only afterwards. If
        // there is no text, the row is scanned without metadata.
        scan(name, text ? *text : nullptr);
        if (text)
            sysmem_freehandle(text);
        return file;
    }
    void scan(const char *name, const char *meta)
    {
        // One row of three columns: file name, folder and metadata text. A null third column
        // stands for a file without metadata.
        char *record[3] = {const_cast<char *>(name), const_cast<char *>(folder.c_str()), const_cast<char *>(meta)};
        object_method(owner, sym("baseresult"), L(0), L(0), L(3), record);
    }
    t_dictionary *tab(long i)
    {
        t_dictionary *tabs = nullptr;
        object_method(owner, sym("filtertab"), &tabs);
        long ac = 0;
        t_atom *av = nullptr;
        dictionary_getatoms(tabs, sym("tabs"), &ac, &av);
        // The tab's entry belongs to the list freed on the next line, so a copy is handed out,
        // which the caller must free. The index is not checked against the number of tabs.
        t_dictionary *extra = dictionary_clone(reinterpret_cast<t_dictionary *>(atom_getobj(av + i)));
        object_free(tabs);
        return extra;
    }
    // The rows kept by the filter with the extra.
    std::vector<std::string> kept(const std::vector<const char *> &names, t_dictionary *extra)
    {
        std::vector<std::string> out;
        for (const char *name : names) {
            char *record[2] = {const_cast<char *>(name), const_cast<char *>(name)};
            // Starts as skipped, so a row counts as kept only if the filter clears the flag
            // itself.
            char *display = nullptr, skip = 1;
            t_dictionary *meta = nullptr;
            t_symbol *kind = nullptr;
            object_method(owner, sym("filter"), L(0), L(2), record, extra, &display, &skip, &meta, &kind);
            if (!skip)
                out.push_back(name);
            if (meta)
                object_free(meta);
        }
        return out;
    }
    std::string details(const char *name)
    {
        char *record[2] = {const_cast<char *>(name), const_cast<char *>(name)};
        char *display = nullptr, skip = 1, mustfree = 0;
        t_dictionary *meta = nullptr;
        t_symbol *kind = nullptr;
        object_method(owner, sym("filter"), L(0), L(2), record, nullptr, &display, &skip, &meta, &kind);
        t_dictionary *result = dictionary_new();
        dictionary_appendsym(result, sym("filename"), sym(name));
        // Once appended, the metadata belongs to the result and is freed with it, so there is no
        // separate free as in the filter helper.
        if (meta)
            dictionary_appenddictionary(result, sym("metadata"), &meta->ob);
        char *text = nullptr;
        object_method(owner, sym("makedetails"), result, &text, &mustfree);
        const std::string out = text ? text : "";
        object_free(result);
        return out;
    }
    t_object *owner = nullptr;
    std::string folder;
};

// hit.wav, at exactly 1.0 second, is the edge case: tab 2 must keep it and tab 1 must not. The
// rows with no metadata and with unreadable metadata must appear under no tab checked here, not
// even tab 0, which keeps all four real files.
TEST_F(AudioOwner, DurationTabsKeepTheLowerLimitAndDropTheUpperOne)
{
    add("click.wav", 0.5, 1);
    add("hit.wav", 1.0, 2);
    add("take.wav", 6.0, 6);
    add("loop.wav", 3.0, 2);
    scan("silent.wav", nullptr);
    scan("broken.wav", "{ not json");
    object_method(owner, sym("finalize"));
    const std::vector<const char *> all = {"click.wav", "hit.wav", "take.wav", "loop.wav", "silent.wav",
                                           "broken.wav"};
    const struct {
        long tab;
        std::vector<std::string> kept;
    } cases[] = {
        {0, {"click.wav", "hit.wav", "take.wav", "loop.wav"}},
        {1, {"click.wav"}},
        {2, {"hit.wav"}},
        {4, {"loop.wav"}},
        {5, {"take.wav"}},
    };
    for (const auto &c : cases) {
        t_dictionary *extra = tab(c.tab);
        EXPECT_EQ(kept(all, extra), c.kept) << "tab " << c.tab;
        object_free(extra);
    }
    char *sql = nullptr;
    // After the finished scan the owner must leave the query null, meaning it has nothing further
    // to ask for.
    object_method(owner, sym("basequery"), L(0), &sql);
    EXPECT_EQ(sql, nullptr) << "one base scan";

    t_dictionary *range = nullptr;
    object_method(owner, sym("ouc_dictionary"), L(0), L(0), &range);
    t_atom lo, hi;
    dictionary_getatom(range, sym("minduration"), &lo);
    dictionary_getatom(range, sym("maxduration"), &hi);
    EXPECT_DOUBLE_EQ(atom_getfloat(&lo), 600);
    EXPECT_DOUBLE_EQ(atom_getfloat(&hi), 8500);
    object_free(range);
}

TEST_F(AudioOwner, DetailsGiveFormatLengthAndChannels)
{
    add("take.wav", 6.0, 6);
    add("mono.wav", 0.25, 1);
    // Valid but empty metadata: the details fall back to Unknown, 0.0 seconds and 0 Channels
    // instead of leaving lines out.
    scan("bare.wav", "{ }");
    EXPECT_EQ(details("take.wav"), "Name: take.wav<br/><br/>Format: WAVE<br/>Length: 6.0 seconds<br/>6 Channels");
    // 0.25 lies exactly between 0.2 and 0.3, and the expected text takes the lower. A single
    // channel is written as a word, not as a count.
    EXPECT_EQ(details("mono.wav"), "Name: mono.wav<br/><br/>Format: WAVE<br/>Length: 0.2 seconds<br/>Mono");
    EXPECT_EQ(details("bare.wav"), "Name: bare.wav<br/><br/>Format: Unknown<br/>Length: 0.0 seconds<br/>0 Channels");
}

TEST_F(AudioOwner, ThePreviewPausesResumesReplaysAndMovesToASecondFile)
{
    const std::string a = add("a.wav", 2.0, 1), b = add("b.wav", 1.0, 1);
    void *pc1 = nullptr, *pc2 = nullptr;
    object_method(owner, sym("createpreviewcomponent"), nullptr, &pc1);
    object_method(owner, sym("createpreviewcomponent"), nullptr, &pc2);
    // The test owns both components from here on, while the raw pointers are still passed to the
    // owner to say which circle belongs to a file.
    std::unique_ptr<PreviewComponent> first(static_cast<PreviewComponent *>(pc1)),
        second(static_cast<PreviewComponent *>(pc2));
    auto *circle1 = dynamic_cast<PlayCircleComponent *>(first.get());
    ASSERT_TRUE(circle1 && second);

    object_method(owner, sym("resume"), sym(a.c_str()), pc1);
    EXPECT_EQ(s_heard, (std::vector<std::string>{"dac~ int 1", "sfplay~ open " + a, "sfplay~ int 1"}));
    t_object *position = preview_box("flonum"), *end = preview_box("bbbang");
    ASSERT_TRUE(position) << "the preview patcher's number box";
    ASSERT_TRUE(end);

    // The length is the header's frames at the audio system's rate.
    const double length = 16000 * 1000.0 / 44100;
    // Plays the part of the player reporting its position. The circle is updated from queued work,
    // so the queue is run before looking: 100 of about 362.8 gives a progress near 0.276.
    object_method_float(position, sym("float"), 100.0f, nullptr);
    sched_dequeue();
    EXPECT_NEAR(circle1->getProgress(), 100 / length, 1e-6);

    s_heard.clear();
    object_method(owner, sym("pause"));
    // The same file after a pause continues where it was: no new open and no new start may be
    // heard.
    object_method(owner, sym("resume"), sym(a.c_str()), pc1);
    EXPECT_EQ(s_heard, (std::vector<std::string>{"sfplay~ pause", "sfplay~ resume"}));

    // At its end the circle resets, and the next click plays from the start.
    circle1->setState(1);
    object_method(end, sym("bang"));
    sched_dequeue();
    EXPECT_EQ(circle1->getState(), 0);
    EXPECT_EQ(circle1->getProgress(), 0);
    s_heard.clear();
    // After the end the same call goes through the full start again, output on, open and play,
    // where after a pause it only resumed.
    object_method(owner, sym("resume"), sym(a.c_str()), pc1);
    EXPECT_EQ(s_heard, (std::vector<std::string>{"dac~ int 1", "sfplay~ open " + a, "sfplay~ int 1"}));

    // A second file: the first circle resets, and the replaced file's end
    // bang does not end the new one.
    circle1->setState(1);
    object_method(owner, sym("resume"), sym(b.c_str()), pc2);
    EXPECT_EQ(circle1->getState(), 0);
    object_method(end, sym("bang"));
    s_heard.clear();
    // Had the late bang ended the second file, this call would be heard as output on, open and
    // play. A lone start shows that the file was still held as current.
    object_method(owner, sym("resume"), sym(b.c_str()), pc2);
    EXPECT_EQ(s_heard, (std::vector<std::string>{"sfplay~ int 1"})) << "still the current file";
    // Closed while both circles still exist, as they are destroyed when the test returns.
    object_method(owner, sym("close"));
}

} // namespace
