# The maker's licence agreement (QV_LICENCE_FILE), and one for each of the window's other languages
# where the maker gives one (QV_LICENCE_FILE_DE, _FR, _ES, _IT, _PT_BR, _JA, _ZH_CN): each checked when
# configuring, then copied to licence.txt (licence_de.txt...) in the generated folder, which the
# resource catalogue embeds; a language without its own shows the default one. The window shows it
# and --licence prints it, so it must be text the screen can show as it is: UTF-8, not empty, with
# no control character but line feeds and tabs, and nothing that reorders or breaks lines unseen.
function(qv_check_licence setting file)
    if(NOT EXISTS "${file}" OR IS_DIRECTORY "${file}")
        message(FATAL_ERROR "${setting} \"${file}\" is not a file")
    endif()
    file(READ "${file}" licence_hex HEX)
    if(licence_hex STREQUAL "")
        message(FATAL_ERROR "${setting} \"${file}\" is empty")
    endif()

    # Read as bytes: a plain read would drop carriage returns. No byte of a UTF-8 sequence of more
    # than one byte is below 0x80, so each control byte found is one.
    string(REGEX MATCHALL ".." licence_bytes "${licence_hex}")
    list(JOIN licence_bytes " " licence_bytes)
    if(" ${licence_bytes} " MATCHES " (0[0-8b-f]|1[0-9a-f]|7f) ")
        if(CMAKE_MATCH_1 STREQUAL "0d")
            message(FATAL_ERROR "${setting} \"${file}\" holds a carriage return: save it with line feeds only")
        endif()
        math(EXPR code "0x${CMAKE_MATCH_1}")
        message(FATAL_ERROR "${setting} \"${file}\" holds a control character (code ${code}); only line "
                            "feeds and tabs may be in it")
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
        message(FATAL_ERROR "${setting} \"${file}\" is not UTF-8 text")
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
            message(FATAL_ERROR "${setting} \"${file}\" holds U+${zeros}${code}, ${what}, which the "
                                "licence cannot show as it is")
        endif()
    endforeach()
endfunction()

qv_check_licence(QV_LICENCE_FILE "${QV_LICENCE_FILE}")

get_filename_component(given "${QV_LICENCE_FILE}" REALPATH)
get_filename_component(template "${CMAKE_SOURCE_DIR}/resources/licence/template_eula.txt" REALPATH)
if(given STREQUAL template)
    qv_placeholder_given(QV_LICENCE_FILE "the template licence agreement")
endif()

configure_file("${QV_LICENCE_FILE}" "${QV_GENERATED_DIR}/licence.txt" COPYONLY)

set(QV_LICENCE_FILES "${QV_GENERATED_DIR}/licence.txt")
foreach(code de fr es it pt_BR ja zh_CN)
    string(TOUPPER "${code}" upper)
    set(QV_LICENCE_FILE_${upper} "" CACHE FILEPATH "The maker's licence agreement in the language ${code}; empty: the default one")
    if(QV_LICENCE_FILE_${upper})
        qv_check_licence(QV_LICENCE_FILE_${upper} "${QV_LICENCE_FILE_${upper}}")
        configure_file("${QV_LICENCE_FILE_${upper}}" "${QV_GENERATED_DIR}/licence_${code}.txt" COPYONLY)
    else()
        file(CONFIGURE OUTPUT "${QV_GENERATED_DIR}/licence_${code}.txt" CONTENT "")
    endif()
    list(APPEND QV_LICENCE_FILES "${QV_GENERATED_DIR}/licence_${code}.txt")
endforeach()
