# Authenticode signing of the Windows executable, as a step of its build, through
# scripts/sign.sh. The key is in one of four places: a PKCS#12 file; a certificate and a key
# file; a token, HSM or signing service reached through PKCS#11 (QV_SIGN_KEY a pkcs11: URI, with
# QV_SIGN_PKCS11_MODULE); or the maker's own signing command. A password or PIN only ever comes
# from the environment variable QV_SIGN_PASSWORD at build time, so that it is never stored or
# printed. The stand-in plug-in modules are never signed: a maker's modules are theirs to sign.
if(NOT WIN32)
    return()
endif()

set(QV_SIGN_PKCS12 "" CACHE FILEPATH "PKCS#12 file with the code-signing certificate and its key")
set(QV_SIGN_CERT "" CACHE FILEPATH "Code-signing certificate (chain), PEM or DER, with QV_SIGN_KEY")
set(QV_SIGN_KEY "" CACHE STRING "The certificate's key: a key file, or a pkcs11: URI with QV_SIGN_PKCS11_MODULE")
set(QV_SIGN_PKCS11_MODULE "" CACHE FILEPATH "The PKCS#11 module of the token, HSM or signing service holding QV_SIGN_KEY")
set(QV_SIGN_COMMAND "" CACHE STRING "A signing command of the maker's own, run with the executable's path, that signs it in place")
set(QV_SIGN_TIMESTAMP_URL "" CACHE STRING "RFC 3161 time-stamp server, so that the signature outlives the certificate")

set(QV_SIGN_ARGUMENTS "")
string(FIND "${QV_SIGN_KEY}" "pkcs11:" pkcs11_at)
if(QV_SIGN_COMMAND)
    set(QV_SIGN_ARGUMENTS --command "${QV_SIGN_COMMAND}")
elseif(QV_SIGN_PKCS12)
    set(QV_SIGN_ARGUMENTS --pkcs12 "${QV_SIGN_PKCS12}")
elseif(QV_SIGN_CERT AND pkcs11_at EQUAL 0)
    if(NOT QV_SIGN_PKCS11_MODULE)
        message(SEND_ERROR "QV_SIGN_KEY is a pkcs11: URI: set QV_SIGN_PKCS11_MODULE to the token's PKCS#11 module")
    endif()
    set(QV_SIGN_ARGUMENTS --cert "${QV_SIGN_CERT}" --key "${QV_SIGN_KEY}" --pkcs11-module "${QV_SIGN_PKCS11_MODULE}")
elseif(QV_SIGN_CERT AND QV_SIGN_KEY)
    set(QV_SIGN_ARGUMENTS --cert "${QV_SIGN_CERT}" --key "${QV_SIGN_KEY}")
elseif(QV_SIGN_CERT OR QV_SIGN_KEY)
    message(SEND_ERROR "QV_SIGN_CERT and QV_SIGN_KEY go together")
endif()

