/*
 * Both answers go by the effective user id, not the real one.
 */
#include "Identity.h"

#include <pwd.h>
#include <unistd.h>

juce::String Identity::userName()
{
    if (const auto* entry = getpwuid (geteuid()))
        return juce::String::fromUTF8 (entry->pw_name);
    // An id without an account entry, say 1234, gives "uid 1234".
    return "uid " + juce::String ((int) geteuid());
}

bool Identity::isElevated()
{
    return geteuid() == 0;
}
