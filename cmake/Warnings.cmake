# Our own code builds warning-free at -Wall -Wextra; the framework's sources are compiled
# separately, without these flags.
add_library(qv_warnings INTERFACE)
target_compile_options(qv_warnings INTERFACE -Wall -Wextra -Wshadow -Wnon-virtual-dtor)
