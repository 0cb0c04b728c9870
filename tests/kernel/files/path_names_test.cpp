// Path names: the converter between forms, styles and types, and the text
// helpers around it.
#include "files_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{

using kivtest::absname;
using kivtest::scratch;

// Operating-system paths of the roots, as this machine has them.
struct Roots {
    std::string home, desktop, userkiv, prefs, temp, app, appparent, support;
};

// Gives the operating-system path of a folder id, or an empty string when either step fails. It
// cuts the first five characters without looking at them, so it suits only folders on the "Root:"
// volume.
std::string text_of(int16_t id)
{
    t_pathobject po;
    if (pathobject_frompath(&po, id) != 0)
        return {};
    char abs[MAX_PATH_CHARS];
    if (pathobject_tostring(&po, abs) != 0)
        return {};
    // "Root:/x" back to "/x".
    return std::string(abs).substr(strlen("Root:"));
}

// The folders are made and looked up once, on the first call; later calls return the same object.
// A test that relies on these folders must call this first.
const Roots &roots()
{
    static Roots r = [] {
        Roots x;
        x.home = scratch().root();
        x.desktop = x.home + "/Desktop";
        x.userkiv = x.home + "/Documents/" + path_userkivfoldername();
        std::filesystem::create_directories(x.userkiv);
        int16_t prefs = 0;
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this lambda
        // returns one.
        EXPECT_EQ(preferences_path(nullptr, 1, &prefs), 0);
        x.prefs = text_of(prefs);
        x.temp = text_of(path_tempfolder());
        x.app = text_of(path_getapppath());
        // Needed for the "../x" row, whose absolute form starts one folder above the application.
        x.appparent = std::filesystem::path(x.app).parent_path().string();
        x.support = text_of(path_getsupportpath());
        return x;
    }();
    return r;
}

// Works on its own copy. It builds the expected text for colon style, where "/a/b" becomes ":a:b".
std::string colons(std::string s)
{
    for (char &c : s)
        if (c == '/')
            c = ':';
    return s;
}

// One row of the table: converting src with this style and type must give want.
struct Case {
    std::string src;
    // In the rows, 2 writes colons, 3 slashes and 4 backslashes; 0 and 1 come out with slashes
    // too.
    long style;
    // Chooses the root the answer is named from: 1 a full name with its volume, 3 and 5 a system
    // path starting at "/", 2, 4 and 6 to 9 one particular root, 11 a plugin name. 0 and 12 leave
    // the kind of root alone.
    long type;
    std::string want; // empty with ok false: the conversion fails
    // Cannot be read off an empty want: the row with an empty src succeeds and gives an empty
    // result.
    bool ok;
};

std::string conform(const std::string &src, long style, long type, short *err)
{
    char out[MAX_PATH_CHARS];
    // A marker, so that a conversion that never writes its result is caught; a failing one must
    // empty the buffer, not leave it as it was.
    strcpy(out, "untouched");
    *err = path_nameconform(src.c_str(), out, style, type);
    return out;
}

