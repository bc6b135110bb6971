/*
 * Checks the program's look by its colours, its typeface and the pixels it draws. The fixture
 * keeps the look alive for each test, and the tests either ask it for values or draw into an image
 * in memory and read that back. Readability is worked out from the colours as a contrast ratio,
 * with translucent ones first laid over what is behind them.
 */
#include "CustomLookAndFeel.h"
#include "Palette.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace
{
class LookAndFeelTest : public testing::Test
{
protected:

    juce::Image render (juce::Component& c)
    {
        return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
    }

    ProgramLook programLook;
    // Refers into the member above, which therefore has to stay declared first.
    CustomLookAndFeel& lookAndFeel = programLook.look;
};

juce::Image renderText (const juce::Font& font)
{
    juce::Image image (juce::Image::ARGB, 300, 60, true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::white);
    g.setFont (font);
    g.drawText ("Nimbra Installer", 0, 0, 300, 60, juce::Justification::centred);
    return image;
}

// Walks over the first image's area only, so both must be the same size; those compared here are
// all 300 by 60.
bool samePixels (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}
} // namespace

namespace
{
/** WCAG's relative luminance of an opaque colour. */
double luminance (juce::Colour c)
{
    // Undoes the sRGB curve for one channel. Values up to 10 of 255 (0.0392) take the straight
    // part, larger ones the power.
    const auto linear = [] (juce::uint8 v)
    {
        const auto s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow ((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear (c.getRed()) + 0.7152 * linear (c.getGreen()) + 0.0722 * linear (c.getBlue());
}

double contrast (juce::Colour text, juce::Colour background)
{
    // Translucent text is blended into its background first; the background itself has to be
    // opaque. Taking the larger over the smaller makes light on dark and dark on light count
    // alike: white on black gives 1.05 / 0.05 = 21, equal colours give 1.
    const auto a = luminance (background.overlaidWith (text)), b = luminance (background);
    return (std::max (a, b) + 0.05) / (std::min (a, b) + 0.05);
}
} // namespace

TEST_F (LookAndFeelTest, EveryColourItSetsIsThePalettesAndItsTextCanBeRead)
{
    // The framework's parts the look colours: each in one of the palette's seven colours (at
    // some opacity), and every text readable on what it lies on (WCAG AA, 4.5:1), a translucent
    // highlight taken over the menu it lies on.
    const int owned[] = {
        juce::PopupMenu::backgroundColourId, juce::PopupMenu::highlightedBackgroundColourId, juce::PopupMenu::textColourId,
        juce::PopupMenu::highlightedTextColourId, juce::AlertWindow::backgroundColourId, juce::AlertWindow::textColourId,
        juce::PropertyComponent::labelTextColourId, juce::ScrollBar::thumbColourId, juce::ResizableWindow::backgroundColourId,
        juce::TextEditor::backgroundColourId, juce::ListBox::backgroundColourId, juce::TextButton::buttonColourId, juce::Label::textColourId,
    };
    const juce::Colour palette[] = { colour_background, colour_surface, colour_text, colour_text_dim, colour_green, colour_blue, colour_yellow };
    for (const auto id : owned)
    {
        const auto c = lookAndFeel.findColour (id);
        // Each palette colour is given the opacity of the colour found before they are compared,
        // so any opacity passes but no other hue does.
        EXPECT_TRUE (std::any_of (std::begin (palette), std::end (palette), [&] (juce::Colour p) { return p.withAlpha (c.getAlpha()) == c; }))
            << std::hex << id << " is " << c.toDisplayString (true);
    }

    const auto colour = [&] (int id) { return lookAndFeel.findColour (id); };
    const auto menu = colour (juce::PopupMenu::backgroundColourId);
    struct Reading { const char* what; juce::Colour text, background; };
    const Reading readings[] = {
        { "a menu's text",           colour (juce::PopupMenu::textColourId),            menu },
        { "a highlighted menu item", colour (juce::PopupMenu::highlightedTextColourId), menu.overlaidWith (colour (juce::PopupMenu::highlightedBackgroundColourId)) },
        { "an alert's text",         colour (juce::AlertWindow::textColourId),          colour (juce::AlertWindow::backgroundColourId) },
        { "a label on the window",   colour (juce::Label::textColourId),                colour (juce::ResizableWindow::backgroundColourId) },
    };
    for (const auto& r : readings)
        EXPECT_GE (contrast (r.text, r.background), 4.5) << r.what;

    // Everything else keeps the framework's dark scheme.
    juce::LookAndFeel_V4 stock;
    // One colour outside the list above, compared with an untouched look of the framework.
    EXPECT_EQ (lookAndFeel.findColour (juce::Slider::thumbColourId), stock.findColour (juce::Slider::thumbColourId));
}

TEST_F (LookAndFeelTest, EveryFontRequestGetsTheRegularFace)
{
    // Stops here on null, as the next line reads through the pointer.
    ASSERT_NE (lookAndFeel.regularTypeface, nullptr);
    EXPECT_EQ (lookAndFeel.regularTypeface->getName(), "Source Sans Pro");

    const juce::Font requests[] = { juce::Font (20.0f),
                                    juce::Font ("Arial", 20.0f, juce::Font::bold),
                                    juce::Font ("Times", 11.0f, juce::Font::bold | juce::Font::italic) };
    // Compares the typeface objects, not their names, so a second copy of the same face would
    // fail.
    for (const auto& font : requests)
        EXPECT_EQ (lookAndFeel.getTypefaceForFont (font), lookAndFeel.regularTypeface);

    // What reaches the screen: bold text draws with exactly the regular glyphs.
    const auto plain = renderText (juce::Font (30.0f, juce::Font::plain));
    const auto bold = renderText (juce::Font (30.0f, juce::Font::bold));
    EXPECT_TRUE (samePixels (plain, bold));
    // Two blank images would match as well; this shows that text was drawn at all.
    EXPECT_FALSE (samePixels (plain, juce::Image (juce::Image::ARGB, 300, 60, true)));
}

TEST_F (LookAndFeelTest, PopupMenuFont)
{
    const auto font = lookAndFeel.getPopupMenuFont();
    EXPECT_FLOAT_EQ (font.getHeight(), 30.0f);
    EXPECT_FLOAT_EQ (font.getHorizontalScale(), 1.0f);
    EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), 0.1f);
    EXPECT_EQ (font.getStyleFlags(), juce::Font::plain);
}

TEST_F (LookAndFeelTest, ComboBoxIsAPillWithCentredFullWidthText)
{
    // Two sizes, so that a corner or font size fixed for one height fails at the other.
    for (const auto& [width, height] : { std::pair { 200, 40 }, std::pair { 90, 24 } })
    {
        juce::ComboBox box;
        box.addItem ("VST3", 1);
        box.setSelectedId (1, juce::dontSendNotification);
        // Invisible text, so that the pixel read near the middle is the box's own colour and not a
        // letter's.
        box.setColour (juce::ComboBox::textColourId, juce::Colours::transparentBlack);
        box.setSize (width, height);

        const auto image = render (box);
        const float r = (float) height * 0.5f;
        // Inside the pill, just in from each rounded end and in the middle.
        EXPECT_EQ (image.getPixelAt (2, height / 2), colour_surface);
        EXPECT_EQ (image.getPixelAt (width - 3, height / 2), colour_surface);
        EXPECT_EQ (image.getPixelAt (width / 2, 1), colour_surface);
        // Outside it: the corners stay clear, which a corner size below half the height would not.
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (width - 1, height - 1).getAlpha(), 0);
        // At height 40 the radius is 20 and this is pixel (4, 4). Its centre lies about 21.9 from
        // the corner circle's centre at (20, 20), just outside the curve. At height 24 it is pixel
        // (2, 2), about 13.4 away with a radius of 12.
        EXPECT_EQ (image.getPixelAt ((int) (r * 0.2f), (int) (r * 0.2f)).getAlpha(), 0);

        auto* label = dynamic_cast<juce::Label*> (box.getChildComponent (0));
        ASSERT_NE (label, nullptr);
        // The label keeps the box's full width, with no strip left for an arrow, and loses a pixel
        // at top and bottom: a box of 200 by 40 gives a label of 200 by 38.
        EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (1, 1, width, height - 2));
        EXPECT_EQ (label->getJustificationType(), juce::Justification::centred);
        // The font follows the box: 28 at height 40, 16.8 at height 24.
        EXPECT_FLOAT_EQ (label->getFont().getHeight(), (float) height * 0.7f);
    }
}