if(QV_SIGN_ARGUMENTS)
    find_program(OSSLSIGNCODE osslsigncode REQUIRED)
    set(files QV_SIGN_PKCS12 QV_SIGN_CERT QV_SIGN_PKCS11_MODULE)
    if(NOT pkcs11_at EQUAL 0)
        list(APPEND files QV_SIGN_KEY)
    endif()
    foreach(file IN LISTS files)
        if(${file} AND NOT QV_SIGN_COMMAND AND NOT EXISTS "${${file}}")
            message(SEND_ERROR "${file} names ${${file}}, which does not exist")
        endif()
    endforeach()
    # The key is tried now, before anything compiles: a wrong password, a key that is no key or
    # a signing command that is not there is named here, not after the build.
    set(password_source pass:)
    if(DEFINED ENV{QV_SIGN_PASSWORD})
        set(password_source env:QV_SIGN_PASSWORD)
    endif()
    set(password_words "with no password (none is set in the environment variable QV_SIGN_PASSWORD)")
    if(DEFINED ENV{QV_SIGN_PASSWORD})
        set(password_words "with the password in the environment variable QV_SIGN_PASSWORD")
    endif()
    if(QV_SIGN_COMMAND)
        separate_arguments(command_words UNIX_COMMAND "${QV_SIGN_COMMAND}")
        list(GET command_words 0 command_program)
        find_program(command_found "${command_program}" NO_CACHE)
        if(NOT command_found)
            message(SEND_ERROR "QV_SIGN_COMMAND \"${QV_SIGN_COMMAND}\" runs ${command_program}, which is no program here")
        endif()
    elseif(QV_SIGN_PKCS12 AND EXISTS "${QV_SIGN_PKCS12}")
        find_program(QV_OPENSSL openssl REQUIRED)
        execute_process(COMMAND "${QV_OPENSSL}" pkcs12 -in "${QV_SIGN_PKCS12}" -noout -passin ${password_source}
                        RESULT_VARIABLE opened OUTPUT_QUIET ERROR_QUIET)
        if(NOT opened EQUAL 0)
            # An older file's ciphers need OpenSSL 3's legacy provider.
            execute_process(COMMAND "${QV_OPENSSL}" pkcs12 -legacy -in "${QV_SIGN_PKCS12}" -noout -passin ${password_source}
                            RESULT_VARIABLE opened OUTPUT_QUIET ERROR_QUIET)
        endif()
        if(NOT opened EQUAL 0)
            message(SEND_ERROR "QV_SIGN_PKCS12 \"${QV_SIGN_PKCS12}\" cannot be opened ${password_words}: "
                               "check the file and set QV_SIGN_PASSWORD to its password when configuring and building")
        endif()
    elseif(pkcs11_at EQUAL 0 AND QV_SIGN_PKCS11_MODULE AND EXISTS "${QV_SIGN_PKCS11_MODULE}")
        # Through OpenSSL's PKCS#11 engine, as the signing goes: the token's key found and logged
        # in to with the PIN, which a wrong one fails (a try the token counts, as signing's would).
        find_program(QV_OPENSSL openssl REQUIRED)
        execute_process(COMMAND "${CMAKE_COMMAND}" -E env "PKCS11_MODULE_PATH=${QV_SIGN_PKCS11_MODULE}"
                                "${QV_OPENSSL}" pkey -engine pkcs11 -inform engine -in "${QV_SIGN_KEY}" -noout -passin ${password_source}
                        INPUT_FILE /dev/null RESULT_VARIABLE opened OUTPUT_QUIET ERROR_QUIET)
        if(NOT opened EQUAL 0)
            string(REPLACE "password" "PIN" pin_words "${password_words}")
            message(SEND_ERROR "QV_SIGN_KEY \"${QV_SIGN_KEY}\" cannot be reached through ${QV_SIGN_PKCS11_MODULE} ${pin_words}: "
                               "check the URI, the module and the PIN")
        endif()
    elseif(QV_SIGN_KEY AND NOT pkcs11_at EQUAL 0 AND EXISTS "${QV_SIGN_KEY}")
        find_program(QV_OPENSSL openssl REQUIRED)
        execute_process(COMMAND "${QV_OPENSSL}" pkey -in "${QV_SIGN_KEY}" -noout -passin ${password_source}
                        RESULT_VARIABLE opened OUTPUT_QUIET ERROR_QUIET)
        if(NOT opened EQUAL 0)
            message(SEND_ERROR "QV_SIGN_KEY \"${QV_SIGN_KEY}\" is no key that opens ${password_words}: "
                               "check the file and set QV_SIGN_PASSWORD to its password when configuring and building")
        endif()
    endif()

    # A signature without a time stamp stops being trusted when the certificate expires: a
    # release has one, unless the maker says "none".
    if(QV_SIGN_TIMESTAMP_URL STREQUAL "none")
        message(WARNING "QV_SIGN_TIMESTAMP_URL is none: the signature has no time stamp, and stops being trusted "
                        "when the certificate expires")
    elseif(QV_SIGN_TIMESTAMP_URL)
        list(APPEND QV_SIGN_ARGUMENTS --timestamp "${QV_SIGN_TIMESTAMP_URL}")
    elseif(QV_RELEASE)
        message(SEND_ERROR "QV_RELEASE is on but QV_SIGN_TIMESTAMP_URL is empty: without a time stamp the signature "
                           "stops being trusted when the certificate expires; set it to your certificate authority's "
                           "RFC 3161 time-stamp server, or to none to release without one")
    endif()
elseif(QV_RELEASE)
    message(SEND_ERROR "QV_RELEASE is on but no signing certificate is set: set QV_SIGN_PKCS12; QV_SIGN_CERT and QV_SIGN_KEY "
                       "(a key file, or a pkcs11: URI with QV_SIGN_PKCS11_MODULE); or QV_SIGN_COMMAND. A password or PIN "
                       "goes in the environment variable QV_SIGN_PASSWORD")
else()
    message(NOTICE "qv_installer.exe will not be signed: no certificate set (QV_SIGN_PKCS12, QV_SIGN_CERT and "
                   "QV_SIGN_KEY, or QV_SIGN_COMMAND). Windows will name its publisher as unknown.")
endif()

# qv_sign(TARGET FILE): signs FILE, made by the target's build, after each link, when a
# certificate is set.
function(qv_sign target file)
    if(QV_SIGN_ARGUMENTS)
        add_custom_command(TARGET ${target} POST_BUILD
            COMMAND "${CMAKE_SOURCE_DIR}/scripts/sign.sh" ${QV_SIGN_ARGUMENTS}
                    --name "${QV_PRODUCT_DISPLAY_NAME}" --url "${QV_PRODUCT_PAGE_URL}" "${file}"
            COMMENT "Signing ${file}"
            VERBATIM)
    endif()
endfunction()

# qv_sign_and_sum(TARGET): signs the target's file after each link, when a certificate is set,
# then writes its SHA-256 sum beside it.
function(qv_sign_and_sum target)
    qv_sign(${target} "$<TARGET_FILE:${target}>")
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND "${CMAKE_COMMAND}" -DFILE=$<TARGET_FILE:${target}> -P "${CMAKE_SOURCE_DIR}/cmake/Sha256File.cmake"
        VERBATIM)
endfunction()
