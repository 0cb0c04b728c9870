// The Preferences window's answers of the global receiver (size, title,
// clue class, font keys, toolbar, common tab, the one enabled command) and
// the preference-editor menu: the folder's patcher files with "...", not
// the audio status window, not hidden or other files; a chosen line opens
// its file and names the command in the console.
#include "support/kernel_fixtures.h"
#include "ui/windows/prefeditors.h"

#include "kiv.h"
#include "kiv_jmenu.h"
#include "kiv_locate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

namespace fs = std::filesystem;

t_symbol *sym(const char *s)
{
    return gensym(s);
}

TEST(PreferencesWindow, TheGlobalReceiverAnswersTheInspector)
{
    // The receiver is fetched only after this, since the messages below all go to the object it
    // sets up.
    kiv_globalreceiver_init();
    t_object *kiv = kiv_globalreceiver();
    ASSERT_TRUE(kiv);
    // The inspector messages answer through the pointers they are given, so the rectangle starts
    // at zero and the symbols at null, and a message that went unanswered shows up as a mismatch.
    t_rect r{0, 0, 0, 0};
    object_method(kiv, sym("inspector_rect"), &r);
    EXPECT_EQ(r.width, 640);
    EXPECT_EQ(r.height, 360);
    t_symbol *s = nullptr;
    object_method(kiv, sym("inspector_title"), &s);
    EXPECT_STREQ(s ? s->name : "", "Preferences");
    object_method(kiv, sym("inspector_clueclass"), &s);
    EXPECT_STREQ(s ? s->name : "", "kiv");
    object_method(kiv, sym("inspector_toolbarid"), &s);
    EXPECT_STREQ(s ? s->name : "", "preferenceswindow_group");
    object_method(kiv, sym("inspector_getcommontabname"), &s);
    EXPECT_STREQ(s ? s->name : "", "Patching");
    t_symbol *name = nullptr, *size = nullptr, *face = nullptr;
    // One message fills three symbols, in the order name, size, face. They are names of settings,
    // not the font values themselves.
    object_method(kiv, sym("inspector_fontattr"), &name, &size, &face);
    EXPECT_STREQ(name ? name->name : "", "default_fontname");
    EXPECT_STREQ(size ? size->name : "", "default_fontsize");
    EXPECT_STREQ(face ? face->name : "", "default_fontface");
    // Here the answer is the return value of object_method itself, a number carried in a pointer,
    // hence the cast.
    for (auto [command, enabled] : {std::pair{"showprefsfolder", 1L}, {"savecolors", 0L}, {"fileprefs", 0L}})
        EXPECT_EQ(reinterpret_cast<t_atom_long>(object_method(kiv, sym("command_enable"), sym(command))),
                  enabled)
            << command;
    // Without the outside class that shows folders nothing happens.
    object_method(kiv, sym("showprefsfolder"));
}

TEST(PreferenceEditors, TheMenuListsTheFoldersPatchersAndAChosenOneIsNamed)
{
    // The process id in the parent folder keeps parallel runs apart, while the last part of the
    // path stays a fixed name.
    const fs::path folder =
        fs::temp_directory_path() / ("kiv_prefeditors_" + std::to_string(getpid())) / "preference-editors";
    fs::create_directories(folder);
    // One file per rule. Both audio status files must go, so the name is matched inside a longer
    // one too; the others fall to the leading dot and the extension, and only Colors is left.
    for (const char *f : {"Colors.kivpat", "Audio Status.kivpat", "My Audio Status Panel.kivpat",
                          ".hidden.kivpat", "notes.xyz"})
        std::ofstream(folder / f) << R"({"patcher": {"boxes": [], "lines": []}})";
    // Registered before the menu is filled, so that the enumeration can find the folder.
    path_addnamed(1, folder.c_str(), 0);
    jmenu_init();
    t_jcommand *c = jcommand_new(sym("prefeditors"), "Editors", sym("kiv"), nullptr, nullptr, 0);
    t_jmenu *menu = jmenu_new(sym("prefeditors_test_menu"), "Editors");
    prefeditors_enumerate(menu, c);
    std::vector<std::string> lines;
    long colors = 0;
    // Lines without text are passed over, because a std::string cannot be built from a null
    // pointer.
    for (long i = 0; i < jmenu_getcount(menu); i++)
        if (t_jmenuitem *line = jmenu_getitem(menu, i); line->text) {
            lines.push_back(line->text);
            if (lines.back() == "Colors...")
                colors = line->id;
        }
    EXPECT_EQ(lines, (std::vector<std::string>{"Colors..."}));
    // The console row carries the command number in hexadecimal without a prefix, as 7fff0.
    prefeditors_fromcmd(0x7fff0);
    EXPECT_TRUE(posted(console_rows(), "prefeditors_fromcmd cmd 7fff0", 0));
    // Still 0 if the line was not found, so the call below would have no command to open.
    ASSERT_NE(colors, 0);
    prefeditors_fromcmd(colors);
    jmenu_free(menu);
    // The folder is unregistered before it is deleted. The removal takes an error code, so a
    // leftover file cannot make the test throw.
    path_removenamed(folder.c_str());
    std::error_code ec;
    fs::remove_all(folder.parent_path(), ec);
}

} // namespace
