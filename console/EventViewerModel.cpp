/*
 * Turns the rows of a console's store into an indexed list for a view: filtered, measured and
 * given a line count at the current width. Rows come in through addNewRows, which walks the store
 * from filteredCount on, asks performFilter about each and hands the accepted ones to add. The
 * vectors rows and lines run in parallel, and the index the getters take is a position in them,
 * not in the store. Text widths are cached by row and outlive a change of width, while line counts
 * are worked out again from them. Colours come from the box, with fixed fallbacks when there is
 * none.
 */
#include "console/EventViewerModel.h"

#include "kernel/console/kivwindow.h"
#include "kernel/console/postseams.h"
#include "console/kivviewerbox.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

juce::Colour colour(const t_jrgba &c)
{
    return juce::Colour::fromFloatRGBA(float(c.red), float(c.green), float(c.blue), float(c.alpha));
}

// A null pointer gives an empty string, so optional texts can be passed unchecked.
juce::String utf8(const char *s)
{
    return s ? juce::String::fromUTF8(s) : juce::String();
}

// The width of a text in a font, line by line: the widest line.
float textWidth(const juce::Font &f, const juce::String &text)
{
    if (!text.containsChar('\n'))
        return f.getStringWidthFloat(text);
    float widest = 0;
    juce::StringArray parts;
    parts.addTokens(text, "\n", "");
    for (const juce::String &line : parts)
        widest = std::max(widest, f.getStringWidthFloat(line));
    return widest;
}

// Counts characters, not bytes: "é\nabc" gives 3, although its first line takes two bytes. A null
// text gives 0.
int longestLineLength(const char *text)
{
    int longest = 0, current = 0;
    for (const char *p = text; p && *p; ++p) {
        if (*p == '\n') {
            longest = std::max(longest, current);
            current = 0;
        } else if ((static_cast<unsigned char>(*p) & 0xC0) != 0x80) {
            ++current;
        }
    }
    // The last line has no line feed to close it, so it is compared here.
    return std::max(longest, current);
}

// "a\nb" gives 1, so the number of lines is one more than the result.
int lineFeeds(const char *text)
{
    int n = 0;
    for (const char *p = text; p && *p; ++p)
        n += *p == '\n';
    return n;
}

// Case-insensitive for ASCII letters; other bytes must be equal.
bool containsAsciiFold(const char *hay, const std::string &needle)
{
    // Must come before needle[0] is taken as the first character to look for.
    if (needle.empty())
        return true;
    // Only the row's side is folded: the needle must already be in lower case, as setTextFilter
    // makes it.
    const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : char(c); };
    const char first = needle[0];
    for (const char *p = hay; *p; ++p) {
        if (lower(static_cast<unsigned char>(*p)) != first)
            continue;
        // The test of p[i] ends the comparison at the terminator, so a needle longer than the rest
        // of hay is not read past its end.
        size_t i = 1;
        while (i < needle.size() && p[i] && lower(static_cast<unsigned char>(p[i])) == needle[i])
            ++i;
        if (i == needle.size())
            return true;
    }
    return false;
}

bool contains(const std::vector<t_object *> &list, t_object *x)
{
    return std::find(list.begin(), list.end(), x) != list.end();
}

} // namespace

KivWindowEventViewerModel::KivWindowEventViewerModel(t_kivwindow *c, t_kivviewerbox *b) : console(c), box(b)
{
    double size = 10;
    t_symbol *name = gensym("Arial");
    if (box) {
        size = box->b.fontsize > 0 ? box->b.fontsize : 10;
        if (box->b.fontname && box->b.fontname->name[0])
            name = box->b.fontname;
    }
    setFont(juce::Font(juce::String::fromUTF8(name->name), float(size), juce::Font::plain));
    // The first rows are added only now, so they are measured with the font set above. During
    // setFont the list was still empty.
    filterChanged();
}

// Only the compiled expression belongs to the model; the console, the box and the rows are
// borrowed.
KivWindowEventViewerModel::~KivWindowEventViewerModel()
{
    if (regex)
        object_free(&regex->ob);
}

