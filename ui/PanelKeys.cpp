#include "PanelKeys.h"

PanelKeys::PanelKeys (juce::Component& p, std::vector<juce::Component*> c, std::function<void()> closePanel)
    : panel (p), controls (std::move (c)), close (std::move (closePanel))
{
    panel.setWantsKeyboardFocus (true);
    panel.addKeyListener (this);
    for (auto* control : controls)
        control->addKeyListener (this);
}

PanelKeys::~PanelKeys()
{
    panel.removeKeyListener (this);
    for (auto* control : controls)
        control->removeKeyListener (this);
}

bool PanelKeys::keyPressed (const juce::KeyPress& key, juce::Component* origin)
{
    if (key.isKeyCode (juce::KeyPress::escapeKey))
    {
        close();
        return true;
    }

    if (key.isKeyCode (juce::KeyPress::tabKey))
    {
        const auto count = (int) controls.size();
        const auto at = (int) (std::find (controls.begin(), controls.end(), origin) - controls.begin());
        const bool back = key.getModifiers().isShiftDown();
        const int next = at == count ? (back ? count - 1 : 0) : (at + (back ? count - 1 : 1)) % count;
        controls[(size_t) next]->grabKeyboardFocus();
        return true;
    }

    if (auto* button = dynamic_cast<juce::Button*> (origin);
        button != nullptr && (key.isKeyCode (juce::KeyPress::returnKey) || key.isKeyCode (juce::KeyPress::spaceKey)))
    {
        button->triggerClick();
        return true;
    }

    return false;
}
