#include "CustomLookAndFeel.h"

#include "BinaryData.h"
#include "Palette.h"
#include "Words.h"

namespace
{
juce::Typeface::Ptr loadEmbeddedTypeface (const void* data, size_t size)
{
   #if JUCE_LINUX
    // The first typeface the framework loads on Linux, even one from memory, makes it open every
    // font file in fontconfig's folders, searched recursively: 130 ms with the 127 fonts of a
    // bare machine, seconds on a desktop with thousands, all before the first paint. This
    // program draws with nothing but its embedded font, so that index is built from no folder,
    // unless the user has chosen the folders.
    if (std::getenv ("JUCE_FONT_PATH") == nullptr)
    {
        setenv ("JUCE_FONT_PATH", "/dev/null", 1);
        auto typeface = juce::Typeface::createSystemTypefaceFor (data, size);
        unsetenv ("JUCE_FONT_PATH");
        return typeface;
    }
   #endif
    return juce::Typeface::createSystemTypefaceFor (data, size);
}

/** Source Sans Pro, which holds Latin, Greek and Cyrillic; for Japanese and Chinese, Noto Sans
    CJK of that script, cut down to the characters of its catalogue and the ASCII ones.
*/
juce::Typeface::Ptr typefaceFor (Language language)
{
    switch (language)
    {
        case Language::japanese:
            return loadEmbeddedTypeface (BinaryData::NotoSansCJKjpSubset_otf, (size_t) BinaryData::NotoSansCJKjpSubset_otfSize);
        case Language::simplifiedChinese:
            return loadEmbeddedTypeface (BinaryData::NotoSansCJKscSubset_otf, (size_t) BinaryData::NotoSansCJKscSubset_otfSize);
        case Language::english:
        case Language::german:
        case Language::french:
        case Language::spanish:
        case Language::italian:
        case Language::brazilianPortuguese:
        case Language::pseudo:
            break;
    }
    return loadEmbeddedTypeface (BinaryData::SourceSansProRegular_ttf, (size_t) BinaryData::SourceSansProRegular_ttfSize);
}
} // namespace

CustomLookAndFeel::CustomLookAndFeel() : regularTypeface (typefaceFor (Words::spoken()))
{
    setColour (juce::PopupMenu::backgroundColourId, colour_background);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, colour_green.withAlpha (0.5f));
    setColour (juce::PopupMenu::textColourId, colour_text);
    setColour (juce::PopupMenu::highlightedTextColourId, colour_text);
    setColour (juce::AlertWindow::backgroundColourId, colour_background);
    setColour (juce::AlertWindow::textColourId, colour_text_dim);
    setColour (juce::PropertyComponent::labelTextColourId, colour_green.withAlpha (0.5f));
    setColour (juce::ScrollBar::thumbColourId, colour_text_dim);
    setColour (juce::ResizableWindow::backgroundColourId, colour_background);
    setColour (juce::TextEditor::backgroundColourId, colour_background);
    setColour (juce::ListBox::backgroundColourId, colour_background);
    setColour (juce::TextButton::buttonColourId, colour_background);
    setColour (juce::Label::textColourId, colour_text);
}

juce::Typeface::Ptr CustomLookAndFeel::getTypefaceForFont (const juce::Font&)
{
    return regularTypeface;
}

juce::Font CustomLookAndFeel::getPopupMenuFont()
{
    return juce::Font (30.0f, juce::Font::plain).withExtraKerningFactor (0.1f);
}

void CustomLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool,
                                      int, int, int, int, juce::ComboBox&)
{
    g.setColour (colour_surface);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, (float) height * 0.5f);
}

juce::Font CustomLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    return juce::Font ((float) box.getHeight() * 0.7f, juce::Font::plain);
}

void CustomLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The text spans the full width: these boxes draw no arrow to keep room for.
    label.setBounds (1, 1, box.getWidth(), box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
    label.setJustificationType (juce::Justification::centred);
}

void CustomLookAndFeel::drawProgressBar (juce::Graphics& g, juce::ProgressBar&, int width, int height, double progress,
                                         const juce::String&)
{
    const juce::Rectangle<float> track (0.0f, 0.0f, (float) width, (float) height);
    const auto radius = track.getHeight() * 0.5f;
    g.setColour (colour_text_dim.withAlpha (0.2f));
    g.fillRoundedRectangle (track, radius);
    g.setColour (colour_blue);
    g.fillRoundedRectangle (track.withWidth (track.getWidth() * (float) juce::jlimit (0.0, 1.0, progress)), radius);
}
