#include "InstalledApps.h"

#include <windows.h>

#include <algorithm>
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

namespace
{
LSTATUS setValue (HKEY opened, const juce::Identifier& name, const juce::var& value)
{
    if (value.isInt() || value.isInt64() || value.isBool())
    {
        const auto number = (DWORD) (juce::int64) value;
        return RegSetValueExW (opened, name.toString().toWideCharPointer(), 0, REG_DWORD, reinterpret_cast<const BYTE*> (&number), sizeof (number));
    }
    const auto text = value.toString();
    return RegSetValueExW (opened, name.toString().toWideCharPointer(), 0, REG_SZ, reinterpret_cast<const BYTE*> (text.toWideCharPointer()),
                           (DWORD) ((wcslen (text.toWideCharPointer()) + 1) * sizeof (wchar_t)));
}

/** Makes the open key hold exactly these values: each set, then those it held besides removed.
    The first refusal ends it, and is what it answers.
*/
LSTATUS setExactly (HKEY opened, const juce::NamedValueSet& values, const juce::NamedValueSet& held)
{
    for (const auto& value : values)
        if (const auto status = setValue (opened, value.name, value.value); status != ERROR_SUCCESS)
            return status;
    // By their text: an Identifier made from the registry's UTF-16 may not be the pooled one
    // the caller's name is.
    const auto named = [&values] (const juce::Identifier& name)
    {
        return std::any_of (values.begin(), values.end(), [&name] (const auto& v) { return v.name.toString() == name.toString(); });
    };
    for (const auto& value : held)
        if (! named (value.name))
            if (const auto status = RegDeleteValueW (opened, value.name.toString().toWideCharPointer());
                status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
                return status;
    return ERROR_SUCCESS;
}
} // namespace

juce::Result InstalledApps::write (const juce::File&, const juce::String& key, const juce::NamedValueSet& values)
{
    // The registry renames no key reliably (Wine 8's RegRenameKey fails on a name just freed), so
    // the entry is changed in place, a value at a time, and a refusal undoes it: the values it
    // held before are put back, and an entry that was not there goes again.
    const auto before = read ({}, key);
    HKEY opened = nullptr;
    if (const auto status = RegCreateKeyExW (HKEY_LOCAL_MACHINE, keyPath (key).toWideCharPointer(), 0, nullptr, 0,
                                             KEY_SET_VALUE | KEY_QUERY_VALUE | view, nullptr, &opened, nullptr);
        status != ERROR_SUCCESS)
        return refused (status, key);
    const auto status = setExactly (opened, values, before);
    if (status != ERROR_SUCCESS)
        setExactly (opened, before, read ({}, key));
    RegCloseKey (opened);
    if (status != ERROR_SUCCESS && before.isEmpty())
        remove ({}, key);
    return status == ERROR_SUCCESS ? juce::Result::ok() : refused (status, key);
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
