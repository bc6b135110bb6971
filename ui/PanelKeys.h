#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The keyboard on an overlay panel: Escape closes it, as Return or Space on its close button
    does; Tab and Shift+Tab walk its controls in the order given, wrapping; Space or Return
    presses the focused button; a read-only text scrolls with PageUp, PageDown, Space, Up, Down,
    Home and End. The screen beneath takes no key while the panel is shown.

    While the keyboard is in use on the panel, the focused control carries the focus ring
    (ringedControl, which the panel draws); a click on the panel takes the ring away.
*/
class PanelKeys : private juce::KeyListener,
                  private juce::MouseListener
{
public:
    /** close is called with true when the panel is closed by a key. */
    PanelKeys (juce::Component& panel, std::vector<juce::Component*> controls, juce::Component& closeButton,
               std::function<void (bool byKey)> close);
    ~PanelKeys() override;

    /** For a panel opened by a key: its first control takes the focus, with the ring. */
    void focusFirstControl();

    /** The control to draw the focus ring around, or null. */
    juce::Component* ringedControl() const;

private:
    bool keyPressed (const juce::KeyPress&, juce::Component* origin) override;
    void mouseDown (const juce::MouseEvent&) override;
    void showRingOn (juce::Component&);

    juce::Component& panel;
    std::vector<juce::Component*> controls;
    juce::Component& closeButton;
    std::function<void (bool)> close;
    bool ringShown = false;
    JUCE_DECLARE_NON_COPYABLE (PanelKeys)
};
