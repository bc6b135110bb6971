# The Windows executable ships as one file: the MinGW runtime, libstdc++, winpthread and zlib
# are linked in statically instead of travelling as DLLs beside it.
if(MINGW)
    add_link_options(-static -static-libgcc -static-libstdc++)
endif()
