# One warning policy for every target of the project. The C++-only warnings reach C++ sources
# only, so a C source (a plain C host of the library) gets the same policy in its own language.
# One list in a fixed order: a compiler command line that does not change keeps its cached result.
set(FLASHET_CXX_ONLY_WARNINGS -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual)
foreach(warning
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wnon-virtual-dtor
    -Wold-style-cast -Wcast-align -Woverloaded-virtual -Wnull-dereference -Wdouble-promotion
    -Wformat=2 -Wimplicit-fallthrough)
  if(warning IN_LIST FLASHET_CXX_ONLY_WARNINGS)
    add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:${warning}>")
  else()
    add_compile_options(${warning})
  endif()
endforeach()
if(FLASHET_WERROR)
  add_compile_options(-Werror)
endif()