TEST(PathNameConform, TableOfFormsStylesAndTypes)
{
    const Roots &r = roots();
    // Too long as it stands. The last row is the other case: its source is 9 + MAX_PATH_CHARS - 20
    // characters and fits, but replacing "Desktop:" by the folder's full path pushes the result
    // over the limit.
    const std::string long_name(2100, 'a');
    // Expected texts are built from r, since the roots differ between machines. In
    // "Root:/Users/a/../b" the ".." cancels "a", giving "/Users/b". In "Tempfolder:/a/../../b" the
    // first ".." cancels "a" and the second would leave the root, so type 1 fails. The desktop
    // path followed by "2/x" starts with the desktop's text but is a different folder, so a root
    // must match up to a separator.
    const Case cases[] = {
        // Restyling only (type 0), every separator in and out.
        {"Root:/a/b.txt", 3, 0, "Root:/a/b.txt", true},
        {"Root:/a/b.txt", 2, 0, "Root:a:b.txt", true},
        {"Root:/a/b.txt", 4, 0, "Root:\\a\\b.txt", true},
        {"Root:a:b.txt", 3, 0, "Root:/a/b.txt", true},
        {"Root:\\a\\b.txt", 3, 0, "Root:/a/b.txt", true},
        {"Root:/a\\b:c", 3, 0, "Root:/a/b/c", true},
        {"Root:a", 1, 0, "Root:/a", true},
        {"Root:a", 0, 0, "Root:/a", true},
        {"Root:a", 3, 12, "Root:/a", true},
        {"/a/b", 3, 0, "/a/b", true},
        {"/a/b", 2, 0, "^:a:b", true},
        {"/a/b", 4, 0, "\\a\\b", true},
        {"^:a:b", 3, 0, "/a/b", true},
        {"./a/b", 2, 0, ":a:b", true},
        {":a:b", 3, 0, "./a/b", true},
        {".\\a", 3, 0, "./a", true},
        {"~/x", 2, 0, "~:x", true},
        {"~:x", 4, 0, "~\\x", true},
        {"~x", 3, 0, "~x:/", true},
        {"a/b", 3, 0, "a:/b", true},
        {"", 3, 1, "", true},
        // Root words: first letter in either case, the rest exact.
        {"desktop:/n.txt", 3, 0, "Desktop:/n.txt", true},
        {"DESKTOP:/x", 3, 1, "DESKTOP:/x", true},
        {"Package:/Foo/x", 3, 0, "Package:/Foo/x", true},
        // Volumes.
        {"/Volumes/Data/file", 3, 0, "Data:/file", true},
        {"Data:/file", 3, 3, "/Volumes/Data/file", true},
        {"Root:/file", 3, 3, "/file", true},
        {"Root:/Users/a/../b", 3, 3, "/Users/b", true},
        {"Root:/Users/a/../b", 3, 5, "/Users/b", true},
        {"/already/boot", 1, 5, "/already/boot", true},
        {"vol:/a/../..", 3, 0, "vol:/", true},
        // Absolute (type 1) from every kind.
        {"/a/b", 3, 1, "Root:/a/b", true},
        {"./a/b", 3, 1, absname(r.app + "/a/b"), true},
        {"../x", 3, 0, "./", true},
        {"../x", 3, 1, absname(r.appparent + "/x"), true},
        {"Desktop:/notes.txt", 3, 1, absname(r.desktop + "/notes.txt"), true},
        {"desktop:/notes.txt", 3, 1, absname(r.desktop + "/notes.txt"), true},
        {"Desktop:notes.txt", 2, 1, colons("Root:" + r.desktop.substr(1) + "/notes.txt"), true},
        {"~/x", 3, 1, absname(r.home + "/x"), true},
        {"~", 3, 1, absname(r.home), true},
        {"Tempfolder:/t", 3, 1, absname(r.temp + "/t"), true},
        {"Userkiv:/u", 3, 1, absname(r.userkiv + "/u"), true},
        {"VLU:/help", 3, 1, absname(r.support + "/help"), true},
        {"VLU_AU:/My:Plug", 3, 1, absname(r.prefs + "/AudioUnits/My&#58;Plug.auinfo"), true},
        {"VLU_VST3:/P", 3, 1, absname(r.prefs + "/VST3s/P.vst3info"), true},
        {"VLU_VST:/P", 3, 1, absname(r.prefs + "/VSTs/P.vstinfo"), true},
        // Boot form from a root word.
        {"Desktop:/x", 3, 3, r.desktop + "/x", true},
        // Root forms from absolute names.
        {absname(r.desktop + "/x"), 3, 6, "Desktop:/x", true},
        {absname(r.desktop + "/x"), 2, 6, "Desktop:x", true},
        {"Root:" + r.desktop.substr(1) + ":x", 3, 6, "Desktop:/x", true},
        {absname(r.home + "/x"), 3, 7, "~/x", true},
        {"Desktop:/x", 3, 7, "", false},
        {absname(r.temp + "/y"), 3, 8, "Tempfolder:/y", true},
        {absname(r.userkiv + "/z"), 3, 9, "Userkiv:/z", true},
        {absname(r.support + "/q"), 3, 4, "VLU:/q", true},
        {absname(r.app + "/r"), 3, 2, "./r", true},
        {"./r", 3, 2, "./r", true},
        {"Desktop:/x", 3, 6, "Desktop:/x", true},
        {absname(r.prefs + "/AudioUnits/My&#58;Plug.auinfo"), 3, 11, "VLU_AU:/My:Plug", true},
        {"VLU_AU:/My.auinfo", 3, 11, "VLU_AU:/My", true},
        // Conversions that cannot be made: -1 and an empty result.
        {"Root:/elsewhere/x", 3, 6, "", false},
        {absname(r.desktop + "2/x"), 3, 6, "", false},
        {"Desktop:/x", 3, 2, "", false},
        {"./x", 3, 6, "", false},
        {"Userkiv:/x", 3, 6, "", false},
        {"Desktop:/x", 3, 9, "", false},
        {"Desktop:/x", 3, 11, "", false},
        {"Root:/elsewhere", 3, 11, "", false},
        {"Package:/Foo/x", 3, 1, "", false},
        {"Desktop:/x", 3, 10, "", false},
        // A name climbing out of its root is refused, not resolved.
        {"Desktop:/../../etc/passwd", 3, 1, "", false},
        {"Tempfolder:/a/../../b", 3, 1, "", false},
        {"VLU:/../x", 3, 1, "", false},
        // Too long: refused rather than cut.
        {long_name, 3, 0, "", false},
        {"Desktop:/" + std::string(MAX_PATH_CHARS - 20, 'b'), 3, 1, "", false},
    };
    for (const Case &c : cases) {
        short err = 0;
        std::string got = conform(c.src, c.style, c.type, &err);
        // Cut to 60 characters, so that the very long sources do not flood a failure message.
        std::string label =
            c.src.substr(0, 60) + " style " + std::to_string(c.style) + " type " + std::to_string(c.type);
        EXPECT_EQ(err, c.ok ? 0 : -1) << label;
        // Checked for failing rows as well, where want is empty.
        EXPECT_EQ(got, c.want) << label;
    }
}

