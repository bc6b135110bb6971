#pragma once

#include "InstallPass.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** How far a running pass has got, laid over the screen for as long as the pass runs, taking the
    mouse from it. For the first third of a second it shows nothing at all, so that a short pass
    looks as it always did; then a dark box, where the result panel will appear, says what the
    pass is doing above a bar for the bytes written. Screen readers find the bar as a progress
    bar with its value.
*/
class ProgressPanel : public juce::Component,
                       private juce::Timer
{
public:
    ProgressPanel (const PassProgress&, InstallPass::Action);

    /** What the box says the pass is doing: "Installing VST3 and CLAP", say. */
    juce::String words() const  { return text; }

    /** Whether the box is showing yet. */
    bool boxShown() const  { return shown; }

    void paint (juce::Graphics&) override;
    void resized() override;

    float unit = 9.0f;
    void setUnit (float u)  { unit = u; }

private:
    void timerCallback() override;
    juce::Rectangle<float> box() const;

    const PassProgress& progress;
    const InstallPass::Action action;
    const juce::uint32 startedAt = juce::Time::getMillisecondCounter();
    bool shown = false;
    double fraction = 0.0;
    juce::String text;
    juce::ProgressBar bar { fraction };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProgressPanel)
};
