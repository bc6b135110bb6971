# The winget manifest of every Windows build (version, default locale and installer; manifest
# 1.10.0), written beside the executable after it is signed, from the build settings and the
# signed file's SHA-256, so that it always matches the file it names.
if(NOT WIN32)
    return()
endif()

string(REPLACE " " "" winget_product "${QV_PRODUCT_DISPLAY_NAME}")
set(QV_WINGET_PACKAGE_IDENTIFIER "${QV_MAKER_NAME}.${winget_product}" CACHE STRING
    "The package's winget identifier, Publisher.Package")
set(QV_INSTALLER_URL "https://files.quorvane.example/downloads/qv_installer-${QV_PRODUCT_VERSION}.exe" CACHE STRING
    "Where the maker publishes this installer, for the winget manifest")
string(LENGTH "${QV_WINGET_PACKAGE_IDENTIFIER}" identifier_length)
if(NOT QV_WINGET_PACKAGE_IDENTIFIER MATCHES "^[^.\\\\/:*?\"<>| ]+(\\.[^.\\\\/:*?\"<>| ]+)+$" OR identifier_length GREATER 128)
    message(SEND_ERROR "QV_WINGET_PACKAGE_IDENTIFIER \"${QV_WINGET_PACKAGE_IDENTIFIER}\" is not a winget identifier (Publisher.Package)")
endif()
if(NOT QV_INSTALLER_URL MATCHES "^https://")
    message(SEND_ERROR "QV_INSTALLER_URL \"${QV_INSTALLER_URL}\" is not an https address")
elseif(NOT QV_INSTALLER_URL MATCHES "^https://[!#$%&-;=?-Z_a-z~]+$")
    message(SEND_ERROR "QV_INSTALLER_URL \"${QV_INSTALLER_URL}\" holds a space, a quote, a backslash or a letter beyond "
                       "ASCII: an https address carries those percent-encoded (a space as %20, \"é\" as %C3%A9)")
endif()
set(QV_LICENCE_NAME "Proprietary" CACHE STRING "The licence's name, as winget shows it (License)")
set(QV_LICENCE_URL "" CACHE STRING "Where the licence agreement is published, for winget (LicenseUrl); empty: none")
if(QV_LICENCE_NAME STREQUAL "" OR QV_LICENCE_NAME MATCHES "[\r\n]")
    message(SEND_ERROR "QV_LICENCE_NAME \"${QV_LICENCE_NAME}\" is not a licence's name of one line")
endif()
if(NOT QV_LICENCE_URL STREQUAL "" AND NOT QV_LICENCE_URL MATCHES "^https?://[!#$%&-;=?-Z_a-z~]+$")
    message(SEND_ERROR "QV_LICENCE_URL \"${QV_LICENCE_URL}\" is not a plain web link (a space or a letter beyond ASCII "
                       "is carried percent-encoded)")
endif()

# The release, in one folder beside the executable: the setup file named for the product and
# version, the winget manifests where the community repository keeps them, and SHA256SUMS.
string(REPLACE " " "-" setup_name "${QV_PRODUCT_DISPLAY_NAME}-${QV_PRODUCT_VERSION}-setup.exe")
set(QV_SETUP_FILE_NAME "${setup_name}")
# The maker's site: the product page's scheme and host.
string(REGEX MATCH "^https?://[^/]+" publisher_url "${QV_PRODUCT_PAGE_URL}")

if(QV_INSTALLER_URL MATCHES "^https://([^/]*\\.)?quorvane\\.example([:/]|$)")
    qv_placeholder_given(QV_INSTALLER_URL "the placeholder ${QV_INSTALLER_URL}")
endif()

# qv_winget_manifest(TARGET): after the target's other post-build steps (its signing), writes
# the manifest into the folder winget beside it, and the release folder.
function(qv_winget_manifest target)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND "${CMAKE_COMMAND}" -DFILE=$<TARGET_FILE:${target}> -DOUT=$<TARGET_FILE_DIR:${target}>/winget
                "-DIDENTIFIER=${QV_WINGET_PACKAGE_IDENTIFIER}" "-DVERSION=${QV_PRODUCT_VERSION}"
                "-DNAME=${QV_PRODUCT_DISPLAY_NAME}" "-DPUBLISHER=${QV_MAKER_COMPANY}" "-DPRODUCT_CODE=${QV_APPS_ENTRY_KEY}"
                "-DURL=${QV_INSTALLER_URL}" "-DPAGE=${QV_PRODUCT_PAGE_URL}" "-DFORMATS=${QV_SHIPPED_FORMATS}"
                "-DLICENSE=${QV_LICENCE_NAME}" "-DLICENSE_URL=${QV_LICENCE_URL}" "-DPUBLISHER_URL=${publisher_url}/"
                "-DSUPPORT_URL=${QV_COMMUNITY_URL}" -DRELEASE=$<TARGET_FILE_DIR:${target}>/release
                "-DSETUP_NAME=${QV_SETUP_FILE_NAME}"
                -P "${CMAKE_SOURCE_DIR}/cmake/WingetManifest.cmake"
        COMMENT "Writing the winget manifest of $<TARGET_FILE_NAME:${target}>"
        VERBATIM)
endfunction()
