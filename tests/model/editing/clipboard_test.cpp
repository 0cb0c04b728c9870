// The clipboard's text forms over the in-memory system clipboard: data
// types, object counts, copy text, old text into a message buffer, JSON and
// compressed JSON into a dictionary, and the caches.
#include "model/editing/clipboard.h"
#include "model/editing/compressed_text.h"

#include "support/kernel_fixtures.h"

#include "kiv_dictfiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{

// These statics are the whole state of the in-memory system clipboard. The fake services read and
// write them, and the tests also change or check them directly. TearDown resets only s_image and
// s_has, so the counters and the old text carry over from test to test and are to be compared, not
// taken as absolute values.
t_object *s_image = nullptr;
long s_reads = 0;
std::string s_text;
t_atom_long s_changes = 0;
bool s_has = false;

// Hands out a fresh copy with its closing zero, or null while no text has been set. The read is
// counted before that check, so a call that finds nothing counts too.
char *fake_gettext()
{
    s_reads++;
    if (!s_has)
        return nullptr;
    char *c = static_cast<char *>(sysmem_newptr(long(s_text.size()) + 1));
    std::memcpy(c, s_text.c_str(), s_text.size() + 1);
    return c;
}
// Takes exactly n bytes, so the text needs no closing zero, and raises the change count that
// fake_changes reports.
t_kiv_err fake_settext(const char *t, long n)
{
    s_text.assign(t, size_t(n));
    s_has = true;
    s_changes++;
    return 0;
}
t_object *fake_image()
{
    return s_image;
}
void fake_clear() {}
t_atom_long fake_changes()
{
    return s_changes;
}
t_atom_long fake_private()
{
    return 0;
}
const t_systemclip_services k_fake = {fake_gettext, fake_settext, fake_image, fake_clear, fake_changes, fake_private};

class Clipboard : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        console_rows();
        clipboard_initclass();
        // The fakes go in before the clipboard object is made and come out in TearDown only after
        // it is freed, so the object never lives without them.
        systemclip_services_set(&k_fake);
        cb = static_cast<t_object *>(object_new(gensym("nobox"), gensym("clipboard")));
        ASSERT_NE(cb, nullptr);
    }
    void TearDown() override
    {
        object_free(cb);
        systemclip_services_set(nullptr);
        s_image = nullptr;
        s_has = false;
    }
    void set(const std::string &t)
    {
        object_method(cb, gensym("setdata"), long(t.size()), 1L, const_cast<char *>(t.c_str()));
    }
    long types() { return long(reinterpret_cast<t_atom_long>(object_method(cb, gensym("datatypes")))); }
    long count() { return long(reinterpret_cast<t_atom_long>(object_method(cb, gensym("objectcount")))); }
    t_object *cb = nullptr;
};

// The expected types are sums of bits: 1 for text, 2 for old patcher text, 4 for JSON with boxes,
// 8 for an image, 16 for attributes alone. Old text thus gives 1 + 2 = 3, and attributes next to
// boxes give 1 + 4 = 5, without the 16. Connect lines add nothing to the object count.
TEST_F(Clipboard, DataTypesAndObjectCountsOfEachForm)
{
    t_handle z = sysmem_newhandle(0);
    // The layout the system's JSON writer gives: a blank before each colon.
    const std::string boxes2 = R"({"boxes" : [{"box" : {"id" : "a"}},{"box" : {"id" : "b"}}],"lines" : []})";
    compression_compressjson(boxes2.c_str(), long(boxes2.size()), z);
    const std::string compressed = std::string("see this: ") + *z + " bye";
    sysmem_freehandle(z);
    struct Case {
        std::string text;
        long types, count;
    } cases[] = {
        {"hello", 1, 0},
        {"  \n#N vpatcher 10 10 200 200;", 3, 0},
        {"#P newex 10 10 40 196617 + 1;\r#P connect 0 0 1 0;\r#P connect 1 0 0 0;\r", 3, 1},
        {"#P window clipboard copycount 7;", 3, 2},
        {R"(  {"attributes":{"color":[1,0,0,1]}})", 17, 0},
        {R"({"attributes":{}, "boxes" : [ {"box" : {"id":"a"}} ]})", 5, 1},
        {boxes2, 5, 2},
        {compressed, 5, 2},
        // The count looks for the key as the writer lays it out.
        {R"({"boxes":[{"box":{"id":"a"}}]})", 5, 0},
    };
    for (const Case &c : cases) {
        set(c.text);
        EXPECT_EQ(types(), c.types) << c.text;
        EXPECT_EQ(count(), c.count) << c.text;
    }
    set("plain");
    t_object *img = static_cast<t_object *>(object_new(gensym("nobox"), gensym("linklist")));
    s_image = img;
    // Setting s_image does not pass through fake_settext, so the change count is raised by hand.
    // With "plain" still there as text, the types are 1 + 8 = 9.
    s_changes++;
    EXPECT_EQ(types(), 9);
    s_image = nullptr;
    object_free(img);
    // No change: the bits are computed once.
    s_changes++;
    // This call takes in the new change count, so the reads are noted only after it. The next call
    // sees the same count and must not fetch the text again.
    types();
    const long reads = s_reads;
    types();
    EXPECT_EQ(s_reads, reads);
    // Type 8 is the image bit, which setdata refuses; the set helper passes 1, for text.
    EXPECT_EQ(reinterpret_cast<t_atom_long>(object_method(cb, gensym("setdata"), 3L, 8L, const_cast<char *>("abc"))), -1);
}

