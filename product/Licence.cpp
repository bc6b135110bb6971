/*
 * Decodes the embedded bytes anew at each call; line breaks inside the text stay.
 */
#include "Licence.h"

#include "BinaryData.h"

juce::String Licence::text()
{
    auto text = juce::String::fromUTF8 (BinaryData::licence_txt, BinaryData::licence_txtSize);
    if (text.startsWithChar ((juce::juce_wchar) 0xfeff))
        text = text.substring (1);
    return text.trimCharactersAtEnd ("\n");
}
