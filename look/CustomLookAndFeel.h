#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The installer's one look: the palette on the framework's stock controls, one regular face for
    every font (Source Sans Pro, or the CJK face of a Japanese or Chinese window), pill-shaped combo boxes and thin progress bars. The main screen owns the only instance
    and makes it the framework-wide default before it creates any child.
*/
class CustomLookAndFeel : public juce::LookAndFeel_V4
{
public:
    CustomLookAndFeel();

    /** The regular face for every request, bold and italic ones included. */
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    juce::Font getPopupMenuFont() override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    /** A thin rounded track filled from the left; the words go around it, never in it. */
    void drawProgressBar (juce::Graphics&, juce::ProgressBar&, int width, int height, double progress, const juce::String&) override;
    bool isProgressBarOpaque (juce::ProgressBar&) override  { return false; }

    /** The embedded face of the language the window speaks; the main screen builds its fonts on it. */
    juce::Typeface::Ptr regularTypeface;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomLookAndFeel)
};
