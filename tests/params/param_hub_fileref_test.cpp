// File parameters as the host's device handles them: counted and named by
// index, opened and cleared by long name, and held back while a restore is
// open or the host is decoding the file.

#include "params_test_support.h"

#include <string>

using namespace paramtest;

namespace
{

class FileRef : public ParamFixture
{
  protected:
    t_param_object *file(const char *name)
    {
        t_param_object *p = param(knob());
        set(p, "parameter_type", "4");
        set(p, "parameter_invisible", "2");
        set(p, "parameter_longname", name);
        return p;
    }
    static long sets(t_param_object *p) { return reinterpret_cast<Knob *>(p->owner)->sets; }
};

TEST_F(FileRef, CountedNamedOpenedAndCleared)
{
    t_param_object *p = file("sample");
    numeric("level");
    long n = -1;
    object_method(hub(), gensym("getfilerefcount"), &n);
    EXPECT_EQ(n, 1);
    const char *name = nullptr;
    object_method(hub(), gensym("getfilerefname"), 0L, &name);
    EXPECT_STREQ(name, "sample");
    object_method(hub(), gensym("getfilerefname"), 5L, &name);
    EXPECT_STREQ(name, "");
    char nm[] = "sample", dn[] = "kick.wav", dp[] = "Samples/kick.wav", path[] = "/tmp/kick.wav";
    const long before = sets(p);
    object_method(hub(), gensym("openfileref"), nm, dn, dp, path);
    EXPECT_EQ(p->fileref_path, gensym("/tmp/kick.wav"));
    EXPECT_EQ(p->fileref_displayname, gensym("kick.wav"));
    EXPECT_GT(sets(p), before);
    object_method(hub(), gensym("clearfileref"), nm);
    EXPECT_EQ(p->fileref_path, gensym(""));
    // A name no file parameter bears changes nothing.
    char other[] = "level";
    object_method(hub(), gensym("openfileref"), other, dn, dp, path);
    EXPECT_EQ(p->fileref_path, gensym(""));
}

TEST_F(FileRef, InsideARestoreTheOwnerWaitsForItsEnd)
{
    t_param_object *p = file("sample");
    regather();
    char nm[] = "sample", dn[] = "a.wav", dp[] = "a.wav", path[] = "/tmp/a.wav";
    object_method(hub(), gensym("beginrestore"));
    const long before = sets(p);
    object_method(hub(), gensym("openfileref"), nm, dn, dp, path);
    EXPECT_EQ(p->fileref_path, gensym("/tmp/a.wav"));
    EXPECT_EQ(sets(p), before);
    object_method(hub(), gensym("endrestore"));
    EXPECT_GT(sets(p), before);
    // While the host decodes the file, a restore leaves the owner alone.
    object_method(hub(), gensym("filerefdecode_begin"), nm);
    object_method(hub(), gensym("beginrestore"));
    object_method(hub(), gensym("openfileref"), nm, dn, dp, path);
    const long during = sets(p);
    object_method(hub(), gensym("endrestore"));
    EXPECT_EQ(sets(p), during);
    object_method(hub(), gensym("filerefdecode_end"), nm);
}

} // namespace