// An index outside the list gives null, so a view that asks for a row already gone gets a fallback
// from the getters.
Postrow *KivWindowEventViewerModel::rowAt(int index) const
{
    return index >= 0 && size_t(index) < rows.size() ? rows[size_t(index)] : nullptr;
}

// Also renews the count that getCachedNumRows returns, which may lag behind rows until this is
// called again.
void KivWindowEventViewerModel::getNumRows(int &count)
{
    count = static_cast<int>(rows.size());
    cachedRowCount = count;
}

void KivWindowEventViewerModel::getDataForRow(int index, juce::String &device, juce::String &name,
                                              juce::String &text)
{
    const Postrow *row = rowAt(index);
    if (!row) {
        // The caller's strings are emptied too, so nothing of an earlier row stays in them.
        device = name = text = {};
        return;
    }
    device = row->devicename ? utf8(row->devicename->name) : juce::String();
    name = utf8(postrow_refnametext(row));
    text = utf8(row->text);
}

void KivWindowEventViewerModel::getBadgeForRow(int index, long &badge)
{
    const Postrow *row = rowAt(index);
    badge = row ? long(row->tag) : 0;
}

// A row that does not exist still counts as one line.
int KivWindowEventViewerModel::getLinesForRow(int index)
{
    return index >= 0 && size_t(index) < lines.size() ? lines[size_t(index)] : 1;
}

void KivWindowEventViewerModel::getBackgroundRowColor(int index, juce::Colour &c)
{
    t_jrgba rgba{1, 1, 1, 1};
    if (box)
        kivviewerbox_background(box, index, &rgba);
    c = colour(rgba);
}

void KivWindowEventViewerModel::getSelectedBackgroundRowColor(int index, juce::Colour &c)
{
    if (!box) {
        c = juce::Colours::lightblue;
        return;
    }
    c = colour(box->selectionbg);
    // Odd rows are lightened a little, which keeps the stripes visible through a selection.
    if (index % 2)
        c = c.brighter(0.05f);
    // Without focus the alpha becomes 0.5, whatever the attribute's own alpha was.
    if (!box->focused)
        c = c.withAlpha(0.5f);
}

void KivWindowEventViewerModel::getBackgroundColor(juce::Colour &c)
{
    c = box ? colour(box->bgcolor) : juce::Colours::white;
}

void KivWindowEventViewerModel::getTextRowColor(int index, juce::Colour &c)
{
    t_jrgba rgba{0, 0, 0, 1};
    if (box)
        kivviewerbox_textcolor(box, index, &rgba);
    c = colour(rgba);
}

// The hover colour is given only while the row's object is alive; a row that outlived its object
// keeps the normal colour even under the mouse.
void KivWindowEventViewerModel::getObjectTextColor(int index, bool hilite, juce::Colour &c)
{
    t_jrgba normal{0, 0, 0, 1}, lit{0, 0, 0, 1};
    if (box)
        kivviewerbox_name_textcolor(box, index, &normal, &lit);
    const Postrow *row = rowAt(index);
    const bool alive = row && row->object && postseam_isalive(row->object);
    c = colour(hilite && alive ? lit : normal);
}

void KivWindowEventViewerModel::updateData()
{
    addNewRows();
}

// Derives everything that depends on the font. When "i", "m" and "W" agree within 0.01 the face
// counts as fixed-width, and measure then multiplies character counts by charWidth instead of
// measuring each text.
void KivWindowEventViewerModel::setFont(juce::Font f)
{
    font = f;
    fixedWidth = false;
    juce::Typeface::Ptr face = font.getTypefacePtr();
    const float m = font.getStringWidthFloat("m");
    // A fixed-width face measures every character alike.
    if (face && std::abs(font.getStringWidthFloat("i") - m) < 0.01f &&
        std::abs(font.getStringWidthFloat("W") - m) < 0.01f)
        fixedWidth = true;
    charWidth = fixedWidth ? m : 0;
    timeStampWidth = font.getStringWidthFloat(">5 mins");
    // Comes last: measure reads fixedWidth and charWidth, and the line counts read timeStampWidth.
    remeasureAll();
}

