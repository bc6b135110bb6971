# cmake -DFILE=... -DOUT=... -DIDENTIFIER=... -DVERSION=... -DNAME=... -DPUBLISHER=...
#       -DPRODUCT_CODE=... -DURL=... -DPAGE=... -DFORMATS=... -P WingetManifest.cmake
# Writes the three files of a winget multi-file manifest for the installer FILE into OUT. The
# return codes are the command line's (app/CommandLine.h) that winget has a response for.
file(SHA256 "${FILE}" hash)
string(TOUPPER "${hash}" hash)
string(REPLACE ";" ", " formats "${FORMATS}")

# Every value single-quoted, its quotes doubled: nothing in a name can end it early.
function(quoted out value)
    string(REPLACE "'" "''" value "${value}")
    set(${out} "'${value}'" PARENT_SCOPE)
endfunction()
foreach(name IDENTIFIER VERSION NAME PUBLISHER PRODUCT_CODE URL PAGE formats)
    quoted(q_${name} "${${name}}")
endforeach()
quoted(q_description "${NAME} ${VERSION}, an audio plug-in (${formats})")
set(header "# Written by the build of ${NAME} ${VERSION}'s installer; do not edit.\n")
set(schema "# yaml-language-server: $schema=https://aka.ms/winget-manifest")

file(MAKE_DIRECTORY "${OUT}")
file(WRITE "${OUT}/${IDENTIFIER}.yaml" "${header}${schema}.version.1.10.0.schema.json
PackageIdentifier: ${q_IDENTIFIER}
PackageVersion: ${q_VERSION}
DefaultLocale: en-US
ManifestType: version
ManifestVersion: 1.10.0
")
file(WRITE "${OUT}/${IDENTIFIER}.locale.en-US.yaml" "${header}${schema}.defaultLocale.1.10.0.schema.json
PackageIdentifier: ${q_IDENTIFIER}
PackageVersion: ${q_VERSION}
PackageLocale: en-US
Publisher: ${q_PUBLISHER}
PackageName: ${q_NAME}
PackageUrl: ${q_PAGE}
License: Proprietary
ShortDescription: ${q_description}
ManifestType: defaultLocale
ManifestVersion: 1.10.0
")
file(WRITE "${OUT}/${IDENTIFIER}.installer.yaml" "${header}${schema}.installer.1.10.0.schema.json
PackageIdentifier: ${q_IDENTIFIER}
PackageVersion: ${q_VERSION}
InstallerType: exe
Scope: machine
ElevationRequirement: elevatesSelf
InstallModes:
- silent
- silentWithProgress
InstallerSwitches:
  Silent: --install all --quiet
  SilentWithProgress: --install all
ExpectedReturnCodes:
- InstallerReturnCode: 3010
  ReturnResponse: rebootRequiredToFinish
- InstallerReturnCode: 32
  ReturnResponse: packageInUse
- InstallerReturnCode: 112
  ReturnResponse: diskFull
- InstallerReturnCode: 1602
  ReturnResponse: cancelledByUser
- InstallerReturnCode: 1618
  ReturnResponse: installInProgress
- InstallerReturnCode: 1638
  ReturnResponse: downgrade
- InstallerReturnCode: 2
  ReturnResponse: invalidParameter
- InstallerReturnCode: 1620
  ReturnResponse: contactSupport
UpgradeBehavior: install
ProductCode: ${q_PRODUCT_CODE}
AppsAndFeaturesEntries:
- DisplayName: ${q_NAME}
  Publisher: ${q_PUBLISHER}
  DisplayVersion: ${q_VERSION}
  ProductCode: ${q_PRODUCT_CODE}
  InstallerType: exe
Installers:
- Architecture: x64
  InstallerUrl: ${q_URL}
  InstallerSha256: ${hash}
ManifestType: installer
ManifestVersion: 1.10.0
")
