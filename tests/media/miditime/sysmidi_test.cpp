// The MIDI layer with the loopback driver: ports and their settings, the
// messages that change them, the input ring between the driver's thread and
// the scheduler's poll, and drivers that are not drivers.
#include "tests/media/miditime/midi_test_support.h"

#include "kernel/object/sched_seams.h"
#include "support/kernel_fixtures.h"

#include <atomic>
#include <mutex>

namespace
{

using miditest::Loopback;

// What the poll hands to the MIDI input delivery, whole packets only.
struct Received {
    // Points at the port's embedded input structure, so tests compare it with &in1->input and not
    // with in1 itself.
    t_midiport *port;
    std::vector<unsigned char> bytes;
    double time;
};
// Guards s_received: record adds to it and take empties it, possibly on different threads.
std::mutex s_lock;
std::vector<Received> s_received;

// Installed as the scheduler's MIDI input method. It keeps kinds 1 and 2 and ignores the rest, and
// it copies the bytes, so a test may look at them after the caller has reused its buffer.
void record(long kind, t_scheduler *, t_midiparse *, t_midiport *port, unsigned char *bytes, long length,
            double time)
{
    if (kind != 2 && kind != 1)
        return;
    std::lock_guard<std::mutex> g(s_lock);
    s_received.push_back({port, std::vector<unsigned char>(bytes, bytes + length), time});
}

// Swaps the list out under the lock, so each packet is returned once and the next call starts from
// empty.
std::vector<Received> take()
{
    std::lock_guard<std::mutex> g(s_lock);
    std::vector<Received> out;
    out.swap(s_received);
    return out;
}

// Fixture for the tests that need ports: the loopback setup plus the recording method above. Every
// test starts with no recorded packets.
class Layer : public Loopback
{
  protected:
    void SetUp() override
    {
        Loopback::SetUp();
        // Drops whatever an earlier test left, before the method can record anything new.
        take();
        sched_set_midiin_sendinput_method(record);
        // The result is ignored on purpose: reading the rows clears them, so later expectations
        // see only what the test itself caused.
        console_rows();
    }
    void TearDown() override
    {
        // Goes first, so that nothing is recorded while the base fixture takes the layer down.
        sched_set_midiin_sendinput_method(nullptr);
        Loopback::TearDown();
    }
    // A message to the layer from its text, selector first.
    void message(const std::string &text)
    {
        // The atoms are allocated by atom_setparse and released at the end. The text "abbrev innum
        // 0 2" becomes the selector abbrev with three arguments, hence argc - 1 and argv + 1. A
        // failed ASSERT leaves only this helper, and the calling test goes on.
        long argc = 0;
        t_atom *argv = nullptr;
        ASSERT_EQ(atom_setparse(&argc, &argv, text.c_str()), 0);
        ASSERT_GT(argc, 0);
        typedmess(layer, atom_getsym(argv), short(argc - 1), argv + 1);
        sysmem_freeptr(argv);
    }
};

TEST_F(Layer, ListsTheDriversPortsWithLettersOffsetsAndEnables)
{
    EXPECT_TRUE(sysmidi_hasdriver());
    EXPECT_EQ(sysmidi_numinports(), 2);
    EXPECT_EQ(sysmidi_numoutports(), 2);
    // Sixteen channels for each of the two ports.
    EXPECT_EQ(sysmidi_inchans(), 32);
    // Indices count from 0, so 1 is the second port. The last argument picks the side: 1 for
    // inputs, 0 for outputs.
    EXPECT_EQ(sysmidi_indextoname(1, 1), gensym("Loopback In 2"));
    EXPECT_LT(in1->id, in2->id);
    EXPECT_EQ(sysmidi_idtoport(out2->id, 0), out2);
    EXPECT_TRUE(in1->enable && in1->mappingenable);
    EXPECT_FALSE(out1->mappingenable);

    // Hands out letters from 1 (a) and channel offsets in steps of 16, for inputs and outputs
    // separately: the second port of either side gets 16.
    message("autosetup");
    EXPECT_EQ(in1->abbrev, 1);
    EXPECT_EQ(in2->abbrev, 2);
    EXPECT_EQ(in2->offset, 16);
    // The offset is held twice, in the port's record and in its input structure, and both must
    // agree.
    EXPECT_EQ(in2->input.chanoffset, 16);
    EXPECT_EQ(sysmidi_offsettoport(16, 0), out2);
    EXPECT_EQ(sysmidi_idtooffset(out2->id, 0), 16);
    // Names with spaces need the quotes, or the parser would split them into several atoms.
    message("portenable \"Loopback In 2\" 0");
    message("portoffset outnum \"Loopback Out 1\" 32");
    sysmidi_listinfo();
    // The number after the letter is not the enable state: Loopback In 2 was just disabled and its
    // row still ends in b 2, its id and 16. The new offset 32 shows only in the row of Loopback
    // Out 1.
    std::vector<std::string> want = {"input ports",
                                     " 1 -- Loopback In 1 (loopback) a 1 " + std::to_string(in1->id) + " 0",
                                     " 2 -- Loopback In 2 (loopback) b 2 " + std::to_string(in2->id) + " 16",
                                     "output ports",
                                     " 1 -- Loopback Out 1 (loopback) a 1 " + std::to_string(out1->id) + " 32",
                                     " 2 -- Loopback Out 2 (loopback) b 2 " + std::to_string(out2->id) + " 16"};
    EXPECT_EQ(console_texts(POST_LEVEL_POST), want);
    EXPECT_FALSE(in2->enable);

    long abbrev = 0, found = 0;
    // The letter b is read as 2 and found is set. The word none below gives id 0, which differs
    // from an unknown name, where the first port's id comes back with found at 0.
    EXPECT_EQ(sysmidi_parseport(gensym("b"), 1, &abbrev, &found), in2->id);
    EXPECT_EQ(abbrev, 2);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(sysmidi_parseport(gensym("none"), 1, &abbrev, &found), 0);
    EXPECT_EQ(found, 0);
    // Neither a name nor a letter: the first port, not found.
    EXPECT_EQ(sysmidi_parseport(gensym("Nothing"), 1, &abbrev, &found), in1->id);
    EXPECT_EQ(found, 0);
    // "Out 2" is only the end of the port's name; it matches here with the flags argument at 1.
    EXPECT_EQ(sysmidi_nametoport_flags(gensym("Out 2"), 0, 1), out2);

    // The layer's own lists, as its messages answer them; nothing for another object.
    t_object *layer = sysmidi_getinstance();
    // The lists come back untyped, so this cast must name the very vector type the layer uses; the
    // compiler cannot check it.
    auto *ins = static_cast<std::vector<t_midiportinfo *> *>(sysmidi_getinports(layer));
    auto *outs = static_cast<std::vector<t_midiportinfo *> *>(sysmidi_getoutports(layer));
    ASSERT_TRUE(ins && outs);
    EXPECT_EQ(*ins, (std::vector<t_midiportinfo *>{in1, in2}));
    EXPECT_EQ(*outs, (std::vector<t_midiportinfo *>{out1, out2}));
    EXPECT_EQ(sysmidi_getinports(nullptr), nullptr);
    EXPECT_EQ(sysmidi_getoutports(in1->driver), nullptr);
}

TEST_F(Layer, ALetterAnotherPortHasChangesNeither)
{
    message("autosetup");
    // Letter 2 belongs to in2, so the request is refused as a whole: in1 keeps 1 and in2 is not
    // robbed of 2.
    message("abbrev innum 0 2");
    EXPECT_EQ(in1->abbrev, 1);
    EXPECT_EQ(in2->abbrev, 2);
    message("abbrev innum 1 0");
    message("abbrev innum 0 0"); // 0 may repeat
    EXPECT_EQ(in1->abbrev, 0);
    EXPECT_EQ(in2->abbrev, 0);
    // The same setting as abbrev, but with the port given by name and not by index.
    message("portabbrev innum \"Loopback In 2\" 3");
    EXPECT_EQ(sysmidi_abbrevtoport(3, 1), in2);
    // Outputs keep their own letters.
    message("abbrev outnum 0 3");
    EXPECT_EQ(out1->abbrev, 3);
    EXPECT_EQ(sysmidi_porttoindex(out2, 0), 1);
}

TEST_F(Layer, PortRequestsAndTheirErrors)
{
    // One request for each way to fail, in the order of the expected rows: no argument, a number
    // where a name belongs, a name in use, an unknown driver, a port the driver made itself, a
    // port that does not exist, and a driver that is not loaded here.
    message("createoutport");
    message("createoutport 5");
    message("createinport \"Loopback In 1\"");
    message("createinport Extra nosuch");
    message("deleteoutport \"Loopback Out 1\"");
    message("deleteinport Missing");
    message("createinport Extra alsaseq");
    EXPECT_EQ(console_texts(POST_LEVEL_ERROR),
              (std::vector<std::string>{"sysmidi: createoutport: missing arguments",
                                        "sysmidi: createoutport: bad arguments",
                                        "sysmidi: createinport: port Loopback In 1 already exists",
                                        "sysmidi: createinport: no driver nosuch",
                                        "sysmidi: deleteoutport: port Loopback Out 1 cannot be deleted",
                                        "sysmidi: deleteinport: no port Missing",
                                        "sysmidi: createinport: no driver alsaseq"}));
    EXPECT_EQ(sysmidi_nametoport(gensym("Loopback Out 1"), 0), out1);

    // Only a port made by request has created set, and that is what lets deleteoutport remove it
    // where Loopback Out 1 was refused.
    message("createoutport Extra loopback");
    t_midiportinfo *extra = sysmidi_nametoport(gensym("Extra"), 0);
    ASSERT_NE(extra, nullptr);
    EXPECT_TRUE(extra->created);
    message("deleteoutport Extra");
    EXPECT_EQ(sysmidi_nametoport(gensym("Extra"), 0), nullptr);
    EXPECT_EQ(sysmidi_numoutports(), 2);
    // The seven errors above were consumed when they were read, so an empty list means that
    // creating and deleting Extra reported nothing.
    EXPECT_TRUE(console_texts(POST_LEVEL_ERROR).empty());
}

TEST_F(Layer, PortInfoGoesToTheNamedReceiver)
{
    struct t_infobox {
        t_object ob;
    };
    // Static because the method below is a lambda turned into a plain function pointer, which
    // cannot capture a local.
    static std::vector<std::string> s_info;
    // Built once per process, on the first run of this test.
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("sysmidi_test_info", nullptr, nullptr, sizeof(t_infobox), nullptr, 0, 0);
        class_addmethod(k, as_method(+[](t_object *, t_symbol *, long argc, t_atom *argv) {
                            for (long i = 0; i < argc; ++i) {
                                char *text = atom_string(argv + i);
                                s_info.push_back(text ? text : "");
                            }
                        }),
                        "infolist", A_GIMME, 0);
        return k;
    }();
    auto *box = static_cast<t_object *>(object_alloc(c));
    // The layer finds the receiver through the symbol's binding, so this must come before the
    // message.
    gensym("sysmidi_test_rx")->thing = box;
    message("inportinfo \"Loopback In 2\" sysmidi_test_rx");
    EXPECT_EQ(s_info, (std::vector<std::string>{"Loopback In 2", "loopback", std::to_string(in2->id), "0", "0",
                                                 "1", "0", "1"}));
    message("outportinfo Nowhere sysmidi_test_rx");
    EXPECT_EQ(console_texts(POST_LEVEL_ERROR), std::vector<std::string>{"sysmidi: outportinfo: no port Nowhere"});
    // Unbound before the object is freed, or the symbol would keep pointing at freed memory.
    gensym("sysmidi_test_rx")->thing = nullptr;
    object_free(box);
}

