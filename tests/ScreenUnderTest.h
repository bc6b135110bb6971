#pragma once

#include "InstalledState.h"
#include "MainComponent.h"
#include "TestSupport.h"

#include <stdexcept>

/** Lets the screen's pass, when one runs, end: true once it has, false when a minute passes
    first.
*/
inline bool finishPass (const MainComponent& screen)
{
    return runMessagesUntil ([&screen] { return ! screen.passRunning(); });
}

/** A main screen for a test, started at once in surroundings of its own: its buttons found by
    name, clicked as a user would, with the pass a click starts let run to its end, and what it
    has installed read from the disk.
*/
class ScreenUnderTest
{
protected:
    juce::Button& button (const juce::String& name) const
    {
        for (auto* child : screen->getChildren())
            if (auto* b = dynamic_cast<juce::Button*> (child); b != nullptr && b->getName() == name)
                return *b;
        throw std::runtime_error ("no button " + name.toStdString());
    }

    void click (const juce::String& name)
    {
        screen->buttonClicked (&button (name));
        ASSERT_TRUE (finishPass (*screen));
    }

    bool installed (int slot) const  { return screen->session.installedCopy (slot).installed; }

    ScreenSurroundings surroundings;
    std::unique_ptr<MainComponent> screen = std::make_unique<MainComponent> (InstallSession::begin (product));
};
