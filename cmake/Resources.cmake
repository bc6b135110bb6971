# The resource catalogue: every file the executable embeds, in catalogue order, reached in code
# as BinaryData::<identifier> and BinaryData::<identifier>Size. The bytes go in through the
# assembler's .incbin, which takes tens of megabytes in a fraction of a second; the generated
# C++ only names them.
# The plug-in archives are not among them: they travel after the image (qv_carry_payloads).
set(QV_RESOURCE_FILES
    "${CMAKE_SOURCE_DIR}/resources/fonts/SourceSansPro-Bold.ttf"
    "${CMAKE_SOURCE_DIR}/resources/fonts/SourceSansPro-Regular.ttf"
    "${CMAKE_SOURCE_DIR}/resources/qv_torvel.png"
    ${QV_LICENCE_FILES}
    ${QV_CJK_FONTS})
# Every format's icon (the format table), with the screen's other icons, in name order.
set(icons auv2 auv3 discord eula help install lv2 mail manual success warning web ${QV_FORMAT_IDS})
list(SORT icons)
foreach(icon IN LISTS icons)
    list(APPEND QV_RESOURCE_FILES "${CMAKE_SOURCE_DIR}/resources/icons/icon_${icon}.svg")
endforeach()

set(asm "")
set(declarations "")
set(definitions "")
set(identifiers "")
set(file_names "")
set(lookup "")
foreach(path IN LISTS QV_RESOURCE_FILES)
    get_filename_component(file_name "${path}" NAME)
    string(REPLACE "." "_" id "${file_name}")
    string(REPLACE "-" "" id "${id}")
    set(symbol "qv_resource_${id}")
    string(APPEND asm
        "    .balign 16\n    .globl ${symbol}\n${symbol}:\n    .incbin \"${path}\"\n${symbol}_end:\n"
        "    .balign 4\n    .globl ${symbol}_size\n${symbol}_size:\n    .long ${symbol}_end - ${symbol}\n\n")
    string(APPEND declarations
        "extern \"C\" const char ${symbol}[];\nextern \"C\" const int ${symbol}_size;\n")
    string(APPEND definitions
        "    inline const char* const ${id} = ${symbol};\n    inline const int& ${id}Size = ${symbol}_size;\n")
    string(APPEND identifiers "    \"${id}\",\n")
    string(APPEND file_names "    \"${file_name}\",\n")
    string(APPEND lookup "        { \"${id}\", ${id}, ${id}Size },\n")
endforeach()
list(LENGTH QV_RESOURCE_FILES QV_RESOURCE_COUNT)

configure_file("${CMAKE_SOURCE_DIR}/product/Resources.S.in" "${QV_GENERATED_DIR}/Resources.S" @ONLY)
configure_file("${CMAKE_SOURCE_DIR}/product/BinaryData.h.in" "${QV_GENERATED_DIR}/BinaryData.h" @ONLY)
configure_file("${CMAKE_SOURCE_DIR}/product/BinaryData.cpp.in" "${QV_GENERATED_DIR}/BinaryData.cpp" @ONLY)
