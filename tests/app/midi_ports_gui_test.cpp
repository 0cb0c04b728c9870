// Port notices reach the boxes of every shown patcher: the started program
// with the loopback driver and a document in a window on the virtual
// display, whose midiout box follows a deleted port to the first one, while
// a box without the method hears nothing.
#include "support/gui_fixtures.h"
#include "support/started_program.h"

#include "kiv.h"
#include "kiv_jbox.h"
#include "kiv_jpatcher_api.h"
#include "kiv_midi.h"
#include "model/document/patcher_load.h"
#include "model/patcher/jpatcher_script.h"
#include "model/patcher/jpatcher_window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace
{

struct DriverFolder : ::testing::Environment {
    void SetUp() override { setenv("KIV_MIDIDRIVER_PATH", KIV_TEST_DRIVER_DIR, 1); }
};

const auto *s_driver = ::testing::AddGlobalTestEnvironment(new DriverFolder);
const auto *s_env = ::testing::AddGlobalTestEnvironment(new kivtest::StartedProgram);

const char *k_doc =
    "{ \"patcher\" : { \"fileversion\" : 1, \"rect\" : [ 100, 100, 300, 200 ], \"boxes\" : [ "
    "{ \"box\" : { \"kivclass\" : \"newobj\", \"text\" : \"midiout\", \"id\" : \"obj-1\", \"varname\" : \"out\", "
    "\"patching_rect\" : [ 40, 40, 60, 22 ] } }, "
    "{ \"box\" : { \"kivclass\" : \"newobj\", \"text\" : \"t l\", \"id\" : \"obj-2\", "
    "\"patching_rect\" : [ 40, 100, 40, 22 ] } } ], \"lines\" : [ ] } }";

TEST(MidiPorts, ADeletedPortsNoticeReachesTheBoxesOfAShownPatcher)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    t_midiportinfo *out1 = sysmidi_nametoport(gensym("Loopback Out 1"), 0);
    t_midiportinfo *out2 = sysmidi_nametoport(gensym("Loopback Out 2"), 0);
    ASSERT_TRUE(out1 && out2);
    auto *patcher = static_cast<t_object *>(
        jpatcher_load_frombuffer("ports.kivpat", 0, k_doc, long(std::strlen(k_doc)), 0, nullptr));
    ASSERT_TRUE(patcher);
    t_object *view = jpatcher_vis_imp(patcher, 1);
    ASSERT_TRUE(view);
    kivtest::pump(200);
    t_object *midiout = jbox_get_object(jpatcher_getnamedbox_ex(patcher, gensym("out"), nullptr));
    ASSERT_TRUE(midiout);
    object_attr_setsym(midiout, gensym("name"), gensym("Loopback Out 2"));
    ASSERT_EQ(object_attr_getsym(midiout, gensym("name")), gensym("Loopback Out 2"));

    // What the layer says as it deletes a port; the box takes the first one.
    object_method(sysmidi_getinstance(), gensym("reassignobjects"), out2, nullptr);
    EXPECT_EQ(object_attr_getsym(midiout, gensym("name")), gensym("Loopback Out 1"))
        << "the box no longer names the deleted port";
    EXPECT_TRUE(jbox_get_object(jpatcher_getboxfromid(patcher, gensym("obj-2")))) << "the trigger is untouched";

    object_method(view, gensym("close"));
    kivtest::pump(200);
}

} // namespace
