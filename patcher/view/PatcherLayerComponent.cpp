/*
 * Keeps a layer's painting in an image and repaints only the parts marked stale. Invalidation
 * takes areas out of validArea; the next paint() redraws what is missing there, marks the whole
 * covered area valid and copies the image to the screen. A new size, position or scale discards
 * all that was valid.
 */
#include "patcher/view/PatcherLayerComponent.h"

#include <cmath>

void PatcherLayerComponent::setBufferLayerToImage(bool buffered)
{
    // The component takes ownership of the image object and deletes the one it had.
    if (buffered)
        setCachedComponentImage(new PatcherLayerComponentImage(*this));
    else
        setCachedComponentImage(nullptr);
}

bool PatcherLayerComponent::PatcherLayerComponentImage::invalidateAll()
{
    validArea.clear();
    return true;
}

bool PatcherLayerComponent::PatcherLayerComponentImage::invalidate(const juce::Rectangle<int> &area)
{
    validArea.subtract(area);
    // True lets JUCE pass the repaint on to the parents; false would stop it here and the screen
    // would not be updated.
    return true;
}

juce::Rectangle<int> PatcherLayerComponent::PatcherLayerComponentImage::getBoundsOfChildComponents() const
{
    juce::Rectangle<int> u;
    for (int i = 0; i < owner.getNumChildComponents(); i++) {
        const auto b = owner.getChildComponent(i)->getBounds();
        // Children with empty bounds are skipped, so their position does not stretch the union.
        u = u.isEmpty() ? b : (b.isEmpty() ? u : u.getUnion(b));
    }
    return u;
}

juce::Rectangle<int> PatcherLayerComponent::PatcherLayerComponentImage::getVisibleBoundsOfOwner() const
{
    // Up the parents, each clipping what it does not show.
    juce::Rectangle<int> r = owner.getLocalBounds();
    const juce::Component *c = &owner;
    while (juce::Component *parent = c->getParentComponent()) {
        r = parent->getLocalArea(c, r).getIntersection(parent->getLocalBounds());
        c = parent;
    }
    return owner.getLocalArea(c, r);
}

juce::Rectangle<int> PatcherLayerComponent::PatcherLayerComponentImage::getBounds() const
{
    return getBoundsOfChildComponents().getIntersection(getVisibleBoundsOfOwner());
}

void PatcherLayerComponent::PatcherLayerComponentImage::paint(juce::Graphics &g)
{
    scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto bounds = getBounds();
    if (bounds.isEmpty())
        return;
    // Rounded up to whole pixels: 101 by 51 at scale 1.5 is 151.5 by 76.5 and gets an image of 152
    // by 77.
    const auto size = juce::Rectangle<float>(0, 0, bounds.getWidth() * scale, bounds.getHeight() * scale)
                          .getSmallestIntegerContainer();
    const int w = std::max(1, size.getWidth()), h = std::max(1, size.getHeight());
    // The image's pixels belong where it was drawn: after a scroll or a
    // change of scale what it holds lies elsewhere, and all of it is stale.
    if (!image.isValid() || image.getWidth() != w || image.getHeight() != h) {
        image = juce::Image(owner.isOpaque() ? juce::Image::RGB : juce::Image::ARGB, w, h, !owner.isOpaque());
        validArea.clear();
    } else if (bounds.getPosition() != imageBounds.getPosition() || scale != imageScale) {
        validArea.clear();
    }
    imageBounds = bounds;
    imageScale = scale;
    // Only an image drawn pixel for pixel is drawn by its runs, and directly.
    const bool pixelForPixel = image.getBounds() == bounds.withZeroOrigin();

    if (!validArea.containsRectangle(bounds)) {
        ++redraws;
        juce::Graphics ig(image);
        ig.addTransform(juce::AffineTransform::scale(scale));
        ig.setOrigin(-bounds.getPosition());
        // Past ten rectangles the valid parts are given up and everything is redrawn. This comes
        // before stale is computed, which then covers the full bounds.
        if (validArea.getNumRectangles() > 10)
            validArea.clear();
        for (const auto &r : validArea)
            ig.excludeClipRegion(r);
        if (!owner.isOpaque()) {
            ig.setColour(juce::Colours::transparentBlack);
            // Replaces the pixels instead of blending, which would leave the old drawing in place.
            // The valid parts are clipped out and keep theirs.
            ig.getInternalContext().fillRect(bounds, true);
        }
        juce::RectangleList<int> stale(bounds);
        for (const auto &r : validArea)
            stale.subtract(r);
        // True leaves the owner's alpha out of the image; it is applied once, when the image is
        // drawn below.
        owner.paintEntireComponent(ig, true);
        validArea = bounds;
        if (pixelForPixel) {
            const auto rows = stale.getBounds() - bounds.getPosition();
            runs.update(image, rows.getY(), rows.getBottom());
        } else {
            runs.clear();
        }
    }

    g.setColour(juce::Colours::black.withAlpha(owner.getAlpha()));
    if (pixelForPixel && drawImageDirect(g, image, bounds.getPosition(), &runs))
        return;
    // Scaling by the image's real size makes it fill the bounds exactly, even though that size was
    // rounded up.
    g.drawImageTransformed(image,
                           juce::AffineTransform::scale(float(bounds.getWidth()) / float(image.getWidth()),
                                                        float(bounds.getHeight()) / float(image.getHeight()))
                               .translated(float(bounds.getX()), float(bounds.getY())),
                           false);
}
