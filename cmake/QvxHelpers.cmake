# qvx_add_test(<name> SOURCES <files...> LABELS <area...> [LIBS <targets...>] [ENV <VAR=value...>])
# One Qt Test executable registered with CTest; widget tests run offscreen.
function(qvx_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LABELS;LIBS;ENV" ${ARGN})
  if(NOT T_LABELS)
    message(FATAL_ERROR "qvx_add_test(${name}): a LABELS area is required")
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE qvx_settings Qt6::Test ${T_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  add_test(NAME ${name} COMMAND ${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  set_tests_properties(${name} PROPERTIES
    LABELS "${T_LABELS}"
    TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QVX_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data;${T_ENV}")
endfunction()

# Adds every direct subfolder of the current source folder that has a CMakeLists.txt.
function(qvx_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*")
  foreach(child IN LISTS children)
    if(IS_DIRECTORY "${child}" AND EXISTS "${child}/CMakeLists.txt")
      add_subdirectory("${child}")
    endif()
  endforeach()
endfunction()
