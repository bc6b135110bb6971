/*
 * Shows and announces how an operation ended. showOutcome stores the result and reason, and the
 * painted words and the screen reader texts are both built from those two fields. The box comes
 * from static functions that need no panel, so other drawing can use the same place and look.
 */
#include "panel_success.h"

#include "BinaryData.h"
#include "Palette.h"

panel_success::panel_success()
    : successIcon (juce::Drawable::createFromImageData (BinaryData::icon_success_svg, (size_t) BinaryData::icon_success_svgSize)),
      warningIcon (juce::Drawable::createFromImageData (BinaryData::icon_warning_svg, (size_t) BinaryData::icon_warning_svgSize))
{
}

juce::String panel_success::outcomeText() const
{
    return succeeded ? "Operation Successful!" : "Operation failed!";
}

void panel_success::showOutcome (bool outcome, const juce::String& why)
{
    // Set before anything else, since outcomeText reads this field for the title and the
    // announcement. A success clears the reason, so one left from an earlier failure cannot
    // reappear.
    succeeded = outcome;
    reason = outcome ? juce::String() : why;
    setTitle (outcomeText());
    setDescription (reason);
    juce::AccessibilityHandler::postAnnouncement (reason.isEmpty() ? outcomeText() : outcomeText() + " " + reason,
                                                  juce::AccessibilityHandler::AnnouncementPriority::high);
    repaint();
}

juce::Rectangle<float> panel_success::boxIn (juce::Rectangle<int> panelBounds, float unit)
{
    // The margin is taken off every side: a panel 100u square leaves a box 30u square in the
    // middle.
    return panelBounds.toFloat().reduced (35.0f * unit);
}

void panel_success::drawBox (juce::Graphics& g, juce::Rectangle<float> box, float unit)
{
    g.setColour (juce::Colours::black);
    g.fillRoundedRectangle (box, unit);
    g.setColour (colour_text);
    g.drawRoundedRectangle (box, unit, 0.25f * unit);
}

void panel_success::paint (juce::Graphics& g)
{
    const float u = unit;
    const auto box = boxIn (getLocalBounds(), u);
    drawBox (g, box, u);

    g.setColour (juce::Colours::white);
    g.setFont (3.0f * u);
    (succeeded ? successIcon : warningIcon)->drawWithin (g, box.reduced (8.0f * u), juce::RectanglePlacement::centred, 1.0f);
    g.drawText (outcomeText(), box.reduced (2.0f * u),
                juce::Justification::centredBottom, true);

    // In the margin under the words, which stay where they always were.
    if (reason.isNotEmpty())
    {
        g.setColour (colour_text_dim);
        g.setFont (1.6f * u);
        // The strip is the bottom 2u of the box, just below where the outcome words end. The 0.1u
        // inset leaves 1.8u for the 1.6u text, and a reason too wide for it ends in an ellipsis.
        g.drawText (reason, box.withTrimmedTop (box.getHeight() - 2.0f * u).reduced (2.0f * u, 0.1f * u),
                    juce::Justification::centred, true);
    }
}
