#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The modifier keys held with a key. The framework reads them from the keyboard as it is when
    it gets round to the key; a chord sent all at once (by an on-screen keyboard, voice control
    or a quick hand) may be let go by then, and Shift+Tab would read as Tab. Windows keeps with
    each key message the keyboard as it was when that key was sent, and that is what these
    answer; elsewhere the key event carries it already.
*/
namespace KeyModifiers
{
    /** From now on, each key message the window handles records the modifiers sent with it. */
    void followKeyMessages (juce::ComponentPeer& window);

    /** The modifiers held with this key: those sent with the key message being handled, or the
        key's own when it comes from no message.
    */
    juce::ModifierKeys heldWith (const juce::KeyPress& key);
}
