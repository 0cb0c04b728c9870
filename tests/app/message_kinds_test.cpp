// Every message of the built classes, as the started program has them, is
// registered with the argument kind that its message table gives.
#include "support/started_program.h"

#include "kiv.h"
#include "kiv_jbox.h"
#include "kiv_jpatcher_api.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace
{

// Compares the argument type codes that classes of the started program registered for their
// messages with tables written out by hand. A table maps a message name to a t_kind; codes() turns
// that into the expected codes, registered() reads the actual ones through class_mess(), and
// text_of() prints both so that a mismatch is readable. Several tests also walk messages_of() the
// other way and report registered messages that neither a table nor convention() covers. The
// lookups need the program running, so this initialiser adds the environment while statics are set
// up, before the tests run; googletest then owns the object.
const auto *s_env = ::testing::AddGlobalTestEnvironment(new kivtest::StartedProgram);

// ---------------------------------------------------------------- the kinds of the message tables

// The argument kinds the message tables name, as type codes.
enum t_kind {
    // The enumerators are labels of this test, not values of the kernel's A_ constants, so their
    // order carries no meaning. They have to pass through codes() before they can be compared with
    // what a class registered.
    K_NONE,
    K_LONG,
    K_FLOAT,
    K_SYMBOL,
    K_DEFLONG,
    K_DEFSYM,
    K_LIST,
    K_LISTRESULT,
    K_CANT,
    K_LONGLONG,
    K_LONGDEFLONG
};

// Gives the expected side of a comparison, in the same shape that registered() returns for the
// actual side. K_LONGDEFLONG, for instance, becomes {A_LONG, A_DEFLONG}, while K_NONE becomes an
// empty list, meaning that the message is registered and takes no arguments.
std::vector<int> codes(t_kind k)
{
    // The switch has no default. A new enumerator needs a case of its own here, because without
    // one it would drop to the final return and be compared as if it were K_NONE.
    switch (k) {
    case K_NONE:
        return {};
    case K_LONG:
        return {A_LONG};
    case K_FLOAT:
        return {A_FLOAT};
    case K_SYMBOL:
        return {A_SYM};
    case K_DEFLONG:
        return {A_DEFLONG};
    case K_DEFSYM:
        return {A_DEFSYM};
    case K_LIST:
        return {A_GIMME};
    case K_LISTRESULT:
        return {A_GIMMEBACK};
    case K_CANT:
        return {A_CANT};
    case K_LONGLONG:
        return {A_LONG, A_LONG};
    case K_LONGDEFLONG:
        return {A_LONG, A_DEFLONG};
    }
    // Reached only by a value that no case names. The empty list it gives equals the answer for
    // K_NONE.
    return {};
}

using t_table = std::map<std::string, t_kind>;

// The patcher's 250 messages.
const t_table k_patcher = {
    {"appendtodictionary", K_CANT},
    {"saveattributes", K_CANT},
    {"newobject", K_LISTRESULT},
    {"newpatchline", K_LISTRESULT},
    {"connect", K_LIST},
    {"disconnect", K_LIST},
    {"sendpatchline", K_LIST},
    {"remove", K_LIST},
    {"replace", K_LIST},
    {"deleteobj", K_CANT},
    {"objectname", K_LIST},
    {"hidden", K_LIST},
    {"fasten", K_LIST},
    {"pop", K_DEFLONG},
    {"lcolor", K_LONG},
    {"background", K_NONE},
    {"noclick", K_NONE},
    {"linefromobjects", K_CANT},
    {"baglines", K_CANT},
    {"restorelines", K_CANT},
    {"freelinesconnectedto", K_CANT},
    {"button", K_LIST},
    {"toggle", K_LIST},
    {"slider", K_LIST},
    {"message", K_LIST},
    {"newobj", K_LIST},
    {"newex", K_LIST},
    {"comment", K_LIST},
    {"number", K_LIST},
    {"flonum", K_LIST},
    {"inlet", K_LIST},
    {"outlet", K_LIST},
    {"user", K_LIST},
    {"bpatcher", K_LIST},
    {"vpicture", K_LIST},
    {"preset", K_LIST},
    {"script", K_LIST},
    {"moveboxes", K_LIST},
    {"sizeboxes", K_LIST},
    {"bringtofront", K_LIST},
    {"sendtoback", K_LIST},
    {"bringforward", K_LIST},
    {"sendbackward", K_LIST},
    {"includebg", K_LIST},
    {"excludebg", K_LIST},
    {"offset", K_LONGLONG},
    {"border", K_LONG},
    {"boxspan", K_CANT},
    {"newboxgroup", K_LIST},
    {"acceptsdrag", K_CANT},
    {"couldacceptdrag", K_CANT},
    {"dragenter", K_CANT},
    {"dragmove", K_CANT},
    {"dragexit", K_CANT},
    {"dragdrop", K_CANT},
    {"dragfail", K_CANT},
    {"insertdrag", K_CANT},
    {"isindrop", K_CANT},
    {"drag_attr_dollarargs", K_CANT},
    {"drag_attr_noargs", K_CANT},
    {"drag_attr_values", K_CANT},
    {"drag_attr_attrui", K_CANT},
    {"drag_attreditor", K_CANT},
    {"drag_message", K_CANT},
    {"drag_patcher_abstraction", K_CANT},
    {"drag_patcher_subpatcher", K_CANT},
    {"drag_patcher_insert", K_CANT},
    {"drag_patcher_bpatcher", K_CANT},
    {"drag_patcher_open", K_CANT},
    {"drag_object_new", K_CANT},
    {"drag_prototype", K_CANT},
    {"drag_snippet", K_CANT},
    {"drag_clipping_patcher", K_CANT},
    {"drag_clipping_bpatcher", K_CANT},
    {"drag_clipping_open", K_CANT},
    {"drag_file_message", K_CANT},
    {"drag_image_fpic", K_CANT},
    {"drag_image_embedded", K_CANT},
    {"drag_audiofile_sound", K_CANT},
    {"drag_movie_playlist", K_CANT},
    {"drag_dict_playlist", K_CANT},
    {"drag_audiofile_sfplay", K_CANT},
    {"drag_audiofile_buffer", K_CANT},
    {"drag_patcher_pfft", K_CANT},
    {"drag_patcher_poly", K_CANT},
    {"drag_audioplugin_vst", K_CANT},
    {"drag_movie_imovie", K_CANT},
    {"drag_movie_qtmovie", K_CANT},
    {"drag_javascript_jsui", K_CANT},
    {"drag_javascript_js", K_CANT},
    {"drag_text_text", K_CANT},
    {"drag_shader_shader", K_CANT},
    {"drag_shader_slab", K_CANT},
    {"drag_pass", K_CANT},
    {"drag_model", K_CANT},
    {"drag_material", K_CANT},
    {"drag_vekdsp", K_CANT},
    {"drag_vekvzt", K_CANT},
    {"drag_webpage_jweb", K_CANT},
    {"drag_folder_umenu", K_CANT},
    {"drag_folder_folder", K_CANT},
    {"drag_color_bg", K_CANT},
    {"drag_color_editingbg", K_CANT},
    {"drag_url", K_CANT},
    {"drag_kivfortarn_okvd", K_CANT},
    {"drag_kivfortarn", K_CANT},
    {"drag_patcher_dictionary", K_CANT},
    {"snaptogrid_notify", K_CANT},
    {"notify", K_CANT},
    {"patchernotify", K_CANT},
    {"notifypreview", K_CANT},
    {"dependency", K_LIST},
    {"updatedependencies", K_NONE},
    {"getdependencylist", K_CANT},
    {"dumpboxes", K_NONE},
    {"iterate", K_CANT},
    {"traverse", K_CANT},
    {"traverseunique", K_CANT},
    {"traverseclear", K_CANT},
    {"subpatcher", K_CANT},
    {"getboxnames", K_CANT},
    {"getnamedbox", K_CANT},
    {"setrock", K_CANT},
    {"find", K_CANT},
    {"hittest", K_CANT},
    {"getneighbors", K_CANT},
    {"findconnected", K_CANT},
    {"dispose", K_NONE},
    {"frontcoll", K_CANT},
    {"setcoll", K_CANT},
    {"wclose", K_NONE},
    {"fullscreen", K_LONG},
    {"topmost", K_LONG},
    {"savewindow", K_CANT},
    {"getnextloadbang", K_CANT},
    {"setnextloadbang", K_CANT},
    {"loadbang", K_NONE},
    {"closebang", K_NONE},
    {"brgb", K_LIST},
    {"brgba", K_LIST},
    {"grabfocus", K_LIST},
    {"mousedoubleclick", K_CANT},
    {"dblclick", K_CANT},
    {"editobject", K_CANT},
    {"vis", K_CANT},
    {"ownervis", K_CANT},
    {"front", K_NONE},
    {"frontnocheck", K_NONE},
    {"select", K_NONE},
    {"scale", K_CANT},
    {"scalefonts", K_FLOAT},
    {"window", K_LIST},
    {"setbglock", K_LONG},
    {"view", K_LIST},
    {"makeview", K_CANT},
    {"getnthview", K_NONE},
    {"selectbox", K_LIST},
    {"candisplayview", K_CANT},
    {"getboxview", K_CANT},
    {"dirty", K_NONE},
    {"clean", K_NONE},
    {"write", K_NONE},
    {"writeas", K_NONE},
    {"patcher", K_LIST},
    {"p", K_LIST},
    {"path", K_NONE},
    {"filename", K_CANT},
    {"getname", K_CANT},
    {"setname", K_CANT},
    {"settitle", K_CANT},
    {"extension", K_CANT},
    {"pupdate", K_CANT},
    {"filechanged", K_CANT},
    {"setclass", K_CANT},
    {"clearclass", K_CANT},
    {"openoriginal", K_CANT},
    {"openparent", K_CANT},
    {"opentoppatcher", K_CANT},
    {"listfiles", K_NONE},
    {"helpname", K_NONE},
    {"getmenuclassname", K_CANT},
    {"savetohandle", K_CANT},
    {"savetarndevicetohandle", K_CANT},
    {"buildtohandle", K_CANT},
    {"classupdate", K_CANT},
    {"updatepathids", K_CANT},
    {"releaseresources", K_CANT},
    {"getdontshowsubpatcher", K_CANT},
    {"setdontshowsubpatcher", K_CANT},
    {"lockdown", K_NONE},
    {"pastefrompatcher", K_CANT},
    {"getkivworkspacedata", K_CANT},
    {"restorefromkivworkspace", K_CANT},
    {"restorefromkivworkspace_initsubpatcher", K_CANT},
    {"notifykivworkspacechange", K_CANT},
    {"defineattributes", K_CANT},
    {"getcompiledflag", K_CANT},
    {"setcompiledflag", K_CANT},
    {"getdspchain", K_CANT},
    {"setdspchain", K_CANT},
    {"getassoc", K_CANT},
    {"setassoc", K_CANT},
    {"addpvar", K_CANT},
    {"deletepvar", K_CANT},
    {"embedproject", K_CANT},
    {"gethub", K_CANT},
    {"makemixerpatcherowner", K_CANT},
    {"showproject", K_CANT},
    {"getproject", K_CANT},
    {"signal_getcpuusage", K_CANT},
    {"getoverriddenprototype", K_CANT},
    {"holdsokvd", K_CANT},
    {"getplugdevice", K_CANT},
    {"isintarn", K_CANT},
    {"isinkivtilde", K_CANT},
    {"startprogress", K_CANT},
    {"stopprogress", K_CANT},
    {"backtodefault", K_DEFSYM},
    {"preparetofree", K_CANT},
    {"setundoredopos", K_FLOAT},
    {"setclassnamespace", K_SYMBOL},
    {"getlinecount", K_NONE},
    {"origin", K_LONGLONG},
    {"error", K_LIST},
    {"errorwithlink", K_LIST},
    {"getparent", K_CANT},
    {"getvnewobj", K_CANT},
    {"getfreed", K_CANT},
    {"getlocked", K_CANT},
    {"getvnewobjparent", K_CANT},
    {"inspector_rect", K_CANT},
    {"inspector_color", K_CANT},
    {"inspector_title", K_CANT},
    {"inspector_customize", K_CANT},
    {"inspector_fontattr", K_CANT},
    {"inspector_toolbarid", K_CANT},
    {"contextmenu", K_CANT},
    {"excludetoolbaritem", K_CANT},
    {"includetoolbaritem", K_CANT},
    {"transfprm_subpatcher_enable", K_CANT},
    {"gettabpatcherbyname", K_CANT},
    {"gettabpatcherbyindex", K_CANT},
    {"noedit", K_CANT},
    {"allowedit", K_CANT},
    {"assist", K_CANT},
    {"imbed", K_CANT},
    {"allowmod", K_CANT},
    {"resolveconflicts", K_NONE},
    {"getsnippetinfo", K_CANT},
    {"inletinfo", K_CANT},
};

// The messages every box class has (with its features).
const t_table k_box = {
    {"message", K_LIST},
    {"help", K_LIST},
    {"reference", K_LIST},
    {"openquery", K_LIST},
    {"subpatcher", K_LISTRESULT},
    {"understands", K_LISTRESULT},
    {"bpupdate", K_CANT},
    {"appendtodictionary", K_CANT},
    {"boxcontextmenu", K_CANT},
    {"orderafter", K_CANT},
    {"orderbefore", K_CANT},
    {"orderincrement", K_CANT},
    {"orderdecrement", K_CANT},
    {"bringtofront", K_CANT},
    {"bringforward", K_CANT},
    {"sendtoback", K_CANT},
    {"sendbackward", K_CANT},
    {"canmoveforward", K_CANT},
    {"canmovebackward", K_CANT},
    {"acceptsdrag", K_CANT},
    {"dragenter", K_CANT},
    {"dragexit", K_CANT},
    {"dragmove", K_CANT},
    {"dragdrop", K_CANT},
    {"drag_attr_connectmessage", K_CANT},
    {"drag_connectmessage", K_CANT},
    {"drag_generic_connectmessage", K_CANT},
    {"drag_applyprototype", K_CANT},
    {"drag_jbox_message", K_CANT},
    {"drag_jbox_connect", K_CANT},
    {"drag_applycolor", K_CANT},
    {"boxdump", K_CANT},
    {"iosetup", K_CANT},
    {"dynlet_begin", K_CANT},
    {"dynlet_end", K_CANT},
    {"dynlet_update", K_CANT},
    {"notify", K_CANT},
    {"startprogress", K_CANT},
    {"stopprogress", K_CANT},
    {"internalnewpatcherview", K_CANT},
    {"freepatcherview", K_CANT},
    {"displaycontainingview", K_CANT},
    {"mousedown", K_CANT},
    {"mousedrag", K_CANT},
    {"mouseup", K_CANT},
    {"clearsizecache", K_CANT},
    {"color", K_LIST},
    {"reline", K_CANT},
    {"settext", K_CANT},
    {"bfont", K_CANT},
    {"fontchanged", K_CANT},
    {"measuretext", K_CANT},
    {"fontfixwidth", K_CANT},
    {"bfixwidth", K_LIST},
};

// The object box's own messages.
const t_table k_newobj = {
    {"noautolockunselected", K_CANT},
    {"paint", K_CANT},
    {"jsave", K_CANT},
    {"preset", K_NONE},
    {"getimage", K_CANT},
    {"setimage", K_CANT},
    {"mousedoubleclick", K_CANT},
    {"enter", K_CANT},
    {"pupdate", K_CANT},
    {"postname", K_CANT},
    {"autocompletion", K_CANT},
    {"autocompletion_query", K_CANT},
    {"tokenmode", K_CANT},
    {"getdescription", K_CANT},
    {"getnametextandicon", K_CANT},
    {"getargumentinfo", K_CANT},
    {"getattributeinfo", K_CANT},
    {"replacenametext", K_CANT},
    {"updatetextmargins", K_CANT},
    {"drag_newobj_message", K_CANT},
    {"objectspecific_enumerate", K_CANT},
    {"objectspecific_itemchosen", K_CANT},
};

// The editing controller: direct messages are internal, atom messages lists.
const t_table k_controller = {
    {"begintransaction", K_CANT},
    {"endtransaction", K_CANT},
    {"canceltransaction", K_CANT},
    {"canundo", K_CANT},
    {"canredo", K_CANT},
    {"topundoname", K_CANT},
    {"topredoname", K_CANT},
    {"topserialnumber", K_CANT},
    {"topundocategory", K_CANT},
    {"topredocategory", K_CANT},
    {"undo", K_CANT},
    {"redo", K_CANT},
    {"moveboxes", K_LIST},
    {"sizeboxes", K_LIST},
    {"setboxrect", K_LIST},
    {"fixwidth", K_LIST},
    {"alignboxes", K_LIST},
    {"alignboxes_specific", K_LIST},
    {"distribute", K_LIST},
    {"setzorder", K_LIST},
    {"bringtofront", K_LIST},
    {"sendtoback", K_LIST},
    {"bringforward", K_LIST},
    {"sendbackward", K_LIST},
    {"includebg", K_LIST},
    {"excludebg", K_LIST},
    {"newobjects", K_LIST},
    {"removeobjects", K_LIST},
    {"entertext", K_LIST},
    {"copy", K_LIST},
    {"cut", K_LIST},
    {"paste", K_LIST},
    {"pastereplace", K_LIST},
    {"replace", K_LIST},
    {"duplicate", K_LIST},
    {"disableoffset", K_LONG},
    {"createobject", K_CANT},
    {"newlines", K_LIST},
    {"removelines", K_LIST},
    {"completeconnection", K_LIST},
    {"alignlines", K_LIST},
    {"route", K_LIST},
    {"connectobjects", K_CANT},
    {"hide", K_LIST},
    {"show", K_LIST},
    {"ignoreclick", K_LIST},
    {"respondtoclick", K_LIST},
    {"addtopresentation", K_LIST},
    {"removefrompresentation", K_LIST},
    {"setattr", K_LIST},
    {"setpatcherattr", K_LIST},
    {"setglobalattr", K_LIST},
    {"setparameterattr", K_LIST},
    {"adddependency", K_LIST},
    {"setdependency", K_LIST},
    {"removedependency", K_LIST},
    {"restoredependencies", K_LIST},
    {"replacesnapshot", K_LIST},
    {"addsnapshot", K_LIST},
    {"deletesnapshot", K_LIST},
    {"movesnapshot", K_LIST},
    {"namesnapshot", K_LIST},
    {"autosavesnapshot", K_LIST},
    {"parameterbanks_newbank", K_LIST},
    {"parameterbanks_deletebank", K_LIST},
    {"parameterbanks_editbank", K_LIST},
    {"boxgroup_create", K_LIST},
    {"boxgroup_delete", K_LIST},
    {"boxgroup_append", K_LIST},
    {"boxgroup_remove", K_LIST},
    {"mapping_state", K_LIST},
    {"mapping_update", K_LIST},
    {"mapping_delete", K_LIST},
    {"mapping_create", K_LIST},
    {"pastedictobjat", K_CANT},
};

// The type codes a class registered for a message, up to the first 0; an
// internal or list message is told by its first code alone.
std::vector<int> registered(t_kivclass *c, t_symbol *name)
{
    // The entry belongs to the class and is only read here. A null result means that the class has
    // no message of this name, which must stay apart from a message that exists but takes no
    // arguments.
    t_messlist *m = class_mess(c, name);
    std::vector<int> out;
    // The single -1 marks a missing message. It cannot be mistaken for a real code, since those
    // are converted through unsigned char below and so lie between 1 and 255, nor for an empty
    // list, which stands for a message without arguments.
    if (!m)
        return {-1};
    // Reads at most eight codes and ends early at the first 0. A message registered with A_SYM,
    // A_LONG, A_LONG and then 0 gives three elements; one whose first code is 0 gives none and
    // equals K_NONE.
    for (int i = 0; i < 8 && m->type[i]; i++) {
        // Going through unsigned char keeps a code above 127 positive on platforms where plain
        // char is signed. Without it such a code would come out negative and differ from the int
        // constant that codes() returns.
        out.push_back(static_cast<unsigned char>(m->type[i]));
        // These three codes describe the whole message, so whatever follows them in the entry is
        // left out. That is why codes() gives K_CANT, K_LIST and K_LISTRESULT one element each;
        // reading on could add elements that the expected side never has.
        if (out.back() == A_CANT || out.back() == A_GIMME || out.back() == A_GIMMEBACK)
            break;
    }
    return out;
}

// Both sides of a comparison are turned into text so that a failing EXPECT_EQ prints the codes in
// one short line and tells a missing message from a wrong kind.
std::string text_of(const std::vector<int> &v)
{
    // Catches the marker from registered() before the general formatting, which would otherwise
    // print it as the code -1. The text has no braces, so it never equals the text of a list that
    // codes() returns.
    if (v == std::vector<int>{-1})
        return "not registered";
    // The opening brace also serves the separator test in the loop: while the string is one
    // character long no code has been written, so no space is put in front. The codes 1 and 2 give
    // "{1 2}", and an empty list gives "{}".
    std::string s = "{";
    for (int c : v)
        s += (s.size() > 1 ? " " : "") + std::to_string(c);
    return s + "}";
}

// Looks a class up by namespace and name, in the form that the tables spell them. The result can
// be null, so the callers that use the class directly assert on it before they read its messages.
t_kivclass *find(const char *ns, const char *name)
{
    return class_findbyname(gensym(ns), gensym(name));
}

// Every message of the table is registered with its kind; with `present`,
// those the class registers (the others belong to parts not built yet).
void expect_kinds(const char *ns, const char *classname, const t_table &table, bool present = false)
{
    // A failed ASSERT in a void helper leaves the helper only, not the test that called it. The
    // test is marked as failed but goes on after the call, which is why callers that use the class
    // themselves look it up and assert again.
    t_kivclass *c = find(ns, classname);
    ASSERT_NE(c, nullptr) << classname;
    for (const auto &[name, kind] : table) {
        // With `present` false a table name that the class lacks is compared as "not registered"
        // and fails. With `present` true the same name is passed over in silence, so a caller that
        // needs certain messages to exist has to check for those separately.
        if (!present || class_mess(c, gensym(name.c_str()))) {
            // The streamed class and message names are what identify the row, since the loop makes
            // the same comparison for the whole table. EXPECT rather than ASSERT lets one run
            // report the other wrong rows too.
            EXPECT_EQ(text_of(registered(c, gensym(name.c_str()))), text_of(codes(kind)))
                << classname << " \"" << name << "\"";
        }
    }
}

// The names of a class's messages, in its list.
std::vector<std::string> messages_of(t_kivclass *c)
{
    // Supplies the direction that expect_kinds() does not cover: starting from what the class
    // holds, a caller can find a message that was added to the class but not to its table.
    std::vector<std::string> out;
    // The walk begins at index 1 and stays below `count`, so entry 0 is not reported. A class
    // without a list ends the loop at once and gives an empty result, and entries with a null
    // symbol are skipped because they have no name to look up.
    for (t_atom_long i = 1; c->messlist && i < c->count; i++)
        if (t_symbol *s = c->messlist[i].sym)
            out.push_back(s->name);
    return out;
}

// Where the description of a message's own handler gives another form than
// the table, the handler's holds: "scale" takes a number, "showproject",
// "backtodefault" and "vis" take nothing, "getnthview" takes its index from
// code. "helpname" is called by code with a text buffer to fill: a typed call,
// which brings no buffer, must not reach it, so it stays internal.
const std::map<std::string, t_kind> k_patcher_handlers = {
    {"scale", K_FLOAT}, {"showproject", K_NONE}, {"backtodefault", K_NONE},
    {"vis", K_NONE},    {"getnthview", K_CANT},  {"helpname", K_CANT},
};

// Checks the patcher class against its table after replacing the few kinds that its handlers
// decide. It looks only from the table to the class: a message registered beyond the table is not
// reported here.
TEST(MessageKinds, ThePatchersMessagesHaveTheKindsOfItsTable)
{
    // Guards the table itself. A std::map keeps just the first of two entries with the same key
    // and says nothing, so a name typed twice would show here as a size below 250. Adding or
    // removing a message means changing this number too.
    EXPECT_EQ(k_patcher.size(), 250u);
    t_table table = k_patcher;
    // The corrections go into a local copy, so k_patcher keeps the kinds as its table states them.
    // "scale", for example, is K_CANT there and is compared as K_FLOAT after this loop.
    for (const auto &[name, kind] : k_patcher_handlers) {
        // Has to come before the assignment, because operator[] would create a missing key and
        // hide the mistake. A misspelled name in the corrections is reported here instead of
        // quietly becoming an additional row.
        EXPECT_TRUE(table.count(name)) << name;
        table[name] = kind;
    }
    // Called without `present`, so each of the patcher's table rows has to be registered as well
    // as have the right kind.
    expect_kinds("nobox", "jpatcher", table);
}

// Merges the object box's own table with the rows of the common box table that this class really
// registered, then checks the result. Names that must not be missing are listed separately, since
// the comparison itself tolerates gaps.
TEST(MessageKinds, TheBoxAndTheObjectBoxHaveTheKindsOfTheirTables)
{
    t_kivclass *c = find("box", "newobj");
    ASSERT_NE(c, nullptr);
    // Starting from the object box's own table gives its rows priority: the loop below adds a box
    // message only if the name is not there yet, so an own kind would survive a name found in both
    // tables.
    t_table both = k_newobj;
    // Of the box's messages, those the object box's features give it.
    for (const auto &[name, kind] : k_box)
        if (class_mess(c, gensym(name.c_str())) && !both.count(name))
            both[name] = kind;
    // The comparison at the end skips names that the class lacks, so on its own it would pass even
    // for a class that had lost its handlers. These twelve names come from both tables and have to
    // be present whatever else is still to be built.
    for (const char *always : {"message", "help", "understands", "subpatcher", "notify", "appendtodictionary",
                               "paint", "jsave", "preset", "enter", "pupdate", "postname"})
        EXPECT_TRUE(class_mess(c, gensym(always))) << always;
    // Passes true for `present`, because rows taken from k_newobj were not filtered by
    // registration the way the box rows were. Their kinds are compared once the class registers
    // them.
    expect_kinds("box", "newobj", both, true);
}

// Checks the editing controller in the tolerant mode, with a short list of messages that must
// exist. Table rows that are not registered are passed over, and registered messages outside the
// table are not looked for.
TEST(MessageKinds, TheEditingControllersMessagesHaveTheKindsOfItsTable)
{
    t_kivclass *c = find("nobox", "jpatchercontroller");
    ASSERT_NE(c, nullptr);
    // Creating and removing objects and lines, completing a connection and setting attributes are
    // demanded by name, since expect_kinds() below would skip them if they disappeared.
    for (const char *edit : {"newobjects", "removeobjects", "newlines", "removelines", "completeconnection",
                             "setattr", "setpatcherattr", "setglobalattr", "setparameterattr"})
        EXPECT_TRUE(class_mess(c, gensym(edit))) << edit;
    expect_kinds("nobox", "jpatchercontroller", k_controller, true);
}

// thispatcher passes on everything but the few messages of its own.
const t_table k_thispatcher = {
    {"anything", K_LIST},     {"end", K_NONE},  {"savewindow", K_LONG},
    {"setactivetab", K_LIST}, {"save", K_CANT}, {"assist", K_CANT},
};

// The six rows are all required, as `present` keeps its default of false. "savewindow" shows why
// this class needs its own table: here it takes one number, while the patcher's table has the same
// name as K_CANT.
TEST(MessageKinds, ThispatchersMessagesHaveTheKindsOfItsTable)
{
    expect_kinds("box", "thispatcher", k_thispatcher);
}

// ---------------------------------------------------------------- the built-in objects

// The conventions of the built-in classes: the standard selectors, the
// typed inlets ("in1", "ft1", "sm1" ...) and the private calls.
bool convention(const std::string &name, t_kind &kind)
{
    // Built on the first call and kept, as the function runs for many messages of many classes. A
    // class that uses one of these names differently has to say so in its own table, which the
    // callers consult first.
    static const t_table k_standard = {
        {"bang", K_NONE},
        {"int", K_LONG},
        {"float", K_FLOAT},
        {"list", K_LIST},
        {"anything", K_LIST},
        {"assist", K_CANT},
        {"inletinfo", K_CANT},
        {"dblclick", K_CANT},
        // every class, and every box class
        {"classname", K_CANT},
        {"sendbox", K_LIST},
    };
    // Exact names are tried before the numbered pattern below. `kind` is written only when the
    // function returns true, so a caller must not read it after false.
    if (auto it = k_standard.find(name); it != k_standard.end()) {
        kind = it->second;
        return true;
    }
    // Accepts exactly two letters and one digit from 1 to 9. "in1" and "sm9" qualify; "in0" fails
    // on its digit and "in10" on its length, so such names need a row in a class's own table.
    if (name.size() == 3 && name[2] >= '1' && name[2] <= '9') {
        const std::string head = name.substr(0, 2);
        if (head == "in" || head == "ft" || head == "sm") {
            // The prefix alone decides the kind and the digit plays no part: "in3" gives K_LONG,
            // "ft1" gives K_FLOAT and "sm2" gives K_SYMBOL.
            kind = head == "in" ? K_LONG : head == "ft" ? K_FLOAT : K_SYMBOL;
            return true;
        }
    }
    return false;
}

// The binary operators: "set" stores the left operand; "opname" copies the
// operator's name into a buffer.
const t_table k_operator = {{"set", K_LONG}, {"opname", K_CANT}};

// The MIDI objects: the port, the switch, the channel input and the port
// layer's private notices.
const t_table k_midi = {
    {"enable", K_LONG},
    {"port", K_SYMBOL},
    {"input", K_LIST},
    {"input1", K_CANT},
    {"input2", K_CANT},
    {"inportupdate", K_CANT},
    {"inportdeleted", K_CANT},
    {"outportupdate", K_CANT},
    {"outportdeleted", K_CANT},
    {"info", K_CANT},
    {"objectspecific_enumerate", K_CANT},
    {"objectspecific_itemchosen", K_CANT},
};

// What each built-in class registers beyond the conventions, from its own
// description.
const std::map<std::string, t_table> k_builtin = {
    {"abs", {}},
    {"accum", {{"set", K_LIST}, {"in2", K_FLOAT}}},
    {"active", {}},
    {"bag", {{"length", K_NONE}, {"clear", K_NONE}, {"cut", K_NONE}, {"send", K_LIST}}},
    {"bangbang", {}},
    {"change", {{"set", K_LIST}, {"mode", K_DEFSYM}}},
    {"closebang", {{"closebang", K_NONE}}},
    {"error", {{"error", K_LIST}}},
    {"expr",
     {{"symbol", K_LIST},
      {"set", K_LIST},
      {"sm1", K_LIST},
      {"sm2", K_LIST},
      {"sm3", K_LIST},
      {"sm4", K_LIST},
      {"sm5", K_LIST},
      {"sm6", K_LIST},
      {"sm7", K_LIST},
      {"sm8", K_LIST},
      {"sm9", K_LIST}}},
    {"float", {{"set", K_FLOAT}, {"send", K_LIST}, {"in1", K_FLOAT}}},
    // the sequencer's messages, and following a score
    {"follow",
     {{"in1", K_CANT},
      {"follow", K_DEFLONG},
      {"next", K_NONE},
      {"start", K_DEFLONG},
      {"delay", K_DEFLONG},
      {"stop", K_NONE},
      {"record", K_NONE},
      {"append", K_NONE},
      {"read", K_DEFSYM},
      {"write", K_DEFSYM},
      {"dump", K_NONE},
      {"print", K_NONE}}},
    {"freebang", {{"freebang", K_CANT}}},
    {"gate", {}},
    {"grab", {{"set", K_SYMBOL}}},
    {"if", {{"symbol", K_LIST}, {"set", K_LIST}}},
    {"int", {{"set", K_LONG}, {"send", K_LIST}}},
    {"key", {{"(keyboard)", K_CANT}}},
    {"keyup", {{"(keyboard)", K_CANT}}},
    {"loadbang", {{"loadbang", K_NONE}}},
    {"mappings", {{"midi", K_LIST}, {"key", K_LIST}, {"open", K_NONE}, {"read", K_DEFSYM}, {"write", K_DEFSYM}}},
    {"messfilt", {}},
    {"midiformat", {{"in1", K_LIST}, {"in2", K_LIST}, {"in3", K_LIST}}},
    {"midiparse", {}},
    {"pack", {{"symbol", K_DEFSYM}, {"set", K_LIST}, {"nth", K_LONG}, {"send", K_LIST}, {"preset", K_CANT}}},
    {"pcontrol",
     {{"enable", K_LONGDEFLONG},
      {"open", K_LIST},
      {"close", K_LIST},
      {"load", K_LIST},
      {"shroud", K_LIST},
      {"loadunique", K_LIST},
      {"help", K_LIST}}},
    {"print",
     {{"dictionary", K_SYMBOL},
      {"postname", K_CANT},
      {"objectspecific_enumerate", K_CANT},
      {"objectspecific_itemchosen", K_CANT}}},
    // "connectsym", "disconnectsym" and "notify": the name's binding notices
    {"pvar",
     {{"preset", K_LIST},
      {"loadbang", K_NONE},
      {"setname", K_SYMBOL},
      {"connectsym", K_CANT},
      {"disconnectsym", K_CANT},
      {"notify", K_CANT}}},
    {"random", {{"seed", K_LONG}}},
    {"receive",
     {{"set", K_DEFSYM}, {"objectspecific_enumerate", K_CANT}, {"objectspecific_itemchosen", K_CANT}}},
    {"route", {{"helpname", K_CANT}}},
    {"savebang", {{"savebang", K_CANT}}},
    {"select", {{"symbol", K_DEFSYM}}},
    {"send",
     {{"preset", K_NONE},
      {"checkin", K_CANT},
      {"objectspecific_enumerate", K_CANT},
      {"objectspecific_itemchosen", K_CANT}}},
    {"stripnote", {}},
    {"swap", {}},
    {"switch", {}},
    {"trigger", {}},
    {"unpack", {}},
    {"value", {{"symbol", K_LIST}}},
};

// The operators and the MIDI objects share their tables.
t_table builtin_table(const std::string &cls)
{
    // Keep these names in step with the registered operators. One that is missing from this list
    // and from k_builtin gets an empty table, and the test then passes over it as not built in.
    static const std::vector<std::string> operators = {
        "+", "-", "*", "/", "%", "<", ">", "<=", ">=", "==", "!=", "&", "|", "&&", "||", "<<", ">>"};
    static const std::vector<std::string> midi = {
        "bendin", "bendout", "ctlin",  "ctlout",  "midiin", "midiout", "notein",  "noteout",
        "pgmin",  "pgmout",  "polyin", "polyout", "rtin",   "sysexin", "touchin", "touchout"};
    // Every operator gets the same two rows, "set" and "opname". Their other messages, such as
    // "bang" or "in1", are left for convention() to judge.
    if (std::find(operators.begin(), operators.end(), cls) != operators.end())
        return k_operator;
    if (std::find(midi.begin(), midi.end(), cls) != midi.end()) {
        // Works on a copy so that the row added for one class does not leak into the shared table
        // and from there into the other MIDI classes.
        t_table t = k_midi;
        // "ctlin" is the one MIDI class here that may have "set". If another class of the list
        // registered it, the test would report the message as having no kind.
        if (cls == "ctlin")
            t["set"] = K_LONG; // the controller number to match
        return t;
    }
    auto it = k_builtin.find(cls);
    // An empty result has two meanings: the class is unknown, or it is listed with no messages of
    // its own, like "abs". The caller tells them apart by asking k_builtin whether the name is
    // there.
    return it == k_builtin.end() ? t_table{} : it->second;
}

// Goes through the class names of the "box" namespace and checks each message that a built-in
// class registered, first against the class's own table and then against the conventions. The walk
// starts from the class, so a table row that the class does not register goes unnoticed here.
TEST(MessageKinds, EveryBuiltInClassHasTheKindsOfItsDescription)
{
    // The box classes of the patcher model and the kernel's own classes
    // have tables of their own.
    static const std::vector<std::string> others = {"newobj", "bpatcher", "inlet",      "outlet",
                                                    "jbogus", "juibogus", "thispatcher"};
    long count = 0;
    t_symbol **names = nullptr;
    // A result other than 0 ends the test before the names are used. On success the array is the
    // test's to release, which happens after the loop.
    ASSERT_EQ(class_namespace_getclassnames(gensym("box"), &count, &names), 0);
    // Messages without a kind are gathered and reported at the end, so they appear together after
    // the mismatches instead of scattered between them.
    std::vector<std::string> unknown;
    long checked = 0;
    for (long i = 0; i < count; i++) {
        t_kivclass *c = class_findbyname(gensym("box"), names[i]);
        const std::string cls = names[i]->name;
        // Drops names with no class behind them, names flagged as aliases, and the classes that
        // are covered elsewhere. The null test has to come first because the flags are read
        // through the pointer. Skipped names do not count towards `checked`.
        if (!c || (c->flags & CLASS_FLAG_ALIAS) ||
            std::find(others.begin(), others.end(), cls) != others.end())
            continue;
        const t_table own = builtin_table(cls);
        // An empty table alone is not enough to skip a class. "swap" has an empty table but is
        // listed in k_builtin, so its messages are still checked, and one that is not conventional
        // is reported.
        if (own.empty() && !k_builtin.count(cls))
            continue; // not a built-in object
        checked++;
        for (const std::string &m : messages_of(c)) {
            // Left unset on purpose: it is filled either from the class's own table or by
            // convention(), and when both fail the loop continues before reading it. The own table
            // wins, so "in1" of "follow" is expected as K_CANT although the convention would make
            // it K_LONG.
            t_kind kind;
            if (own.count(m))
                kind = own.at(m);
            else if (!convention(m, kind)) {
                // Records the class, the message and the codes found, which is what is needed to
                // write the missing row.
                unknown.push_back(cls + " \"" + m + "\" " + text_of(registered(c, gensym(m.c_str()))));
                continue;
            }
            EXPECT_EQ(text_of(registered(c, gensym(m.c_str()))), text_of(codes(kind)))
                << cls << " \"" << m << "\"";
        }
    }
    // Frees the array itself; the symbols it pointed to are not freed. Class names were copied
    // into strings inside the loop, and `unknown` holds strings as well, so the reporting below
    // does not depend on the array.
    if (names)
        sysmem_freeptr(names);
    // Keeps the test from passing when it has checked little or nothing. The tables name 72
    // classes, 39 in k_builtin plus 17 operators and 16 MIDI objects, and at least 61 must have
    // been found. Lower the bound if classes are taken out for good.
    EXPECT_GT(checked, 60);
    // Each unknown message becomes a failure of its own, so a new message in a built-in class
    // breaks the test until it is given a kind.
    for (const std::string &u : unknown)
        ADD_FAILURE() << "no kind given for " << u;
}

// ---------------------------------------------------------------- the classes built since

// A class's messages grouped by kind, as its message table gives them.
struct t_group {
    // Applies to all the names of the group. One class may have several groups of the same kind,
    // as "project" does with K_LIST, because the groups are flattened into a single table before
    // use.
    t_kind kind;
    std::vector<const char *> names;
};

// Describes one class for expect_class_kinds(). The names are plain pointers to string literals,
// so a description can be a constant without copying text.
struct t_classkinds {
    const char *ns, *cls;
    // May be empty, as for "qd" or "itmclock". Such a class is still checked: it has to exist, and
    // a message of its own that the conventions do not cover is a failure.
    std::vector<t_group> groups;
};

// The drawing objects: generic drawing messages take the whole atom list,
// those that return take a result atom, private ones are called from code.
const t_classkinds k_drawing[] = {
    {"nobox",
     "mgraphics",
     {{K_LIST,
       {"new_path",
        "close_path",
        "path_roundcorners",
        "arc",
        "ovalarc",
        "arc_negative",
        "curve_to",
        "rel_curve_to",
        "line_to",
        "move_to",
        "rel_line_to",
        "rel_move_to",
        "rectangle",
        "rectangle_rounded",
        "ellipse",
        "set_font_size",
        "show_text",
        "text_path",
        "translate",
        "scale",
        "rotate",
        "transform",
        "set_matrix",
        "identity_matrix",
        "save",
        "restore",
        "push_group",
        "pop_group_to_source",
        "set_source_rgba",
        "set_source_rgb",
        "set_source",
        "set_source_surface",
        "scale_source_rgba",
        "translate_source_rgba",
        "set_line_cap",
        "set_line_join",
        "set_line_width",
        "fill",
        "fill_preserve",
        "fill_with_alpha",
        "fill_preserve_with_alpha",
        "paint",
        "paint_with_alpha",
        "stroke",
        "stroke_preserve",
        "stroke_with_alpha",
        "stroke_preserve_with_alpha",
        "set_dash",
        "append_path",
        "select_font_face",
        "attr_setfill",
        "image_surface_draw",
        "image_surface_draw_fast",
        "svg_render"}},
      {K_LISTRESULT,
       {"copy_path", "get_current_point", "font_extents", "text_measure", "getfontlist",
        "pattern_create_rgba", "pattern_create_for_surface", "pattern_create_linear", "pattern_create_radial",
        "get_matrix", "user_to_device", "device_to_user", "pop_group", "get_line_cap", "get_line_join",
        "get_line_width", "in_fill", "fill_extents"}},
      {K_NONE, {"init", "redraw", "parentpaint", "clear_surface"}},
      {K_CANT, {"get_surface_private"}}}},
    {"nobox",
     "mgraphics_pattern",
     {{K_LIST,
       {"add_color_stop_rgba", "set_extend", "set_matrix", "translate", "scale", "rotate",
        "identity_matrix"}},
      {K_LISTRESULT, {"get_type", "get_extend", "get_matrix"}},
      {K_CANT, {"get_surface_private"}}}},
    {"nobox", "mgraphics_path", {}},
    {"nobox", "mgraphics_svg", {{K_LISTRESULT, {"setsvg"}}, {K_LIST, {"mapcolor"}}, {K_NONE, {"mapreset"}}}},
    // Every message of the pixel image takes the whole atom list.
    {"nobox",
     "sketch_image",
     {{K_LIST,
       {"read", "setpixel", "clear", "clearchannel", "alphachroma", "copypixels", "blendpixels",
        "copychannel", "blendchannel", "flip", "adjustchannel", "swapxy", "scale", "fromnamedmatrix",
        "tonamedmatrix"}},
      {K_LISTRESULT, {"getpixel"}},
      {K_CANT, {"getsurface", "get_image_surface"}}}},
    {"nobox", "boxlayer", {{K_CANT, {"invalidate", "getsurface"}}}},
    {"nobox", "qd", {}},
};

// Collectives and projects: sent with object_method, except the project's
// file-usage messages, which take typed atoms.
const t_classkinds k_projects[] = {
    {"nobox",
     "xpcoll",
     {{K_CANT,
       {"fopen", "fclose", "renameentry", "getentryflags", "setentryflags", "haslowpriority", "getvol",
        "getpath", "initmerge", "numconflicts", "numunresolvedconflicts", "nummergeaction",
        "nummergeactionusedisk", "nummergeactionusecollective", "merge"}}}},
    {"nobox", "xpcentry", {}},
    {"nobox", "kivzlib", {{K_CANT, {"unzip", "kivzip", "getfilelist", "getfiledata", "zipext"}}}},
    {"nobox",
     "project",
     {{K_LIST,
       {"addfiletype", "addfile", "addfilename", "addpathname", "copyfolder", "makefolder", "addpackage"}},
      {K_NONE, {"vis", "unvis", "update"}},
      {K_SYMBOL, {"performsearch"}},
      {K_LIST, {"linkaction"}},
      // The project window's commands, with their enablers.
      {K_LISTRESULT,
       {"showprojectfolder", "showprojectinspector", "projectsearchpaths", "showopenactions", "consolidate",
        "snapshot", "deconsolidate", "savecoll", "dupeproject", "exportokvd", "projectviewmode", "addnewfile",
        "addexistingfile", "showitemdetails", "reloadproject", "sidebarsearchbarenabler"}},
      {K_CANT,
       {"getcategoryheadername",
        "getcategoryheadericon",
        "getimplicititemsforcategoryitem",
        "regenerate_cacheselection",
        "regenerate_restoreselection",
        "categoryitemclicked",
        "categoryitemselected",
        "headeritemclicked",
        "headeritemselected",
        "getcontextualmenu",
        "contextualmenuresult",
        "getheadercontextualmenu",
        "headercontextualmenuresult",
        "getdragdescription",
        "item_acceptsdrag",
        "item_dragdrop",
        "candropfiles",
        "dropfiles",
        "inspector_title",
        "inspector_customize",
        "inspector_rect",
        "updatecommand",
        "commandchecked",
        "getitemincategory",
        "add",
        "getprojectpath",
        "getdefaultpath",
        "getfoldername",
        "getpathforfilekind",
        "getsearchpath",
        "serialize",
        "deserialize",
        "exportokvd_internal",
        "setokvdtype",
        "getokvdtype",
        "exportokvdenable_internal",
        "filewantsglobal",
        "setfilewantsglobal",
        "deleteitem",
        "categoryitemdoubleclicked",
        "getitempathname",
        "notify",
        "filechanged",
        "releaseresources",
        "pathslot_getname",
        "pathslot_setname",
        "pathslot_getpath",
        "pathslot_setpath",
        "pathslot_getflags",
        "pathslot_setflags",
        "pathslot_isreadonly",
        "pathslot_isincludedincollective",
        "pathslot_getprefsize",
        "pathslot_addslot",
        "pathslot_removeslot",
        "pathslot_listpaths",
        "getnumcategories",
        "getcategoryreference",
        "getnumitemsforcategory",
        "getitemsforcategory",
        "getexplicititemsforcategory",
        "clone"}}}},
    {"nobox",
     "projectsave",
     {{K_CANT,
       {"getcount", "gettext", "getcmd", "savebynamedescriptionstring", "savebynamesuccessstring",
        "savebynamereturnkey", "savebynamefocuslost", "editclicked", "disappeartime", "cleanup", "notify"}}}},
    {"nobox", "packages", {{K_LISTRESULT, {"getsubpaths"}}}},
    {"nobox", "packagewatcher", {{K_CANT, {"filechanged"}}}},
};

// MIDI and time: the port layer's settings messages are the lines of its
// settings files; its hooks and the time classes' notices are private.
const t_classkinds k_media[] = {
    {"nobox",
     "sysmidi",
     {{K_LONGLONG, {"enable", "outenable"}},
      {K_LIST, {"createinport", "createoutport", "deleteinport", "deleteoutport", "driver"}},
      {K_NONE, {"autosetup", "systemsetup", "revert", "pclose"}},
      {K_DEFSYM, {"driverselect"}},
      {K_CANT,
       {"notify", "getinports", "getoutports", "adddriver", "init", "uninit", "open", "updateobjects",
        "midisetup_invalidate", "reassignobjects"}}}},
    {"nobox", "itm", {{K_CANT, {"notify"}}}},
    {"nobox", "itm_interface", {}},
    {"nobox", "itm_clocksource", {}},
    {"nobox", "itmclock", {}},
    {"nobox", "time", {{K_CANT, {"getowner", "notify", "timesigchanged"}}}},
};

// The database classes: the layer calls their methods through pointers it
// fetched once.
const t_classkinds k_database[] = {
    {"nobox",
     "sqlite",
     {{K_CANT,
       {"execstring", "execbound", "getlastinsertid", "starttransaction", "endtransaction", "flush", "createview",
        "removeview"}}}},
    {"nobox", "sqlite_view", {{K_CANT, {"getresult"}}}},
    {"nobox",
     "sqlite_result",
     {{K_CANT,
       {"nextrecord", "reset", "clear", "numrecords", "numfields", "fieldnamebyindex", "valuebyindex"}}}},
};

// The settings messages whose arguments are typed one by one.
const std::map<std::string, std::vector<int>> k_sysmidi_settings = {
    {"abbrev", {A_SYM, A_LONG, A_LONG}},
    {"offset", {A_SYM, A_LONG, A_LONG}},
    {"portabbrev", {A_SYM, A_SYM, A_LONG}},
    {"portoffset", {A_SYM, A_SYM, A_LONG}},
    {"portenable", {A_SYM, A_LONG, A_DEFLONG}},
    {"mappingenable", {A_SYM, A_LONG, A_DEFLONG}},
    {"inportinfo", {A_SYM, A_SYM}},
    {"outportinfo", {A_SYM, A_SYM}},
    {"createport", {A_SYM, A_SYM}},
};

// Every message a class registers is in its table with that kind, and every
// message of the table is registered.
void expect_class_kinds(const t_classkinds &k, const std::map<std::string, std::vector<int>> &typed = {})
{
    // Looked up here although expect_kinds() does it again, because messages_of() below needs a
    // valid class and a failed assertion inside expect_kinds() would not stop this function.
    t_kivclass *c = find(k.ns, k.cls);
    ASSERT_NE(c, nullptr) << k.cls;
    // Flattens the groups into one name-to-kind map. A name written in two groups keeps the kind
    // of the later one, since the assignment overwrites.
    t_table table;
    for (const t_group &g : k.groups)
        for (const char *name : g.names)
            table[name] = g.kind;
    // Uses the strict mode, so every name in the groups has to be registered. A table for one of
    // these classes can therefore not run ahead of the code.
    expect_kinds(k.ns, k.cls, table);
    // Handles signatures that no t_kind expresses, by giving the codes directly. "portabbrev" must
    // read back as A_SYM, A_SYM, A_LONG; a missing message fails here as well, since its text is
    // "not registered".
    for (const auto &[name, want] : typed)
        EXPECT_EQ(text_of(registered(c, gensym(name.c_str()))), text_of(want))
            << k.cls << " \"" << name << "\"";
    // The reverse check: what the class holds must be known to the groups, to `typed` or to the
    // conventions. Together with the checks above, adding, dropping or retyping a listed message
    // in the class makes the test fail until the table follows.
    for (const std::string &m : messages_of(c)) {
        // Needed only as the output argument of convention(). A conventional name is accepted here
        // by its name, and the kind handed back is not compared.
        t_kind kind;
        if (!table.count(m) && !typed.count(m) && !convention(m, kind))
            ADD_FAILURE() << "no kind given for " << k.cls << " \"" << m << "\" "
                          << text_of(registered(c, gensym(m.c_str())));
    }
}

// Runs the two-way check over the drawing classes. A class that is missing fails on its own and
// the loop goes on to the next.
TEST(MessageKinds, TheDrawingObjectsHaveTheKindsOfTheirTables)
{
    for (const t_classkinds &k : k_drawing)
        expect_class_kinds(k);
}

// Same two-way check for collectives and projects, so a new message in one of these classes needs
// a row in k_projects before the test passes again.
TEST(MessageKinds, CollectivesAndProjectsHaveTheKindsOfTheirTables)
{
    for (const t_classkinds &k : k_projects)
        expect_class_kinds(k);
}

TEST(MessageKinds, TheMidiAndTimeClassesHaveTheKindsOfTheirTables)
{
    // Only "sysmidi" has messages with several typed arguments; the others get an empty map. The
    // name is wrapped in a std::string because == on two char pointers would compare addresses.
    // The map chosen here is a temporary that lives until the call returns, long enough for the
    // reference parameter.
    for (const t_classkinds &k : k_media)
        expect_class_kinds(k, std::string(k.cls) == "sysmidi" ? k_sysmidi_settings
                                                              : std::map<std::string, std::vector<int>>{});
}

// The database methods are fetched by name and called through pointers, so their rows are K_CANT
// and the check is again strict in both directions.
TEST(MessageKinds, TheDatabaseClassesHaveTheKindsOfTheirTables)
{
    for (const t_classkinds &k : k_database)
        expect_class_kinds(k);
}

// The web box: its own messages, then the box's; the find bar sends its
// events typed, so they take nothing.
const t_table k_jweb = {
    {"notify", K_CANT},
    {"patcherview_vis", K_CANT},
    {"patcherview_invis", K_CANT},
    {"newpatcherview", K_CANT},
    {"freepatcherview", K_CANT},
    {"paint", K_CANT},
    {"read", K_DEFSYM},
    {"readfile", K_DEFSYM},
    {"candropfiles", K_CANT},
    {"dropfiles", K_CANT},
    {"acceptsdrag_locked", K_CANT},
    {"acceptsdrag_unlocked", K_CANT},
    {"drag_drag", K_CANT},
    {"back", K_NONE},
    {"forward", K_NONE},
    {"reload", K_NONE},
    {"gethistory", K_NONE},
    {"writehistory", K_LIST},
    {"canback", K_CANT},
    {"canforward", K_CANT},
    {"cancut", K_CANT},
    {"cancopy", K_CANT},
    {"canpaste", K_CANT},
    {"canselectall", K_CANT},
    {"bcut", K_CANT},
    {"bcopy", K_CANT},
    {"bpaste", K_CANT},
    {"selectall", K_CANT},
    {"showfind", K_CANT},
    {"findnextclicked", K_NONE},
    {"findprevclicked", K_NONE},
    {"findtextchanged", K_NONE},
    {"findreturnkeypressed", K_NONE},
    {"finddoneclicked", K_NONE},
    {"find_enableselectall", K_CANT},
};

TEST(MessageKinds, TheWebBoxHasTheKindsOfItsTable)
{
    t_kivclass *c = find("box", "jweb");
    ASSERT_NE(c, nullptr);
    // Holds the web box's rows plus the common box rows that it does not define itself. It serves
    // only to recognise names in the loop at the end and is not used to compare kinds.
    t_table all = k_jweb;
    for (const auto &[name, kind] : k_box)
        if (!all.count(name))
            all[name] = kind;
    // Checks k_jweb and not the merged table: the web box must register all of its own messages,
    // while a common box message may be absent without a failure.
    expect_kinds("box", "jweb", k_jweb);
    // Finds messages registered by the web box that neither table nor the conventions know. A
    // common box message passes on its name alone here.
    for (const std::string &m : messages_of(c)) {
        t_kind kind;
        if (!all.count(m) && !convention(m, kind))
            ADD_FAILURE() << "no kind given for jweb \"" << m << "\" "
                          << text_of(registered(c, gensym(m.c_str())));
    }
}

// The operators' hover help: called by its pop-up, its boxes and its
// creator with raw arguments, shown with "vis"; its bubble and button are
// boxes that paint and take the mouse.
const t_classkinds k_helpover = {
    "nobox", "helpover", {{K_NONE, {"vis"}}, {K_CANT, {"patcherview_invis", "isvisible", "notify", "linkaction"}}}};

TEST(MessageKinds, TheHoverHelpAndItsBoxesHaveTheKindsOfTheirTables)
{
    // The help object itself is described completely, so it gets the strict check in both
    // directions. Its two boxes also carry common box messages and are handled separately below.
    expect_class_kinds(k_helpover);
    // Each box lists only the messages it has to register. "mousedown" of the button is in k_box
    // too, but listing it here makes it compulsory for that class.
    const std::pair<const char *, t_table> boxes[] = {
        {"helpoverui", {{"paint", K_CANT}}},
        {"tarn.button", {{"paint", K_CANT}, {"mousedown", K_CANT}, {"mouseup", K_CANT}}},
    };
    for (const auto &[cls, own] : boxes) {
        t_kivclass *c = find("box", cls);
        ASSERT_NE(c, nullptr) << cls;
        // Starts from the class's own rows and is filled up with the common ones, giving the set
        // of names that this box may register without being reported.
        t_table all = own;
        for (const auto &[name, kind] : k_box)
            if (!all.count(name))
                all[name] = kind;
        // Only the own rows are required and compared by kind; the loop after it merely looks for
        // names that are not in the merged table.
        expect_kinds("box", cls, own);
        for (const std::string &m : messages_of(c)) {
            t_kind kind;
            if (!all.count(m) && !convention(m, kind))
                ADD_FAILURE() << "no kind given for " << cls << " \"" << m << "\" "
                              << text_of(registered(c, gensym(m.c_str())));
        }
    }
}

} // namespace

