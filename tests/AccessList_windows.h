#pragma once

#include <juce_core/juce_core.h>

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

/** Puts the access list of an SDDL string ("D:P(...)") on what is at the path, nothing inherited:
    as a standard user's own folder, or an older version's file, has it. Wine keeps it as the
    file's Unix mode.
*/
inline bool setAccessList (const juce::File& file, const wchar_t* sddl)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    const bool set = ConvertStringSecurityDescriptorToSecurityDescriptorW (sddl, SDDL_REVISION_1, &descriptor, nullptr)
                  && GetSecurityDescriptorDacl (descriptor, &present, &dacl, &defaulted)
                  && SetNamedSecurityInfoW (const_cast<wchar_t*> (file.getFullPathName().toWideCharPointer()), SE_FILE_OBJECT,
                                            DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr, dacl, nullptr)
                         == ERROR_SUCCESS;
    LocalFree (descriptor);
    return set;
}

/** The file's identity on its volume: what a replacement changes, and what two names of one
    file share.
*/
inline juce::uint64 fileIndexOf (const juce::File& file)
{
    const auto h = CreateFileW (file.getFullPathName().toWideCharPointer(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    BY_HANDLE_FILE_INFORMATION info {};
    GetFileInformationByHandle (h, &info);
    CloseHandle (h);
    return ((juce::uint64) info.nFileIndexHigh << 32) | info.nFileIndexLow;
}