TEST_F(Clipboard, OldTextIntoAMessageBufferAndItsCopyText)
{
    set("#P newex 10 10 40 196617 + 1;\r");
    t_binbuf *bb = binbuf_new();
    // Starts as 1 so that the 0 expected below must have been written by the call.
    int16_t flag = 1;
    ASSERT_EQ(reinterpret_cast<t_atom_long>(object_method(cb, gensym("tobinbuf"), bb, &flag)), 0);
    EXPECT_EQ(flag, 0);
    char **h = nullptr;
    long n = 0;
    binbuf_totext(bb, &h, &n);
    const std::string text(*h, size_t(n));
    sysmem_freehandle(h);
    object_free(bb);
    // The input was a single box line, so the header, the vpatcher line with its default window
    // and the closing pop all come from the conversion.
    EXPECT_EQ(text.rfind("kiv v2;", 0), 0u) << text;
    EXPECT_NE(text.find("#N vpatcher 100 100 700 500;"), std::string::npos) << text;
    EXPECT_NE(text.find("#P pop;"), std::string::npos) << text;

    set("#P window clipboard copytext \"some words\"\r#E");
    t_handle out = sysmem_newhandle(0);
    ASSERT_EQ(reinterpret_cast<t_atom_long>(object_method(cb, gensym("getcopytext"), out)), 0);
    EXPECT_STREQ(*out, "some words");
    sysmem_freehandle(out);
}

TEST_F(Clipboard, DictionariesThroughJsonAndCompressedJson)
{
    t_dictionary *d = dictionary_fromjson(R"({"boxes":[{"box":{"id":"obj-1","text":"+ 1"}}],"lines":[]})");
    ASSERT_NE(d, nullptr);
    for (long compress : {0L, 1L}) {
        ASSERT_EQ(reinterpret_cast<t_atom_long>(object_method(cb, gensym("fromdictionary_compress"), d, compress)),
                  0);
        // The stored form is read straight from the fake, since todictionary accepts both forms
        // and would not show which one was written.
        EXPECT_EQ(compression_istextcompressedjson(s_text.c_str(), long(s_text.size())), compress);
        t_dictionary *back = nullptr;
        ASSERT_EQ(reinterpret_cast<t_atom_long>(object_method(cb, gensym("todictionary"), &back)), 0);
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(dictionary_hasentry(back, gensym("boxes")));
        object_free(back);
    }
    object_free(d);
    set("{ not json");
    t_dictionary *none = nullptr;
    // A failed conversion returns nonzero, leaves the dictionary pointer null and reports itself
    // in the console.
    EXPECT_NE(reinterpret_cast<t_atom_long>(object_method(cb, gensym("todictionary"), &none)), 0);
    EXPECT_EQ(none, nullptr);
    bool said = false;
    for (const ConsoleRow &r : console_rows())
        said = said || r.text.find("clipboard JSON conversion") != std::string::npos;
    EXPECT_TRUE(said);
}

} // namespace
