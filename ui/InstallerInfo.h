#pragma once

/** The installer's own name and version, as the application reports them; not the carried
    product's.
*/
namespace InstallerInfo
{
    constexpr const char* name = "qv_installer";
    constexpr const char* version = "1.0.5";
}
