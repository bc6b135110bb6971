# The Windows executable ships as one file: the MinGW runtime, libstdc++, winpthread and zlib
# are linked in statically instead of travelling as DLLs beside it.
if(MINGW)
    add_link_options(-static -static-libgcc -static-libstdc++)
endif()

# Natively, libstdc++ and libgcc linked in too: a whole pass is a few milliseconds, and looking
# up the C++ runtime's symbols in shared libraries at each start was a tenth of it.
if(UNIX AND NOT APPLE AND NOT MINGW)
    add_link_options(-static-libgcc -static-libstdc++)
endif()

# A release carries no symbol table: a fifth of the program, written again with every kept copy,
# and read by no one (the system's loader needs only the dynamic symbols).
add_link_options($<$<CONFIG:Release>:-s>)
