# The monkey test (scripts/monkey.sh): the built program driven by seeded
# random input under an X server and a JACK server of its own. Its X helper
# lists the top-level windows and sends the close message a window manager
# would send.
find_package(X11 REQUIRED)
add_executable(qm_monkey_windows ${CMAKE_CURRENT_LIST_DIR}/MonkeyWindowsMain.cpp)
target_link_libraries(qm_monkey_windows PRIVATE X11::X11)
qm_warnings(qm_monkey_windows)
add_test(NAME Monkey.SeededRandomInput
  COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/monkey.sh --test --program $<TARGET_FILE:Quillmark>
          --windows $<TARGET_FILE:qm_monkey_windows> --work ${CMAKE_BINARY_DIR}/test-artifacts/monkey-test)
# It takes about 80 s on a quiet machine and 330 s on a loaded two-core one;
# its time-out is three times that, as for the other long tests (it finds a
# stuck program by itself well before).
# The program sees the tests' own sound configuration, as the test mains set
# it (tests/support/SoundSetUp.h).
set_tests_properties(Monkey.SeededRandomInput PROPERTIES LABELS gui TIMEOUT 1000 COST 140
  ENVIRONMENT ALSA_CONFIG_PATH=${CMAKE_SOURCE_DIR}/tests/support/alsa-tests.conf)
# The program's quit test sends the close message through the same helper.
if(TARGET test_ui_gui)
  add_dependencies(test_ui_gui qm_monkey_windows)
  target_compile_definitions(test_ui_gui PRIVATE QM_WINDOWS_TOOL="$<TARGET_FILE:qm_monkey_windows>")
endif()