// Cached text widths do not depend on the list's width, so only the line counts are redone.
void KivWindowEventViewerModel::setDestinationWidth(int width)
{
    if (width == destinationWidth)
        return;
    destinationWidth = width;
    recomputeLines();
}

void KivWindowEventViewerModel::selectionChanged()
{
    if (box)
        object_method(&box->b.ob, gensym("selectionchanged"));
}

// Only a popup or control click is passed on. The row is null when the index has none, and the
// position is in screen coordinates because the menu is placed by them.
void KivWindowEventViewerModel::rowClicked(int index, const juce::MouseEvent &e)
{
    if (!box || !(e.mods.isPopupMenu() || e.mods.isCtrlDown()))
        return;
    const juce::Point<int> p = e.getScreenPosition();
    object_method(&box->b.ob, gensym("contextmenu"), rowAt(index), long(p.x), long(p.y));
}

void KivWindowEventViewerModel::rowDoubleClicked(int index)
{
    if (box)
        object_method(&box->b.ob, gensym("rowdoubleclicked"), long(index));
}

void KivWindowEventViewerModel::mouseIsOverRow(int index)
{
    if (!box)
        return;
    const Postrow *row = rowAt(index);
    // A missing row or a dead object sends null, which makes the box forget the object it
    // remembered.
    t_object *o = row && row->object && postseam_isalive(row->object) ? row->object : nullptr;
    object_method(&box->b.ob, gensym("tinge"), o);
}

void KivWindowEventViewerModel::openFiles(const juce::StringArray &files)
{
    for (const juce::String &f : files) {
        char name[MAX_PATH_CHARS];
        short path = 0;
        // A name that does not resolve is skipped and the remaining files are still opened.
        if (path_frompathname(f.toRawUTF8(), &path, name) == 0)
            dropload(name, path);
    }
}

// An age of 45000 ms is 0.75 minutes and gives "< 1 min"; 150000 ms is 2.5 and is cut to "2 mins".
// Exactly 5 minutes still gives "5 mins", and a time later than now gives "< 30 s".
juce::String KivWindowEventViewerModel::ageText(double now, double time)
{
    const double minutes = (now - time) / 60000.0;
    if (minutes < 0.5)
        return "< 30 s";
    if (minutes < 1)
        return "< 1 min";
    if (minutes < 2)
        return "1 min";
    if (minutes <= 5)
        return juce::String(int(minutes)) + " mins";
    return ">5 mins";
}

juce::String KivWindowEventViewerModel::getTimeStampForRow(int index)
{
    const Postrow *row = rowAt(index);
    if (!row)
        return {};
    double now = 0;
    clock_getftime(&now);
    return ageText(now, row->time);
}

// Measures the last shown row without asking the cache, so a text that changed under the same
// serial is picked up. The filters are not run again: the row stays shown.
void KivWindowEventViewerModel::recalculateLastRow()
{
    if (rows.empty())
        return;
    const Postrow *last = rows.back();
    measureCache.erase(last);
    const PRCache m = measure(last);
    measureCache[last] = m;
    lines.back() = calculateRowLines(last, m);
}

// The filters narrow each other, while the entries within one list are alternatives. Tests on the
// row's own fields come first, as the later ones need a living object.
bool KivWindowEventViewerModel::performFilter(const Postrow *row) const
{
    if (!row)
        return false;
    if (textFilter.isNotEmpty()) {
        // A row is found by what it says as well as by who said it.
        auto matches = [this](const char *subject) {
            if (!subject)
                subject = "";
            if (regex)
                return kivpcre_matches(regex, subject) != 0;
            return filterIsAscii ? containsAsciiFold(subject, asciiFilter)
                                 : juce::String::fromUTF8(subject).containsIgnoreCase(textFilter);
        };
        const bool named = row->refname && row->refname->name[0];
        if (!(named && matches(row->refname->name)) && !matches(row->text))
            return false;
    }
    if (kindFilter != -1 && kindFilter != row->kind)
        return false;
    // With no filter on objects set, rows without an object pass; with one set, the next test
    // turns them away.
    if (patchers.empty() && classes.empty() && objects.empty() && devices.empty() && !patcherRestriction)
        return true;
    if (!row->object || !postseam_isalive(row->object))
        return false;
    t_object *patcher = postseam_patcher(row->object);
    // A restriction lets through its own patcher and also those in the list: restricted to A with
    // B listed, rows from both pass. Without a restriction an empty list means no limit.
    if (patcherRestriction) {
        if (patcher != patcherRestriction && !contains(patchers, patcher))
            return false;
    } else if (!patchers.empty() && !contains(patchers, patcher)) {
        return false;
    }
    if (!classes.empty()) {
        t_symbol *cls = postseam_classname(row->object);
        if (std::find(classes.begin(), classes.end(), cls) == classes.end())
            return false;
    }
    if (!objects.empty() && !contains(objects, row->object))
        return false;
    if (!devices.empty() && !contains(devices, row->device))
        return false;
    return true;
}