TEST_F(Layer, APacketFromTheDriversThreadArrivesAtTheNextPoll)
{
    // Ports count from 1 here, and 1 arrives at in1; the enable message further down counts from
    // 0.
    from_driver(1, {0x90, 60, 100});
    ASSERT_TRUE(miditest::deliver());
    std::vector<Received> got = take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].port, &in1->input);
    EXPECT_EQ(got[0].bytes, (std::vector<unsigned char>{0x90, 60, 100}));
    EXPECT_FALSE(sysmidi_haspacket());

    // What an output is sent comes back on the input of its number.
    sysmidi_sendbytes(out2, 3, 0xB0, 7, 127);
    ASSERT_TRUE(miditest::deliver());
    got = take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].port, &in2->input);

    // A disabled input's packets are dropped when queued.
    message("enable 0 0");
    // Queued directly, without the driver's thread, so the check right after needs no waiting.
    sysmidi_enqbigpacket(in1, got[0].bytes.data(), 3, 1, 0);
    EXPECT_FALSE(sysmidi_haspacket());
}

TEST_F(Layer, PacketsOfTheNowFlagTakeThePollsLogicalTime)
{
    double now = 0;
    scheduler_gettime(scheduler_getglobal(), &now);
    const unsigned char note[3] = {0x90, 1, 2};
    // The fourth argument is the now flag. With now at 10,000, the three packets are stamped
    // 9,500, 9,500 and 5,000 and arrive as 10,000 (flag set, stamp ignored), 9,500 (stamp kept)
    // and 10,000 (stamp too old).
    sysmidi_enqbigpacket(in1, note, 3, 1, now - 500);
    sysmidi_enqbigpacket(in1, note, 3, 0, now - 500);
    // Stamped more than a second ago: the poll takes it as now.
    sysmidi_enqbigpacket(in1, note, 3, 0, now - 5000);
    miditest::poll();
    std::vector<Received> got = take();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_DOUBLE_EQ(got[0].time, now);
    EXPECT_DOUBLE_EQ(got[1].time, now - 500);
    EXPECT_DOUBLE_EQ(got[2].time, now);
}

