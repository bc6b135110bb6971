#include "KeyModifiers.h"

#include "WindowSubclass_windows.h"

#include <optional>

namespace
{
constexpr int keyboardFlags = juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier
                            | juce::ModifierKeys::altModifier;

// The modifiers of the key message being handled; only the message thread touches it.
std::optional<int> messageFlags;

/** GetKeyState answers for the message being handled, where GetAsyncKeyState (which the
    framework reads) answers for the keyboard now.
*/
int flagsSentWithTheMessage()
{
    const auto held = [] (int key) { return (GetKeyState (key) & 0x8000) != 0; };
    int flags = 0;
    if (held (VK_SHIFT))   flags |= juce::ModifierKeys::shiftModifier;
    if (held (VK_CONTROL)) flags |= juce::ModifierKeys::ctrlModifier;
    if (held (VK_MENU))    flags |= juce::ModifierKeys::altModifier;
    // AltGr arrives as left Ctrl with right Alt, and means neither Ctrl nor a menu key.
    if (held (VK_RMENU) && ! held (VK_RCONTROL))
        flags = (flags & ~juce::ModifierKeys::ctrlModifier) | juce::ModifierKeys::altModifier;
    return flags;
}

constexpr UINT_PTR subclassId = 0x716b6579;     // "qkey"

LRESULT CALLBACK recordKeyMessages (HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    switch (message)
    {
        case WM_KEYDOWN: case WM_KEYUP: case WM_SYSKEYDOWN: case WM_SYSKEYUP: case WM_CHAR: case WM_SYSCHAR:
        {
            const juce::ScopedValueSetter<std::optional<int>> during (messageFlags, flagsSentWithTheMessage());
            return DefSubclassProc (window, message, wParam, lParam);
        }
        default:
            return passToWindow (window, message, wParam, lParam, recordKeyMessages, subclassId);
    }
}
} // namespace

void KeyModifiers::followKeyMessages (juce::ComponentPeer& window)
{
    JUCE_ASSERT_MESSAGE_THREAD
    SetWindowSubclass ((HWND) window.getNativeHandle(), recordKeyMessages, subclassId, 0);
}

juce::ModifierKeys KeyModifiers::heldWith (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    if (! messageFlags.has_value())
        return mods;
    return mods.withoutFlags (keyboardFlags).withFlags (*messageFlags);
}
