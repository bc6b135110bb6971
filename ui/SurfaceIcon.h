#pragma once

#include "Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** An icon from embedded SVG data, its pure black turned into the surface colour, so that it
    shows as a dark shape on the light and coloured fields it is drawn on.
*/
inline std::unique_ptr<juce::Drawable> makeSurfaceIcon (const char* svg, int size)
{
    auto icon = juce::Drawable::createFromImageData (svg, (size_t) size);
    jassert (icon != nullptr);
    icon->replaceColour (juce::Colours::black, colour_surface);
    return icon;
}
