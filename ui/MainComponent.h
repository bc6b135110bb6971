#pragma once

#include "CustomLookAndFeel.h"

/** The main screen: the window's whole content. */
class MainComponent : public juce::Component
{
public:
    MainComponent();

    void paint (juce::Graphics&) override;

private:
    // Declared first: every child draws through it, so it must outlive them all.
    CustomLookAndFeel customLookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
