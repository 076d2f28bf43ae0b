# Small helpers shared by the folders' CMake files.

# neuvane_module_library(name sources...): a static library of the module's code.
# The module exports only its entry points, so its libraries hide everything else.
function(neuvane_module_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  set_target_properties(${name} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
endfunction()

# neuvane_test(name LIBS libs... SOURCES sources...): one GoogleTest executable per area.
function(neuvane_test name)
  cmake_parse_arguments(T "" "" "LIBS;SOURCES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
endfunction()

# neuvane_module(name sources...): a module library of the module's code and more sources.
function(neuvane_module name)
  add_library(${name} SHARED ${ARGN})
  # Linked directly, the object library puts its objects into the module.
  target_link_libraries(${name} PRIVATE module_code)
  set_target_properties(${name} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${PROJECT_SOURCE_DIR}/module/exports.map)
  target_link_options(${name} PRIVATE
    -Wl,--version-script=${PROJECT_SOURCE_DIR}/module/exports.map -Wl,--no-undefined)
endfunction()
