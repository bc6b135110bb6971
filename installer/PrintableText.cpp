#include "PrintableText.h"

namespace
{
bool isControl (juce::juce_wchar c)
{
    return c < 0x20 || (c >= 0x7f && c < 0xa0) || c == 0x2028 || c == 0x2029;
}
} // namespace

juce::String PrintableText::escapeControls (const juce::String& text)
{
    juce::String escaped;
    bool any = false;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        any = any || isControl (c);
        escaped << (isControl (c) ? "\\u" + juce::String::toHexString ((int) c).paddedLeft ('0', 4) : juce::String::charToString (c));
    }
    // Most text has none, and goes on as the very same string.
    return any ? escaped : text;
}
