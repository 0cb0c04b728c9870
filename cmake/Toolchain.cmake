# Compiler launcher, linker and sanitizer settings shared by every target.
find_program(KIV_CCACHE ccache)
if(KIV_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${KIV_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${KIV_CCACHE})
endif()

find_program(KIV_LLD ld.lld)
if(KIV_LLD)
  add_link_options(-fuse-ld=lld)
endif()

set(KIV_WARNINGS -Wall -Wextra)

if(KIV_SANITIZE)
  add_compile_options(-fsanitize=${KIV_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${KIV_SANITIZE})
  # Each sanitized suite links the libraries whole with their debug sections
  # (a folder near 18 GB); compressed, the reports keep their file and line.
  if(KIV_LLD)
    add_link_options("LINKER:--compress-debug-sections=zlib")
  endif()
  # Methods are stored as generic function pointers and called through them by
  # design (the class record's message list); clang's function-type check
  # would flag every such call.
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND KIV_SANITIZE MATCHES "undefined")
    add_compile_options(-fno-sanitize=function)
  endif()
endif()
