// The legacy font-number table, the import size scale and the conversion
// of text in legacy encodings. Old patcher formats name fonts by a classic
// numbering; the table gives their families and back.

#include "kernel/object/attributes_internal.h"
#include "kiv.h"
#include "kiv_fontinfo.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <deque>
#include <iconv.h>
#include <mutex>
#include <string>
#include <unordered_map>

// Keeps two lookups over one set of font records, number to family and family to number, and
// converts text in legacy encodings to UTF-8 through iconv. fontinfo_init fills the lookups under
// s_lock, and fontinfo_add puts later entries on top of them. fontinfo_init has to run first,
// because fontinfo_add creates the tables and fontinfo_init returns as soon as both lookups exist.
// The conversion is layered: fontinfo_reconverthandle calls fontinfo_reconvert, which calls
// fontinfo_convert, which picks an iconv name from k_encodings and runs convert_with_fallbacks.
// Text comes back in a new zero-terminated sysmem block that the caller frees.
double g_kiv_importfontscale = 1.0;

namespace
{

// Guards the three table pointers below and what they point to. Functions whose names end in
// _locked expect the caller to hold it and must not take it themselves, since a std::mutex cannot
// be locked twice by one thread.
std::mutex s_lock;
// Both tables share the records, which are never freed: a caller may hold
// a record's name while another thread adds a number. Every record stays in
// s_records, also the ones that later records replaced in both tables.
std::deque<t_fontinfo> *s_records;
// Points to the latest record added for a number; adding the number again redirects the entry.
std::unordered_map<int32_t, t_fontinfo *> *s_bynumber;
// Points to the latest record added for a name key, so a family with several numbers answers with
// the one added last.
std::unordered_map<std::string, t_fontinfo *> *s_byname;
char s_checkencoding = 1;

// The name key: the first 1,023 bytes, lower-cased (bytes of multi-byte
// characters are left as they are).
std::string name_key(const char *name)
{
    // Room for the key and one spare byte. Two names that differ only after the cut share a key,
    // so the later one takes over the entry in s_byname.
    char buf[FONTINFO_NAMEMAX];
    size_t n = 0;
    for (; name[n] && n < sizeof(buf) - 1; n++) {
        // The unsigned type keeps bytes above 127 out of the A to Z test, and the arithmetic does
        // not depend on the locale as tolower would.
        const unsigned char c = (unsigned char)name[n];
        buf[n] = (char)(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    // The length is passed along because buf is never terminated. An empty name gives an empty
    // key.
    return std::string(buf, n);
}

// Creates whichever table is still absent. The caller holds s_lock.
void tables_make_locked()
{
    if (!s_bynumber)
        s_bynumber = new std::unordered_map<int32_t, t_fontinfo *>;
    if (!s_byname)
        s_byname = new std::unordered_map<std::string, t_fontinfo *>;
    if (!s_records)
        s_records = new std::deque<t_fontinfo>;
}

// Enters one pairing in both directions. The caller holds s_lock and has checked that family and
// its name are not null. An older record for the same number or name loses only the entry that is
// overwritten: after 3 goes from Arial to Geneva, the name Arial still leads to its own latest
// record.
void add_locked(int16_t number, t_symbol *family)
{
    tables_make_locked();
    // A deque does not move its elements when it grows at the end, so the pointers held by both
    // maps stay valid. A vector would break them on reallocation.
    t_fontinfo *rec = &s_records->emplace_back(t_fontinfo{family, number, nullptr, nullptr});
    (*s_bynumber)[number] = rec;
    (*s_byname)[name_key(family->name)] = rec;
}

struct t_builtin {
    int16_t number;
    const char *name;
};

// The numbers that are not "Arial", in order.
const t_builtin k_named[] = {
    {2, "Times New Roman"},
    {4, "Courier New"},
    {5, "Times New Roman"},
    {6, "Times New Roman"},
    {7, "Times New Roman"},
    {8, "Times New Roman"},
    {9, "Times New Roman"},
    {11, "Wingdings"},
    {12, "Baskerville Old Face"},
    {20, "Times New Roman"},
    {22, "Courier New"},
    {23, "Symbol"},
    {24, "Wingdings"},
    {128, "MS Serif"},
    {129, "Baskerville Old Face"},
    {130, "MS Serif"},
    {131, "MS Sans Serif"},
    {132, "MS Sans Serif"},
    {133, "MS Sans Serif"},
    {134, "Courier"},
    {135, "Modern"},
    {136, "Roman"},
    {137, "Script"},
    {138, "Terminal"},
    {140, "Times New Roman"},
    {141, "Courier New"},
    {142, "@Arial Unicode MS"},
    {143, "@MS Mincho"},
    {144, "ADMUI3Lg"},
    {145, "ADMUI3Sm"},
    {146, "Agency FB"},
    {147, "Algerian"},
    {148, "Arial Black"},
    {149, "Arial Narrow"},
    {150, "Arial Rounded MT Bold"},
    {151, "Arial Unicode MS"},
    {152, "Baskerville Old Face"},
    {153, "Bauhaus 93"},
    {154, "Bell MT"},
    {155, "Berlin Sans FB"},
    {156, "Berlin Sans FB Demi"},
    {157, "Bernard MT Condensed"},
    {158, "Blackadder ITC"},
    {159, "Bodoni MT"},
    {160, "Bodoni MT Black"},
    {161, "Bodoni MT Condensed"},
    {162, "Bodoni MT Poster Compressed"},
    {163, "Book Antiqua"},
    {164, "Bookman Old Style"},
    {165, "Bookshelf Symbol 7"},
    {166, "Bradley Hand ITC"},
    {167, "Britannic Bold"},
    {168, "Broadway"},
    {169, "Brush Script MT"},
    {170, "Calibri"},
    {171, "Californian FB"},
    {172, "Calisto MT"},
    {173, "Cambria"},
    {174, "Cambria Math"},
    {175, "Candara"},
    {176, "Castellar"},
    {177, "Centaur"},
    {178, "Century"},
    {179, "Century Gothic"},
    {180, "Century Schoolbook"},
    {181, "Chiller"},
    {182, "Colonna MT"},
    {183, "Comic Sans MS"},
    {184, "Consolas"},
    {185, "Constantia"},
    {186, "Cooper Black"},
    {187, "Copperplate Gothic Bold"},
    {188, "Copperplate Gothic Light"},
    {189, "Corbel"},
    {190, "Curlz MT"},
    {191, "Edwardian Script ITC"},
    {192, "Elephant"},
    {193, "Engravers MT"},
    {194, "Eras Bold ITC"},
    {195, "Eras Demi ITC"},
    {196, "Eras Light ITC"},
    {197, "Eras Medium ITC"},
    {198, "Estrangelo Edessa"},
    {199, "Felix Titling"},
    {200, "Fixedsys"},
    {201, "Footlight MT Light"},
    {202, "Forte"},
    {203, "Franklin Gothic Book"},
    {204, "Franklin Gothic Demi"},
    {205, "Franklin Gothic Demi Cond"},
    {206, "Franklin Gothic Heavy"},
    {207, "Franklin Gothic Medium"},
    {208, "Franklin Gothic Medium Cond"},
    {209, "Freestyle Script"},
    {210, "French Script MT"},
    {211, "Garamond"},
    {212, "Gautami"},
    {213, "Georgia"},
    {214, "Gigi"},
    {215, "Gill Sans MT"},
    {216, "Gill Sans MT Condensed"},
    {217, "Gill Sans MT Ext Condensed Bold"},
    {218, "Gill Sans Ultra Bold"},
    {219, "Gill Sans Ultra Bold Condensed"},
    {220, "Gloucester MT Extra Condensed"},
    {221, "Goudy Old Style"},
    {222, "Goudy Stout"},
    {223, "Haettenschweiler"},
    {224, "Harlow Solid Italic"},
    {225, "Harrington"},
    {226, "High Tower Text"},
    {227, "Impact"},
    {228, "Imprint MT Shadow"},
    {229, "Informal Roman"},
    {230, "Jokerman"},
    {231, "Juice ITC"},
    {232, "Kartika"},
    {233, "Kristen ITC"},
    {234, "Kunstler Script"},
    {235, "Latha"},
    {236, "Lucida Bright"},
    {237, "Lucida Calligraphy"},
    {238, "Lucida Console"},
    {239, "Lucida Fax"},
    {240, "Lucida Handwriting"},
    {241, "Lucida Sans"},
    {242, "Lucida Sans Typewriter"},
    {243, "Lucida Sans Unicode"},
    {244, "Magneto"},
    {245, "Maiandra GD"},
    {246, "Mangal"},
    {247, "Marlett"},
    {248, "Matura MT Script Capitals"},
    {249, "Microsoft Sans Serif"},
    {250, "Mistral"},
    {251, "Modern No. 20"},
    {252, "Monotype Corsiva"},
    {253, "MS Mincho"},
    {254, "MS Outlook"},
    {255, "MS Reference Sans Serif"},
    {256, "MS Reference Specialty"},
    {257, "MT Extra"},
    {258, "MV Boli"},
    {259, "Myriad Condensed Web"},
    {260, "Myriad Web"},
    {261, "Myriad Web Pro"},
    {262, "Myriad Web Pro Condensed"},
    {263, "Niagara Engraved"},
    {264, "Niagara Solid"},
    {265, "OCR A Extended"},
    {266, "Old English Text MT"},
    {267, "Onyx"},
    {268, "Palace Script MT"},
    {269, "Palatino Linotype"},
    {270, "Papyrus"},
    {271, "Parchment"},
    {272, "Perpetua"},
    {273, "Perpetua Titling MT"},
    {274, "Playbill"},
    {275, "Poor Richard"},
    {276, "Pristina"},
    {277, "Raavi"},
    {278, "Rage Italic"},
    {279, "Ravie"},
    {280, "Rockwell"},
    {281, "Rockwell Condensed"},
    {282, "Rockwell Extra Bold"},
    {283, "Script MT Bold"},
    {284, "Segoe UI"},
    {285, "Showcard Gothic"},
    {286, "Shruti"},
    {287, "Small Fonts"},
    {288, "Snap ITC"},
    {289, "Stencil"},
    {290, "Sydnie"},
    {291, "Sylfaen"},
    {292, "System"},
    {293, "Tahoma"},
    {294, "Tempus Sans ITC"},
    {295, "Trebuchet MS"},
    {296, "Tunga"},
    {297, "Tw Cen MT"},
    {298, "Tw Cen MT Condensed"},
    {299, "Tw Cen MT Condensed Extra Bold"},
    {300, "Verdana"},
    {301, "Viner Hand ITC"},
    {302, "VisualUI"},
    {303, "Vivaldi"},
    {304, "Vladimir Script"},
    {305, "Vrinda"},
    {306, "Webdings"},
    {307, "Wide Latin"},
    {308, "Wingdings 2"},
    {309, "Wingdings 3"},
    {310, "WST_Czec"},
    {311, "WST_Engl"},
    {312, "WST_Fren"},
    {313, "WST_Germ"},
    {314, "WST_Ital"},
    {315, "WST_Span"},
    {12077, "Arial Black"},
};

// ---------------------------------------------------------------- legacy text encodings
// The classic encoding numbers (their low 16 bits) and the C library's
// converter names. Where the C library has no converter of a classic
// encoding, the standard encoding it was built on stands in (the classic
// Japanese, Korean and Chinese encodings are extensions of these).
struct t_encodingname {
    uint16_t code;
    const char *iconvname;
};

// Searched from the top for an exact code. Several codes may share one converter, as 0x0001 and
// 0x0A01 both use SHIFT_JIS. A code that is not listed counts as unsupported.
const t_encodingname k_encodings[] = {
    {0x0000, "MACINTOSH"},
    {0x0001, "SHIFT_JIS"},
    {0x0002, "BIG5"},
    {0x0003, "EUC-KR"},
    {0x0007, "MAC-CYRILLIC"},
    {0x0019, "EUC-CN"},
    {0x001D, "MAC-CENTRALEUROPE"},
    {0x0025, "MAC-IS"},
    {0x0098, "MACUKRAINIAN"},
    {0x0100, "UTF-16"},
    {0x0201, "ISO-8859-1"},
    {0x0202, "ISO-8859-2"},
    {0x0203, "ISO-8859-3"},
    {0x0204, "ISO-8859-4"},
    {0x0205, "ISO-8859-5"},
    {0x0206, "ISO-8859-6"},
    {0x0207, "ISO-8859-7"},
    {0x0208, "ISO-8859-8"},
    {0x0209, "ISO-8859-9"},
    {0x020A, "ISO-8859-10"},
    {0x020B, "ISO-8859-11"},
    {0x020D, "ISO-8859-13"},
    {0x020E, "ISO-8859-14"},
    {0x020F, "ISO-8859-15"},
    {0x0210, "ISO-8859-16"},
    {0x0400, "CP437"},
    {0x0405, "CP737"},
    {0x0406, "CP775"},
    {0x0410, "CP850"},
    {0x0412, "CP852"},
    {0x0413, "CP855"},
    {0x0414, "CP857"},
    {0x0415, "CP860"},
    {0x0416, "CP861"},
    {0x0417, "CP862"},
    {0x0418, "CP863"},
    {0x0419, "CP864"},
    {0x041A, "CP865"},
    {0x041B, "CP866"},
    {0x041C, "CP869"},
    {0x041D, "CP874"},
    {0x0420, "CP932"},
    {0x0421, "CP936"},
    {0x0422, "CP949"},
    {0x0423, "CP950"},
    {0x0500, "CP1252"},
    {0x0501, "CP1250"},
    {0x0502, "CP1251"},
    {0x0503, "CP1253"},
    {0x0504, "CP1254"},
    {0x0505, "CP1255"},
    {0x0506, "CP1256"},
    {0x0507, "CP1257"},
    {0x0508, "CP1258"},
    {0x0510, "JOHAB"},
    {0x0600, "US-ASCII"},
    {0x0631, "GBK"},
    {0x0632, "GB18030"},
    {0x0820, "ISO-2022-JP"},
    {0x0840, "ISO-2022-KR"},
    {0x0920, "EUC-JP"},
    {0x0930, "EUC-CN"},
    {0x0931, "EUC-TW"},
    {0x0940, "EUC-KR"},
    {0x0A01, "SHIFT_JIS"},
    {0x0A02, "KOI8-R"},
    {0x0A03, "BIG5"},
    {0x0A05, "HZ"},
    {0x0A06, "BIG5-HKSCS"},
    {0x0A08, "KOI8-U"},
};

// Returns the iconv name for an encoding number, or null if the table has none.
const char *encoding_name(long encoding)
{
    // Bits above the low 16 are dropped before the search: 0x00010500 becomes 0x0500 and gives
    // CP1252, while -1 becomes 0xFFFF, which has no entry.
    const uint16_t code = (uint16_t)(encoding & 0xFFFF);
    for (const auto &e : k_encodings)
        if (e.code == code)
            return e.iconvname;
    return nullptr;
}

// Three bytes of UTF-8 and the terminator of the literal, so the copy below uses sizeof minus 1.
const char k_replacement[] = "\xEF\xBF\xBD"; // U+FFFD

// Grows the output block so that at least `need` more bytes fit.
bool grow(char **block, size_t *capacity, char **out, size_t need)
{
    // The write position is kept as an offset, because a resize may move the block and leave the
    // old pointer dangling.
    const size_t used = (size_t)(*out - *block);
    size_t cap = *capacity;
    // Doubles until the free part is large enough. With capacity 8, 6 bytes used and 4 needed, 2
    // are free, so the capacity becomes 16 and 10 are free. The capacity must not be 0 on entry,
    // or doubling would never end.
    while (cap - used < need) {
        // Below this bound the doubled value still fits in the long that sysmem_resizeptr takes.
        if (cap > (size_t)LONG_MAX / 2)
            return false;
        cap *= 2;
    }
    if (cap == *capacity)
        return true;
    char *nb = (char *)sysmem_resizeptr(*block, (long)cap);
    // Nothing has been changed for the caller yet, so *block is still the caller's to free.
    if (!nb)
        return false;
    *block = nb;
    *out = nb + used;
    *capacity = cap;
    // The caller has to compute its count of free output bytes again, as only block, position and
    // capacity are updated here.
    return true;
}

// Converts with fallbacks: a byte sequence the encoding does not define
// becomes U+FFFD, and the conversion goes on with the next byte.
long convert_with_fallbacks(iconv_t cd, const char *text, size_t length, char **block, size_t *outlen)
{
    // Four output bytes for each input byte is the first estimate, not a limit; the loop grows the
    // block when it falls short. The caller keeps length within LONG_MAX / 4 so that the product
    // fits a long. Empty text still gets 4 bytes, which keeps the capacity above 0 for grow.
    size_t capacity = length > 0 ? length * 4 : 4;
    *block = (char *)sysmem_newptr((long)capacity);
    if (!*block)
        return FONTINFO_ERR_NOMEMORY;
    // iconv takes a non-const pointer to its input position, but it only moves the position and
    // does not write to the text.
    char *in = const_cast<char *>(text);
    size_t inleft = length;
    char *out = *block;
    size_t outleft = capacity;
    bool fallbacks = false;
    for (;;) {
        // iconv advances in and out and lowers both counts, so each pass resumes where the last
        // one stopped. When no input is left, as with empty text or after a replacement took the
        // last bytes, the null input asks iconv to write any closing sequence and return to its
        // initial state.
        const size_t r =
            inleft ? iconv(cd, &in, &inleft, &out, &outleft) : iconv(cd, nullptr, nullptr, &out, &outleft);
        if (r != (size_t)-1) {
            if (inleft == 0) {
                // A successful iconv call returns the number of characters it converted in a
                // non-reversible way.
                if (r > 0)
                    fallbacks = true; // characters the converter approximated
                break;
            }
            continue;
        }
        if (errno == E2BIG) {
            // Asking for more than half the capacity forces a real enlargement when the block is
            // nearly full. With capacity 4 and all 4 bytes used, the need is 18, so the capacity
            // goes over 8 and 16 to 32.
            if (!grow(block, &capacity, &out, capacity / 2 + 16)) {
                // On every error path the block is released here, so the caller must not free
                // *block after an error status.
                sysmem_freeptr(*block);
                return FONTINFO_ERR_NOMEMORY;
            }
            outleft = capacity - (size_t)(out - *block);
            continue;
        }
        // Only a bad or an incomplete sequence can be replaced. Another error would come back on
        // each pass, so the conversion ends.
        if (errno != EILSEQ && errno != EINVAL) {
            sysmem_freeptr(*block);
            return FONTINFO_ERR_UNSUPPORTEDENCODING;
        }
        // An undefined sequence, or one cut off by the end of the text.
        if (!grow(block, &capacity, &out, sizeof(k_replacement))) {
            sysmem_freeptr(*block);
            return FONTINFO_ERR_NOMEMORY;
        }
        // Counted afresh, since grow may have enlarged the block.
        outleft = capacity - (size_t)(out - *block);
        std::memcpy(out, k_replacement, sizeof(k_replacement) - 1);
        out += sizeof(k_replacement) - 1;
        outleft -= sizeof(k_replacement) - 1;
        fallbacks = true;
        if (errno == EINVAL) {
            in += inleft;
            // A sequence cut off by the end of the text gives one U+FFFD for all its bytes. In
            // SHIFT_JIS, the bytes A, B and a lone lead byte 0x82 give AB and one U+FFFD, 5 bytes
            // in all.
            inleft = 0;
        } else {
            // Skipping a single byte lets a valid character that starts at the next byte still be
            // converted. A longer undefined run can therefore give several U+FFFD in a row.
            in++;
            inleft--;
        }
        // Matters for encodings with shift states, such as ISO-2022-JP: the bytes after the damage
        // are read from the initial state until the next escape sequence.
        iconv(cd, nullptr, nullptr, nullptr, nullptr); // back to the initial shift state
    }
    *outlen = (size_t)(out - *block);
    // Both values mean that *block and *outlen hold a complete result.
    return fallbacks ? FONTINFO_STATUS_USEDFALLBACKS : 0;
}

// ---------------------------------------------------------------- receiver messages
void receiver_fontinfo(t_object *x, t_atom_long number, t_symbol *family)
{
    fontinfo_add(x, number, family);
}

long receiver_make(t_object *x, t_symbol *s)
{
    return fontinfo_makefile(x, s);
}

long receiver_makecode(t_object *x, t_symbol *s)
{
    return fontinfo_makecode(x, s);
}

} // namespace

// Fills the tables once; a later call finds both lookups and leaves the entries alone, including
// those added since. Numbers 0 to 315 all get a family, and the order of the additions decides
// which number a shared family name reports.
void fontinfo_init(void)
{
    std::lock_guard<std::mutex> g(s_lock);
    if (s_bynumber && s_byname)
        return;
    t_symbol *arial = gensym("Arial");
    // Index of the next unused entry of k_named. The walk compares only this one entry with n, so
    // k_named has to stay sorted by number. Numbers 0 and 1 become Arial, 2 matches the first
    // entry and becomes Times New Roman, 3 becomes Arial and 4 matches Courier New.
    size_t next = 0;
    for (int32_t n = 0; n <= 315; n++) {
        if (next < sizeof(k_named) / sizeof(k_named[0]) && k_named[next].number == n)
            add_locked((int16_t)n, gensym(k_named[next++].name));
        else
            add_locked((int16_t)n, arial);
    }
    // Entries above 315 are left for this loop. Number 12077 is also Arial Black, and since it is
    // added after 148, looking up that name gives 12077.
    for (; next < sizeof(k_named) / sizeof(k_named[0]); next++)
        add_locked(k_named[next].number, gensym(k_named[next].name));
    // Replaces the Arial that the loop gave number 3. The name Arial is not affected, as its
    // latest record is the one for 139.
    add_locked(3, gensym("Geneva"));
}

// Adds a pairing or replaces an existing one; bad input is reported and changes nothing. The first
// parameter is the receiving object and is not used.
void fontinfo_add(void *, t_atom_long number, t_symbol *family)
{
    if (!family || !family->name) {
        error("fontinfo: no font name");
        return;
    }
    // The records hold 16-bit numbers, so the test comes before the cast: 65539 would otherwise
    // wrap to 3 and replace that entry.
    if (number < INT16_MIN || number > INT16_MAX) {
        error("fontinfo: font number %lld out of range", (long long)number);
        return;
    }
    std::lock_guard<std::mutex> g(s_lock);
    add_locked((int16_t)number, family);
}

// Never returns an empty table name: an unknown number, an empty family name or a call before the
// tables exist all give Arial.
t_symbol *fontinfo_getname(short number)
{
    {
        std::lock_guard<std::mutex> g(s_lock);
        if (s_bynumber) {
            auto it = s_bynumber->find(number);
            if (it != s_bynumber->end() && it->second->name && it->second->name->name[0])
                return it->second->name;
        }
    }
    // The classic fonts of the system the numbering came from do not exist
    // here, so there is nothing further to ask.
    return gensym("Arial");
}

// The search ignores the case of ASCII letters, because the key is built by name_key just as it
// was on adding. The result is -1 if the family is null, is not in the table or the tables do not
// exist yet. Times New Roman gives 140 after fontinfo_init, the last of its numbers.
short fontinfo_getnumber(t_symbol *family)
{
    if (!family || !family->name)
        return -1;
    std::lock_guard<std::mutex> g(s_lock);
    if (!s_bynumber || !s_byname)
        return -1;
    auto it = s_byname->find(name_key(family->name));
    if (it == s_byname->end())
        return -1;
    return it->second->number;
}

// With a scale of 1.5 a size of 12 becomes 18. The result is not rounded.
double fontinfo_getsize(double size)
{
    return size * g_kiv_importfontscale;
}

void fontinfo_setimportfontscale(double scale)
{
    // isfinite turns away NaN and the infinities, the second test zero and negative values. A
    // rejected scale leaves the previous one in force.
    if (!std::isfinite(scale) || !(scale > 0)) {
        error("importfontscale: the scale must be a number above 0");
        return;
    }
    g_kiv_importfontscale = scale;
}

// 0 is the code that k_encodings maps to MACINTOSH.
long fontinfo_getencoding(void)
{
    return 0;
}

long fontinfo_makefile(void *, t_symbol *)
{
    return 0;
}

long fontinfo_makecode(void *, t_symbol *)
{
    return 0;
}

char fontinfo_prefcheckencoding(void)
{
    return s_checkencoding;
}

// Stores the value as given, without reducing it to 0 or 1. The conversion functions here do not
// consult it.
void fontinfo_setprefcheckencoding(char on)
{
    s_checkencoding = on;
}

// Converts length bytes to UTF-8. A status of 0 or FONTINFO_STATUS_USEDFALLBACKS means *result
// holds a new block that the caller frees with sysmem_freeptr; with any other status *result is
// left untouched. The length of the result is not reported, so callers find it by the terminator.
long fontinfo_convert(void *x, const char *text, long length, long encoding, char **result)
{
    long status;
    char *block = nullptr;
    size_t outlen = 0;
    // Null text is accepted only with length 0. The upper bound protects the fourfold size
    // computed in convert_with_fallbacks.
    if (!result || (!text && length != 0) || length < 0 ||
        (unsigned long)length > (unsigned long)LONG_MAX / 4) {
        status = -50; // a bad argument, in the converter's own numbering
    } else if (const char *name = encoding_name(encoding)) {
        iconv_t cd = iconv_open("UTF-8", name);
        // A name in the table is no guarantee: iconv_open fails if the installed library has no
        // such converter.
        if (cd == (iconv_t)-1) {
            status = FONTINFO_ERR_UNSUPPORTEDENCODING;
        } else {
            status = convert_with_fallbacks(cd, text ? text : "", (size_t)length, &block, &outlen);
            iconv_close(cd);
        }
    } else {
        status = FONTINFO_ERR_UNSUPPORTEDENCODING;
    }
    // Nothing needs freeing here: block is either still null or was released by
    // convert_with_fallbacks.
    if (status != 0 && status != FONTINFO_STATUS_USEDFALLBACKS) {
        object_error((t_object *)x, "error %ld converting text", status);
        return status;
    }
    // Trims the generous estimate to the real size and makes room for the terminator, which the
    // conversion itself does not write or count.
    char *shrunk = (char *)sysmem_resizeptr(block, (long)outlen + 1);
    if (!shrunk) {
        sysmem_freeptr(block);
        object_error((t_object *)x, "error %ld converting text", (long)FONTINFO_ERR_NOMEMORY);
        return FONTINFO_ERR_NOMEMORY;
    }
    shrunk[outlen] = 0;
    *result = shrunk;
    return status;
}

// Repairs text that was decoded as Mac Roman although its bytes were in another encoding: going
// back to Mac Roman recovers the bytes, which are then decoded properly. The CP1252 byte 0xE9,
// taken for Mac Roman, shows as È; with encoding 0x0500 it turns back into 0xE9 and then into é.
long fontinfo_reconvert(void *x, const char *text, long length, long encoding, char **result)
{
    if (!text || length < 0 || !result)
        return -1;
    long macbytes = 0;
    char *mac = charset_utf8tomacroman(text, length, &macbytes);
    if (!mac)
        return -1;
    long status = fontinfo_convert(x, mac, macbytes, encoding, result);
    // The intermediate bytes are freed whatever the status, as the result is a block of its own.
    sysmem_freeptr(mac);
    return status;
}

// Replaces the text in the handle by its reconverted form and resizes the handle to fit. If the
// conversion fails, the handle keeps its old text, because the new text is built in a separate
// block.
long fontinfo_reconverthandle(void *x, t_handle h, long encoding)
{
    if (!h || !*h)
        return -1;
    long size = sysmem_handlesize(h);
    // The handle's text ends at its first zero byte or at its end.
    const char *p = *h;
    // strnlen stops at the handle's size, so a handle without a zero byte is not read past its
    // end.
    long length = (long)strnlen(p, (size_t)size);
    // The lock keeps *h in place while the conversion reads from it. The previous state is put
    // back afterwards, so a handle the caller had locked stays locked.
    const long wasLocked = sysmem_lockhandle(h, 1);
    char *converted = nullptr;
    long status = fontinfo_reconvert(x, *h, length, encoding, &converted);
    sysmem_lockhandle(h, wasLocked);
    if (status != 0 && status != FONTINFO_STATUS_USEDFALLBACKS)
        return status;
    // Includes the terminator: a lone é is 2 bytes in UTF-8, so the handle becomes 3 bytes long.
    const long n = (long)strlen(converted) + 1;
    if (sysmem_resizehandle(h, n) != 0) {
        sysmem_freeptr(converted);
        return FONTINFO_ERR_NOMEMORY;
    }
    // *h is read again here because the resize may have moved the data; the pointer p from before
    // must not be used.
    std::memcpy(*h, converted, (size_t)n);
    sysmem_freeptr(converted);
    return status;
}

// Binds the messages to their handlers on the given class; a null class is ignored. The argument
// types listed for a message have to agree with the handler's parameters after the object, and 0
// ends each list. A message "fontinfo 3 Geneva" reaches receiver_fontinfo with the number 3 and
// the symbol Geneva.
void fontinfo_receivermethods(t_kivclass *c)
{
    if (!c)
        return;
    class_addmethod(c, as_method(receiver_fontinfo), "fontinfo", A_LONG, A_SYM, 0);
    class_addmethod(c, as_method(receiver_make), "fontinfomake", A_SYM, 0);
    class_addmethod(c, as_method(receiver_makecode), "fontinfomakecode", A_SYM, 0);
    class_addmethod(c, as_method(fontmap_add), "fontmap", A_SYM, A_SYM, 0);
    class_addmethod(c, as_method(fontmap_addgeneric), "genericfontmap", A_SYM, A_SYM, 0);
    class_addmethod(c, as_method(fontmap_addsave), "savefontmap", A_SYM, A_SYM, 0);
    class_addmethod(c, as_method(fontmap_addsavegeneric), "genericsavefontmap", A_SYM, A_SYM, 0);
}
