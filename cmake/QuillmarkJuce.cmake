# JUCE 7.0.5 from Debian, compiled once into one static library that the
# application and every test executable link.
#
# The framework is built from a copy of the packaged modules under the build
# folder with the patches of cmake/juce-patches/ applied (each patch's header
# says why it exists); the system's copy is never changed. The configure step
# fails when a patch no longer applies. The copy lies at the same place inside
# every build folder, so with the compiler cache's base folder the library is
# compiled with one command line in every build.
find_package(JUCE 7.0.5 CONFIG REQUIRED)

set(QM_JUCE_MODULES
  juce_core juce_events juce_data_structures
  juce_graphics juce_gui_basics juce_gui_extra
  juce_audio_basics juce_audio_devices juce_audio_formats
  juce_audio_utils juce_audio_processors)

# Copies the packaged modules the program uses to `destination` and applies the patches in
# order; done again only when the patches or the packaged modules change
# (their list and contents are kept in a stamp file beside the copy).
function(qm_patch_juce_modules destination)
  file(GLOB patches LIST_DIRECTORIES FALSE "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/juce-patches/*.patch")
  list(SORT patches)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${patches} "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/juce-patches")
  set(stamp_text "modules ${JUCE_MODULES_DIR} ${JUCE_VERSION}\n")
  foreach(patch IN LISTS patches)
    file(SHA256 "${patch}" hash)
    get_filename_component(name "${patch}" NAME)
    string(APPEND stamp_text "${name} ${hash}\n")
  endforeach()
  set(stamp "${destination}.stamp")
  if(EXISTS "${stamp}" AND IS_DIRECTORY "${destination}")
    file(READ "${stamp}" old_stamp_text)
    if(old_stamp_text STREQUAL stamp_text)
      return()
    endif()
  endif()

  find_program(QM_PATCH patch REQUIRED)
  file(REMOVE "${stamp}")
  file(REMOVE_RECURSE "${destination}")
  file(MAKE_DIRECTORY "${destination}")
  foreach(module IN LISTS QM_JUCE_MODULES)
    file(COPY "${JUCE_MODULES_DIR}/${module}" DESTINATION "${destination}")
  endforeach()
  foreach(patch IN LISTS patches)
    execute_process(
      COMMAND "${QM_PATCH}" -p1 --forward --batch --no-backup-if-mismatch -r - -d "${destination}" -i "${patch}"
      RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "The framework patch ${patch} does not apply to ${JUCE_MODULES_DIR} "
                          "(JUCE ${JUCE_VERSION}):\n${output}")
    endif()
  endforeach()
  file(WRITE "${stamp}" "${stamp_text}")
  list(LENGTH patches count)
  message(STATUS "JUCE modules copied to ${destination}, ${count} patches applied")
endfunction()

# A static library of the framework's MODULES (and those they depend on)
# found under `modules_dir`, left out of `all` with EXCLUDE_FROM_ALL: the module targets of the JUCE package describe
# the packaged modules, so their sources, include folders and definitions are
# taken with the packaged folder replaced by `modules_dir`. The include
# folders and definitions are passed on to the library's users.
function(qm_add_juce_library target modules_dir)
  cmake_parse_arguments(PARSE_ARGV 2 arg "EXCLUDE_FROM_ALL" "" "MODULES")
  if(arg_EXCLUDE_FROM_ALL)
    add_library(${target} STATIC EXCLUDE_FROM_ALL)
  else()
    add_library(${target} STATIC)
  endif()
  # Only the options given here, whatever the folder adds for its own code.
  set_target_properties(${target} PROPERTIES COMPILE_OPTIONS "" COMPILE_DEFINITIONS "" INCLUDE_DIRECTORIES "")
  set(pending ${arg_MODULES})
  set(done)
  while(pending)
    list(POP_FRONT pending dependency)
    if(TARGET ${dependency})
      get_target_property(aliased ${dependency} ALIASED_TARGET)
      if(aliased)
        set(dependency ${aliased})
      endif()
    endif()
    if(dependency IN_LIST done)
      continue()
    endif()
    list(APPEND done ${dependency})
    # Libraries of the system (through pkg-config or by name) are linked as
    # they are; the framework's own interface targets are taken apart.
    if(NOT TARGET ${dependency} OR NOT dependency MATCHES "^juce_")
      target_link_libraries(${target} PUBLIC ${dependency})
      continue()
    endif()
    foreach(property SOURCES INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_FEATURES LINK_LIBRARIES)
      get_target_property(values ${dependency} INTERFACE_${property})
      if(NOT values)
        continue()
      endif()
      string(REPLACE "${JUCE_MODULES_DIR}" "${modules_dir}" values "${values}")
      if(property STREQUAL "SOURCES")
        target_sources(${target} PRIVATE ${values})
      elseif(property STREQUAL "INCLUDE_DIRECTORIES")
        target_include_directories(${target} SYSTEM PUBLIC ${values})
      elseif(property STREQUAL "COMPILE_DEFINITIONS")
        target_compile_definitions(${target} PUBLIC ${values})
      elseif(property STREQUAL "COMPILE_FEATURES")
        target_compile_features(${target} PUBLIC ${values})
      else()
        list(APPEND pending ${values})
      endif()
    endforeach()
  endwhile()

  target_link_libraries(${target} PUBLIC PkgConfig::QM_JUCE_DEPS Threads::Threads ${CMAKE_DL_LIBS})
  target_compile_definitions(${target}
    PUBLIC
      JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
      JUCE_STANDALONE_APPLICATION=1
      JUCE_MODAL_LOOPS_PERMITTED=1
      JUCE_WEB_BROWSER=0
      JUCE_USE_CURL=0
      JUCE_JACK=1
      JUCE_ALSA=1
      JUCE_DISPLAY_SPLASH_SCREEN=0
      JUCE_REPORT_APP_USAGE=0
      JUCE_USE_CDREADER=0
      JUCE_USE_CDBURNER=0
      JUCE_PLUGINHOST_VST3=0
      JUCE_PLUGINHOST_LADSPA=0
      JUCE_PLUGINHOST_LV2=0
      $<IF:$<CONFIG:Debug>,DEBUG=1 _DEBUG=1,NDEBUG=1>)
  set_target_properties(${target} PROPERTIES
    C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden)
  # JUCE's own headers warn under GCC 12; its code is never built with -Werror.
  target_compile_options(${target} PRIVATE -w)
  # Sound-connection tools show the program's JACK client under the program's name.
  target_compile_options(${target} PRIVATE "-DJUCE_JACK_CLIENT_NAME=\"Quillmark\"")
  # The framework is compiled the same way in every build but Debug: optimised,
  # without debug information and without sanitizers (they watch the project's
  # own code; the framework's single-file modules would otherwise dominate every
  # clean build). The project-wide options are added only after this target.
  target_compile_options(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-O2 -g0>)
endfunction()

set(QM_JUCE_PATCHED_MODULES_DIR "${CMAKE_BINARY_DIR}/juce/modules")
qm_patch_juce_modules("${QM_JUCE_PATCHED_MODULES_DIR}")
qm_add_juce_library(quillmark_juce "${QM_JUCE_PATCHED_MODULES_DIR}" MODULES ${QM_JUCE_MODULES})

# The framework as packaged, unpatched, for the benchmarks' empty framework
# window, which shows what an unpatched application costs: only the modules
# that window needs, built only with that benchmark.
if(QM_BUILD_BENCH)
  qm_add_juce_library(quillmark_juce_unpatched "${JUCE_MODULES_DIR}" EXCLUDE_FROM_ALL MODULES juce_gui_basics)
endif()