void KivWindowEventViewerModel::setTextFilter(const juce::String &text)
{
    if (text == textFilter)
        return;
    textFilter = text;
    const std::string bytes = text.toStdString();
    filterIsAscii =
        std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    asciiFilter = filterIsAscii ? text.toLowerCase().toStdString() : std::string();
    // performFilter prefers the expression whenever there is one, so the old one must go even if
    // the new text is plain.
    if (regex) {
        object_free(&regex->ob);
        regex = nullptr;
    }
    // "/a/" compiles the pattern "a", while "//" is too short and is searched as plain text.
    if (text.length() > 2 && text.startsWithChar('/') && text.endsWithChar('/')) {
        const juce::String pattern = text.substring(1, text.length() - 1);
        t_kivpcre *r = kivpcre_new(pattern.toRawUTF8(), nullptr);
        // A pattern that does not compile is matched as plain text, slashes
        // and all.
        if (r && r->pattern)
            regex = r;
        else if (r)
            object_free(&r->ob);
    }
    // Runs last, since performFilter reads textFilter, asciiFilter and regex, which must all
    // belong to the new text.
    filterChanged();
}

// -1 lets every kind through; another value must equal the row's kind.
void KivWindowEventViewerModel::setKindFilter(int kind)
{
    if (kind == kindFilter)
        return;
    kindFilter = kind;
    filterChanged();
}

void KivWindowEventViewerModel::setShowTimes(bool on)
{
    if (on == showTimes)
        return;
    showTimes = on;
    // The time column takes its width from the text, so rows may wrap differently though the same
    // rows are shown.
    recomputeLines();
}

// Setting filteredCount to 0 makes addNewRows walk the store from its start. Changes made through
// getPatchers, getClasses, getObjects or setPatcherRestriction reach the rows already shown only
// when this runs.
void KivWindowEventViewerModel::filterChanged()
{
    rows.clear();
    lines.clear();
    filteredCount = 0;
    addNewRows();
}

void KivWindowEventViewerModel::storeChanged()
{
    // Rows taken away or cleared: what is still there keeps its measures,
    // so a cut of a few rows does not measure 100,000 again. The entries of
    // rows gone are dropped.
    filterChanged();
    // Each shown row has an entry by now, so a larger cache holds rows that are gone or filtered
    // out. Both are dropped, and a filtered row is measured again if it returns.
    if (measureCache.size() > rows.size()) {
        std::unordered_map<const Postrow *, PRCache> kept;
        kept.reserve(rows.size());
        for (const Postrow *row : rows)
            if (auto it = measureCache.find(row); it != measureCache.end())
                kept.emplace(row, it->second);
        measureCache.swap(kept);
    }
}

// The reference points into the map and holds until that entry is erased or the cache emptied;
// adding other entries does not move it.
const PRCache &KivWindowEventViewerModel::measured(const Postrow *row)
{
    auto it = measureCache.find(row);
    if (it != measureCache.end() && it->second.serial == row->serial)
        return it->second;
    PRCache &m = measureCache[row];
    m = measure(row);
    return m;
}

