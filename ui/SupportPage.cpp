/*
 * Draws the support panel and answers its three buttons. The layout is measured in multiples of
 * unit from the corner of a layout square: resized places the buttons there, and paint reads their
 * bounds and state back to draw the tiles around them. Clicks arrive in buttonClicked, which tells
 * the buttons apart by name and passes links out through openLink, while closing goes through
 * closePanel and onClose. The owner supplies unit, settingsFolderPath and both callbacks; an unset
 * callback is skipped.
 */
#include "SupportPage.h"

#include "BinaryData.h"
#include "CloseMark.h"
#include "DrawnWords.h"
#include "FocusRing.h"
#include "InstallerInfo.h"
#include "Layout.h"
#include "MakerInfo.h"
#include "Palette.h"
#include "ProductInfo.h"
#include "SurfaceIcon.h"
#include "Words.h"

using Words::tr;

namespace
{
juce::Colour tileColour (const juce::Button& b)
{
    // Down has to be tested first, because JUCE's isOver is also true for a pressed button.
    // Otherwise the tile is dim at about 75% opacity under the mouse (0xbf of 255) and 50% at rest
    // (0x80).
    if (b.isDown())
        return colour_green;
    return colour_text_dim.withAlpha ((juce::uint8) (b.isOver() ? 0xbf : 0x80));
}
} // namespace

SupportPage::SupportPage()
{
    discordIcon = makeSurfaceIcon (BinaryData::icon_discord_svg, BinaryData::icon_discord_svgSize);
    mailIcon = makeSurfaceIcon (BinaryData::icon_mail_svg, BinaryData::icon_mail_svgSize);

    // buttonClicked compares button names with these same strings, so they stay untranslated. The
    // words for screen readers are set separately below.
    closeButton = makeHitArea (*this, *this, "X");
    discordButton = makeHitArea (*this, *this, "DISCORD");
    mailButton = makeHitArea (*this, *this, "MAIL");

    setTitle (tr ("Support"));
    discordButton->setTitle ("Discord");
    discordButton->setDescription (tr ("Opens the {1} Discord in your web browser", { MakerInfo::name() }));
    mailButton->setTitle (tr ("E-mail"));
    mailButton->setDescription (tr ("Writes an e-mail to {1} support", { MakerInfo::name() }));
    closeButton->setTitle (tr ("Close"));
    closeButton->setDescription (tr ("Closes the support page"));
    // Made last because it takes plain pointers to the buttons created above, which the page owns.
    // The class declares keys after those buttons, so it is destroyed before them.
    keys = std::make_unique<PanelKeys> (*this, std::vector<juce::Component*> { discordButton.get(), mailButton.get(), closeButton.get() },
                                        *closeButton, [this] (bool byKey) { closePanel (byKey); });
}

