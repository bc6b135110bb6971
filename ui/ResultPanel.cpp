/*
 * Shows how a pass ended and, after a failure, waits for the user to dismiss it. show turns an
 * outcome into text; showOutcome stores it, lays it out and announces it; paint draws a failure
 * from the stored layout. The success flag picks the branch throughout, and a success ignores
 * keys, clicks and the wheel. The layout is renewed only by showOutcome and resized, so a new unit
 * must be set before one of these.
 */
#include "ResultPanel.h"

#include "BinaryData.h"
#include "DrawnWords.h"
#include "Layout.h"
#include "Palette.h"
#include "PrintableText.h"
#include "ScreenWords.h"
#include "Words.h"

namespace
{
// A failure's box, in layout units: as wide as the screen's controls, as tall as its text needs
// up to nearly the whole square, and never smaller than a success's box.
constexpr float failureWidth = 88.0f, failureMaxHeight = 92.0f, successSide = 30.0f;
// Down the box, in units: the icon from 3 to 10, the outcome line from 11 to 15, the text from 17;
// at the bottom a gap of 2, the hint of 3 and the padding of 3.
constexpr float padding = 3.0f, iconHeight = 7.0f, textTop = 17.0f, hintHeight = 3.0f, hintGap = 2.0f;

// At least the help line's size, the smallest text on the screen.
constexpr float textHeight = 3.0f;


/** The paragraph with a line break inside each word too wide for the width (a long path, say),
    after a separator where one fits, or else where the width runs out: lines are broken only
    between words, and no word may stand out of the box.
*/
juce::String breakLongWords (const juce::String& paragraph, const juce::Font& font, float width)
{
    juce::StringArray words;
    words.addTokens (paragraph, " ", "");
    for (auto& word : words)
    {
        if (font.getStringWidthFloat (word) <= width)
            continue;
        juce::StringArray lines;
        auto rest = word;
        while (font.getStringWidthFloat (rest) > width)
        {
            // Starts at one, so that each round takes at least one character and the loop moves on
            // even where a single character is too wide.
            int fits = 1;
            while (fits < rest.length() && font.getStringWidthFloat (rest.substring (0, fits + 1)) <= width)
                ++fits;
            const auto head = rest.substring (0, fits);
            const auto separator = head.lastIndexOfAnyOf ("\\/_.-");
            // The separator ends its line: if "C:\Users\na" is what fits, the last backslash is at
            // 8, the cut falls at 9 and "na" moves down. With no separator, or one only at index
            // 0, the line is cut at fits.
            const auto cut = separator > 0 ? separator + 1 : fits;
            lines.add (rest.substring (0, cut));
            rest = rest.substring (cut);
        }
        lines.add (rest);
        word = lines.joinIntoString ("\n");
    }
    return words.joinIntoString (" ");
}
} // namespace

ResultPanel::ResultPanel()
    : successIcon (juce::Drawable::createFromImageData (BinaryData::icon_success_svg, (size_t) BinaryData::icon_success_svgSize)),
      warningIcon (juce::Drawable::createFromImageData (BinaryData::icon_warning_svg, (size_t) BinaryData::icon_warning_svgSize))
{
}

juce::String ResultPanel::outcomeText() const
{
    return success ? Words::tr ("Operation Successful!") : Words::tr ("Operation failed!");
}

// A reason for the whole pass replaces the ones for each format; the entry's problem and the log's
// path follow in either case, when present. The line break that joins the paragraphs is what
// layOutFailure splits them on.
juce::String ResultPanel::failureText (const InstallPass::Outcome& outcome)
{
    juce::StringArray paragraphs;
    // In another language than English, what the kind of failure means and what to do comes
    // first in that language; the reason itself follows as the installer words it, in English,
    // as the log and support read it.
    const auto reasonFor = [] (FailureKind kind, const juce::String& why)
    {
        const auto help = ScreenWords::failureHelp (kind);
        const auto reason = PrintableText::escapeControls (why);
        return help.isEmpty() ? reason : help + " (" + reason + ")";
    };
    if (outcome.reason.isNotEmpty())
    {
        paragraphs.add (reasonFor (outcome.failure, outcome.reason));
    }
    else
    {
        // Grouped by reason: if two formats failed for one reason and a third for another, two
        // paragraphs result, the first naming both formats. A shared paragraph takes its help from
        // the last slot in its group.
        juce::StringArray reasons;
        for (const auto& f : outcome.formats)
            if (f.asked && ! f.ok)
                reasons.addIfNotAlreadyThere (f.reason);
        for (const auto& why : reasons)
        {
            juce::StringArray names;
            auto kind = FailureKind::other;
            for (int slot = 0; slot < numFormatSlots; ++slot)
                if (const auto& f = outcome.formats[(size_t) slot]; f.asked && ! f.ok && f.reason == why)
                {
                    names.add (formatNames[slot]);
                    kind = f.failure;
                }
            paragraphs.add (ScreenWords::list (names) + ": " + reasonFor (kind, why));
        }
    }
    if (outcome.entryProblem.isNotEmpty())
        paragraphs.add (PrintableText::escapeControls (outcome.entryProblem));
    if (outcome.log != juce::File())
        paragraphs.add (Words::tr ("Every pass is recorded in {1}", { PrintableText::escapeControls (outcome.log.getFullPathName()) }));
    return paragraphs.joinIntoString ("\n");
}

