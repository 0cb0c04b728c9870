// Preparing a parsed SVG document for the toolkit's parser. The parser looks
// every reference up by walking the document from its top, re-reads the
// target of each <use> and each inherited clip, decodes embedded images at
// whatever size their header or attributes declare, and recomputes a group's
// bounds over all its children on each child it adds. Each of these is
// harmless in a drawing made by an editor and costs minutes or gigabytes in
// one made to hurt, so the document is reshaped or refused here, in passes
// that each visit it once.
#include "graphics/svg_tree.h"
#include "graphics/svg_guard.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace
{
using juce::String;
using juce::XmlElement;

String href(const XmlElement &e)
{
    return e.hasAttribute("xlink:href") ? e.getStringAttribute("xlink:href") : e.getStringAttribute("href");
}

bool has_clip(const XmlElement &e)
{
    return e.hasAttribute("clip-path") || e.getStringAttribute("style").contains("clip-path");
}

// Inside a clip path nothing may clip again: the parser would follow such
// references into itself without end. Style classes go too, since a class
// may carry a clip.
void strip_clips(XmlElement &e)
{
    e.removeAttribute("clip-path");
    e.removeAttribute("class");
    if (e.hasAttribute("style")) {
        juce::StringArray parts, kept;
        parts.addTokens(e.getStringAttribute("style"), ";", "");
        for (auto &p : parts)
            if (!p.trim().startsWith("clip-path"))
                kept.add(p);
        e.setAttribute("style", kept.joinIntoString(";"));
    }
    for (auto *c : e.getChildIterator())
        strip_clips(*c);
}

void strip_clips_in_clippaths(XmlElement &e)
{
    if (e.hasTagNameIgnoringNamespace("clipPath")) {
        strip_clips(e);
        return;
    }
    for (auto *c : e.getChildIterator())
        strip_clips_in_clippaths(*c);
}

// The document in the order the parser's look-ups walk it (the top element
// first, then each child before its next sibling), with each element's
// parent, and the element each name finds: the first in that order that is
// not a <defs>.
struct Index {
    std::vector<XmlElement *> order;
    std::vector<long> parent; // positions in `order`; -1 for the top
    std::unordered_map<const XmlElement *, long> pos;
    std::unordered_map<String, long> ids;

    explicit Index(XmlElement &top) { add(top, -1); }
    void add(XmlElement &e, long up)
    {
        const long at = long(order.size());
        order.push_back(&e);
        parent.push_back(up);
        pos.emplace(&e, at);
        if (up >= 0 && !e.hasTagName("defs") && e.hasAttribute("id"))
            ids.emplace(e.getStringAttribute("id"), at);
        for (auto *c : e.getChildIterator())
            add(*c, at);
    }
    long find(const String &id) const
    {
        auto it = ids.find(id);
        return it == ids.end() ? -1 : it->second;
    }
    long size() const { return long(order.size()); }
};

// Takes every child out of `parent` (from the front, each in constant time)
// and puts the given ones back in their order.
std::vector<XmlElement *> take_children(XmlElement &parent)
{
    std::vector<XmlElement *> out;
    while (auto *c = parent.getFirstChildElement()) {
        parent.removeChildElement(c, false);
        out.push_back(c);
    }
    return out;
}

void give_children(XmlElement &parent, const std::vector<XmlElement *> &children)
{
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        parent.prependChildElement(*it);
}

// Drops what would reach outside the text (images in files: the parser reads
// any path it is given) and what would make the parser recurse without end
// (a <use> of a <use>, of its own ancestor, or of anything that uses or clips
// again).
void cut_outside_and_loops(XmlElement &top)
{
    strip_clips_in_clippaths(top);
    const Index x(top);
    const long n = x.size();
    std::vector<char> uses_or_clips(size_t(n), 0), drop(size_t(n), 0);
    for (long i = n; i-- > 0;) {
        const XmlElement &e = *x.order[size_t(i)];
        if (e.hasTagNameIgnoringNamespace("use") || has_clip(e))
            uses_or_clips[size_t(i)] = 1;
        if (uses_or_clips[size_t(i)] && x.parent[size_t(i)] >= 0)
            uses_or_clips[size_t(x.parent[size_t(i)])] = 1;
    }
    std::vector<long> parents_to_mend;
    for (long i = 1; i < n; i++) {
        const long up = x.parent[size_t(i)];
        if (drop[size_t(up)]) {
            drop[size_t(i)] = 2; // goes with its parent
            continue;
        }
        const XmlElement &e = *x.order[size_t(i)];
        bool bad = false;
        if (e.hasTagNameIgnoringNamespace("image")) {
            bad = !href(e).trimStart().startsWithIgnoreCase("data:");
        } else if (e.hasTagNameIgnoringNamespace("use")) {
            const String link = href(e);
            const long target = link.startsWithChar('#') ? x.find(link.substring(1)) : -1;
            bad = target < 0 || uses_or_clips[size_t(target)];
            for (long a = up; !bad && a >= 0; a = x.parent[size_t(a)])
                bad = a == target;
        }
        if (bad) {
            drop[size_t(i)] = 1;
            if (parents_to_mend.empty() || parents_to_mend.back() != up)
                parents_to_mend.push_back(up);
        }
    }
    std::sort(parents_to_mend.begin(), parents_to_mend.end());
    parents_to_mend.erase(std::unique(parents_to_mend.begin(), parents_to_mend.end()), parents_to_mend.end());
    for (long p : parents_to_mend) {
        XmlElement &parent = *x.order[size_t(p)];
        std::vector<XmlElement *> kept;
        for (XmlElement *c : take_children(parent)) {
            if (drop[size_t(x.pos.at(c))] == 1)
                delete c;
            else
                kept.push_back(c);
        }
        give_children(parent, kept);
    }
}

uint32_t be16(const uint8_t *p)
{
    return uint32_t(p[0] << 8 | p[1]);
}

uint32_t be32(const uint8_t *p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The pixel size a PNG or JPEG header declares; false when the bytes are
// neither or the header cannot be read.
bool header_size(const juce::MemoryBlock &bytes, long long &w, long long &h)
{
    const auto *p = static_cast<const uint8_t *>(bytes.getData());
    const size_t n = bytes.getSize();
    static const uint8_t png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (n >= 24 && std::memcmp(p, png, 8) == 0 && std::memcmp(p + 12, "IHDR", 4) == 0) {
        w = be32(p + 16);
        h = be32(p + 20);
        return w > 0 && h > 0;
    }
    if (n < 4 || p[0] != 0xFF || p[1] != 0xD8)
        return false;
    for (size_t i = 2; i + 4 <= n;) {
        if (p[i] != 0xFF)
            return false;
        const uint8_t m = p[i + 1];
        if (m == 0xFF) {
            i++; // fill byte
        } else if (m == 0x01 || (m >= 0xD0 && m <= 0xD8)) {
            i += 2; // markers without a length
        } else if (m == 0xD9 || m == 0xDA) {
            return false; // the scan starts before any frame header
        } else if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) {
            if (i + 9 > n)
                return false;
            h = be16(p + i + 5);
            w = be16(p + i + 7);
            return w > 0 && h > 0;
        } else {
            i += 2 + be16(p + i + 2);
        }
    }
    return false;
}

float safe_float(const String &s)
{
    const float f = s.getFloatValue();
    return std::isnan(f) || std::isinf(f) ? 0.0f : f;
}

// What an <image> costs in pixels, as stored plus as shown, read the way the
// parser reads it: only a base64 PNG or JPEG in its "xlink:href" is decoded.
// Negative when it must not be decoded, with why.
long long image_cost(const XmlElement &e, std::string &why)
{
    const String link = e.getStringAttribute("xlink:href");
    if (!link.startsWith("data:"))
        return 0;
    const int comma = link.indexOf(",");
    const String format = link.substring(5, comma).trim();
    const int semi = format.indexOf(";");
    if (!format.substring(semi + 1).trim().equalsIgnoreCase("base64"))
        return 0;
    const String mime = format.substring(0, semi).trim();
    if (!mime.equalsIgnoreCase("image/png") && !mime.equalsIgnoreCase("image/jpeg"))
        return 0;
    juce::MemoryOutputStream decoded;
    if (!juce::Base64::convertFromBase64(decoded, link.substring(comma + 1).removeCharacters("\t\n\r ")))
        return 0;
    long long w = 0, h = 0;
    if (!header_size(decoded.getMemoryBlock(), w, h)) {
        why = "an embedded image whose size cannot be read is left out";
        return -1;
    }
    // Shown at its width and height attributes, to which it is rescaled.
    const long long sw = std::llabs((long long)safe_float(e.getStringAttribute("width", String(w))));
    const long long sh = std::llabs((long long)safe_float(e.getStringAttribute("height", String(h))));
    const auto over = [](long long a, long long b) {
        return a > k_svg_maximageside || b > k_svg_maximageside;
    };
    if (over(w, h) || over(sw, sh)) {
        why = "an embedded image of " + std::to_string(over(w, h) ? w : sw) + " x " +
              std::to_string(over(w, h) ? h : sh) + " pixels is left out: a drawing uses at most " +
              std::to_string(k_svg_maximageside) + " x " + std::to_string(k_svg_maximageside);
        return -1;
    }
    return w * h + sw * sh;
}

// Leaves out the embedded images that are too large; the cost of each one
// kept goes into `costs`.
void drop_large_images(XmlElement &top, std::unordered_map<const XmlElement *, long long> &costs,
                       std::string &dropped)
{
    const Index x(top);
    long count = 0;
    std::string first;
    std::vector<std::pair<XmlElement *, XmlElement *>> out; // parent, image
    for (long i = 1; i < x.size(); i++) {
        XmlElement *e = x.order[size_t(i)];
        if (!e->hasTagNameIgnoringNamespace("image"))
            continue;
        std::string why;
        const long long cost = image_cost(*e, why);
        if (cost >= 0) {
            costs[e] = cost;
            continue;
        }
        if (!count++)
            first = why;
        out.emplace_back(x.order[size_t(x.parent[size_t(i)])], e);
    }
    // Images are leaves: removing one never removes another.
    std::unordered_map<XmlElement *, std::vector<XmlElement *>> by_parent;
    for (auto &[parent, image] : out)
        by_parent[parent].push_back(image);
    for (auto &[parent, images] : by_parent) {
        std::vector<XmlElement *> kept;
        for (XmlElement *c : take_children(*parent)) {
            if (std::find(images.begin(), images.end(), c) != images.end())
                delete c;
            else
                kept.push_back(c);
        }
        give_children(*parent, kept);
    }
    if (count)
        dropped = count > 1 ? first + " (and " + std::to_string(count - 1) + " more)" : first;
}

// Children that the parser adds one by one to one group.
bool gathers(const XmlElement &e)
{
    for (const char *tag : {"svg", "g", "a", "clipPath", "text", "tspan"})
        if (e.hasTagNameIgnoringNamespace(tag))
            return true;
    return false;
}

// Each group adds its children one by one, recomputing its bounds over all of
// them each time: children beyond k_svg_groupwidth go into plain groups (text
// spans inside text) of at most that many, level over level. A group or span
// without attributes draws what it holds as its parent would.
void split_wide(XmlElement &top)
{
    const Index x(top);
    for (XmlElement *e : x.order) {
        if (!gathers(*e) || e->getNumChildElements() <= k_svg_groupwidth)
            continue;
        const bool text = e->hasTagNameIgnoringNamespace("text") || e->hasTagNameIgnoringNamespace("tspan");
        std::vector<XmlElement *> level = take_children(*e);
        while (level.size() > size_t(k_svg_groupwidth)) {
            std::vector<XmlElement *> up;
            for (size_t i = 0; i < level.size(); i += k_svg_groupwidth) {
                auto *wrapper = new XmlElement(text ? "tspan" : "g");
                const size_t end = std::min(level.size(), i + k_svg_groupwidth);
                give_children(*wrapper,
                              std::vector<XmlElement *>(level.begin() + long(i), level.begin() + long(end)));
                up.push_back(wrapper);
            }
            level.swap(up);
        }
        give_children(*e, level);
    }
}

// The name in "url(#name)", as the parser reads it; empty when none.
String url_id(const String &value)
{
    if (!value.startsWithIgnoreCase("url"))
        return {};
    return value.fromFirstOccurrenceOf("#", false, false).upToLastOccurrenceOf(")", false, false).trim();
}

// The value of a presentation property set on the element itself, as an
// attribute or in its style; empty when it is not set there.
String own_property(const XmlElement &e, const char *name)
{
    if (e.hasAttribute(name))
        return e.getStringAttribute(name);
    juce::StringArray parts;
    parts.addTokens(e.getStringAttribute("style"), ";", "");
    for (auto &p : parts)
        if (p.upToFirstOccurrenceOf(":", false, false).trim() == name)
            return p.fromFirstOccurrenceOf(":", false, false).trim();
    return {};
}

// The cost of the finished document to the parser: the elements it builds
// again for each <use> and each inherited clip, the elements its look-ups
// visit, and the pixels of its images.
const char *within_bounds(XmlElement &top,
                          const std::unordered_map<const XmlElement *, long long> &image_costs)
{
    const Index x(top);
    const long n = x.size();
    // Each element's subtree: its elements and the pixels of its images.
    std::vector<long long> elements(size_t(n), 1), pixels(size_t(n), 0);
    for (long i = n; i-- > 0;) {
        auto it = image_costs.find(x.order[size_t(i)]);
        if (it != image_costs.end())
            pixels[size_t(i)] += it->second;
        if (const long up = x.parent[size_t(i)]; up >= 0) {
            elements[size_t(up)] += elements[size_t(i)];
            pixels[size_t(up)] += pixels[size_t(i)];
        }
    }
    // A look-up visits every element before the one it finds, every one when
    // it finds none; a gradient then looks up the one it takes its stops from.
    std::unordered_map<String, long long> lookup_cost;
    auto cost_of = [&](const String &id) -> long long {
        if (id.isEmpty())
            return 0;
        auto it = lookup_cost.find(id);
        if (it != lookup_cost.end())
            return it->second;
        const long target = x.find(id);
        long long c = target < 0 ? n : target;
        if (target >= 0) {
            const String link = href(*x.order[size_t(target)]);
            if (link.startsWithChar('#')) {
                const long next = x.find(link.substring(1));
                c += next < 0 ? n : next;
            }
        }
        return lookup_cost[id] = c;
    };
    static const char *const k_inherited[] = {"fill", "stroke", "clip-path"};
    std::vector<std::array<String, 3>> refs(static_cast<size_t>(n));
    // Built again: what uses and inherited clips read once more (the
    // document's own elements are bounded with its text).
    long long built = 0, visited = 0, shown = 0;
    for (long i = 0; i < n; i++) {
        const XmlElement &e = *x.order[size_t(i)];
        const long up = x.parent[size_t(i)];
        for (size_t p = 0; p < 3; p++) {
            const String own = own_property(e, k_inherited[p]);
            refs[size_t(i)][p] = own.isNotEmpty() ? url_id(own) : up >= 0 ? refs[size_t(up)][p] : String();
        }
        if (e.isTextElement())
            continue;
        for (const String &id : refs[size_t(i)])
            visited += cost_of(id);
        if (const long clip = x.find(refs[size_t(i)][2]); clip >= 0)
            built += elements[size_t(clip)];
        if (e.hasTagNameIgnoringNamespace("use")) {
            const String link = href(e);
            const long target = link.startsWithChar('#') ? x.find(link.substring(1)) : -1;
            // As a path, then as text, then as an image.
            visited += 3 * (target < 0 ? n : target);
            if (target >= 0) {
                built += elements[size_t(target)];
                shown += pixels[size_t(target)];
            }
        }
    }
    shown += pixels[0];
    if (built > k_svg_maxelements)
        return "SVG text uses its elements too often";
    if (visited > k_svg_maxlookups)
        return "SVG text refers to its elements too often";
    if (shown > k_svg_maximagepixels)
        return "SVG text's embedded images are too large together";
    return nullptr;
}
} // namespace

const char *svg_tree_prepare(XmlElement &svg, std::string &dropped)
{
    dropped.clear();
    cut_outside_and_loops(svg);
    std::unordered_map<const XmlElement *, long long> image_costs;
    drop_large_images(svg, image_costs, dropped);
    split_wide(svg);
    return within_bounds(svg, image_costs);
}
