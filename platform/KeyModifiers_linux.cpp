#include "KeyModifiers.h"

// X11 delivers each key with the modifier state it was sent with, and the framework passes it on.
void KeyModifiers::followKeyMessages (juce::ComponentPeer&) {}

juce::ModifierKeys KeyModifiers::heldWith (const juce::KeyPress& key)
{
    return key.getModifiers();
}
