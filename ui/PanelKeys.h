#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The keyboard on an overlay panel: Escape closes it as its X does, Tab and Shift+Tab walk its
    controls in the order given, wrapping, and Space or Return presses the focused button. Other
    keys go to the focused control (the licence text scrolls and copies); the screen beneath
    takes none of them while the panel is shown.
*/
class PanelKeys : private juce::KeyListener
{
public:
    PanelKeys (juce::Component& panel, std::vector<juce::Component*> controls, std::function<void()> close);
    ~PanelKeys() override;

private:
    bool keyPressed (const juce::KeyPress&, juce::Component* origin) override;

    juce::Component& panel;
    std::vector<juce::Component*> controls;
    std::function<void()> close;
    JUCE_DECLARE_NON_COPYABLE (PanelKeys)
};