void ResultPanel::showOutcome (bool outcome, const juce::String& text)
{
    // These come first because outcomeText and layOut read them; scroll returns to zero so that a
    // new text starts at its top.
    success = outcome;
    shownReason = outcome ? juce::String() : text;
    scroll = 0.0f;
    setTitle (outcomeText());
    setDescription (shownReason);
    setWantsKeyboardFocus (! success);
    layOut();
    juce::AccessibilityHandler::postAnnouncement (shownReason.isEmpty() ? outcomeText() : outcomeText() + " " + shownReason,
                                                  juce::AccessibilityHandler::AnnouncementPriority::high);
    // The handler's role depends on success, so the present one is dropped and
    // createAccessibilityHandler chooses again.
    invalidateAccessibilityHandler();
    repaint();
}

void ResultPanel::show (const InstallPass::Outcome& outcome)
{
    // An entry problem makes a failure panel even when every format succeeded, so that its text is
    // shown.
    const bool whole = outcome.succeeded() && outcome.entryProblem.isEmpty();
    showOutcome (whole, whole ? juce::String() : failureText (outcome));
}

juce::Rectangle<float> ResultPanel::boxIn (juce::Rectangle<int> panelBounds, float unit)
{
    return panelBounds.toFloat().reduced (35.0f * unit);
}

void ResultPanel::drawBox (juce::Graphics& g, juce::Rectangle<float> box, float unit)
{
    g.setColour (juce::Colours::black);
    g.fillRoundedRectangle (box, unit);
    g.setColour (colour_text);
    g.drawRoundedRectangle (box, unit, 0.25f * unit);
}

ResultPanel::FailureLayout ResultPanel::layOutFailure() const
{
    const float u = unit;
    const auto square = layoutSquare (*this).toFloat();
    const float textWidth = (failureWidth - 2.0f * padding) * u;

    // Paragraphs a little apart: an empty line in small type between them.
    FailureLayout layout;
    auto& words = layout.words;
    const auto paragraphs = juce::StringArray::fromLines (shownReason);
    for (int i = 0; i < paragraphs.size(); ++i)
    {
        if (i > 0)
            words.append ("\n\n", juce::Font (0.5f * textHeight * u), colour_text);
        const juce::Font font (textHeight * u);
        words.append (breakLongWords (paragraphs[i], font, textWidth), font, colour_text);
    }
    words.setWordWrap (juce::AttributedString::byWord);
    words.setLineSpacing (0.3f * u);
    // This must be the width breakLongWords measured with, or its pieces might not fit. Only now
    // is the text's height known, which sizes the box.
    layout.text.createLayout (words, textWidth);

    // Everything but the text takes 25 units. At 9 pixels a unit, a text 100 pixels high gives 100
    // + 225 = 325; one of 20 is raised to 270; one of 900 is held at 828, which leaves a room of
    // 603 and 297 to scroll.
    const float around = textTop + hintGap + hintHeight + padding;
    const float height = juce::jlimit (successSide * u, failureMaxHeight * u, layout.text.getHeight() + around * u);
    layout.box = juce::Rectangle<float> (failureWidth * u, height).withCentre (square.getCentre());
    layout.room = juce::Rectangle<float> (layout.box.getX() + padding * u, layout.box.getY() + textTop * u,
                                          textWidth, height - around * u);
    return layout;
}

void ResultPanel::resized()
{
    layOut();
}

void ResultPanel::layOut()
{
    laidOut = layOutFailure();
    scrollBy (0.0f);    // the room may have grown past what was scrolled
}

