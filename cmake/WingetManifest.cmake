# cmake -DFILE=... -DOUT=... -DIDENTIFIER=... -DVERSION=... -DNAME=... -DPUBLISHER=...
#       -DPRODUCT_CODE=... -DURL=... -DPAGE=... -DFORMATS=... -DLICENSE=... [-DLICENSE_URL=...]
#       -DPUBLISHER_URL=... -DSUPPORT_URL=... -DRELEASE=... -DSETUP_NAME=... -P WingetManifest.cmake
# Writes the three files of a winget multi-file manifest for the installer FILE into OUT, and the
# release into RELEASE: FILE as SETUP_NAME, the manifests under
# manifests/<first letter>/<Publisher>/<Package>/<version>/ as the community repository keeps
# them, and SHA256SUMS of both, as sha256sum -c reads it. The return codes are the command
# line's (app/CommandLine.h) that winget has a response for.
file(SHA256 "${FILE}" hash)
string(TOUPPER "${hash}" hash)
string(REPLACE ";" ", " formats "${FORMATS}")

# Every value single-quoted, its quotes doubled: nothing in a name can end it early.
function(quoted out value)
    string(REPLACE "'" "''" value "${value}")
    set(${out} "'${value}'" PARENT_SCOPE)
endfunction()
foreach(name IDENTIFIER VERSION NAME PUBLISHER PRODUCT_CODE URL PAGE formats LICENSE LICENSE_URL PUBLISHER_URL SUPPORT_URL)
    quoted(q_${name} "${${name}}")
endforeach()
quoted(q_description "${NAME} ${VERSION}, an audio plug-in (${formats})")
set(header "# Written by the build of ${NAME} ${VERSION}'s installer; do not edit.\n")
set(schema "# yaml-language-server: $schema=https://aka.ms/winget-manifest")

set(license_url_line "")
if(NOT LICENSE_URL STREQUAL "")
    set(license_url_line "LicenseUrl: ${q_LICENSE_URL}\n")
endif()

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
PublisherUrl: ${q_PUBLISHER_URL}
PublisherSupportUrl: ${q_SUPPORT_URL}
PackageUrl: ${q_PAGE}
License: ${q_LICENSE}
${license_url_line}ShortDescription: ${q_description}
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

# The release folder, made anew beside and put in place in one rename.
string(FIND "${IDENTIFIER}" "." dot)
string(SUBSTRING "${IDENTIFIER}" 0 ${dot} publisher_part)
math(EXPR after "${dot} + 1")
string(SUBSTRING "${IDENTIFIER}" ${after} -1 package_part)
string(SUBSTRING "${IDENTIFIER}" 0 1 letter)
string(TOLOWER "${letter}" letter)
set(manifests "manifests/${letter}/${publisher_part}/${package_part}/${VERSION}")
set(making "${RELEASE}.making")
file(REMOVE_RECURSE "${making}")
file(MAKE_DIRECTORY "${making}/${manifests}")
file(COPY_FILE "${FILE}" "${making}/${SETUP_NAME}")
set(sums "")
file(SHA256 "${making}/${SETUP_NAME}" setup_hash)
string(APPEND sums "${setup_hash}  ${SETUP_NAME}\n")
foreach(part "" ".locale.en-US" ".installer")
    file(COPY_FILE "${OUT}/${IDENTIFIER}${part}.yaml" "${making}/${manifests}/${IDENTIFIER}${part}.yaml")
    file(SHA256 "${making}/${manifests}/${IDENTIFIER}${part}.yaml" part_hash)
    string(APPEND sums "${part_hash}  ${manifests}/${IDENTIFIER}${part}.yaml\n")
endforeach()
file(WRITE "${making}/SHA256SUMS" "${sums}")
file(REMOVE_RECURSE "${RELEASE}")
file(RENAME "${making}" "${RELEASE}")
