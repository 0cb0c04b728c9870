// The started program with a document shown: a patcher that carries snippet
// info saves it made again from its boxes, with the picture the view draws
// of them, lends it its tags and description, and tells the file browser's
// receiver of snippet edits; the save-as-template pop-up's save button
// writes the template.
#include "support/shown_document.h"
#include "support/started_program.h"

#include "kiv_base64.h"
#include "kiv_browsersearch.h"
#include "kiv_path.h"
#include "patcher/frame/favoritesave.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{

// Runs during static initialization, so the environment is registered before any test starts,
// without a main in this file. GoogleTest takes ownership of the pointer and deletes it.
const auto *s_env = ::testing::AddGlobalTestEnvironment(new kivtest::StartedProgram);

// Goes through a plain function pointer type to reach the untyped method type. The cast drops the
// signature, so the compiler no longer checks that a handler's parameters match what its caller
// passes.
template <class F> method as_method(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

std::string text_of(t_dictionary *d, const char *key)
{
    const char *s = nullptr;
    t_symbol *sym = nullptr;
    if (dictionary_getstring(d, gensym(key), &s) == 0 && s)
        return s;
    return dictionary_getsym(d, gensym(key), &sym) == 0 && sym ? sym->name : "<none>";
}

// A null dictionary gives null, so lookups can be chained and only the last result checked. The
// result belongs to its parent and must not be freed on its own.
t_dictionary *sub(t_dictionary *d, const char *key)
{
    t_object *o = nullptr;
    return d && dictionary_getdictionary(d, gensym(key), &o) == 0 ? reinterpret_cast<t_dictionary *>(o)
                                                                  : nullptr;
}

// The file browser's receiver of snippet edits: what it was told, and the
// objects of the info it was sent (it keeps the copy, so it frees it).
struct Receiver {
    // Must stay the first member: the object system allocates the whole struct and hands it back
    // as a t_object, and the test casts between the two.
    t_object ob;
    std::string heard, objects;
};

t_kivclass *receiver_class()
{
    // The static initializer runs once, so later calls return the same class instead of
    // registering it again.
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("snippetreceiver", nullptr, nullptr, sizeof(Receiver), nullptr, 0);
        class_addmethod(k, as_method(+[](Receiver *x, t_symbol *what, t_dictionary *info) {
                            // Appends rather than overwrites, so a second call would leave
                            // "snippet_edited;snippet_edited;" and fail the test's check for a
                            // single one.
                            x->heard += std::string(what ? what->name : "?") + ";";
                            // The text is copied out before the dictionary is freed below.
                            x->objects = info ? text_of(info, "objects") : "<no info>";
                            if (info)
                                object_free(info);
                        }),
                        "snippet_callback", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

TEST(SnippetsAndTemplates, ASnippetSavesThePictureAndWordsOfItsBoxes)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    kivtest::ShownDocument doc("arithmetic.kivpat", "kiv_snippet_save");
    ASSERT_TRUE(doc.ok()) << "the document window did not show";
    auto *info = static_cast<t_dictionary *>(object_method(doc.patcher, gensym("getsnippetinfo")));
    ASSERT_TRUE(info);
    auto *receiver = static_cast<Receiver *>(object_alloc(receiver_class()));
    t_symbol *bound = gensym("##quorvane_file##");
    t_object *was = bound->thing;
    // The receiver stands behind this symbol only for the length of the save. The former object is
    // put back before the next assertion, since a failing one returns early and would leave the
    // symbol bound.
    bound->thing = &receiver->ob;
    char **text = nullptr;
    object_method(doc.patcher, gensym("savetohandle"), &text);
    bound->thing = was;
    ASSERT_TRUE(text && *text);
    // The length comes from the handle, so the copy does not depend on a terminator in the
    // handle's text.
    const std::string json(*text, size_t(sysmem_handlesize(text)));
    sysmem_freehandle(text);
    t_dictionary *saved = dictionary_fromjson(json.c_str());
    t_dictionary *patcher = sub(saved, "patcher");
    t_dictionary *stored = sub(patcher, "snippetinfo");
    ASSERT_TRUE(stored) << json.substr(0, 400);

    EXPECT_NE(text_of(stored, "objects"), "") << "the boxes were named";
    const std::string description = text_of(stored, "description");
    EXPECT_NE(description.find("containing"), std::string::npos) << description;
    EXPECT_EQ(text_of(patcher, "description"), description) << "the patcher had none of its own";
    EXPECT_EQ(text_of(patcher, "tags"), text_of(stored, "tags"));
    const std::string image = text_of(stored, "image");
    EXPECT_NE(image, snippet_defaultimage()) << "the view's picture, not the built-in one";
    char *png = nullptr;
    int32_t size = 0;
    ASSERT_EQ(b64_unencode_nonl(image.c_str(), int32_t(image.size()), &png, &size), 0);
    // More than the eight bytes of a PNG signature, which also keeps the four-byte read below
    // within the buffer.
    ASSERT_GT(size, 8);
    EXPECT_EQ(std::string(png, 4), "\x89PNG");
    sysmem_freeptr(png);

    EXPECT_EQ(receiver->heard, "snippet_edited;") << "the receiver was told once";
    EXPECT_EQ(receiver->objects, text_of(stored, "objects"));
    // Frees the nested patcher and snippet info too, so it comes after their last use.
    object_free(saved);
    object_free(&receiver->ob);
}

TEST(SnippetsAndTemplates, TheTemplatePopupsSaveButtonWritesTheTemplate)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    kivtest::ShownDocument doc("arithmetic.kivpat", "kiv_template_save");
    ASSERT_TRUE(doc.ok()) << "the document window did not show";
    const std::filesystem::path user =
        std::filesystem::path(std::getenv("HOME")) / "Documents" / path_userkivfoldername();
    // The folder has to exist before the program is asked for its user folder on the next line.
    std::filesystem::create_directories(user);
    ASSERT_NE(path_userkivfolder(), 0);
    t_atom owner;
    atom_setobj(&owner, doc.view);
    auto *popup =
        static_cast<t_object *>(object_new_typed(gensym("box"), gensym("saveastemplatewindow"), 1, &owner));
    ASSERT_TRUE(popup);
    t_dictionary *button = dictionary_new(); // stands for the pop-up's save button
    saveastemplatewindow_setcontrols_for_tests(popup, reinterpret_cast<t_object *>(button), nullptr);
    // Delivers the typed name as the search field would. It has to come before the click, because
    // the name becomes the file's: "Arithmetic Mine" is written as "Arithmetic Mine.kivpat".
    object_method(popup, gensym("notify"), gensym("nobox"), gensym("searchtext"),
                  reinterpret_cast<t_object *>(button), gensym("Arithmetic Mine"));
    t_pt at = {1, 1};
    object_method(popup, gensym("clickscreen_mouseup"), reinterpret_cast<t_object *>(button), nullptr, &at,
                  0L); // closes it
    // Freed only after the click, as the pop-up is handed this object until then.
    object_free(button);
    const std::filesystem::path file = user / "Templates" / "Arithmetic Mine.kivpat";
    ASSERT_TRUE(std::filesystem::exists(file)) << "the template was written";
    char name[MAX_PATH_CHARS] = "";
    short folder = 0;
    // Splits the full path into the folder number and bare file name that dictionary_read takes.
    ASSERT_EQ(path_frompathname(file.string().c_str(), &folder, name), 0);
    t_dictionary *written = nullptr;
    ASSERT_EQ(dictionary_read(name, folder, &written), 0);
    EXPECT_TRUE(dictionary_hasentry(sub(written, "patcher"), gensym("boxes")))
        << "it holds the owner view's patcher";
    object_free(written);
}

} // namespace
