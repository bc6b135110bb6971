#include "InstalledApps.h"

#include <windows.h>

#include <vector>

namespace
{
juce::String keyPath (const juce::String& key)
{
    return "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + key;
}

constexpr REGSAM view = KEY_WOW64_64KEY;

/** What the registry said. */
juce::Result refused (LSTATUS status, const juce::String& key)
{
    return juce::Result::fail ((status == ERROR_ACCESS_DENIED ? "access denied to HKLM\\" : "the registry refused HKLM\\") + keyPath (key)
                               + " (error " + juce::String ((int) status) + ")");
}
} // namespace

juce::Result InstalledApps::write (const juce::File&, const juce::String& key, const juce::NamedValueSet& values)
{
    // Exactly these values: a key left by an earlier version is made anew.
    remove ({}, key);
    HKEY opened = nullptr;
    if (const auto status = RegCreateKeyExW (HKEY_LOCAL_MACHINE, keyPath (key).toWideCharPointer(), 0, nullptr, 0, KEY_SET_VALUE | view,
                                             nullptr, &opened, nullptr);
        status != ERROR_SUCCESS)
        return refused (status, key);
    LSTATUS failed = ERROR_SUCCESS;
    for (const auto& value : values)
    {
        const auto name = value.name.toString();
        if (value.value.isInt() || value.value.isInt64() || value.value.isBool())
        {
            const auto number = (DWORD) (juce::int64) value.value;
            const auto status = RegSetValueExW (opened, name.toWideCharPointer(), 0, REG_DWORD, reinterpret_cast<const BYTE*> (&number),
                                                sizeof (number));
            failed = failed != ERROR_SUCCESS ? failed : status;
        }
        else
        {
            const auto text = value.value.toString();
            const auto status = RegSetValueExW (opened, name.toWideCharPointer(), 0, REG_SZ, reinterpret_cast<const BYTE*> (text.toWideCharPointer()),
                                                (DWORD) ((wcslen (text.toWideCharPointer()) + 1) * sizeof (wchar_t)));
            failed = failed != ERROR_SUCCESS ? failed : status;
        }
    }
    RegCloseKey (opened);
    return failed == ERROR_SUCCESS ? juce::Result::ok() : refused (failed, key);
}

juce::Result InstalledApps::remove (const juce::File&, const juce::String& key)
{
    const auto status = RegDeleteKeyExW (HKEY_LOCAL_MACHINE, keyPath (key).toWideCharPointer(), view, 0);
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND ? juce::Result::ok() : refused (status, key);
}

juce::NamedValueSet InstalledApps::read (const juce::File&, const juce::String& key)
{
    juce::NamedValueSet values;
    HKEY opened = nullptr;
    if (RegOpenKeyExW (HKEY_LOCAL_MACHINE, keyPath (key).toWideCharPointer(), 0, KEY_QUERY_VALUE | view, &opened) != ERROR_SUCCESS)
        return values;
    for (DWORD index = 0;; ++index)
    {
        wchar_t name[256];
        DWORD nameLength = (DWORD) std::size (name), type = 0, size = 0;
        if (RegEnumValueW (opened, index, name, &nameLength, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
            break;
        std::vector<BYTE> data (size + sizeof (wchar_t));
        nameLength = (DWORD) std::size (name);
        if (RegEnumValueW (opened, index, name, &nameLength, nullptr, &type, data.data(), &size) != ERROR_SUCCESS)
            continue;
        if (type == REG_DWORD && size == sizeof (DWORD))
            values.set (juce::Identifier (juce::String (name, nameLength)), (int) *reinterpret_cast<const DWORD*> (data.data()));
        else if (type == REG_SZ)
            values.set (juce::Identifier (juce::String (name, nameLength)), juce::String (reinterpret_cast<const wchar_t*> (data.data())));
    }
    RegCloseKey (opened);
    return values;
}