TEST(PathNameConform, NullArgumentsFail)
{
    char out[MAX_PATH_CHARS];
    // Each call has just one null argument, so each is shown to be refused by itself.
    EXPECT_EQ(path_nameconform(nullptr, out, 3, 0), -1);
    EXPECT_EQ(path_nameconform("a", nullptr, 3, 0), -1);
}

TEST(PathNameConform, PluginInformationRoundTrip)
{
    roots(); // makes the preferences folder
    char abs[MAX_PATH_CHARS], back[MAX_PATH_CHARS];
    // After the root, "/" and "\" belong to the plugin's name. They are written as character
    // codes, because a plain "/" would split the name into a folder and a file. ASSERT, since the
    // result feeds the way back.
    ASSERT_EQ(path_nameconform("VLU_AU:/A/B\\C", abs, PATH_STYLE_SLASH, PATH_TYPE_ABSOLUTE), 0);
    EXPECT_NE(std::string(abs).find("A&#47;B&#92;C.auinfo"), std::string::npos) << abs;
    // The way back drops ".auinfo" and decodes the codes, so the name returns exactly as given.
    ASSERT_EQ(path_nameconform(abs, back, PATH_STYLE_SLASH, PATH_TYPE_PLUGININFO), 0);
    EXPECT_STREQ(back, "VLU_AU:/A/B\\C");
}

TEST(PathNameHelpers, StyleAndSeparator)
{
    // The two answers need not agree, so one cannot stand in for the other: "a:\b" has style 4 yet
    // separator ':', and "\x" has no style (-1) yet separator '\'. With mixed separators the
    // earlier one decides: "a/b:c" is slash style, "a:b/c" colon style.
    const struct {
        const char *name;
        short style;
        char sep;
    } cases[] = {
        {"abc", -1, 0},    {"a:/b", 3, '/'},  {"a:\\b", 4, ':'}, {"a:b", 2, ':'},
        {"a/b:c", 3, '/'}, {"\\x", -1, '\\'}, {"a:b/c", 2, ':'},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(path_getstyle(c.name), c.style) << c.name;
        EXPECT_EQ(path_getseparator(c.name), c.sep) << c.name;
    }
}

TEST(PathNameHelpers, SeparatorsAndRelativeNames)
{
    const struct {
        const char *name;
        // flag is stricter than has: "a/b" contains a separator but leaves flag at 0, while "/a",
        // "a:b" and "./a" set it. kind is 1 for a leading colon, 2 for "./" or ".\", and 0 for a
        // name that is not relative.
        short has, flag, relative, kind;
    } cases[] = {
        {"plain.txt", 0, 0, 0, 0}, {"a/b", 1, 0, 0, 0}, {"/a", 1, 1, 0, 0},   {"a:b", 1, 1, 0, 0},
        {"a\\b", 1, 1, 0, 0},      {"./a", 1, 1, 1, 2}, {".\\a", 1, 1, 1, 2}, {":a", 1, 1, 1, 1},
    };
    for (const auto &c : cases) {
        // Start at -1, which no row expects, so both outputs must be written even when the answer
        // is 0.
        short flag = -1, kind = -1;
        EXPECT_EQ(path_namehasseparators(c.name, &flag), c.has) << c.name;
        EXPECT_EQ(flag, c.flag) << c.name;
        EXPECT_EQ(path_nameisrelative(c.name, &kind), c.relative) << c.name;
        EXPECT_EQ(kind, c.kind) << c.name;
    }
    // A null name must still overwrite the output, here from 7 to 0.
    short flag = 7;
    EXPECT_EQ(path_namehasseparators(nullptr, &flag), 0);
    EXPECT_EQ(flag, 0);
}