void KivWindowEventViewerModel::addNewRows()
{
    if (!console)
        return;
    const long size = kivwindow_getsize(console);
    // Only a smaller size is noticed here. For its clear and invalidate notices the box calls
    // storeChanged instead.
    if (size < filteredCount) {
        // The store was cleared or cut under us: start again.
        rows.clear();
        lines.clear();
        filteredCount = 0;
    }
    for (long i = filteredCount; i < size; ++i) {
        void *row = nullptr;
        kivwindow_getdata(console, i, &row, nullptr, nullptr, nullptr, nullptr, nullptr);
        auto *r = static_cast<Postrow *>(row);
        if (performFilter(r))
            add(r);
    }
    // Counts the rows looked at, not those accepted: if 30 of 100 pass, the next call starts at
    // 100.
    filteredCount = int32_t(size);
}

// Appends to both vectors together, which keeps a row and its line count at the same index.
void KivWindowEventViewerModel::add(Postrow *row)
{
    rows.push_back(row);
    lines.push_back(calculateRowLines(row, measured(row)));
}

// The name must not be null. A name shared by many rows is measured once for each font, together
// with the bullet that follows it.
float KivWindowEventViewerModel::nameWidthFor(t_symbol *refname)
{
    auto it = nameWidthCache.find(refname);
    if (it != nameWidthCache.end())
        return it->second;
    const float w = boldFont().getStringWidthFloat(juce::String::fromUTF8(refname->name) +
                                                   juce::String::fromUTF8(" \xe2\x80\xa2 "));
    nameWidthCache[refname] = w;
    return w;
}

PRCache KivWindowEventViewerModel::measure(const Postrow *row)
{
    PRCache m;
    m.serial = row->serial;
    const char *ref = postrow_refnametext(row);
    const bool hasRef = ref && ref[0];
    const juce::String tag = row->tag ? juce::String(row->tag) : juce::String();
    if (fixedWidth) {
        // The 3 stands for the space, bullet and space after the name. With charWidth 6, a name of
        // 5 characters takes 48; a one-digit tag at font height 12 adds max(10, 12.6) + 5, or
        // 17.6.
        m.nameWidth = hasRef ? float(juce::CharPointer_UTF8(ref).length() + 3) * charWidth : 0.0f;
        if (row->tag)
            m.nameWidth += std::max(float(tag.length()) * charWidth + 4, font.getHeight() * 1.5f * 0.7f) + 5;
        m.textWidth = int32_t(std::ceil(float(longestLineLength(row->text)) * charWidth));
    } else {
        m.nameWidth = hasRef ? nameWidthFor(row->refname) : 0.0f;
        if (row->tag)
            m.nameWidth +=
                std::max(boldFont().getStringWidthFloat(tag) + 4, font.getHeight() * 1.5f * 0.7f) + 5;
        m.textWidth = int32_t(std::ceil(textWidth(font, utf8(row->text))));
    }
    return m;
}

int KivWindowEventViewerModel::calculateRowLines(const Postrow *row, const PRCache &m) const
{
    float left = 15;
    if (showTimes)
        left += timeStampWidth + 12;
    // A row that fits needs no layout. At width 500 without times 485 is left, so a text of 300
    // beside a name of 100 takes one line plus its line feeds.
    if (float(destinationWidth) - left > float(m.textWidth) + m.nameWidth)
        return 1 + lineFeeds(row->text);
    // A name wider than the list would leave a negative width, so the layout gets at least 1.
    const float width = std::max(1.0f, float(destinationWidth) - (left + m.nameWidth));
    juce::AttributedString s;
    s.setJustification(juce::Justification::left);
    s.append(utf8(row->text), font);
    juce::TextLayout layout;
    layout.createLayout(s, width);
    // The added 1 absorbs rounding before the cut to a whole number: a height of 35.5 at font
    // height 12 gives 3 lines, not 2.
    const int n = int((layout.getHeight() + 1) / font.getHeight());
    return std::max(1, n);
}

// The serials still match after a change of font, so the caches must be emptied or the old widths
// would be used again.
void KivWindowEventViewerModel::remeasureAll()
{
    measureCache.clear();
    nameWidthCache.clear();
    for (Postrow *row : rows)
        measureCache[row] = measure(row);
    recomputeLines();
}

void KivWindowEventViewerModel::recomputeLines()
{
    lines.resize(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        lines[i] = calculateRowLines(rows[i], measured(rows[i]));
}
