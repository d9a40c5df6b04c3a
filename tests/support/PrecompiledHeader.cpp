// Compiled only so that the test executables' shared precompiled header is
// built (tests/CMakeLists.txt).