TEST(PathNameHelpers, SplittingAndJoining)
{
    char folder[MAX_PATH_CHARS], name[MAX_PATH_CHARS];
    EXPECT_EQ(path_splitnames("Root:/a/b.txt", folder, name), 5);
    EXPECT_STREQ(folder, "Root:/a");
    EXPECT_STREQ(name, "b.txt");
    // A separator at the end does not make an empty last part; "sub" is still the name.
    path_splitnames("Root:/a/sub/", folder, name);
    EXPECT_STREQ(folder, "Root:/a");
    EXPECT_STREQ(name, "sub");
    // Without a separator the whole text lands in folder and name is empty, so a caller with a
    // bare file name must not look for it in name.
    path_splitnames("plain", folder, name);
    EXPECT_STREQ(folder, "plain");
    EXPECT_STREQ(name, "");

    path_namefrompathname("Root:/a/b.txt", name);
    EXPECT_STREQ(name, "b.txt");
    // A name directly under the root is kept whole, with its slash.
    path_namefrompathname("/top", name);
    EXPECT_STREQ(name, "/top");
    path_lastname("Root:/a/folder/", name);
    EXPECT_STREQ(name, "folder");

    char joined[MAX_PATH_CHARS];
    // The folder already ends in the separator, and it is not doubled; the colon case below has
    // none, and one is added.
    path_concat(joined, "Root:/a/", "b", '/');
    EXPECT_STREQ(joined, "Root:/a/b");
    path_concat(joined, "Root:a", "b", ':');
    EXPECT_STREQ(joined, "Root:a:b");

    // The style picks the character, and one that is already there is not repeated: "a/" stays
    // "a/". An empty name becomes the separator alone.
    const struct {
        const char *in;
        long style;
        const char *out;
    } finals[] = {{"a", 4, "a\\"}, {"a", 2, "a:"}, {"a", 3, "a/"}, {"a/", 3, "a/"}, {"", 3, "/"}};
    for (const auto &f : finals) {
        char buf[MAX_PATH_CHARS];
        strcpy(buf, f.in);
        path_finalseparator(buf, f.style);
        EXPECT_STREQ(buf, f.out) << f.in;
    }
}

TEST(PathNameHelpers, Normalize)
{
    // Climbing too far stops at the root instead of failing: in "vol:/a/../../b" the first ".."
    // removes "a", the second finds nothing, and "b" is dropped with it, leaving "vol:/". A name
    // starting with "/" goes on instead, so "/../x" gives "/x".
    const struct {
        const char *in;
        char sep;
        const char *out;
    } cases[] = {
        {"vol:/a/./b", '/', "vol:/a/b"},
        {"vol:/a/../b", '/', "vol:/b"},
        {"vol:/a/../..", '/', "vol:/"},
        {"vol:/a/../../b", '/', "vol:/"},
        {"./../x", '/', "./"},
        {"vol:a:..:b", ':', "vol:b"},
        {"vol:/a/b", '/', "vol:/a/b"},
        // A name from the root stays at the root; nothing above it is named.
        {"/a/../b", '/', "/b"},
        {"/../x", '/', "/x"},
    };
    for (const auto &c : cases) {
        // The function edits its argument in place, so each literal is copied into a writable
        // buffer first.
        char buf[MAX_PATH_CHARS];
        strcpy(buf, c.in);
        path_normalize(buf, c.sep);
        EXPECT_STREQ(buf, c.out) << c.in;
    }
}

TEST(PathNameHelpers, PluginNameSanitizing)
{
    char out[MAX_PATH_CHARS], back[MAX_PATH_CHARS];
    // The numbers are decimal character codes: 47 for "/", 58 for ":" and 92 for "\".
    path_sanitizeplugname("a/b:c\\d", out);
    EXPECT_STREQ(out, "a&#47;b&#58;c&#92;d");
    path_desanitizeplugname(out, back);
    EXPECT_STREQ(back, "a/b:c\\d");
    // Decoding takes other codes too, so "&#65;" becomes "A". An "&" that starts no complete code,
    // as in "R&D", "&#x;" or at the end, passes through unchanged.
    path_desanitizeplugname("R&D &#65; &#x; &", back);
    EXPECT_STREQ(back, "R&D A &#x; &");
}

} // namespace
