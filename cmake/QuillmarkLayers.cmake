# Warnings for the project's own code.
function(qm_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

# qm_layer_include_root(<target> <folder>)
# Gives a layer's target an include root of its own under the build folder
# holding one link, named <folder>, to the source folder. The root is PUBLIC,
# so a layer that links this one sees it too: each layer sees its own folder
# and the layers below it, and an include of a layer above it ("ui/..." in
# engine/) does not compile. Tests are given the whole tree.
function(qm_layer_include_root target folder)
  set(root ${CMAKE_BINARY_DIR}/layer_roots/${target})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${root})
endfunction()

# qm_add_layer(<target> <folder> [LIBS ...] [PRIVATE_LIBS ...] [EXCLUDE files...])
# A static library of every .cpp below <folder>. A folder with no sources yet
# still yields a library, so the layering is visible from the first commit.
function(qm_add_layer target folder)
  cmake_parse_arguments(ARG "" "" "LIBS;PRIVATE_LIBS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.c)
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_SOURCE_DIR}/${ex})
  endforeach()
  if(NOT sources)
    set(stub ${CMAKE_BINARY_DIR}/layer_stubs/${target}.cpp)
    file(WRITE ${stub} "// ${folder} has no sources yet.\n")
    set(sources ${stub})
  endif()
  add_library(${target} STATIC ${sources})
  qm_layer_include_root(${target} ${folder})
  target_link_libraries(${target} PUBLIC ${ARG_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
  qm_warnings(${target})
endfunction()