void SupportPage::paint (juce::Graphics& g)
{
    const float u = unit;
    // Button bounds are in the page's coordinates, but drawing below is relative to the square
    // once setOrigin has run. Subtracting this origin converts one to the other.
    const auto origin = layoutSquare (*this).getPosition();
    // The box is 10u high whatever the text height, and the text is centred in it. A 5u heading
    // with y at 27u therefore covers roughly 29.5u to 34.5u.
    const auto heading = [&] (const juce::String& text, float y, float height, juce::Colour colour)
    {
        g.setFont (height);
        g.setColour (colour);
        DrawnWords::inBox (g, text, juce::Rectangle<float> (10.0f * u, y, 80.0f * u, 10.0f * u), juce::Justification::centredLeft);
    };
    const auto fitted = [&] (const juce::String& text, juce::Rectangle<float> r, juce::Rectangle<float> room)
    {
        DrawnWords::wrapped (g, text, r, room, 20);
    };
    // Each tile's words beside its icon, with the room down to the next heading.
    const auto tile = [&] (const juce::Button& button, juce::Drawable& icon, const juce::String& text, float roomHeight)
    {
        // Taken from the button itself, so the tile, icon and words follow it when resized moves
        // it. A 10u button leaves a 6u icon after the 2u inset, and the words start 2u to the
        // right of the tile.
        const auto r = (button.getBounds() - origin).toFloat();
        g.setColour (tileColour (button));
        g.fillRoundedRectangle (r, u);
        icon.drawWithin (g, r.reduced (2.0f * u), juce::RectanglePlacement::centred, 1.0f);
        g.setColour (colour_text_dim);
        g.setFont (3.0f * u);
        fitted (text, { r.getX() + 12.0f * u, r.getY(), 70.0f * u, 30.0f * u }, { r.getX() + 12.0f * u, r.getY(), 70.0f * u, roomHeight });
    };

    g.fillAll (colour_background);
    g.setOrigin (origin);
    drawCloseMark (g, *closeButton, u);

    heading ("DISCORD", 7.0f * u, 5.0f * u, colour_text);
    // The tile's top is at 15u, so a room of 14u ends at 29u, just above the letters of the next
    // heading.
    tile (*discordButton, *discordIcon,
          tr ("The {1} Discord is a vibrant community of musicians and producers, and this is "
              "the fastest way to get answers to simple questions. Just join and drop in the appropriate channel. ", { MakerInfo::name() }),
          14.0f * u);

    heading (tr ("E-MAIL"), 27.0f * u, 5.0f * u, colour_text);
    // Here the room runs from 35u to 60u, again stopping just above the letters of the heading
    // below, whose box starts at 57u.
    tile (*mailButton, *mailIcon,
          tr ("If you have more complicated questions, or matters that need to remain private, concerning account "
              "information, etc., feel free to email us."),
          25.0f * u);

    heading (tr ("ABOUT {1}", { MakerInfo::installer().toUpperCase() }), 57.0f * u, 3.0f * u, colour_text_dim);
    g.setFont (3.0f * u);
    fitted (tr ("The {1} v{2} cross-platform installater. \n"
                "Feel free to drop us a line if you have any suggestions or questions concerning its use. You can edit "
                "the default installation paths in the text file found at {3}",
                { MakerInfo::installer(), InstallerInfo::version(), settingsFolderPath + "/PluginManagerSettings.txt" }),
            { 10.0f * u, 65.0f * u, 80.0f * u, 30.0f * u }, { 10.0f * u, 65.0f * u, 80.0f * u, 20.0f * u });

    DrawnWords::onLine (g, tr ("Copyright (C) 2026 {1}. All rights reserved.", { MakerInfo::company() }), 10.0f * u, 88.0f * u, 90.0f * u);

    // Drawn last so that the ring lies on top of the tiles; a null pointer means no control is
    // ringed.
    if (const auto* ringed = keys->ringedControl())
        drawFocusRing (g, (ringed->getBounds() - origin).toFloat(), u);
}

void SupportPage::resized()
{
    // setUnit only stores its value, so the buttons keep their old places until this runs again.
    // The headings have fixed heights in paint and must be moved there if a tile's row changes
    // here.
    const float u = unit;
    const auto origin = layoutSquare (*this).getPosition();
    setBoundsRounded (*closeButton, origin, 88.0f * u, 1.5f * u, 8.0f * u, 8.0f * u);
    setBoundsRounded (*discordButton, origin, 10.0f * u, 15.0f * u, 10.0f * u, 10.0f * u);
    setBoundsRounded (*mailButton, origin, 10.0f * u, 35.0f * u, 10.0f * u, 10.0f * u);
}

void SupportPage::buttonClicked (juce::Button* button)
{
    const auto name = button->getName();
    if (name == "X")
    {
        // A click reports false; the PanelKeys callback passes on its own flag instead.
        closePanel (false);
    }
    else if (name == "DISCORD")
    {
        if (openLink != nullptr)
            openLink (juce::URL (ProductInfo::communityUrl()));
    }
    else if (name == "MAIL")
    {
        if (openLink != nullptr)
            openLink (juce::URL ("mailto:" + ProductInfo::supportEmail()));
    }
}

void SupportPage::closePanel (bool byKey)
{
    // The page leaves its parent before onClose runs, so the callback already finds it detached.
    // The page is not deleted here.
    detachFromParent (*this);
    if (onClose != nullptr)
        onClose (byKey);
}