TEST_F(Layer, LongPacketsComeInANewBlockShortOnesInTheBuffer)
{
    std::vector<unsigned char> sysex(100, 0x11);
    sysex.front() = 0xF0;
    sysex.back() = 0xF7;
    sysmidi_enqbigpacket(in1, sysex.data(), 100, 1, 0);
    const unsigned char note[3] = {0x90, 60, 1};
    sysmidi_enqbigpacket(in2, note, 3, 1, 0);

    t_midipacket_header h{};
    // Sixteen bytes hold either a short packet's data or a pointer to a long one's, so the reader
    // must look at the header's length before using it.
    alignas(16) unsigned char buffer[16];
    ASSERT_EQ(sysmidi_rcvpacket(&h, buffer), 0);
    EXPECT_EQ(h.length, 100);
    EXPECT_EQ(h.port, &in1->input);
    unsigned char *block = nullptr;
    // Copied out as bytes, since the buffer is not a pointer object. The block then belongs to the
    // reader, who frees it below.
    std::memcpy(&block, buffer, sizeof block);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::vector<unsigned char>(block, block + 100), sysex);
    sysmem_freeptr(block);

    ASSERT_EQ(sysmidi_rcvpacket(&h, buffer), 0);
    EXPECT_EQ(h.length, 3);
    EXPECT_EQ(std::vector<unsigned char>(buffer, buffer + 3), std::vector<unsigned char>(note, note + 3));
    // An empty ring answers -1, while 0 means that a packet was taken.
    EXPECT_EQ(sysmidi_rcvpacket(&h, buffer), -1);
}

