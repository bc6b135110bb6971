#pragma once

#include "MainComponent.h"

/** The main screen's parts as a test reaches them, while the screen keeps them to itself: the
    buttons, the help line, the panels laid over it and its model. A format's button is asked for
    by its slot, whichever cell of the grid it sits in; a panel not shown is null.
*/
class ScreenDriver
{
public:
    explicit ScreenDriver (MainComponent& s) : screen (s) {}

    juce::TextButton* formatButton (int slot) const
    {
        for (size_t cell = 0; cell < shippedSlots.size(); ++cell)
            if (shippedSlots[cell] == slot)
                return screen.formatButtons[cell].get();
        ADD_FAILURE() << "this build ships no " << formatNames[slot];
        return nullptr;
    }
    juce::TextButton* extraButton (size_t i) const   { return screen.extraButtons[i].get(); }
    juce::TextButton* installButton() const          { return screen.installButton.get(); }
    juce::TextButton* selectAllButton() const        { return screen.selectAllButton.get(); }
    juce::Label* helpLabel() const                   { return screen.helpLabel.get(); }
    LicencePage* eulaPanel() const                   { return screen.eulaPanel.get(); }
    SupportPage* supportPanel() const                { return screen.supportPanel.get(); }
    ResultPanel* resultPanel() const                 { return screen.resultPanel.get(); }
    ProgressPanel* progressPanel() const             { return screen.progressPanel.get(); }
    ScreenModel& model() const                       { return screen.model; }

private:
    MainComponent& screen;
};

inline ScreenDriver on (MainComponent& screen)  { return ScreenDriver (screen); }