void ResultPanel::paint (juce::Graphics& g)
{
    if (! success)
        return paintFailure (g);

    const float u = unit;
    const auto box = boxIn (getLocalBounds(), u);
    drawBox (g, box, u);

    g.setColour (juce::Colours::white);
    g.setFont (3.0f * u);
    successIcon->drawWithin (g, box.reduced (8.0f * u), juce::RectanglePlacement::centred, 1.0f);
    DrawnWords::inBox (g, outcomeText(), box.reduced (2.0f * u), juce::Justification::centredBottom);
}

void ResultPanel::paintFailure (juce::Graphics& g)
{
    const float u = unit;
    const auto& layout = laidOut;
    const auto box = layout.box;
    drawBox (g, box, u);

    warningIcon->drawWithin (g, box.withTrimmedTop (padding * u).withHeight (iconHeight * u), juce::RectanglePlacement::centred, 1.0f);
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (textHeight * u));
    DrawnWords::inBox (g, outcomeText(), box.withTrimmedTop ((padding + iconHeight + 1.0f) * u).withHeight (4.0f * u),
                       juce::Justification::centred);

    {
        juce::Graphics::ScopedSaveState state (g);
        // Keeps scrolled lines off the title and the hint. The text's area below has the whole
        // text's height and moves up by scroll, so the clip decides what shows; it ends with this
        // block.
        g.reduceClipRegion (layout.room.getSmallestIntegerContainer());
        layout.text.draw (g, layout.room.withHeight (layout.text.getHeight()).translated (0.0f, -scroll));
    }

    g.setColour (colour_text_dim);
    // In a box H units high this leaves the strip from H - 6 to H - 3, two units below the text's
    // room.
    DrawnWords::inBox (g, Words::tr ("Click or press Enter to close"),
                       box.withTrimmedBottom (padding * u).withTrimmedTop (box.getHeight() - (padding + hintHeight) * u), juce::Justification::centred);
}

// Positive pixels move towards the text's end. The limit is zero when the text fits its room, and
// callers may ask for far too much, as the End key does, relying on the clamp.
void ResultPanel::scrollBy (float pixels)
{
    if (success)
        return;
    const auto limit = juce::jmax (0.0f, laidOut.text.getHeight() - laidOut.room.getHeight());
    const auto next = juce::jlimit (0.0f, limit, scroll + pixels);
    if (! juce::approximatelyEqual (next, scroll))
    {
        scroll = next;
        repaint();
    }
}

bool ResultPanel::keyPressed (const juce::KeyPress& key)
{
    if (success)
        return false;
    const float line = 4.0f * unit, page = laidOut.room.getHeight();
    // dismiss may delete the panel, so no member may be read after it; only the return follows.
    if (key == juce::KeyPress::escapeKey || key == juce::KeyPress::returnKey || key == juce::KeyPress::spaceKey)
        dismiss (true);
    else if (key == juce::KeyPress::upKey)        scrollBy (-line);
    else if (key == juce::KeyPress::downKey)      scrollBy (line);
    else if (key == juce::KeyPress::pageUpKey)    scrollBy (-page);
    else if (key == juce::KeyPress::pageDownKey)  scrollBy (page);
    else if (key == juce::KeyPress::homeKey)      scrollBy (-scroll);
    else if (key == juce::KeyPress::endKey)       scrollBy (std::numeric_limits<float>::max());
    // Every other key stays here too: nothing reaches the screen beneath while this is shown.
    return true;
}

void ResultPanel::mouseDown (const juce::MouseEvent&)
{
    if (! success)
        dismiss (false);
}

void ResultPanel::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // Turning the wheel up lowers scroll. A deltaY of 0.1 moves 4 units, as far as an arrow key.
    scrollBy (-wheel.deltaY * 40.0f * unit);
}

// Emptying onDismiss before the call makes a second dismissal do nothing, and keeps the function
// alive in a local while it deletes the panel.
void ResultPanel::dismiss (bool byKey)
{
    if (auto handler = std::exchange (onDismiss, nullptr))
        handler (byKey);    // may delete this panel
}

// A press from a screen reader counts as a key, so onDismiss is given true.
std::unique_ptr<juce::AccessibilityHandler> ResultPanel::createAccessibilityHandler()
{
    if (success)
        return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::unspecified);
    // The framework's own alerts are dialog windows; pressing this one dismisses it.
    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::dialogWindow,
                                                         juce::AccessibilityActions().addAction (juce::AccessibilityActionType::press,
                                                                                                [this] { dismiss (true); }));
}