namespace
{

// Guided tours: the guide, the stop view's holder, and the boxes of stop
// patchers (the masks and buttons with the box's own messages).
const t_classkinds k_tours[] = {
    {"box", "tourguide", {{K_NONE, {"bang"}}, {K_CANT, {"dblclick", "notify", "updatecommand"}}}},
    {"nobox",
     "tourholder",
     {{K_NONE, {"retain", "release", "bringtofront"}},
      {K_LIST, {"settitle"}},
      {K_CANT,
       {"vis", "invis", "getrect", "getpatcherrect", "setrect", "getdefaultfocuscomponent", "getcomponentpeer",
        "paintsbackground", "helpok", "setguide", "getcomponent", "notify"}}}},
    {"box", "tourpatcher", {{K_LIST, {"anything"}}}},
    {"box", "tourlistener", {{K_CANT, {"lineconnected", "linedisconnected"}}}},
};

// Just the messages that the mask must register itself. Common box messages are not repeated,
// because the test adds k_box when it looks for unknown names.
const t_table k_tourmask = {
    {"paint", K_CANT},
    {"mousedown", K_CANT},
    {"toolbarmousedown", K_CANT},
};

// The button is expected to handle presses and releases in two forms, "mousedown" and "mouseup" as
// well as "boxmousedown" and "boxmouseup". The last two and the enter and leave messages are not
// in k_box, so without these rows they would be reported as unknown.
const t_table k_tourbutton = {
    {"paint", K_CANT},      {"mousedown", K_CANT},    {"mouseup", K_CANT},    {"mouseenter", K_CANT},
    {"mouseleave", K_CANT}, {"boxmousedown", K_CANT}, {"boxmouseup", K_CANT},
};

// Treats the four classes in k_tours as completely described, and the mask and the button as boxes
// whose own rows are compulsory and whose common box messages are optional.
TEST(MessageKinds, TheToursClassesHaveTheKindsOfTheirTables)
{
    for (const t_classkinds &k : k_tours)
        expect_class_kinds(k);
    // The pairs hold pointers to the tables, so no map is copied and `own` has to be dereferenced
    // below. Deduction turns both literals into const char pointers, which gives the two pairs the
    // same type, as a braced list in a range-for needs.
    for (const auto &[cls, own] : {std::pair{"tourmask", &k_tourmask}, std::pair{"tourbutton", &k_tourbutton}}) {
        t_kivclass *c = find("box", cls);
        ASSERT_NE(c, nullptr) << cls;
        t_table all = *own;
        for (const auto &[name, kind] : k_box)
            if (!all.count(name))
                all[name] = kind;
        // Compares the own rows strictly before the search for unknown names, so a missing
        // "toolbarmousedown" on the mask is reported as not registered.
        expect_kinds("box", cls, *own);
        // A name outside the merged table that is not conventional either is a failure with its
        // codes printed, which is enough to add the row to the right table.
        for (const std::string &m : messages_of(c)) {
            t_kind kind;
            if (!all.count(m) && !convention(m, kind))
                ADD_FAILURE() << "no kind given for " << cls << " \"" << m << "\" "
                              << text_of(registered(c, gensym(m.c_str())));
        }
    }
}

} // namespace
