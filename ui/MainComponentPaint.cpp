/*
 * Draws the main screen over its transparent buttons, in layers: background, header, extras with
 * INSTALL and SELECT ALL, format rows, and last the focus ring. paint() moves the origin to the
 * layout square's corner, so the parts subtract that corner from a button's bounds before drawing
 * there. Sizes come from layoutUnit, which resized() sets together with those bounds. What is
 * drawn follows the model and the buttons' mouse state, and while the model holds a frozen look,
 * hover and press are read from that instead.
 */
#include "MainComponent.h"

#include "DrawnWords.h"
#include "FocusRing.h"
#include "InstallerInfo.h"
#include "Layout.h"
#include "Palette.h"
#include "ScreenWords.h"
#include "Words.h"

namespace
{
/** The fill of an extras or INSTALL button: green while pressed, lighter while hovered. */
juce::Colour extraFill (bool over, bool down)
{
    // Pressed is tested first, so a button that is both hovered and pressed is green.
    if (down)
        return colour_green;
    return colour_text_dim.withAlpha (over ? 0.75f : 0.5f);
}

// A button's label, centred below it, may be wider than the button, as other languages' words
// are: an extra's up to the next extra, INSTALL's up to the square's edge. In layout units.
constexpr float extraLabelWidth = 11.5f, installLabelWidth = 18.0f;

/** Where a button's label goes: below the button, as wide as given, centred on it. */
juce::Rectangle<float> labelRoom (juce::Rectangle<float> button, float width, float u)
{
    // The box keeps the button's height and moves down 3.5 units, so bottom-aligned text lands in
    // the strip below the button. An extra at 4 units, 10 wide, has its centre at 9 and its label
    // from 3.25 to 14.75, where the next extra's label begins. INSTALL's, centred at 91, runs from
    // 82 to 100.
    return button.translated (0.0f, 3.5f * u).withSizeKeepingCentre (width * u, button.getHeight());
}

} // namespace

void MainComponent::paint (juce::Graphics& g)
{
    const auto square = layoutSquare (*this);
    g.fillAll (colour_background);
    g.setOrigin (square.getPosition());

    // The header goes first because it sets the typeface: the other two parts set only a font
    // height, which keeps the typeface already in the graphics context.
    paintHeader (g, square);
    paintButtons (g, square);
    paintFormatRows (g, square);

    // Around the focused button, outside the selection outline, and in another colour.
    if (const auto* focused = showFocusRing && ! panelShown() ? focusedButton() : nullptr)
        drawFocusRing (g, (focused->getBounds() - square.getPosition()).toFloat(), layoutUnit);
}

void MainComponent::paintHeader (juce::Graphics& g, juce::Rectangle<int> square) const
{
    const float u = layoutUnit, w = (float) square.getWidth(), h = (float) square.getHeight();
    const juce::Font font (customLookAndFeel.regularTypeface);

    g.setColour (colour_blue);
    g.fillRect (0.0f, 0.0f, 100.0f * u, u);

    g.setColour (colour_text_dim.withAlpha (0.5f));
    // Three dots, each one unit wide, form a corner at the bottom right: two side by side on the
    // lower row and one above the right-hand one.
    g.fillEllipse (w - 2.0f * u, h - 2.0f * u, u, u);
    g.fillEllipse (w - 2.0f * u, h - 4.0f * u, u, u);
    g.fillEllipse (w - 4.0f * u, h - 2.0f * u, u, u);

    g.setFont (font);
    // One box for two lines: the title is aligned to its top and the version line to its bottom.
    const juce::Rectangle<float> header (4.0f * u, 8.0f * u, w, 12.0f * u);
    g.setColour (colour_text_dim);
    g.setFont (9.0f * u);
    DrawnWords::inBox (g, session.productName.toUpperCase() + " DEMO", header, juce::Justification::topLeft);

    g.setFont (4.0f * u);
    g.setColour (colour_text_dim.withAlpha (0.5f));
    DrawnWords::inBox (g, ScreenWords::versionLine (productVersion), header, juce::Justification::bottomLeft);

    g.setColour (colour_text);
    g.setFont (4.0f * u);
    // The last argument is where a text's room ends: this word's at 13 units, where the next
    // begins, and that one's at 75, where the maker's line begins.
    DrawnWords::onLine (g, "QUOR", 4.0f * u, 5.0f * u, 13.0f * u);

    g.setFont (font.withHeight (4.0f * u));
    g.setColour (colour_text_dim);
    DrawnWords::onLine (g, "VANE", 13.0f * u, 5.0f * u, 75.0f * u);

    g.setColour (colour_text_dim.withAlpha (0.5f));
    g.setFont (3.0f * u);
    // The maker's line, at the top right, has the room to the square's edge.
    DrawnWords::onLine (g, ScreenWords::pluginManager(), 75.0f * u, 4.0f * u, 100.0f * u);
    g.setFont (2.0f * u);
    DrawnWords::onLine (g, juce::String ("v") + InstallerInfo::version(), 75.0f * u, 6.0f * u, 100.0f * u);

    g.setColour (colour_text_dim);
    g.setFont (4.0f * u);
    // Up to SELECT ALL, beside it.
    DrawnWords::onLine (g, Words::tr ("FORMATS"), 4.0f * u, 26.0f * u, (float) (selectAllButton->getX() - square.getX()));
    g.fillRect (4.0f * u, 27.5f * u, 92.0f * u, 0.25f * u);
    DrawnWords::onLine (g, Words::tr ("EXTRAS"), 4.0f * u, 70.0f * u, 96.0f * u);
    g.fillRect (4.0f * u, 71.5f * u, 92.0f * u, 0.25f * u);
}

