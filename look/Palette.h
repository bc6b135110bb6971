#pragma once

#include <juce_graphics/juce_graphics.h>

// The installer's seven colours, all opaque. Reduced opacities are made where they are used,
// as fixed alpha bytes of these.
inline const juce::Colour colour_background { 0xff111111 };
inline const juce::Colour colour_surface    { 0xff171717 };
inline const juce::Colour colour_text       { 0xfff5f5f5 };
inline const juce::Colour colour_text_dim   { 0xffaaa6a6 };
inline const juce::Colour colour_green      { 0xff86cf7a };
inline const juce::Colour colour_blue       { 0xff0094d8 };
inline const juce::Colour colour_yellow     { 0xffd3c55f };