TEST_F(Layer, TheRingDoublesWhenThePacketWouldFillItsLastByte)
{
    const t_atom_long capacity = sysmidi_ringcapacity();
    EXPECT_EQ(capacity, 8192);
    // Capacity minus ready bytes is exactly header plus data: the byte kept
    // empty makes it too small.
    std::vector<unsigned char> big(size_t(capacity - 32));
    // A changing pattern shows bytes lost or moved by the copy into the larger ring; the mask
    // keeps each below 128, the range of MIDI data bytes.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<unsigned char>(i & 127);
    sysmidi_enqbigpacket(in1, big.data(), t_atom_long(big.size()), 1, 0);
    EXPECT_EQ(sysmidi_ringcapacity(), 2 * capacity);
    miditest::poll();
    std::vector<Received> got = take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].bytes, big);

    // Growing while packets wrap around the end keeps them in order.
    std::vector<unsigned char> part(5000, 0x22);
    // Six packets of 5,000 bytes plus headers come to 30,192, more than the 16,384 the ring now
    // holds, so it must grow again with packets still waiting. The first byte numbers each packet
    // for the order check.
    for (int i = 0; i < 6; ++i) {
        part[0] = static_cast<unsigned char>(i);
        sysmidi_enqbigpacket(in1, part.data(), 5000, 1, 0);
    }
    miditest::poll();
    got = take();
    ASSERT_EQ(got.size(), 6u);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(got[size_t(i)].bytes[0], i);
}

TEST_F(Layer, APacketOfAPortWithoutDriverIsTakenAndDropped)
{
    t_midiportinfo *orphan = sysmidi_createport(sysmidi_uniqueid(), 0, gensym("Orphan"), nullptr, 1, 1);
    const unsigned char note[3] = {0x90, 60, 1};
    // The orphan's packet goes first to show that dropping it does not disturb the one behind it.
    sysmidi_enqbigpacket(orphan, note, 3, 1, 0);
    sysmidi_enqbigpacket(in1, note, 3, 1, 0);
    t_midipacket_header h{};
    alignas(16) unsigned char buffer[16];
    ASSERT_EQ(sysmidi_rcvpacket(&h, buffer), 0);
    // The call still succeeds for a dropped packet, so a reader must test the port for null and
    // not rely on the return value alone.
    EXPECT_EQ(h.port, nullptr);
    ASSERT_EQ(sysmidi_rcvpacket(&h, buffer), 0);
    EXPECT_EQ(h.port, &in1->input);
    // A port deleted while its packet waits never reaches the poll.
    sysmidi_enqbigpacket(orphan, note, 3, 1, 0);
    orphan->deleted = 1;
    // The mark alone does not remove the port; this call does. The test does not touch orphan
    // afterwards.
    sysmidi_deletemarked(1);
    ASSERT_EQ(sysmidi_rcvpacket(&h, buffer), 0);
    EXPECT_EQ(h.port, nullptr);
}

