#pragma once

#include <juce_core/juce_core.h>

/** Whether a file that steers an elevated installer can be believed: only when nobody but an
    administrator could have written it, or could have put it in its folder.
*/
namespace FileTrust
{
    /** Windows: the file's and its folder's owners are administrators (see below), and neither
        grants anyone else the rights to change them. Linux: the file is a regular file, not a
        link; it and its folder are owned by root or by the running user, and neither is group-
        or world-writable.
    */
    bool onlyAdministratorsCanChange (const juce::File& file);

    /** Creates a folder (its missing parents as usual) that only administrators can change:
        on Windows administrators and SYSTEM have full control and users may read; on Linux no
        one but its owner may write to it. False when the folder cannot be created.
    */
    bool createAdministratorsFolder (const juce::File& folder);

   #if JUCE_WINDOWS
    /** The rule on one security descriptor (a SECURITY_DESCRIPTOR, self-relative or absolute):
        its owner is Administrators, SYSTEM, TrustedInstaller or a member of Administrators, and
        no allow entry that applies to the object itself grants anyone else write, append,
        delete, WRITE_DAC or WRITE_OWNER; for a folder, also not delete-child or full control.
    */
    bool descriptorAllowsOnlyAdministrators (const void* securityDescriptor, bool isFolder);
   #endif
}
