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

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}
} // namespace

TEST_F (LookAndFeelTest, ColourTable)
{
    const std::pair<int, juce::uint32> table[] = {
        { juce::PopupMenu::backgroundColourId,             0xff111111 },
        { juce::PopupMenu::highlightedBackgroundColourId,  0x8086cf7a },
        { juce::PopupMenu::textColourId,                   0xfff5f5f5 },
        { juce::PopupMenu::highlightedTextColourId,        0xfff5f5f5 },
        { juce::AlertWindow::backgroundColourId,           0xff111111 },
        { juce::AlertWindow::textColourId,                 0xffaaa6a6 },
        { juce::PropertyComponent::labelTextColourId,      0x8086cf7a },
        { juce::ScrollBar::thumbColourId,                  0xffaaa6a6 },
        { juce::ResizableWindow::backgroundColourId,       0xff111111 },
        { juce::TextEditor::backgroundColourId,            0xff111111 },
        { juce::ListBox::backgroundColourId,               0xff111111 },
        { juce::TextButton::buttonColourId,                0xff111111 },
        { juce::Label::textColourId,                       0xfff5f5f5 },
    };
    for (const auto& [id, argb] : table)
        EXPECT_EQ (lookAndFeel.findColour (id).getARGB(), argb) << std::hex << id;

    // Everything else keeps the framework's dark scheme.
    juce::LookAndFeel_V4 stock;
    EXPECT_EQ (lookAndFeel.findColour (juce::Slider::thumbColourId), stock.findColour (juce::Slider::thumbColourId));
}

TEST_F (LookAndFeelTest, EveryFontRequestGetsTheRegularFace)
{
    ASSERT_NE (lookAndFeel.regularTypeface, nullptr);
    EXPECT_EQ (lookAndFeel.regularTypeface->getName(), "Source Sans Pro");

    const juce::Font requests[] = { juce::Font (20.0f),
                                    juce::Font ("Arial", 20.0f, juce::Font::bold),
                                    juce::Font ("Times", 11.0f, juce::Font::bold | juce::Font::italic) };
    for (const auto& font : requests)
        EXPECT_EQ (lookAndFeel.getTypefaceForFont (font), lookAndFeel.regularTypeface);

    // What reaches the screen: bold text draws with exactly the regular glyphs.
    const auto plain = renderText (juce::Font (30.0f, juce::Font::plain));
    const auto bold = renderText (juce::Font (30.0f, juce::Font::bold));
    EXPECT_TRUE (samePixels (plain, bold));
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
    for (const auto& [width, height] : { std::pair { 200, 40 }, std::pair { 90, 24 } })
    {
        juce::ComboBox box;
        box.addItem ("VST3", 1);
        box.setSelectedId (1, juce::dontSendNotification);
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
        EXPECT_EQ (image.getPixelAt ((int) (r * 0.2f), (int) (r * 0.2f)).getAlpha(), 0);

        auto* label = dynamic_cast<juce::Label*> (box.getChildComponent (0));
        ASSERT_NE (label, nullptr);
        EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (1, 1, width, height - 2));
        EXPECT_EQ (label->getJustificationType(), juce::Justification::centred);
        EXPECT_FLOAT_EQ (label->getFont().getHeight(), (float) height * 0.7f);
    }
}
