// What a parsed SVG document goes through before the toolkit's parser builds
// a drawing from it: what reaches outside or recurses without end is cut,
// embedded images larger than a drawing can use are dropped, wide groups are
// split, and a document whose references or reuses would cost far more than
// its size is refused.
#pragma once

#include <juce_core/juce_core.h>

#include <string>

// An embedded image may be at most this many pixels wide and high, as stored
// and as shown; all the images of a drawing together, counting each use,
// hold at most k_svg_maximagepixels (as stored plus as shown).
constexpr long long k_svg_maximageside = 4096;
constexpr long long k_svg_maximagepixels = 2 * k_svg_maximageside * k_svg_maximageside;
// The elements the toolkit visits looking up references by name, in all.
constexpr long long k_svg_maxlookups = 4000000;
// The dash segments all the dashed strokes of a drawing may have together.
constexpr long k_svg_maxdashes = 100000;
// A group holds at most this many children once split.
constexpr int k_svg_groupwidth = 32;

// Prepares the document element `svg` in place. Null when the drawing may be
// built; otherwise why not, in the system's words. `dropped` says which
// embedded images were left out, when some were (empty otherwise).
const char *svg_tree_prepare(juce::XmlElement &svg, std::string &dropped);
