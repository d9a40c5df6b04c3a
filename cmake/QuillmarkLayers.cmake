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

# qm_unit_size_limits(<target> <files per unit>)
# GCC lets inlining grow a translation unit to (100 + inline-unit-growth) % of
# the larger of the unit's size and --param large-unit-insns (40 % and 10000
# in GCC 12). A file alone, mostly far below 10000, may grow to 14000; a unit
# of eight files often starts above 10000 and keeps 40 % for all its files
# together, so it refused calls that its files inlined alone (118 in the
# song-list unit, the reader's small helpers among them: reading a list took
# a quarter longer). A unit of N files is given N times the threshold, which
# leaves it the room its files had alone together; constant-propagation
# clones have a threshold of the same kind (ipa-cp-large-unit-insns). A
# layer's files that are compiled alone get the raised thresholds too and
# stay within the default ones. scripts/check-unity-inlining.sh compares every
# object of the layers with its files compiled alone.
function(qm_unit_size_limits target files)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    return()
  endif()
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -Q --help=params
    OUTPUT_VARIABLE defaults ERROR_QUIET)
  foreach(param large-unit-insns ipa-cp-large-unit-insns)
    if(NOT defaults MATCHES "--param=${param}=[ \t]+([0-9]+)")
      message(FATAL_ERROR "${CMAKE_CXX_COMPILER} -Q --help=params names no default of ${param}")
    endif()
    math(EXPR value "${CMAKE_MATCH_1} * ${files}")
    target_compile_options(${target} PRIVATE --param=${param}=${value})
  endforeach()
endfunction()

# qm_add_layer(<target> <folder> [SEPARATE_FILES] [LIBS ...] [PRIVATE_LIBS ...] [EXCLUDE files...])
# A static library of every .cpp below <folder>. A folder with no sources yet
# still yields a library, so the layering is visible from the first commit.
function(qm_add_layer target folder)
  cmake_parse_arguments(ARG "SEPARATE_FILES" "" "LIBS;PRIVATE_LIBS;EXCLUDE" ${ARGN})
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
  # -DCMAKE_UNITY_BUILD=OFF compiles every file alone, as the build did
  # before the units (to compare the two builds' speed and code).
  if(NOT ARG_SEPARATE_FILES AND (NOT DEFINED CMAKE_UNITY_BUILD OR CMAKE_UNITY_BUILD))
    # Compiled eight files at a time: a layer's files share most of what they
    # include, and parsing the framework's headers for each file took most of
    # a clean build. A file's own helpers and constants must therefore not
    # share a name with another file's of the layer.
    set(batch 8)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${batch})
    qm_unit_size_limits(${target} ${batch})
    # A file that brings a namespace's names in for the rest of the file
    # would bring them into the files after it too, where a name of theirs
    # could silently take another overload: such a file is compiled alone.
    foreach(source IN LISTS sources)
      file(STRINGS ${source} directives REGEX "^using namespace ")
      list(FILTER directives EXCLUDE REGEX "^using namespace std")
      if(directives)
        set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endif()
  qm_layer_include_root(${target} ${folder})
  target_link_libraries(${target} PUBLIC ${ARG_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
  qm_warnings(${target})
endfunction()
