# The layers of the program, each a static library that sees only its own
# headers and those of the layers it links. A header is included as
# "layer/file.h"; each layer's include directory holds one link named after
# the layer and nothing else, so including a higher layer's header fails to
# compile instead of quietly tying the layers together.

# Warnings are errors in our own targets; third-party headers come in through
# imported targets and so are system headers.
set(TOLVANE_WARNINGS -Wall -Wextra -Wshadow -Wconversion -Werror)
# Clang's -Wconversion takes in signedness, which GCC's leaves to
# -Wsign-conversion: the same warnings under both (clang builds the fuzz
# targets).
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  list(APPEND TOLVANE_WARNINGS -Wno-sign-conversion)
endif()
# GCC 12 at -O3 (the package build) takes "x" + std::string(...) for an
# overlapping memcpy (GCC bug 105651, a false -Wrestrict); the other
# builds never see it.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND TOLVANE_WARNINGS -Wno-restrict)
endif()

function(tolvane_warnings target)
  target_compile_options(${target} PRIVATE ${TOLVANE_WARNINGS})
endfunction()

# tolvane_layer_includes(<target> <folder>): gives <target> the include
# directory that exposes only <folder>. A folder below another (ui/tree) gets
# a directory of its own (layers/ui_tree), so "ui/tree/x.h" is found there and
# its sibling rooms' headers are not.
function(tolvane_layer_includes target folder)
  if(CMAKE_HOST_WIN32)
    # Links need privileges on a Windows host; the Linux build enforces the
    # layering for every platform.
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    return()
  endif()
  string(REPLACE "/" "_" flat ${folder})
  set(dir ${PROJECT_BINARY_DIR}/layers/${flat})
  if(NOT IS_SYMLINK ${dir}/${folder})
    get_filename_component(parent ${dir}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${dir}/${folder} SYMBOLIC)
  endif()
  target_include_directories(${target} PUBLIC ${dir})
endfunction()

# tolvane_layer(<name> [DEPENDS <lower layer>...]): the library tolvane_<name>
# of the folder <name>/, linking only the layers below it that it names.
function(tolvane_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "DEPENDS")
  add_library(tolvane_${name} STATIC)
  tolvane_layer_includes(tolvane_${name} ${name})
  tolvane_warnings(tolvane_${name})
  foreach(dep IN LISTS arg_DEPENDS)
    target_link_libraries(tolvane_${name} PUBLIC tolvane_${dep})
  endforeach()
  set_property(GLOBAL APPEND PROPERTY TOLVANE_LAYERS tolvane_${name})
endfunction()
