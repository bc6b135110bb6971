# qv_svg_to_ico(<svg> <ico>): a Windows icon with 16, 32 and 48 pixel 32-bit images and a
# 256 pixel PNG image, rendered from one SVG (rsvg-convert) and packed by icotool.
function(qv_svg_to_ico svg ico)
    find_program(RSVG_CONVERT rsvg-convert REQUIRED)
    find_program(ICOTOOL icotool REQUIRED)
    get_filename_component(stem "${ico}" NAME_WE)
    set(work "${CMAKE_CURRENT_BINARY_DIR}/${stem}_icon")
    set(commands)
    set(pngs)
    foreach(px 16 32 48 256)
        list(APPEND commands COMMAND "${RSVG_CONVERT}" -w ${px} -h ${px} -o "${work}/${px}.png" "${svg}")
        list(APPEND pngs "${work}/${px}.png")
    endforeach()
    add_custom_command(OUTPUT "${ico}"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${work}"
        ${commands}
        COMMAND "${ICOTOOL}" -c -o "${ico}" "${work}/16.png" "${work}/32.png" "${work}/48.png" -r "${work}/256.png"
        DEPENDS "${svg}"
        COMMENT "Rendering ${stem}.ico"
        VERBATIM)
endfunction()