TEST_F(Layer, ClosingTheSchedulerStopsTheDrivers)
{
    schedseam_midi_stop();
    from_driver(1, {0x90, 60, 100});
    // Nothing can be waited for when no packet is expected, so the driver's thread gets 20 ms in
    // which a wrong delivery would show.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(sysmidi_haspacket());
}

// Uses no fixture: without the loopback driver the layer has no ports, and the test makes and
// frees the instance itself.
TEST(LayerWithoutPorts, CountsChannelsAndParsingAnswerAsWithOnePort)
{
    sysmidi_createinstance();
    EXPECT_FALSE(sysmidi_hasdriver());
    // The count is 1 although no port exists, and index 0 below gives null. Code that loops over
    // the count must check each port.
    EXPECT_EQ(sysmidi_numinports(), 1);
    EXPECT_EQ(sysmidi_outchans(), 16);
    long abbrev = 0, found = 0;
    EXPECT_EQ(sysmidi_parseport(gensym("Keys"), 1, &abbrev, &found), -1);
    EXPECT_EQ(sysmidi_indextoport(0, 1), nullptr);
    t_midiportinfo **ports = nullptr;
    EXPECT_EQ(sysmidi_getindexedports(0, &ports), 0);
    sysmem_freeptr(ports);
    // Setting messages do nothing without a driver.
    typedmess(sysmidi_getinstance(), gensym("autosetup"), 0, nullptr);
    sysmidi_freeinstance();
    EXPECT_EQ(sysmidi_getinstance(), nullptr);
    // The counts answer even after the instance is gone.
    EXPECT_EQ(sysmidi_numinports(), 1);
}

TEST(LayerDrivers, FilesThatAreNoDriversAreRefusedAndTheLayerStays)
{
    const std::string dir = kivtest::fresh_folder("baddrivers") + "/mididrivers";
    std::filesystem::create_directories(dir);
    const std::string bundles = KIV_TEST_BUNDLE_DIR;
    // Lacks its entry point; an object without the driver's methods; not a module at all.
    std::filesystem::copy_file(bundles + "/kvo_noentry.kvo", dir + "/kvo_noentry.kvo");
    std::filesystem::copy_file(bundles + "/kvo_good.kvo", dir + "/kvogood.kvo");
    kivtest::write_file(dir + "/garbage.kvo", "this is no module");
    qnew_init();
    sysmidi_createinstance();
    console_rows();
    // Loading returns 0 rather than failing, so one bad file does not stop the layer; the errors
    // show only in the console.
    EXPECT_EQ(sysmidi_loaddrivers(kivtest::folder_id(dir)), 0);
    EXPECT_FALSE(sysmidi_hasdriver());
    EXPECT_FALSE(console_texts(POST_LEVEL_ERROR).empty());
    sysmidi_freeinstance();
}

// The system's driver on a machine without a sequencer (no /dev/snd/seq, as
// in containers): it declines, and the console's only row is one plain line
// saying why MIDI is off, not an error.
TEST(LayerDrivers, TheSequencerDriverWithoutASequencerSaysMidiIsOffPlainly)
{
    // With a sequencer present the driver would not decline, so there would be nothing to test.
    if (std::filesystem::exists("/dev/snd/seq"))
        GTEST_SKIP() << "this machine has an ALSA sequencer";
    const std::filesystem::path driver =
        std::filesystem::path(KIV_TEST_BUNDLE_DIR).parent_path() / "mididrivers" / "alsaseq.kvo";
    if (!std::filesystem::exists(driver))
        GTEST_SKIP() << "built without ALSA";
    const std::string dir = kivtest::fresh_folder("nosequencer") + "/mididrivers";
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(driver, dir + "/alsaseq.kvo");
    qnew_init();
    sysmidi_createinstance();
    console_rows();
    // The result is the same as for the refused files above; only the console row's text and kind
    // tell the two cases apart.
    EXPECT_EQ(sysmidi_loaddrivers(kivtest::folder_id(dir)), 0);
    EXPECT_FALSE(sysmidi_hasdriver());
    const auto rows = console_rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text, "MIDI is off: this machine has no ALSA sequencer");
    EXPECT_EQ(rows[0].kind, POST_LEVEL_POST);
    sysmidi_freeinstance();
}

} // namespace
