# The DOS build's settings, given to CMake as its initial cache (cmake -C this file) by
# scripts/build-dos and by the DOS tests' own builds (tests/dos/CMakeLists.txt).
set(CMAKE_TOOLCHAIN_FILE ${CMAKE_CURRENT_LIST_DIR}/dos-toolchain.cmake CACHE FILEPATH "")
set(CMAKE_BUILD_TYPE MinSizeRel CACHE STRING "")