void MainComponent::paintButtons (juce::Graphics& g, juce::Rectangle<int> square) const
{
    const float u = layoutUnit;
    const auto boundsOf = [&square] (const juce::Component& c) { return (c.getBounds() - square.getPosition()).toFloat(); };

    g.setFont (2.5f * u);
    // The index ties the button, its icon and its label together, so the constructor's icons,
    // extraNames, ScreenWords::extra() and the list in commandOf() must keep one order.
    for (size_t i = 0; i < extraButtons.size(); ++i)
    {
        const auto r = boundsOf (*extraButtons[i]);
        g.setColour (extraFill (looksOver (*extraButtons[i]), looksDown (*extraButtons[i])));
        g.fillRoundedRectangle (r, u);
        buttonIcons[i]->drawWithin (g, r.reduced (2.0f * u), juce::RectanglePlacement::centred, 1.0f);
        g.setColour (colour_text_dim);
        DrawnWords::inBox (g, ScreenWords::extra ((int) i), labelRoom (r, extraLabelWidth, u), juce::Justification::centredBottom);
    }

    {
        const auto r = boundsOf (*installButton);
        g.setColour (extraFill (looksOver (*installButton), looksDown (*installButton)));
        g.fillRoundedRectangle (r, u);
        // The icon after the four extras' belongs to INSTALL. Its smaller inset leaves 7 of the 10
        // units, against 6 for an extra.
        buttonIcons[4]->drawWithin (g, r.reduced (1.5f * u), juce::RectanglePlacement::centred, 1.0f);
        g.setColour (colour_text_dim);
        DrawnWords::inBox (g, ScreenWords::installButton (model.uninstallMode()), labelRoom (r, installLabelWidth, u),
                           juce::Justification::centredBottom);
    }

    {
        const auto r = boundsOf (*selectAllButton);
        g.setFont (3.0f * u);
        // Only a press changes this button's look; hovering does not. The text changes colour
        // along with the fill.
        g.setColour (looksDown (*selectAllButton) ? colour_green : colour_text_dim.withAlpha (0.1f));
        g.fillRoundedRectangle (r, u);
        g.setColour (looksDown (*selectAllButton) ? colour_surface : colour_text_dim);
        DrawnWords::inBox (g, ScreenWords::selectAll(), r, juce::Justification::centred);
    }
}

void MainComponent::paintFormatRows (juce::Graphics& g, juce::Rectangle<int> square) const
{
    const float u = layoutUnit;
    for (size_t cell = 0; cell < shippedSlots.size(); ++cell)
    {
        // The cell finds the button and icon, the slot finds the model's entry and the name. The
        // two numbers can differ, so they must not be swapped.
        const auto slot = shippedSlots[cell];
        const auto& button = *formatButtons[cell];
        const auto r = (button.getBounds() - square.getPosition()).toFloat();
        const auto& copy = model.installed()[(size_t) slot];
        const bool installed = copy.installed;
        const bool over = looksOver (button);

        // Being installed decides the colour and hovering only its strength. A press has no look
        // of its own here.
        auto fill = colour_text_dim.withAlpha (over ? 0.5f : 0.35f);
        if (installed)
            fill = colour_blue.withAlpha (over ? 1.0f : 0.9f);
        g.setColour (fill);
        g.fillRoundedRectangle (r, u);

        // Selection is drawn apart from the fill, so a row can be installed, selected, both or
        // neither.
        if (model.isSelected (slot))
        {
            g.setColour (colour_yellow);
            g.drawRoundedRectangle (r, u, 0.5f * u);
        }

        g.setColour (colour_background);
        // The text starts 2.5 units right of the icon, which ends at 9. A row 10 units high leaves
        // 7 for the name at 3.5 and the status at 3, so they do not overlap. The limits at zero
        // keep a very small row from giving a negative size.
        const juce::Rectangle<float> text (r.getX() + 11.5f * u, r.getY() + 1.5f * u,
                                           juce::jmax (0.0f, r.getWidth() - 3.0f * u),
                                           juce::jmax (0.0f, r.getHeight() - 3.0f * u));
        g.setFont (3.5f * u);
        DrawnWords::inBox (g, formatNames[slot], text, juce::Justification::topLeft);
        g.setFont (3.0f * u);
        // updateAccessibleState() builds the button's description from this same status, so screen
        // readers hear what is drawn.
        DrawnWords::inBox (g, ScreenWords::status (installed, copy.version), text, juce::Justification::bottomLeft);

        formatIcons[cell]->drawWithin (g, { r.getX() + u, r.getY() + u, 8.0f * u, juce::jmax (0.0f, r.getHeight() - 2.0f * u) },
                                       juce::RectanglePlacement::centred, 1.0f);
    }
}
