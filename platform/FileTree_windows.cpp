#include "FileTree.h"

#include "FileTrust.h"
#include "SystemError.h"
#include "TreeHandles_windows.h"

#include <aclapi.h>

#include <algorithm>

namespace
{
using TreeHandles::Handle;

// Leave to read the descriptor too, so that what is listed or read is judged by the same handle.
constexpr ACCESS_MASK folderAccess = FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | READ_CONTROL | SYNCHRONIZE;

/** Whether someone other than an administrator could change what the handle stands for: by its
    descriptor, or (a file) through a second name.
*/
bool isOpenToUsers (HANDLE opened, bool folder)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const bool allowsOnlyAdministrators = GetSecurityInfo (opened, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                                           nullptr, nullptr, nullptr, nullptr, &descriptor) == ERROR_SUCCESS
                                       && FileTrust::descriptorAllowsOnlyAdministrators (descriptor, folder);
    LocalFree (descriptor);
    BY_HANDLE_FILE_INFORMATION info {};
    return ! allowsOnlyAdministrators || (! folder && (! GetFileInformationByHandle (opened, &info) || info.nNumberOfLinks != 1));
}

/** Whether an opened entry is what was asked for, itself: a folder, or a file, not a link. */
bool opensAs (HANDLE opened, bool folder)
{
    FILE_ATTRIBUTE_TAG_INFO tag {};
    if (! GetFileInformationByHandleEx (opened, FileAttributeTagInfo, &tag, sizeof (tag)))
        return false;
    const bool isFolder = (tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if ((tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 || isFolder != folder)
    {
        SetLastError (ERROR_CANT_ACCESS_FILE);
        return false;
    }
    return true;
}

/** A child opened relative to its folder, as itself, if it is a folder or a file as asked. */
HANDLE openChildAs (HANDLE folder, const juce::String& name, bool asFolder)
{
    const auto opened = TreeHandles::openChild (folder, name.toWideCharPointer(),
                                                asFolder ? folderAccess : FILE_READ_DATA | FILE_READ_ATTRIBUTES | READ_CONTROL | SYNCHRONIZE,
                                                asFolder ? FILE_DIRECTORY_FILE : FILE_NON_DIRECTORY_FILE | FILE_SEQUENTIAL_ONLY);
    if (opened == INVALID_HANDLE_VALUE || opensAs (opened, asFolder))
        return opened;
    const auto error = GetLastError();
    CloseHandle (opened);
    SetLastError (error);
    return INVALID_HANDLE_VALUE;
}
} // namespace

FileTree::Kind FileTree::kindOf (unsigned long attributes)
{
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return Kind::link;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? Kind::folder : Kind::file;
}

struct FileTree::Handle
{
    TreeHandles::Handle parent;
    juce::String rootName;

    /** The folder at a path of the tree, each step opened relative to the one before and none
        through a link; invalid, with the last error set, when there is no such folder.
    */
    HANDLE folder (const juce::StringArray& path) const
    {
        auto at = openChildAs (parent.handle, rootName, true);
        for (int i = 0; i < path.size() && at != INVALID_HANDLE_VALUE; ++i)
        {
            const auto next = openChildAs (at, path[i], true);
            const auto error = GetLastError();
            CloseHandle (at);
            SetLastError (error);
            at = next;
        }
        return at;
    }
};

FileTree::FileTree (const juce::File& root)
    : rootPath (root),
      handle (new Handle { TreeHandles::Handle (CreateFileW (root.getParentDirectory().getFullPathName().toWideCharPointer(), folderAccess,
                                                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                                             FILE_FLAG_BACKUP_SEMANTICS, nullptr)),
                           root.getFileName() })
{
    rootItem.name = handle->rootName;
    // The path's own attributes say link where Wine's handles would follow one.
    const auto attributes = GetFileAttributesW (root.getFullPathName().toWideCharPointer());
    if (! handle->parent.isOpen() || attributes == INVALID_FILE_ATTRIBUTES)
        return;
    rootItem.kind = kindOf (attributes);
    WIN32_FILE_ATTRIBUTE_DATA data {};
    if (rootItem.kind == Kind::file && GetFileAttributesExW (root.getFullPathName().toWideCharPointer(), GetFileExInfoStandard, &data))
        rootItem.size = ((juce::uint64) data.nFileSizeHigh << 32) | data.nFileSizeLow;
}

FileTree::~FileTree() = default;

FileTree::Listing FileTree::list (const juce::StringArray& path) const
{
    Listing listing;
    const TreeHandles::Handle folder (handle->folder (path));
    std::vector<TreeHandles::Child> children;
    if (! folder.isOpen() || ! TreeHandles::listChildren (folder.handle, children))
        return listing;
    listing.openToUsers = isOpenToUsers (folder.handle, true);
    for (const auto& child : children)
        listing.items.push_back ({ juce::String (child.name.c_str()), kindOf (child.attributes), child.isFolder() ? 0 : child.size });
    return listing;
}

struct FileTree::Reading::Held
{
    TreeHandles::Handle folder;
};

FileTree::Reading::Reading() = default;
FileTree::Reading::~Reading() = default;

struct FileTree::OpenFile::Held
{
    TreeHandles::Handle file;
};

FileTree::OpenFile::OpenFile (std::unique_ptr<Held> h, juce::uint64 size, const juce::File& r, const juce::StringArray& p)
    : held (std::move (h)), length (size), root (r), path (p)
{
}

FileTree::OpenFile::~OpenFile() = default;

std::unique_ptr<FileTree::OpenFile> FileTree::open (const juce::StringArray& path, Reading& reading, bool& openToUsers,
                                                    juce::Result& result) const
{
    openToUsers = false;
    const auto folderPath = folderOf (path);
    if (! path.isEmpty() && (reading.held == nullptr || reading.folder != folderPath))
    {
        reading.held.reset (new Reading::Held { TreeHandles::Handle (handle->folder (folderPath)) });
        reading.folder = folderPath;
        if (! reading.held->folder.isOpen())
        {
            result = SystemError::lastError ("open", pathOf (path));
            reading.held.reset();
            return {};
        }
    }
    TreeHandles::Handle file (openChildAs (path.isEmpty() ? handle->parent.handle : reading.held->folder.handle,
                                           path.isEmpty() ? handle->rootName : path[path.size() - 1], false));
    if (! file.isOpen())
        return (result = SystemError::lastError ("open", pathOf (path)), nullptr);
    openToUsers = isOpenToUsers (file.handle, false);
    LARGE_INTEGER size {};
    GetFileSizeEx (file.handle, &size);
    std::unique_ptr<OpenFile::Held> held (new OpenFile::Held { TreeHandles::Handle (std::exchange (file.handle, INVALID_HANDLE_VALUE)) });
    return std::unique_ptr<OpenFile> (new OpenFile (std::move (held), (juce::uint64) size.QuadPart, rootPath, path));
}

juce::Result FileTree::OpenFile::readAt (juce::uint64 offset, juce::uint64 atMost, const std::function<void (const void*, size_t)>& take) const
{
    const auto chunk = (DWORD) chunkFor (atMost);
    // Left unfilled: every byte of it is read into before it is looked at.
    const std::unique_ptr<char[]> buffer (new char[chunk]);
    for (juce::uint64 left = atMost; left > 0;)
    {
        // Each read names its own offset, so that threads reading parts at once never share a
        // file position.
        OVERLAPPED at {};
        at.Offset = (DWORD) offset;
        at.OffsetHigh = (DWORD) (offset >> 32);
        DWORD got = 0;
        if (! ReadFile (held->file.handle, buffer.get(), (DWORD) std::min<juce::uint64> (chunk, left), &got, &at))
        {
            if (GetLastError() == ERROR_HANDLE_EOF)
                break;
            return SystemError::lastError ("read", pathOf (root, path));
        }
        if (got == 0)
            break;
        take (buffer.get(), got);
        left -= got;
        offset += got;
    }
    return juce::Result::ok();
}
