/*
 * Handles the keys of an overlay panel through one listener attached to the panel and to each of
 * its controls. It sees a key before the focused component does, and origin tells which component
 * that was. Closing is tried first, then Tab, text scrolling and button presses; a key nobody
 * claims travels on. Keys raise the ring flag and clicks lower it.
 */
#include "PanelKeys.h"

#include "KeyModifiers.h"

namespace
{
/** Scrolls a read-only text by the key, as a document viewer does: its editor takes no
    navigation keys while it is read-only. False for any other key.
*/
bool scrollText (juce::TextEditor& text, const juce::KeyPress& key)
{
    // The editor holds its text in a viewport among its children. A failed cast sets this back to
    // null, so it is null after the loop if none was found.
    juce::Viewport* view = nullptr;
    for (auto* child : text.getChildren())
        if ((view = dynamic_cast<juce::Viewport*> (child)) != nullptr)
            break;
    if (view == nullptr || ! text.isReadOnly())
        return false;

    const int line = juce::roundToInt (text.getFont().getHeight());
    // One line stays in view from page to page: a view 720 high with lines of 14 moves by 706.
    const int page = juce::jmax (line, view->getViewHeight() - line);
    const int end = view->getViewedComponent() != nullptr ? view->getViewedComponent()->getHeight() : 0;
    const auto code = key.getKeyCode();
    const bool shift = KeyModifiers::heldWith (key).isShiftDown();

    int to = view->getViewPositionY();
    if (code == juce::KeyPress::pageDownKey || (code == juce::KeyPress::spaceKey && ! shift))    to += page;
    else if (code == juce::KeyPress::pageUpKey || (code == juce::KeyPress::spaceKey && shift))   to -= page;
    else if (code == juce::KeyPress::downKey)                                                    to += line;
    else if (code == juce::KeyPress::upKey)                                                      to -= line;
    else if (code == juce::KeyPress::homeKey)                                                    to = 0;
    else if (code == juce::KeyPress::endKey)                                                     to = end;
    else
        return false;

    // The End key aims at the full text height and is cut back here: text 3000 high in a view of
    // 720 stops at 2280, and text shorter than the view stays at 0.
    view->setViewPosition (view->getViewPositionX(), juce::jlimit (0, juce::jmax (0, end - view->getViewHeight()), to));
    return true;
}
} // namespace

// The panel and its controls are held by reference and pointer and have to outlive this object,
// whose destructor detaches from them. The list of controls must not be empty.
PanelKeys::PanelKeys (juce::Component& p, std::vector<juce::Component*> c, juce::Component& closeControl,
                      std::function<void (bool)> closePanel)
    : panel (p), controls (std::move (c)), closeButton (closeControl), close (std::move (closePanel))
{
    panel.setWantsKeyboardFocus (true);
    panel.addKeyListener (this);
    panel.addMouseListener (this, true);
    for (auto* control : controls)
        control->addKeyListener (this);
}

PanelKeys::~PanelKeys()
{
    panel.removeKeyListener (this);
    panel.removeMouseListener (this);
    for (auto* control : controls)
        control->removeKeyListener (this);
}

void PanelKeys::focusFirstControl()
{
    showRingOn (*controls.front());
}

juce::Component* PanelKeys::ringedControl() const
{
    if (! ringShown)
        return nullptr;
    for (auto* control : controls)
        if (control->hasKeyboardFocus (true))
            return control;
    return nullptr;
}

void PanelKeys::showRingOn (juce::Component& control)
{
    ringShown = true;
    control.grabKeyboardFocus();
    panel.repaint();
}

void PanelKeys::mouseDown (const juce::MouseEvent&)
{
    if (std::exchange (ringShown, false))
        panel.repaint();
}

bool PanelKeys::keyPressed (const juce::KeyPress& key, juce::Component* origin)
{
    const bool press = key.isKeyCode (juce::KeyPress::returnKey) || key.isKeyCode (juce::KeyPress::spaceKey);
    if (key.isKeyCode (juce::KeyPress::escapeKey) || (press && origin == &closeButton))
    {
        // A key on the close button is caught here, ahead of the button branch below: a triggered
        // click would end in the panel's click handler, which reports a close without a key.
        close (true);
        return true;
    }

    if (key.isKeyCode (juce::KeyPress::tabKey))
    {
        const auto count = (int) controls.size();
        const auto at = (int) (std::find (controls.begin(), controls.end(), origin) - controls.begin());
        const bool back = KeyModifiers::heldWith (key).isShiftDown();
        // Going back adds count - 1 so that the remainder never turns negative: of three controls,
        // 0 goes to 2. An origin that is not in the list, such as the panel itself, leads to the
        // first control, or to the last when going back.
        const int next = at == count ? (back ? count - 1 : 0) : (at + (back ? count - 1 : 1)) % count;
        showRingOn (*controls[(size_t) next]);
        return true;
    }

    if (auto* text = dynamic_cast<juce::TextEditor*> (origin); text != nullptr && scrollText (*text, key))
        return true;

    if (auto* button = dynamic_cast<juce::Button*> (origin); button != nullptr && press)
    {
        // The click shows the button pressed; the framework lets it go when the button paints,
        // which a hit area drawn by its panel never does, so it is let go here, as a click
        // would be.
        button->triggerClick();
        juce::Timer::callAfterDelay (150, [pressed = juce::Component::SafePointer<juce::Button> (button)]
        {
            if (pressed != nullptr)
                pressed->setState (juce::Button::buttonNormal);
        });
        return true;
    }

    return false;
}
