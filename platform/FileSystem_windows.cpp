#include "FileSystem.h"

#include "FileTrust.h"
#include "TreeHandles_windows.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#include <winternl.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
const wchar_t* wide (const juce::String& path)  { return path.toWideCharPointer(); }

/** Runs a rename or delete, and runs it again while it fails for a reason that passes by
    itself: a virus scanner, an indexer or a backup tool holding the file for a moment. About
    two seconds in all before the failure counts.
*/
template <typename Operation>
bool retryingWhileHeld (Operation operation)
{
    for (DWORD pause = 10, waited = 0;; waited += pause, pause *= 2)
    {
        if (operation())
            return true;
        const auto error = GetLastError();
        const bool passing = error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED || error == ERROR_LOCK_VIOLATION;
        if (! passing || waited >= 2000)
            return false;
        Sleep (pause);
    }
}

DWORD attributesOf (const juce::String& path)  { return GetFileAttributesW (wide (path)); }

bool isFolderAttribute (DWORD a)     { return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0; }
bool isLinkAttribute (DWORD a)       { return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }

// Removal walks a tree by handle (TreeHandles) and deletes each entry through its own handle:
// the elevated removal never leaves the tree.
constexpr DWORD removalAccess = DELETE | FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | SYNCHRONIZE;

