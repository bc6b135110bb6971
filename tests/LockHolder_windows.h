/*
 * Starts a helper program that holds a lock on a file and waits until the helper says it has it.
 * The constructor launches the helper and watches for a marker file beside the locked one; the
 * destructor ends the process, and the lock with it. Check the holding flag before relying on the
 * lock, as a failed start shows only there.
 */
#pragma once

#include <juce_core/juce_core.h>

#include <windows.h>

#include <string>

/** The lock holder (see restart_manager/lock_holder.c), run as this test is or, with its
    Administrators membership turned into a deny-only one, as a standard user's program would be.
    Ended with the object.
*/
class LockHolder
{
public:
    LockHolder (const juce::File& lock, int sharing, bool asAdministrator)
    {
        /* For a.dll the marker is a.dll.held. One left by an earlier run is deleted first, or it
           would be taken for this helper's. */
        const auto marker = lock.getSiblingFile (lock.getFileName() + ".held");
        marker.deleteFile();
        HANDLE own = nullptr, token = nullptr;
        if (! asAdministrator)
        {
            BYTE administrators[SECURITY_MAX_SID_SIZE];
            DWORD size = sizeof (administrators);
            SID_AND_ATTRIBUTES denyOnly { administrators, 0 };
            if (! OpenProcessToken (GetCurrentProcess(), TOKEN_ALL_ACCESS, &own)
                || ! CreateWellKnownSid (WinBuiltinAdministratorsSid, nullptr, administrators, &size)
                || ! CreateRestrictedToken (own, 0, 1, &denyOnly, 0, nullptr, 0, nullptr, &token))
                return;
        }
        const juce::String program = juce::File (QV_LOCK_HOLDER).getFullPathName();
        const auto line = "\"" + program + "\" \"" + lock.getFullPathName() + "\" " + juce::String (sharing);
        /* CreateProcessW may write into its command line, so it gets a buffer of its own. */
        std::wstring arguments (line.toWideCharPointer());
        STARTUPINFOW startup {};
        startup.cb = sizeof (startup);
        const bool launched = token != nullptr
            ? CreateProcessAsUserW (token, program.toWideCharPointer(), arguments.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process) != 0
            : CreateProcessW (program.toWideCharPointer(), arguments.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process) != 0;
        for (const auto h : { own, token })
            if (h != nullptr)
                CloseHandle (h);
        /* Waits at most 500 * 20 ms, ten seconds. */
        for (int i = 0; launched && i < 500 && ! (holding = marker.existsAsFile()); ++i)
            juce::Thread::sleep (20);
        marker.deleteFile();
    }

    ~LockHolder()
    {
        if (process.hProcess == nullptr)
            return;
        TerminateProcess (process.hProcess, 0);
        /* TerminateProcess returns before the process is gone. */
        WaitForSingleObject (process.hProcess, 5000);
        CloseHandle (process.hProcess);
        CloseHandle (process.hThread);
    }

    bool holding = false;
    /* Zero when no process was started. */
    DWORD id() const  { return process.dwProcessId; }

private:
    PROCESS_INFORMATION process {};
};
