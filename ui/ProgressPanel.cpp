/*
 * Polls a running pass on a timer and turns each snapshot into words and a bar position. One
 * callback feeds everything: it does nothing through the quiet time, then writes text and
 * fraction, which paint and the bar read. The panel keeps only a reference to the PassProgress,
 * which must outlive it.
 */
#include "ProgressPanel.h"

#include "DrawnWords.h"
#include "ResultPanel.h"
#include "ScreenWords.h"
#include "Words.h"

namespace
{
/** What the pass is doing, in the window's language: "Installing VST3 and CLAP", say. */
juce::String activity (InstallPass::Action action, const PassProgress::Snapshot& now, bool stopping)
{
    using Words::tr;
    if (stopping)
        return tr ("Stopping…");
    const auto formats = ScreenWords::list (InstallPass::workingFormats (now));
    switch (action)
    {
        case InstallPass::Action::install:    return formats.isEmpty() ? tr ("Installing") : tr ("Installing {1}", { formats });
        case InstallPass::Action::uninstall:  return formats.isEmpty() ? tr ("Uninstalling") : tr ("Uninstalling {1}", { formats });
        case InstallPass::Action::repair:     break;
    }
    return formats.isEmpty() ? tr ("Repairing") : tr ("Repairing {1}", { formats });
}
} // namespace

ProgressPanel::ProgressPanel (const PassProgress& p, InstallPass::Action a)
    : progress (p), action (a)
{
    addChildComponent (bar);
    bar.setPercentageDisplay (false);
    startTimerHz (PassProgress::updatesPerSecond);
}

void ProgressPanel::timerCallback()
{
    // The unsigned subtraction stays right when the millisecond counter wraps to zero between the
    // two readings.
    if (! shown && juce::Time::getMillisecondCounter() - startedAt < (juce::uint32) PassProgress::quietMs)
        return;

    const auto now = progress.read();
    const auto newText = activity (action, now, progress.stopRequested());
    // The bar holds a reference to fraction and picks the new value up by itself, so nothing here
    // repaints it.
    fraction = now.fraction();

    // Between two formats the pass works on none: the box keeps naming the last one.
    if (newText != text && (now.workingSlots != 0 || text.isEmpty() || progress.stopRequested()))
    {
        text = newText;
        bar.setTitle (text);
        repaint (box().getSmallestIntegerContainer());
    }
    if (! shown)
    {
        shown = true;
        bar.setVisible (true);
        juce::AccessibilityHandler::postAnnouncement (text, juce::AccessibilityHandler::AnnouncementPriority::medium);
        repaint();
    }
}

juce::Rectangle<float> ProgressPanel::box() const
{
    return ResultPanel::boxIn (getLocalBounds(), unit);
}

void ProgressPanel::resized()
{
    const auto b = box();
    bar.setBounds (juce::Rectangle<float> (b.getX() + 3.0f * unit, b.getCentreY() - 0.75f * unit, b.getWidth() - 6.0f * unit, 1.5f * unit)
                       .getSmallestIntegerContainer());
}

void ProgressPanel::paint (juce::Graphics& g)
{
    if (! shown)
        return;

    const float u = unit;
    const auto b = box();
    ResultPanel::drawBox (g, b, u);

    g.setColour (juce::Colours::white);
    g.setFont (3.0f * u);
    // In a box 30 units high the words end 2 units above the middle and the bar begins 0.75 above
    // it, which leaves 1.25 units between them.
    DrawnWords::inBox (g, text, b.withHeight (b.getHeight() * 0.5f - 2.0f * u).reduced (2.0f * u, 0.0f), juce::Justification::centredBottom);
}
