#include "FileTrust.h"

#include "FileSystem.h"
#include "Identity.h"
#include "SystemError.h"

#include <windows.h>
#include <aclapi.h>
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

bool isRunningUser (PSID sid)
{
    HANDLE token = nullptr;
    if (! OpenProcessToken (GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    alignas (TOKEN_USER) BYTE buffer[sizeof (TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    DWORD length = 0;
    const bool isUser = GetTokenInformation (token, TokenUser, buffer, sizeof (buffer), &length)
                     && EqualSid (sid, reinterpret_cast<TOKEN_USER*> (buffer)->User.Sid);
    CloseHandle (token);
    return isUser;
}

/** Administrators (the group), SYSTEM and TrustedInstaller: nobody else. Not a member of
    Administrators by name, nor the running user: an administrator's unelevated programs run
    as that user, and whatever they make is owned by that user.
*/
bool isAdministrator (PSID sid)
{
    static const bool underWine = Identity::runsUnderWine();
    return isSid (sid, L"BA") || isSid (sid, L"SY")
        || isSid (sid, L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464")    // TrustedInstaller
        || (underWine && isRunningUser (sid));
}

/** The descriptor of what is at a path, or of an open handle, checked by one of the rules. */
template <typename Rule>
bool pathPasses (const juce::String& path, Rule rule)
{
    LocalMemory descriptor;
    PSID owner = nullptr;
    PACL dacl = nullptr;
    return GetNamedSecurityInfoW (path.toWideCharPointer(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                  &owner, nullptr, &dacl, nullptr, &descriptor.pointer) == ERROR_SUCCESS
        && rule (descriptor.pointer);
}

bool ownerIsAdministrator (void* descriptor)
{
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    return GetSecurityDescriptorOwner (descriptor, &owner, &defaulted) && owner != nullptr && isAdministrator (owner);
}

/** Whether no allow entry that applies to the object itself grants anyone but an
    administrator any of the rights in mask. No DACL at all lets everyone do everything.
*/
bool onlyAdministratorsAreGranted (void* descriptor, DWORD mask)
{
    BOOL defaulted = FALSE, present = FALSE;
    PACL dacl = nullptr;
    if (! GetSecurityDescriptorDacl (descriptor, &present, &dacl, &defaulted) || ! present || dacl == nullptr)
        return false;

    for (DWORD i = 0; i < dacl->AceCount; ++i)
    {
        void* ace = nullptr;
        if (! GetAce (dacl, i, &ace))
            return false;
        const auto& header = *static_cast<ACE_HEADER*> (ace);
        if ((header.AceFlags & INHERIT_ONLY_ACE) != 0)
            continue;     // applies only to what is created inside

        PSID grantee = nullptr;
        DWORD granted = 0;
        if (header.AceType == ACCESS_ALLOWED_ACE_TYPE || header.AceType == ACCESS_ALLOWED_CALLBACK_ACE_TYPE)
        {
            auto* allowed = static_cast<ACCESS_ALLOWED_ACE*> (ace);
            granted = allowed->Mask;
            grantee = &allowed->SidStart;
        }
        else if (header.AceType == ACCESS_ALLOWED_OBJECT_ACE_TYPE || header.AceType == ACCESS_ALLOWED_CALLBACK_OBJECT_ACE_TYPE)
        {
            granted = static_cast<ACCESS_ALLOWED_OBJECT_ACE*> (ace)->Mask;    // its grantee is not read: never trusted
        }
        else
        {
            continue;     // deny and audit entries take nothing away from the rule
        }

        if ((granted & mask) == 0)
            continue;
        const bool ownerRights = grantee != nullptr && isSid (grantee, L"S-1-3-4");
        if (grantee == nullptr || ! (ownerRights || isAdministrator (grantee)))
            return false;
    }
    return true;
}

DWORD attributesOf (const juce::File& f)  { return GetFileAttributesW (f.getFullPathName().toWideCharPointer()); }

bool isRealFolder (DWORD attributes)
{
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
        && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

juce::Result untrusted (const juce::File& folder)
{
    return juce::Result::fail (SystemError::othersCanChange (folder.getFullPathName()));
}
} // namespace

bool FileTrust::descriptorAllowsOnlyAdministrators (const void* securityDescriptor, bool isFolder)
{
    auto* descriptor = const_cast<void*> (securityDescriptor);
    // For a folder, FILE_ADD_FILE and FILE_ADD_SUBDIRECTORY are the file's write and append bits.
    const DWORD changing = FILE_WRITE_DATA | FILE_APPEND_DATA | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL
                         | (isFolder ? FILE_DELETE_CHILD : 0);
    return ownerIsAdministrator (descriptor) && onlyAdministratorsAreGranted (descriptor, changing);
}

bool FileTrust::descriptorKeepsChildrenInPlace (const void* securityDescriptor)
{
    auto* descriptor = const_cast<void*> (securityDescriptor);
    return ownerIsAdministrator (descriptor)
        && onlyAdministratorsAreGranted (descriptor, DELETE | FILE_DELETE_CHILD | WRITE_DAC | WRITE_OWNER | GENERIC_ALL);
}


bool FileTrust::descriptorLetsOnlyAdministratorsOpen (const void* securityDescriptor)
{
    auto* descriptor = const_cast<void*> (securityDescriptor);
    return ownerIsAdministrator (descriptor) && onlyAdministratorsAreGranted (descriptor, ~(DWORD) 0);
}

juce::Result FileTrust::checkKeepsChildrenInPlace (const juce::File& folder)
{
    for (auto above = folder; above != above.getParentDirectory(); above = above.getParentDirectory())
        if (! isRealFolder (attributesOf (above)) || ! pathPasses (above.getFullPathName(), descriptorKeepsChildrenInPlace))
            return untrusted (above);
    return juce::Result::ok();
}

juce::Result FileTrust::checkFolder (const juce::File& folder)
{
    if (const auto attributes = attributesOf (folder); attributes == INVALID_FILE_ATTRIBUTES)
        return SystemError::lastError ("open", folder);
    else if (! isRealFolder (attributes))
        return juce::Result::fail (folder.existsAsFile() ? SystemError::fileWhereFolderBelongs (folder)
                                                         : folder.getFullPathName() + " is a link, not a folder");
    if (! pathPasses (folder.getFullPathName(), [] (void* d) { return FileTrust::descriptorAllowsOnlyAdministrators (d, true); }))
        return untrusted (folder);
    return checkKeepsChildrenInPlace (folder.getParentDirectory());
}

juce::Result FileTrust::makeFolder (const juce::File& folder)
{
    juce::Array<juce::File> missing;
    auto existing = folder;
    for (; attributesOf (existing) == INVALID_FILE_ATTRIBUTES && existing != existing.getParentDirectory(); existing = existing.getParentDirectory())
        missing.insert (0, existing);

    // Nothing is made below a folder that users could change or swap, nor through a link: the
    // nearest folder that is there, and all above it, are checked before anything is created.
    if (! missing.isEmpty())
    {
        if (! isRealFolder (attributesOf (existing)))
            return checkFolder (existing);     // which says what stands there instead
        if (const auto above = checkKeepsChildrenInPlace (existing); above.failed())
            return above;
    }

    // One that someone else makes meanwhile is left to the check after it.
    for (const auto& f : missing)
        if (! FileSystem::createFolder (f) && GetLastError() != ERROR_ALREADY_EXISTS)
            return SystemError::lastError ("create the folder", f);
    return checkFolder (folder);
}


bool FileTrust::removeOwnFile (const juce::File& file)
{
    const auto attributes = attributesOf (file);
    return checkFolder (file.getParentDirectory()).wasOk() && attributes != INVALID_FILE_ATTRIBUTES
        && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0
        && DeleteFileW (file.getFullPathName().toWideCharPointer()) != 0;
}

FileTrust::TrustedRead FileTrust::readTrustedFile (const juce::File& file, size_t maxBytes)
{
    using Refusal = TrustedRead::Refusal;
    const auto refused = [] (Refusal refusal, juce::String systemText = {}) { return TrustedRead { std::nullopt, refusal, systemText }; };
    const auto lastError = [&file] (const char* doing) { return SystemError::lastError (doing, file).getErrorMessage(); };

    if (const auto folder = checkFolder (file.getParentDirectory()); folder.failed())
        return refused (Refusal::folderNotTrusted, folder.getErrorMessage());

    // Opened as whatever is at the path, never through it, and judged by the handle read.
    const auto opened = CreateFileW (file.getFullPathName().toWideCharPointer(), GENERIC_READ | READ_CONTROL, FILE_SHARE_READ,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (opened == INVALID_HANDLE_VALUE)
        return refused (Refusal::cannotOpen, lastError ("open"));
    const std::unique_ptr<void, decltype (&CloseHandle)> handle (opened, &CloseHandle);

    BY_HANDLE_FILE_INFORMATION info {};
    LocalMemory descriptor;
    PSID owner = nullptr;
    PACL dacl = nullptr;
    if (! GetFileInformationByHandle (opened, &info))
        return refused (Refusal::cannotRead, lastError ("read"));
    if ((info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
        return refused (Refusal::notAPlainFile);
    if (GetSecurityInfo (opened, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                         &owner, nullptr, &dacl, nullptr, &descriptor.pointer) != ERROR_SUCCESS
        || ! descriptorAllowsOnlyAdministrators (descriptor.pointer, false))
        return refused (Refusal::othersCanChange);
    if (info.nFileSizeHigh != 0 || info.nFileSizeLow > maxBytes)
        return refused (Refusal::tooLarge);

    juce::MemoryBlock block (maxBytes + 1);
    size_t size = 0;
    for (DWORD n = 1; n > 0 && size <= maxBytes; size += n)
        if (! ReadFile (opened, static_cast<char*> (block.getData()) + size, (DWORD) (maxBytes + 1 - size), &n, nullptr))
            return refused (Refusal::cannotRead, lastError ("read"));
    if (size > maxBytes)
        return refused (Refusal::tooLarge);     // grew since it was looked at
    block.setSize (size);
    return { std::move (block), Refusal::none, {} };
}
