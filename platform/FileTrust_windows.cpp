#include "FileTrust.h"

#include <windows.h>
#include <aclapi.h>
#include <lm.h>
#include <sddl.h>

namespace
{
/** A SID or descriptor the system allocated with LocalAlloc. */
struct LocalMemory
{
    ~LocalMemory()  { LocalFree (pointer); }
    void* pointer = nullptr;
};

bool isSid (PSID sid, const wchar_t* text)
{
    LocalMemory known;
    return ConvertStringSidToSidW (text, &known.pointer) && EqualSid (sid, known.pointer);
}

bool isRunningUserAndAdministrator (PSID sid)
{
    HANDLE token = nullptr;
    if (! OpenProcessToken (GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    alignas (TOKEN_USER) BYTE buffer[sizeof (TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    DWORD length = 0;
    const bool isUser = GetTokenInformation (token, TokenUser, buffer, sizeof (buffer), &length)
                     && EqualSid (sid, reinterpret_cast<TOKEN_USER*> (buffer)->User.Sid);
    CloseHandle (token);

    LocalMemory administrators;
    BOOL member = FALSE;
    return isUser && ConvertStringSidToSidW (L"BA", &administrators.pointer)
        && CheckTokenMembership (nullptr, administrators.pointer, &member) && member;
}

bool isMemberOfAdministrators (PSID sid)
{
    // The group's name is translated on localised systems; its SID is not.
    LocalMemory administrators;
    WCHAR name[256], domain[256];
    DWORD nameLength = 256, domainLength = 256;
    SID_NAME_USE use;
    if (! ConvertStringSidToSidW (L"BA", &administrators.pointer)
        || ! LookupAccountSidW (nullptr, administrators.pointer, name, &nameLength, domain, &domainLength, &use))
        return false;

    LPBYTE members = nullptr;
    DWORD count = 0, total = 0;
    bool found = false;
    if (NetLocalGroupGetMembers (nullptr, name, 0, &members, MAX_PREFERRED_LENGTH, &count, &total, nullptr) == NERR_Success)
        for (DWORD i = 0; i < count && ! found; ++i)
            found = EqualSid (sid, reinterpret_cast<LOCALGROUP_MEMBERS_INFO_0*> (members)[i].lgrmi0_sid) != 0;
    NetApiBufferFree (members);
    return found;
}

bool isAdministrator (PSID sid)
{
    return isSid (sid, L"BA") || isSid (sid, L"SY")
        || isSid (sid, L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464")    // TrustedInstaller
        || isRunningUserAndAdministrator (sid) || isMemberOfAdministrators (sid);
}

bool descriptorOfPathIsTrusted (const juce::String& path, bool isFolder)
{
    LocalMemory descriptor;
    PSID owner = nullptr;
    PACL dacl = nullptr;
    return GetNamedSecurityInfoW (path.toWideCharPointer(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                  &owner, nullptr, &dacl, nullptr, &descriptor.pointer) == ERROR_SUCCESS
        && FileTrust::descriptorAllowsOnlyAdministrators (descriptor.pointer, isFolder);
}
} // namespace

bool FileTrust::descriptorAllowsOnlyAdministrators (const void* securityDescriptor, bool isFolder)
{
    auto* descriptor = const_cast<void*> (securityDescriptor);
    PSID owner = nullptr;
    BOOL defaulted = FALSE, present = FALSE;
    PACL dacl = nullptr;
    if (! GetSecurityDescriptorOwner (descriptor, &owner, &defaulted) || owner == nullptr || ! isAdministrator (owner))
        return false;
    // No DACL at all lets everyone do everything.
    if (! GetSecurityDescriptorDacl (descriptor, &present, &dacl, &defaulted) || ! present || dacl == nullptr)
        return false;

    const DWORD changing = isFolder ? FILE_DELETE_CHILD | WRITE_DAC | WRITE_OWNER | GENERIC_ALL
                                    : FILE_WRITE_DATA | FILE_APPEND_DATA | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

    for (DWORD i = 0; i < dacl->AceCount; ++i)
    {
        void* ace = nullptr;
        if (! GetAce (dacl, i, &ace))
            return false;
        const auto& header = *static_cast<ACE_HEADER*> (ace);
        if ((header.AceFlags & INHERIT_ONLY_ACE) != 0)
            continue;     // applies only to what is created inside

        PSID grantee = nullptr;
        DWORD mask = 0;
        if (header.AceType == ACCESS_ALLOWED_ACE_TYPE || header.AceType == ACCESS_ALLOWED_CALLBACK_ACE_TYPE)
        {
            auto* allowed = static_cast<ACCESS_ALLOWED_ACE*> (ace);
            mask = allowed->Mask;
            grantee = &allowed->SidStart;
        }
        else if (header.AceType == ACCESS_ALLOWED_OBJECT_ACE_TYPE || header.AceType == ACCESS_ALLOWED_CALLBACK_OBJECT_ACE_TYPE)
        {
            mask = static_cast<ACCESS_ALLOWED_OBJECT_ACE*> (ace)->Mask;    // its grantee is not read: never trusted
        }
        else
        {
            continue;     // deny and audit entries take nothing away from the rule
        }

        if ((mask & changing) == 0)
            continue;
        const bool ownerRights = grantee != nullptr && isSid (grantee, L"S-1-3-4");
        if (grantee == nullptr || ! (ownerRights || isAdministrator (grantee)))
            return false;
    }
    return true;
}

bool FileTrust::onlyAdministratorsCanChange (const juce::File& file)
{
    const auto path = file.getFullPathName();
    const auto attributes = GetFileAttributesW (path.toWideCharPointer());
    return attributes != INVALID_FILE_ATTRIBUTES
        && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0
        && descriptorOfPathIsTrusted (path, false)
        && descriptorOfPathIsTrusted (file.getParentDirectory().getFullPathName(), true);
}

bool FileTrust::createAdministratorsFolder (const juce::File& folder)
{
    // Protected, so nothing the parent grants (ProgramData lets users add files) is inherited.
    LocalMemory descriptor;
    if (! folder.getParentDirectory().createDirectory().wasOk()
        || ! ConvertStringSecurityDescriptorToSecurityDescriptorW (L"D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;FRFX;;;BU)",
                                                                   SDDL_REVISION_1, &descriptor.pointer, nullptr))
        return false;
    SECURITY_ATTRIBUTES attributes { sizeof (attributes), descriptor.pointer, FALSE };
    return CreateDirectoryW (folder.getFullPathName().toWideCharPointer(), &attributes) != 0;
}
