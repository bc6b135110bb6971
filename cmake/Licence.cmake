# The maker's licence agreement (QV_LICENCE_FILE), and one for each of the window's other languages
# where the maker gives one (QV_LICENCE_FILE_DE, _FR, _ES, _IT, _PT_BR, _JA, _ZH_CN): each checked when
# configuring, then copied to licence.txt (licence_de.txt...) in the generated folder, which the
# resource catalogue embeds; a language without its own shows the default one. The window shows it
# and --licence prints it, so it must be text the screen can show as it is: UTF-8, not empty, with
# no control character but line feeds and tabs, and nothing that reorders or breaks lines unseen.

# qv_check_licence(SETTING FILE OUT): OUT is the file's text with CRLF line ends taken as line
# feeds, or empty with the reason sent as an error, so that configuring goes on to name every
# other setting that is wrong too.
function(qv_check_licence setting file out)
    set(${out} "" PARENT_SCOPE)
    if(NOT EXISTS "${file}" OR IS_DIRECTORY "${file}")
        message(SEND_ERROR "${setting} \"${file}\" is not a file")
        return()
    endif()
    file(READ "${file}" licence_hex HEX)
    if(licence_hex STREQUAL "")
        message(SEND_ERROR "${setting} \"${file}\" is empty")
        return()
    endif()
    # A Windows editor's line ends are line ends; a carriage return alone is not.
    string(REGEX MATCHALL ".." pairs "${licence_hex}")
    list(JOIN pairs " " spaced)
    string(REPLACE " 0d 0a" " 0a" spaced " ${spaced}")
    string(REPLACE " " "" licence_hex "${spaced}")

    # Read as bytes: a plain read would drop carriage returns. No byte of a UTF-8 sequence of more
    # than one byte is below 0x80, so each control byte found is one.
    string(REGEX MATCHALL ".." licence_bytes "${licence_hex}")
    list(JOIN licence_bytes " " licence_bytes)
    if(" ${licence_bytes} " MATCHES " (0[0-8b-f]|1[0-9a-f]|7f) ")
        if(CMAKE_MATCH_1 STREQUAL "0d")
            message(SEND_ERROR "${setting} \"${file}\" holds a carriage return that ends no line: save it with "
                               "line feeds, or carriage returns and line feeds, only")
            return()
        endif()
        math(EXPR code "0x${CMAKE_MATCH_1}")
        message(SEND_ERROR "${setting} \"${file}\" holds a control character (code ${code}); only line "
                           "feeds and tabs may be in it")
        return()
    endif()

    # Each byte, as two hex digits, is taken by a UTF-8 sequence of text; whatever is left was not
    # one: a byte of no UTF-8 sequence, or an overlong or surrogate form.
    set(next "[89ab][0-9a-f]")
    set(sequences "09|0a|[2-6][0-9a-f]|7[0-9a-e]"
                  "c[2-9a-f]${next}" "d[0-9a-f]${next}"
                  "e0[ab][0-9a-f]${next}" "e[1-9a-cef]${next}${next}" "ed[89][0-9a-f]${next}"
                  "f0[9ab][0-9a-f]${next}${next}" "f[1-3]${next}${next}${next}" "f48[0-9a-f]${next}${next}")
    list(JOIN sequences "|" sequences)
    string(REGEX REPLACE "${sequences}" "" left_over "${licence_hex}")
    if(NOT left_over STREQUAL "")
        message(SEND_ERROR "${setting} \"${file}\" is not UTF-8 text")
        return()
    endif()

    # Text to a UTF-8 reader, but not text to show: the C1 controls, the line and paragraph
    # separators and the bidirectional controls, which would break lines or reorder a clause where
    # nobody sees it. Matched on whole bytes, as the control bytes above.
    foreach(kind "c2 ([89][0-9a-f]) = a C1 control character"
                 "e2 (80) (a[89]) = a line or paragraph separator"
                 "e2 (80) (8[ef]|a[a-e]) = a bidirectional control"
                 "e2 (81) (a[6-9]) = a bidirectional control"
                 "d8 (9c) = a bidirectional control")
        string(REPLACE " = " ";" kind "${kind}")
        list(GET kind 0 pattern)
        list(GET kind 1 what)
        if(" ${licence_bytes} " MATCHES " ${pattern} ")
            string(SUBSTRING "${CMAKE_MATCH_0}" 1 2 lead)
            if(CMAKE_MATCH_COUNT EQUAL 1)
                math(EXPR code "((0x${lead} & 0x1f) << 6) | (0x${CMAKE_MATCH_1} & 0x3f)" OUTPUT_FORMAT HEXADECIMAL)
            else()
                math(EXPR code "((0x${lead} & 0x0f) << 12) | ((0x${CMAKE_MATCH_1} & 0x3f) << 6) | (0x${CMAKE_MATCH_2} & 0x3f)"
                     OUTPUT_FORMAT HEXADECIMAL)
            endif()
            string(SUBSTRING "${code}" 2 -1 code)
            string(TOUPPER "${code}" code)
            string(LENGTH "${code}" digits)
            math(EXPR missing "4 - ${digits}")
            string(REPEAT "0" ${missing} zeros)
            message(SEND_ERROR "${setting} \"${file}\" holds U+${zeros}${code}, ${what}, which the "
                               "licence cannot show as it is")
            return()
        endif()
    endforeach()
    # Read as text, CRLF line ends come as line feeds.
    file(READ "${file}" text)
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Writes a licence's text where the catalogue embeds it, only when it changed.
function(qv_write_licence path text)
    if(EXISTS "${path}")
        file(READ "${path}" before)
        if(before STREQUAL text)
            return()
        endif()
    endif()
    file(WRITE "${path}" "${text}")
endfunction()

qv_check_licence(QV_LICENCE_FILE "${QV_LICENCE_FILE}" licence_text)

get_filename_component(given "${QV_LICENCE_FILE}" REALPATH)
get_filename_component(template "${CMAKE_SOURCE_DIR}/resources/licence/template_eula.txt" REALPATH)
if(given STREQUAL template)
    qv_placeholder_given(QV_LICENCE_FILE "the template licence agreement")
endif()

qv_write_licence("${QV_GENERATED_DIR}/licence.txt" "${licence_text}")

set(QV_LICENCE_FILES "${QV_GENERATED_DIR}/licence.txt")
foreach(code de fr es it pt_BR ja zh_CN)
    string(TOUPPER "${code}" upper)
    set(QV_LICENCE_FILE_${upper} "" CACHE FILEPATH "The maker's licence agreement in the language ${code}; empty: the default one")
    if(QV_LICENCE_FILE_${upper})
        qv_check_licence(QV_LICENCE_FILE_${upper} "${QV_LICENCE_FILE_${upper}}" licence_text)
        qv_write_licence("${QV_GENERATED_DIR}/licence_${code}.txt" "${licence_text}")
    else()
        qv_write_licence("${QV_GENERATED_DIR}/licence_${code}.txt" "")
    endif()
    list(APPEND QV_LICENCE_FILES "${QV_GENERATED_DIR}/licence_${code}.txt")
endforeach()
