# The layers of the code and what each may include. Sources name the headers
# of the layers from the source root ("frame/scanner.h"), so a layer's
# include path is a folder of its own in the build tree that holds links to
# the source folders it may use, and nothing else: an include in the wrong
# direction finds no file and fails to build.
#
#   frame     frame/
#   filters   frame/ filters/                  and the public headers
#   exports   frame/ filters/ exports/         and the public headers
#   tool      tool/                            and the public headers
#
# vormik_layer_<layer> is an interface target with that include path; each
# layer's code and the layer probes (vormik_layer_probes) use it.
set(VORMIK_LAYERS_DIR ${PROJECT_BINARY_DIR}/layers)

function(vormik_layer layer)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "PUBLIC_HEADERS" "" "FOLDERS")
  set(dir ${VORMIK_LAYERS_DIR}/${layer})
  # The folder is made again at each configure, so that a folder taken out
  # of the list is gone too.
  file(REMOVE_RECURSE ${dir})
  file(MAKE_DIRECTORY ${dir})
  foreach(folder ${ARG_FOLDERS})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${dir}/${folder} SYMBOLIC)
  endforeach()
  add_library(vormik_layer_${layer} INTERFACE)
  target_include_directories(vormik_layer_${layer} INTERFACE $<BUILD_INTERFACE:${dir}>)
  if(ARG_PUBLIC_HEADERS)
    target_include_directories(vormik_layer_${layer} INTERFACE $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>)
  endif()
endfunction()

vormik_layer(frame FOLDERS frame)
vormik_layer(filters PUBLIC_HEADERS FOLDERS frame filters)
vormik_layer(exports PUBLIC_HEADERS FOLDERS frame filters exports)
vormik_layer(tool PUBLIC_HEADERS FOLDERS tool)

# Tests of the include paths: each probe is one file that includes one
# header with a layer's include path, built on its own (the probes are not
# part of the build). A probe that must build shows that the path holds what
# the layer uses, so that the probes that must fail fail for the layer's
# limits alone; those must fail because the header is not found.
#   vormik_layer_probe(layer builds|fails header...): test layer_<layer>_<builds|fails>_<header>
function(vormik_layer_probe layer expect)
  foreach(header ${ARGN})
    string(MAKE_C_IDENTIFIER "${layer}_${expect}_${header}" name)
    set(source ${PROJECT_BINARY_DIR}/layer_probes/${name}.cpp)
    file(WRITE ${source} "#include \"${header}\"\n")
    add_library(vormik_layer_probe_${name} OBJECT EXCLUDE_FROM_ALL ${source})
    target_link_libraries(vormik_layer_probe_${name} PRIVATE vormik_layer_${layer})
    target_compile_definitions(vormik_layer_probe_${name} PRIVATE VORMIK_BUILDING)
    add_test(NAME layer_${name}
             COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${PROJECT_BINARY_DIR} -DTARGET=vormik_layer_probe_${name}
                     -DHEADER=${header} -DEXPECT=${expect} -P ${PROJECT_SOURCE_DIR}/cmake/layer_probe.cmake)
    # One build at a time in the build folder.
    set_tests_properties(layer_${name} PROPERTIES RESOURCE_LOCK vormik_build_folder TIMEOUT 300)
  endforeach()
endfunction()

function(vormik_layer_probes)
  vormik_layer_probe(frame builds frame/platform_os.h)
  vormik_layer_probe(frame fails filters/filters.h exports/runners.h vormik.h tool/files.h)
  vormik_layer_probe(filters builds frame/scanner.h filters/filters.h vormik.h)
  vormik_layer_probe(filters fails exports/runners.h tool/files.h)
  vormik_layer_probe(exports builds frame/platform.h filters/filters.h exports/runners.h vormik.hpp)
  vormik_layer_probe(exports fails tool/files.h)
  vormik_layer_probe(tool builds tool/files.h vormik.hpp)
  vormik_layer_probe(tool fails frame/platform.h filters/filters.h exports/own_buffers.h)
endfunction()
