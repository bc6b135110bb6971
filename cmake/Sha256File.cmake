# cmake -DFILE=path -P Sha256File.cmake: writes FILE.sha256 beside FILE, one line in the form
# `sha256sum -c` reads: the hash, two spaces, the file's name.
file(SHA256 "${FILE}" hash)
get_filename_component(name "${FILE}" NAME)
file(WRITE "${FILE}.sha256" "${hash}  ${name}\n")