/** Opens a path as itself, for removal. */
HANDLE openForRemoval (const juce::String& path, ACCESS_MASK access = removalAccess)
{
    return CreateFileW (wide (path), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

HANDLE openChildForRemoval (HANDLE folder, const std::wstring& name, ACCESS_MASK access = removalAccess)
{
    return TreeHandles::openChild (folder, name, access);
}

/** Whether an opened entry is a folder whose children are walked, not a link. Either look
    counts: a listing (or the path's attributes) that says link is believed even where the
    handle says folder, as Wine's handles follow links.
*/
bool isFolderToWalk (const FILE_ATTRIBUTE_TAG_INFO& tag, bool listedAsLink)
{
    return (tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0
        && ! listedAsLink;
}

/** A folder of a walk below: its handle, its listing, how far that is done, and whatever the
    walk keeps for it.
*/
template <typename Kept>
struct WalkLevel
{
    std::unique_ptr<TreeHandles::Handle> owned;     // none for the top, which the caller holds
    HANDLE handle;
    FILE_ATTRIBUTE_TAG_INFO tag;
    Kept kept;
    std::vector<TreeHandles::Child> children {};
    size_t next = 0;
    bool allGone = true;
};

/** Walks the folders below an opened folder depth first, without recursion: the levels are kept
    on the heap, one handle a level, so a tree of any depth costs no stack (the handles are
    bounded by the depth that a path of 32,767 letters allows). The visitor's calls, all through
    handles:
      open (level, child)            the child's handle, or INVALID_HANDLE_VALUE
      unopened (level, child)        what a child that cannot be opened counts as
      keep (level, child, handle)    what a child folder's level keeps
      leaf (level, child, handle, tag)  deals with an entry that is not walked into
      done (level)                   deals with a folder whose children are all dealt with
      lift (top, child, handle)      for a child folder liftDepth levels down: moves it to the top
                                     folder under a new name and answers that name, or answers
                                     nothing and the walk goes down into it
    Each of the others answers whether it dealt with all of it (for a removal: it is gone, or
    goes at the restart; for a flush: it is on the disk), and a folder's children answer into
    its level's allGone. A lifted folder is walked later as a child of the top.
*/
constexpr size_t liftDepth = 32;

template <typename Kept, typename Visitor>
bool walkBelow (HANDLE top, const FILE_ATTRIBUTE_TAG_INFO& topTag, Kept topKept, Visitor& visitor)
{
    std::vector<WalkLevel<Kept>> levels;
    levels.push_back ({ nullptr, top, topTag, std::move (topKept) });
    if (! TreeHandles::listChildren (top, levels.back().children))
        return false;

    for (;;)
    {
        auto& level = levels.back();
        if (level.next == level.children.size())
        {
            const bool gone = visitor.done (level);
            levels.pop_back();
            if (levels.empty())
                return gone;
            levels.back().allGone = gone && levels.back().allGone;
            continue;
        }

        const auto& child = level.children[level.next++];
        auto opened = std::make_unique<TreeHandles::Handle> (visitor.open (level, child));
        FILE_ATTRIBUTE_TAG_INFO tag {};
        if (! opened->isOpen() || ! GetFileInformationByHandleEx (opened->handle, FileAttributeTagInfo, &tag, sizeof (tag)))
        {
            level.allGone = (opened->isOpen() ? false : visitor.unopened (level, child)) && level.allGone;
            continue;
        }
        if (! isFolderToWalk (tag, child.isLink()))
        {
            level.allGone = visitor.leaf (level, child, opened->handle, tag) && level.allGone;
            continue;
        }
        if (levels.size() >= liftDepth)
        {
            // Not the top's own level, so that its listing can grow under this child's feet.
            if (const auto lifted = visitor.lift (levels.front(), child, opened->handle); ! lifted.empty())
            {
                levels.front().children.push_back ({ lifted, tag.FileAttributes, 0 });
                continue;
            }
        }
        WalkLevel<Kept> below { nullptr, opened->handle, tag, visitor.keep (level, child, opened->handle) };
        if (! TreeHandles::listChildren (below.handle, below.children))
        {
            level.allGone = false;
            continue;
        }
        below.owned = std::move (opened);
        levels.push_back (std::move (below));
    }
}

/** Renames what an open handle stands for to a name in an open folder, by the handles of both,
    never replacing what is there.
*/
bool renameInto (HANDLE opened, HANDLE folder, const std::wstring& name)
{
    std::vector<BYTE> buffer (sizeof (FILE_RENAME_INFO) + name.size() * sizeof (wchar_t));
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*> (buffer.data());
    rename->ReplaceIfExists = FALSE;
    rename->RootDirectory = folder;
    rename->FileNameLength = (DWORD) (name.size() * sizeof (wchar_t));
    std::copy (name.begin(), name.end(), rename->FileName);
    // The system's own call, since a name relative to a folder's handle is passed on as it is
    // there (Wine's SetFileInformationByHandle resolves it against the current folder).
    constexpr auto fileRenameInformation = (FILE_INFORMATION_CLASS) 10;
    IO_STATUS_BLOCK status {};
    return NtSetInformationFile (opened, &status, rename, (ULONG) buffer.size(), fileRenameInformation) >= 0;
}

/** Deletes what an open handle stands for: a file or a link as itself. The deletion happens as
    the handle closes.
*/
bool removeEntry (HANDLE opened, const FILE_ATTRIBUTE_TAG_INFO& tag)
{
    if ((tag.FileAttributes & FILE_ATTRIBUTE_READONLY) == 0)
    {
        FILE_DISPOSITION_INFO disposition { TRUE };
        return retryingWhileHeld ([&] { return SetFileInformationByHandle (opened, FileDispositionInfo, &disposition, sizeof (disposition)) != 0; });
    }

    // A read-only file: the attribute belongs to the file, which other hard links (a user's,
    // anywhere on the volume) share, so it is not to be changed for this name's sake. Windows
    // 10 1809 on removes the name in spite of it.
    constexpr DWORD deleteFlag = 0x1, ignoreReadOnly = 0x10;                       // FILE_DISPOSITION_FLAG_*
    const auto dispositionInfoEx = (FILE_INFO_BY_HANDLE_CLASS) 21;              // FileDispositionInfoEx
    DWORD flags = deleteFlag | ignoreReadOnly;
    const auto removeIgnoringReadOnly = [&] { return SetFileInformationByHandle (opened, dispositionInfoEx, &flags, sizeof (flags)) != 0; };
    if (removeIgnoringReadOnly())
        return true;
    if (const auto error = GetLastError(); error != ERROR_INVALID_PARAMETER && error != ERROR_NOT_SUPPORTED && error != ERROR_INVALID_FUNCTION)
        return retryingWhileHeld (removeIgnoringReadOnly);

    // Older systems: the attribute is cleared for the removal and put back at once on the same
    // handle, so the file that other links still name keeps it.
    FILE_BASIC_INFO basic {};
    basic.FileAttributes = (tag.FileAttributes & ~(DWORD) FILE_ATTRIBUTE_READONLY) | FILE_ATTRIBUTE_NORMAL;
    SetFileInformationByHandle (opened, FileBasicInfo, &basic, sizeof (basic));
    FILE_DISPOSITION_INFO disposition { TRUE };
    const bool removed = retryingWhileHeld ([&] { return SetFileInformationByHandle (opened, FileDispositionInfo, &disposition, sizeof (disposition)) != 0; });
    const auto error = GetLastError();
    basic.FileAttributes = tag.FileAttributes;
    SetFileInformationByHandle (opened, FileBasicInfo, &basic, sizeof (basic));
    SetLastError (error);
    return removed;
}

/** What a walk keeps for each folder when it needs nothing but the folder's handle. */
struct NothingKept {};

/** Removes a tree's entries now, each through its own handle. */
struct RemovalVisitor
{
    using Level = WalkLevel<NothingKept>;

    HANDLE open (const Level& level, const TreeHandles::Child& child)
    {
        HANDLE opened = INVALID_HANDLE_VALUE;
        retryingWhileHeld ([&] { return (opened = openChildForRemoval (level.handle, child.name)) != INVALID_HANDLE_VALUE; });
        return opened;
    }
    bool unopened (const Level&, const TreeHandles::Child&)  { return false; }
    NothingKept keep (const Level&, const TreeHandles::Child&, HANDLE)  { return {}; }
    bool leaf (const Level&, const TreeHandles::Child&, HANDLE opened, const FILE_ATTRIBUTE_TAG_INFO& tag)  { return removeEntry (opened, tag); }
    bool done (const Level& level)  { return level.allGone && removeEntry (level.handle, level.tag); }

    /** A deep folder goes to the top of the tree: Wine finds each handle's path again from the
        root at every open, so a walk that went on down would cost the square of the depth for
        each level, and fail past a path of 4,096 bytes. From the top its path stays short.
    */
    std::wstring lift (const Level& top, const TreeHandles::Child&, HANDLE opened)
    {
        const std::wstring name (("qv-deep-" + FileSystem::uniqueSuffix()).toWideCharPointer());
        return renameInto (opened, top.handle, name) ? name : std::wstring();
    }
};

/** Flushes every file of a tree through its own handle. */
struct FlushVisitor
{
    using Level = WalkLevel<NothingKept>;

    HANDLE open (const Level& level, const TreeHandles::Child& child)
    {
        const ACCESS_MASK access = child.isFolder() && ! child.isLink() ? FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE
                                                                        : FILE_GENERIC_WRITE | FILE_READ_ATTRIBUTES;
        return TreeHandles::openChild (level.handle, child.name, access);
    }
    bool unopened (const Level&, const TreeHandles::Child&)  { return false; }
    NothingKept keep (const Level&, const TreeHandles::Child&, HANDLE)  { return {}; }
    bool leaf (const Level&, const TreeHandles::Child& child, HANDLE opened, const FILE_ATTRIBUTE_TAG_INFO&)
    {
        return child.isLink() || FlushFileBuffers (opened) != 0;
    }
    bool done (const Level& level)  { return level.allGone; }
    std::wstring lift (const Level&, const TreeHandles::Child&, HANDLE)  { return {}; }
};

/** Deletes what an open handle stands for: a file, a link as itself, or a folder after all its
    children.
*/
bool removeOpened (HANDLE opened, bool listedAsLink)
{
    FILE_ATTRIBUTE_TAG_INFO tag {};
    if (! GetFileInformationByHandleEx (opened, FileAttributeTagInfo, &tag, sizeof (tag)))
        return false;
    if (! isFolderToWalk (tag, listedAsLink))
        return removeEntry (opened, tag);
    RemovalVisitor visitor;
    return walkBelow (opened, tag, NothingKept {}, visitor);
}

bool removePath (const juce::String& path)
{
    HANDLE top = INVALID_HANDLE_VALUE;
    retryingWhileHeld ([&] { return (top = openForRemoval (path)) != INVALID_HANDLE_VALUE; });
    const TreeHandles::Handle opened (top);
    if (! opened.isOpen())
        return GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND;
    return removeOpened (opened.handle, isLinkAttribute (attributesOf (path)));
}

/** Opens for removal with leave to read the descriptor too, where that may be had; otherwise
    for removal alone. open (access) opens what is meant.
*/
template <typename Open>
HANDLE openReadingDescriptor (Open open)
{
    const auto withDescriptor = open (removalAccess | READ_CONTROL);
    return withDescriptor != INVALID_HANDLE_VALUE ? withDescriptor : open (removalAccess);
}

/** Whether nobody but administrators can change what an open folder holds: its descriptor,
    read through the handle, passes the trust rule.
*/
bool onlyAdministratorsChange (HANDLE folder)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const bool passes = GetSecurityInfo (folder, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                         nullptr, nullptr, nullptr, nullptr, &descriptor) == ERROR_SUCCESS
                     && FileTrust::descriptorAllowsOnlyAdministrators (descriptor, true);
    LocalFree (descriptor);
    return passes;
}

/*  What a removal left of a tree (files in use) goes at the next restart. The system's list of
    what to remove then is kept by path and acted on at boot, so a path that runs through a
    folder a user can change could be bent by a junction put in its place before then. Each file
    that is left is therefore first moved, through its own handle, out of the tree and beside it,
    into the folder that holds the tree, which only administrators can change; only what cannot
    be moved (a file held without leave to delete it, a link, a folder) is listed where it is,
    and only when every folder on its way is one that only administrators can change. Anything
    else stays for the next pass's tidy-up.
*/
struct RestartRemoval
{
    RestartRemoval (const juce::String& treePath)
        : beside (treePath.upToLastOccurrenceOf ("\\", false, false)), prefix (treePath.fromLastOccurrenceOf ("\\", false, false) + "-"),
          besideFolder (CreateFileW (wide (beside), FILE_TRAVERSE | FILE_ADD_FILE | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr))
    {
    }

    /** True when all of what is at the path is gone now or listed for the restart. */
    bool leave (HANDLE opened, const juce::String& path, bool listedAsLink)
    {
        FILE_ATTRIBUTE_TAG_INFO tag {};
        if (! GetFileInformationByHandleEx (opened, FileAttributeTagInfo, &tag, sizeof (tag)))
            return false;
        if (! isFolderToWalk (tag, listedAsLink))
            return leaveEntry (opened, tag, path, listedAsLink, true);
        return walkBelow (opened, tag, Kept { path, true, onlyAdministratorsChange (opened) }, *this);
    }

    /** What a folder's level keeps: its path, and whether every folder above it (trustedWay)
        and it too (trustedBelow) are ones only administrators change.
    */
    struct Kept
    {
        juce::String path;
        bool trustedWay, trustedBelow;
    };
    using Level = WalkLevel<Kept>;

    HANDLE open (const Level& level, const TreeHandles::Child& child)
    {
        // Its descriptor is read too, for the folders below.
        return openReadingDescriptor ([&] (ACCESS_MASK access) { return openChildForRemoval (level.handle, child.name, access); });
    }

    bool unopened (const Level& level, const TreeHandles::Child& child)
    {
        return level.kept.trustedBelow && listAtRestart (pathOf (level, child));
    }

    Kept keep (const Level& level, const TreeHandles::Child& child, HANDLE opened)
    {
        return { pathOf (level, child), level.kept.trustedBelow, level.kept.trustedBelow && onlyAdministratorsChange (opened) };
    }

    bool leaf (const Level& level, const TreeHandles::Child& child, HANDLE opened, const FILE_ATTRIBUTE_TAG_INFO& tag)
    {
        return leaveEntry (opened, tag, pathOf (level, child), child.isLink(), level.kept.trustedBelow);
    }

    bool done (const Level& level)
    {
        return removeNow (level.handle) || (level.allGone && level.kept.trustedWay && listAtRestart (level.kept.path));
    }

    // Paths are what the restart acts on: a folder keeps its place.
    std::wstring lift (const Level&, const TreeHandles::Child&, HANDLE)  { return {}; }

private:
    static bool removeNow (HANDLE opened)
    {
        FILE_DISPOSITION_INFO disposition { TRUE };
        return SetFileInformationByHandle (opened, FileDispositionInfo, &disposition, sizeof (disposition)) != 0;
    }

    static bool listAtRestart (const juce::String& path)  { return MoveFileExW (wide (path), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != 0; }

    static juce::String pathOf (const Level& level, const TreeHandles::Child& child)
    {
        return level.kept.path + "\\" + juce::String (child.name.c_str());
    }

    /** A file or link: gone now, moved beside the tree for the restart, or listed where it is. */
    bool leaveEntry (HANDLE opened, const FILE_ATTRIBUTE_TAG_INFO& tag, const juce::String& path, bool listedAsLink, bool trustedWay)
    {
        // A link is never moved: under Wine its handle may stand for what it leads to.
        const bool plainFile = ! listedAsLink && (tag.FileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
        return removeNow (opened) || (plainFile && moveBeside (opened)) || (trustedWay && listAtRestart (path));
    }

    /** Renames the open file into the folder beside the tree, by the handles of both. */
    bool moveBeside (HANDLE opened)
    {
        if (! besideFolder.isOpen())
            return false;
        const std::wstring name ((prefix + juce::String (++moved)).toWideCharPointer());
        return renameInto (opened, besideFolder.handle, name) && listAtRestart (beside + "\\" + juce::String (name.c_str()));
    }

    const juce::String beside, prefix;
    const TreeHandles::Handle besideFolder;
    int moved = 0;
};
} // namespace

bool FileSystem::pathExists (const juce::File& file)
{
    const auto path = file.getFullPathName();
    return path.isNotEmpty() && attributesOf (path) != INVALID_FILE_ATTRIBUTES;
}

bool FileSystem::leadsSomewhere (const juce::File& file)
{
    const auto path = file.getFullPathName();
    const auto attributes = attributesOf (path);
    if (path.isEmpty() || attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    if (! isLinkAttribute (attributes))
        return true;
    // Opening through the link finds out whether its end is there; nothing is read.
    const auto end = CreateFileW (wide (path), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (end == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle (end);
    return true;
}

bool FileSystem::isRealFolder (const juce::File& file)
{
    const auto attributes = attributesOf (file.getFullPathName());
    return isFolderAttribute (attributes) && ! isLinkAttribute (attributes);
}

bool FileSystem::createFolder (const juce::File& folder)
{
    // Protected, so nothing the parent grants (ProgramData lets users add files) is inherited.
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (! ConvertStringSecurityDescriptorToSecurityDescriptorW (L"D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;FRFX;;;BU)",
                                                                SDDL_REVISION_1, &descriptor, nullptr))
        return false;
    SECURITY_ATTRIBUTES attributes { sizeof (attributes), descriptor, FALSE };
    const bool made = CreateDirectoryW (wide (folder.getFullPathName()), &attributes) != 0;
    const auto error = GetLastError();
    LocalFree (descriptor);
    SetLastError (error);
    return made;
}

bool FileSystem::moveWithoutReplacing (const juce::File& from, const juce::File& to, WhileHeld whileHeld)
{
    // Without MOVEFILE_REPLACE_EXISTING the move fails when the target exists; a link is moved
    // as itself. Written through, it returns once the new name is on the disk.
    const auto source = from.getFullPathName(), target = to.getFullPathName();
    const auto move = [&] { return MoveFileExW (wide (source), wide (target), MOVEFILE_WRITE_THROUGH) != 0; };
    return whileHeld == WhileHeld::tryAgain ? retryingWhileHeld (move) : move();
}

bool FileSystem::moveReplacing (const juce::File& from, const juce::File& to)
{
    const auto source = from.getFullPathName(), target = to.getFullPathName();
    return retryingWhileHeld ([&] { return MoveFileExW (wide (source), wide (target), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0; });
}

bool FileSystem::flushFolder (const juce::File&)
{
    return true;
}

bool FileSystem::flushTree (const juce::File& folder)
{
    const auto path = folder.getFullPathName();
    const auto attributes = attributesOf (path);
    if (! isFolderAttribute (attributes) && ! isLinkAttribute (attributes))
    {
        // A bundle that is a single file.
        const TreeHandles::Handle file (openForRemoval (path, FILE_GENERIC_WRITE));
        return file.isOpen() && FlushFileBuffers (file.handle) != 0;
    }
    const TreeHandles::Handle top (openForRemoval (path, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE));
    FILE_ATTRIBUTE_TAG_INFO tag {};
    if (! top.isOpen() || ! GetFileInformationByHandleEx (top.handle, FileAttributeTagInfo, &tag, sizeof (tag)) || ! isFolderToWalk (tag, false))
        return false;
    FlushVisitor visitor;
    return walkBelow (top.handle, tag, NothingKept {}, visitor);
}

bool FileSystem::removeTree (const juce::File& file)
{
    const auto path = file.getFullPathName();
    return path.isEmpty() || removePath (path);
}

bool FileSystem::removeEmptyFolder (const juce::File& folder)
{
    const auto path = folder.getFullPathName();
    // RemoveDirectory would remove a junction or a folder link too.
    return isRealFolder (folder) && RemoveDirectoryW (wide (path)) != 0;
}

bool FileSystem::removeAtRestart (const juce::File& file)
{
    const auto path = file.getFullPathName();
    if (! pathExists (file))
        return false;
    // The folder that holds the tree is the caller's to trust; the tree itself is not.
    const TreeHandles::Handle top (openReadingDescriptor ([&] (ACCESS_MASK access) { return openForRemoval (path, access); }));
    return top.isOpen() ? RestartRemoval (path).leave (top.handle, path, isLinkAttribute (attributesOf (path)))
                        : MoveFileExW (wide (path), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != 0;
}

bool FileSystem::cancelRemovalAtRestart (const juce::File& file)
{
    // Pairs of NUL-ended paths, "\\??\\" before each: what, and where to (empty: removed).
    constexpr auto sessionManager = L"System\\CurrentControlSet\\Control\\Session Manager";
    constexpr auto valueName = L"PendingFileRenameOperations";
    HKEY key = nullptr;
    if (RegOpenKeyExW (HKEY_LOCAL_MACHINE, sessionManager, 0, KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
        return false;
    DWORD type = 0, size = 0;
    auto status = RegQueryValueExW (key, valueName, nullptr, &type, nullptr, &size);
    if (status == ERROR_FILE_NOT_FOUND || (status == ERROR_SUCCESS && type != REG_MULTI_SZ))
    {
        RegCloseKey (key);
        return status == ERROR_FILE_NOT_FOUND;
    }
    std::vector<wchar_t> list (size / sizeof (wchar_t) + 2, 0);
    status = RegQueryValueExW (key, valueName, nullptr, &type, reinterpret_cast<BYTE*> (list.data()), &size);

    const auto target = file.getFullPathName().toLowerCase();
    const auto count = status == ERROR_SUCCESS ? size / sizeof (wchar_t) : 0;
    // A removal's target is the empty string, so the pairs are read by the value's length.
    const auto next = [&] (size_t& at)
    {
        std::wstring name;
        while (at < count && list[at] != 0)
            name += list[at++];
        ++at;
        return name;
    };
    std::wstring kept;
    bool dropped = false;
    for (size_t at = 0; at < count;)
    {
        const auto from = next (at);
        if (from.empty())
            break;      // the list's own end
        const auto to = next (at);
        const auto path = juce::String (from.c_str()).fromFirstOccurrenceOf ("\\??\\", false, false).toLowerCase();
        if (path == target || path.startsWith (target + "\\"))
        {
            dropped = true;
            continue;
        }
        kept += from + L'\0' + to + L'\0';
    }
    bool done = ! dropped;
    if (dropped)
        done = kept.empty() ? RegDeleteValueW (key, valueName) == ERROR_SUCCESS
                            : RegSetValueExW (key, valueName, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*> ((kept + L'\0').c_str()),
                                              (DWORD) ((kept.size() + 1) * sizeof (wchar_t))) == ERROR_SUCCESS;
    RegCloseKey (key);
    return done;
}
