#pragma once

#include "InstallPass.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The outcome of an install pass, in a dark box over the screen.

    A success shows a green tick and "Operation Successful!"; its creator hands it to the
    desktop's animator, which fades a snapshot of it out while the panel itself stays hidden.

    A failure shows an orange exclamation mark, "Operation failed!", the whole reason of each
    format that failed, wrapped over as many lines as it takes, and where the log is. It stays
    until the user dismisses it (a click, Escape, Return or Space), holds the keyboard focus
    meanwhile, and is presented to screen readers as an alert. A text too long for the screen
    scrolls with the mouse wheel and the arrow, page, Home and End keys.
*/
class ResultPanel : public juce::Component
{
public:
    ResultPanel();

    /** "Operation Successful!" or "Operation failed!", as the panel shows it. */
    juce::String outcomeText() const;

    /** What a failed pass's panel says under "Operation failed!": the reason the pass could not
        start, or each failed format's reason after its name (formats that failed for the same
        reason share one), then where the log is, when it was written.
    */
    static juce::String failureText (const InstallPass::Outcome&);

    /** Sets the outcome and, for a failure, the text that the panel shows, describes to screen
        readers and announces together with the outcome.
    */
    void showOutcome (bool succeeded, const juce::String& text);

    /** Shows a pass's outcome: a success when every format asked for succeeded and the
        installed apps' entry was kept; otherwise a failure, in failureText's words.
    */
    void show (const InstallPass::Outcome&);

    bool succeeded() const                { return success; }
    const juce::String& reason() const    { return shownReason; }

    /** The layout unit, one hundredth of the screen's square, that the panel is drawn in. */
    float getUnit() const       { return unit; }
    void setUnit (float u)      { unit = u; }

    /** Called once when a failure's panel is dismissed; byKey says whether a key did it. */
    std::function<void (bool byKey)> onDismiss;

    /** The dark, outlined box the outcome is shown in, within a panel's bounds; a running pass's
        progress is shown in the same box, in the same place.
    */
    static juce::Rectangle<float> boxIn (juce::Rectangle<int> panelBounds, float unit);
    static void drawBox (juce::Graphics&, juce::Rectangle<float> box, float unit);

    /** Where a failure's parts go at the panel's size: its box, and within it the text's room
        and the text laid out to the room's width (as tall as it needs, which may be taller
        than the room: it then scrolls). Laid out when the size or the outcome changes, not for
        every paint.
    */
    struct FailureLayout
    {
        juce::Rectangle<float> box, room;
        juce::AttributedString words;
        juce::TextLayout text;
    };
    const FailureLayout& failureLayout() const  { return laidOut; }

    /** How far a failure's text is scrolled, in pixels. */
    float scrolled() const  { return scroll; }

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

private:
    bool success = true;
    juce::String shownReason;
    float unit = 9.0f;
    std::unique_ptr<juce::Drawable> successIcon, warningIcon;

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    FailureLayout layOutFailure() const;
    void layOut();
    void paintFailure (juce::Graphics&);
    void scrollBy (float pixels);
    void dismiss (bool byKey);

    FailureLayout laidOut;
    float scroll = 0.0f;
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ResultPanel)
};
