#pragma once

#include <juce_core/juce_core.h>

/** Opens a web or mail link for the signed-in user. The installer runs as administrator; a
    browser or mail client started from it directly would run with the same rights, and maybe
    in the administrator's profile rather than the user's own.
*/
namespace LinkOpener
{
    /** How a link was handed on. */
    enum class Way
    {
        direct,             // the framework's launch, from a process that is not elevated
        desktopShell,       // Windows: the desktop's own shell, which runs as the signed-in user
        invokingUser,       // Linux: as the user who ran the installer through sudo or pkexec
        notOpened           // nothing took it, or root with no user to open it for
    };

    Way open (const juce::URL&);

   #if JUCE_WINDOWS
    /** What open does once it knows whether the process is elevated: elevated, through the
        desktop shell or not at all (never a launch that would run the browser as
        administrator); not elevated, the framework's launch.
    */
    Way open (const juce::URL&, bool elevated);
   #endif
}
