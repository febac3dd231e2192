# One place for the compile options every target shares.
add_library(bg_options INTERFACE)
target_compile_options(bg_options INTERFACE -Wall -Wextra -Wpedantic -Wno-unused-parameter)
# A unity batch #includes its .cpp files, so GCC takes each for a header and reports the file's own
# anonymous-namespace types held by its classes (a header-only hazard that a .cpp cannot have).
if(BUSGAME_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(bg_options INTERFACE -Wno-subobject-linkage)
endif()
if(BUSGAME_WERROR)
  target_compile_options(bg_options INTERFACE -Werror)
endif()
if(BUSGAME_SANITIZE)
  target_compile_options(bg_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(bg_options INTERFACE -fsanitize=address,undefined)
endif()
if(BUSGAME_TSAN)
  target_compile_options(bg_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(bg_options INTERFACE -fsanitize=thread)
endif()

# Game folders may include only platform headers and the standard library.
# Each game target is checked by tools/check_layers.sh from CTest.
if(BUSGAME_FUZZ)
  target_compile_options(bg_options INTERFACE -fsanitize=fuzzer-no-link,address -fno-omit-frame-pointer)
  target_link_options(bg_options INTERFACE -fsanitize=address)
endif()

# Debug info is most of a build's size: every test executable links the whole game with it, and CI
# keeps a plain and a sanitizer build side by side. Compressed sections keep the full information
# (gdb and the sanitizers' stack traces read them) at about a third of the disk.
include(CheckCXXSourceCompiles)
set(CMAKE_REQUIRED_FLAGS -gz=zlib)
check_cxx_source_compiles("int main() { return 0; }" BUSGAME_HAS_COMPRESSED_DEBUG)
unset(CMAKE_REQUIRED_FLAGS)
if(BUSGAME_HAS_COMPRESSED_DEBUG)
  add_compile_options(-gz=zlib)
  add_link_options(-gz=zlib)
endif()

# The sanitizer, fuzzing and ThreadSanitizer builds need function, file and line in their stack
# traces, which -g1 keeps; full debug info (types, locals) would double their compile time and size.
# Later -g options win, so this overrides the build type's -g.
set(BUSGAME_DEBUG_LEVEL "" CACHE STRING "Debug info level (e.g. 1 for -g1); empty keeps the build type's")
if(BUSGAME_DEBUG_LEVEL MATCHES "^[0-3]$")
  add_compile_options(-g${BUSGAME_DEBUG_LEVEL})
elseif(NOT BUSGAME_DEBUG_LEVEL STREQUAL "")
  message(FATAL_ERROR "BUSGAME_DEBUG_LEVEL takes 0, 1, 2 or 3, not '${BUSGAME_DEBUG_LEVEL}'")
endif()

# Every test and benchmark executable links the whole game with its debug info: GNU ld takes about
# 10 CPU seconds a link, gold (part of binutils) about 4. CI picks gold; empty keeps the default.
set(BUSGAME_LINKER "" CACHE STRING "Linker given to -fuse-ld= (e.g. gold); empty keeps the compiler's default")
if(BUSGAME_LINKER MATCHES "^(bfd|gold|lld|mold)$")
  add_link_options(-fuse-ld=${BUSGAME_LINKER})
elseif(NOT BUSGAME_LINKER STREQUAL "")
  message(FATAL_ERROR "BUSGAME_LINKER takes bfd, gold, lld or mold, not '${BUSGAME_LINKER}'")
endif()
