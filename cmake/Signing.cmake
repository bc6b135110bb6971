# Authenticode signing of the Windows executable, as a step of its build, with osslsigncode.
# The certificate comes from the cache; its key's password only ever from the environment
# variable QV_SIGN_PASSWORD at build time, so that it is never stored or printed. The stand-in
# plug-in modules are never signed: a maker's modules are theirs to sign.
if(NOT WIN32)
    return()
endif()

set(QV_SIGN_PKCS12 "" CACHE FILEPATH "PKCS#12 file with the code-signing certificate and its key")
set(QV_SIGN_CERT "" CACHE FILEPATH "Code-signing certificate (PEM or DER), with QV_SIGN_KEY instead of QV_SIGN_PKCS12")
set(QV_SIGN_KEY "" CACHE FILEPATH "The certificate's private key, with QV_SIGN_CERT")
set(QV_SIGN_TIMESTAMP_URL "" CACHE STRING "RFC 3161 time-stamp server, so that the signature outlives the certificate")

set(QV_SIGN_ARGUMENTS "")
if(QV_SIGN_PKCS12)
    set(QV_SIGN_ARGUMENTS --pkcs12 "${QV_SIGN_PKCS12}")
elseif(QV_SIGN_CERT AND QV_SIGN_KEY)
    set(QV_SIGN_ARGUMENTS --cert "${QV_SIGN_CERT}" --key "${QV_SIGN_KEY}")
elseif(QV_SIGN_CERT OR QV_SIGN_KEY)
    message(FATAL_ERROR "QV_SIGN_CERT and QV_SIGN_KEY go together")
endif()

if(QV_SIGN_ARGUMENTS)
    find_program(OSSLSIGNCODE osslsigncode REQUIRED)
    foreach(file QV_SIGN_PKCS12 QV_SIGN_CERT QV_SIGN_KEY)
        if(${file} AND NOT EXISTS "${${file}}")
            message(FATAL_ERROR "${file} names ${${file}}, which does not exist")
        endif()
    endforeach()
    if(QV_SIGN_TIMESTAMP_URL)
        list(APPEND QV_SIGN_ARGUMENTS --timestamp "${QV_SIGN_TIMESTAMP_URL}")
    endif()
elseif(QV_RELEASE)
    message(FATAL_ERROR "QV_RELEASE is on but no signing certificate is set: set QV_SIGN_PKCS12, or QV_SIGN_CERT "
                        "and QV_SIGN_KEY (the password goes in the environment variable QV_SIGN_PASSWORD)")
else()
    message(NOTICE "qv_installer.exe will not be signed: no certificate set (QV_SIGN_PKCS12, or QV_SIGN_CERT and "
                   "QV_SIGN_KEY). Windows will name its publisher as unknown.")
endif()

# qv_sign_and_sum(TARGET): signs the target's file after each link, when a certificate is set,
# then writes its SHA-256 sum beside it.
function(qv_sign_and_sum target)
    if(QV_SIGN_ARGUMENTS)
        add_custom_command(TARGET ${target} POST_BUILD
            COMMAND "${CMAKE_SOURCE_DIR}/scripts/sign.sh" ${QV_SIGN_ARGUMENTS}
                    --name "${QV_PRODUCT_DISPLAY_NAME}" --url "${QV_PRODUCT_PAGE_URL}" $<TARGET_FILE:${target}>
            COMMENT "Signing $<TARGET_FILE_NAME:${target}>"
            VERBATIM)
    endif()
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND "${CMAKE_COMMAND}" -DFILE=$<TARGET_FILE:${target}> -P "${CMAKE_SOURCE_DIR}/cmake/Sha256File.cmake"
        VERBATIM)
endfunction()
