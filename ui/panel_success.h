#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The outcome of an install pass: a dark box with a green tick and "Operation Successful!" or
    an orange exclamation mark and "Operation failed!", with the reason on one dim line below
    the words. Its creator hands it to the desktop's
    animator, which fades a snapshot of it out while the panel itself stays hidden.
*/
class panel_success : public juce::Component
{
public:
    panel_success();

    /** "Operation Successful!" or "Operation failed!", as the panel shows it. */
    juce::String outcomeText() const;

    void paint (juce::Graphics&) override;
    void resized() override {}

    /** Sets the outcome and, for a failure, the reason that the panel shows, describes to screen
        readers and announces together with the outcome.
    */
    void showOutcome (bool succeeded, const juce::String& reason);

    /** The dark, outlined box the outcome is shown in, within a panel's bounds; a running pass's
        progress is shown in the same box, in the same place.
    */
    static juce::Rectangle<float> boxIn (juce::Rectangle<int> panelBounds, float unit);
    static void drawBox (juce::Graphics&, juce::Rectangle<float> box, float unit);

    bool succeeded = true;
    juce::String reason;
    float unit = 9.0f;
    std::unique_ptr<juce::Drawable> successIcon, warningIcon;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (panel_success)
};
