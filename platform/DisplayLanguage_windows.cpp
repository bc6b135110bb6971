#include "DisplayLanguage.h"

#include <windows.h>

#include <vector>

juce::StringArray displayLanguages()
{
    juce::StringArray codes;
    ULONG count = 0, length = 0;
    if (GetUserPreferredUILanguages (MUI_LANGUAGE_NAME, &count, nullptr, &length) && length > 0)
    {
        // A list of names, each ended by a null, the list by one more.
        std::vector<WCHAR> names (length);
        if (GetUserPreferredUILanguages (MUI_LANGUAGE_NAME, &count, names.data(), &length))
            for (const auto* name = names.data(); *name != 0; name += wcslen (name) + 1)
                codes.add (juce::String (name));
    }
    WCHAR name[LOCALE_NAME_MAX_LENGTH] {};
    if (LCIDToLocaleName (MAKELCID (GetUserDefaultUILanguage(), SORT_DEFAULT), name, LOCALE_NAME_MAX_LENGTH, 0) > 0)
        codes.addIfNotAlreadyThere (juce::String (name));
    return codes;
}
