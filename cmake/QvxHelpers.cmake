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

# qvx_add_module(<name> [SOURCES <files...>] [LIBS <targets...>]
#                [UI_SOURCES <files...>] [UI_LIBS <targets...>])
# A module of the program, in its own folder: qvx_<name> holds its data modules and rules and has no
# Widgets (it links qvx_common and LIBS); qvx_<name>_ui holds its frames (it links qvx_<name>,
# qvx_framework_ui and UI_LIBS). A module without one of the two gets no target for it. qvx_program
# links the frames of every module added before src/app.
function(qvx_add_module name)
  cmake_parse_arguments(M "" "" "SOURCES;LIBS;UI_SOURCES;UI_LIBS" ${ARGN})
  if(M_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "qvx_add_module(${name}): unknown arguments ${M_UNPARSED_ARGUMENTS}")
  endif()
  if(M_SOURCES)
    add_library(qvx_${name} STATIC ${M_SOURCES})
    target_link_libraries(qvx_${name} PUBLIC qvx_common ${M_LIBS})
    qvx_without_widgets(qvx_${name})
    qvx_export_headers(qvx_${name})
    set_property(GLOBAL APPEND PROPERTY QVX_MODULE_TARGETS qvx_${name})
  endif()
  if(M_UI_SOURCES)
    add_library(qvx_${name}_ui STATIC ${M_UI_SOURCES})
    target_link_libraries(qvx_${name}_ui PUBLIC qvx_common qvx_framework_ui ${M_UI_LIBS})
    if(M_SOURCES)
      target_link_libraries(qvx_${name}_ui PUBLIC qvx_${name})
    endif()
    qvx_export_headers(qvx_${name}_ui)
    set_property(GLOBAL APPEND PROPERTY QVX_MODULE_TARGETS qvx_${name}_ui)
  endif()
endfunction()

# qvx_without_widgets(<target>)
# Makes a Qt widget header an error in the units of <target>: its include folder cmake/no-widgets holds a
# QtWidgets header that every widget header includes, found before Qt's own (Qt's folders come as system
# folders, searched after). A bare <QWidget> is not found at all, as <target> does not link Qt Widgets.
function(qvx_without_widgets target)
  target_include_directories(${target} BEFORE PRIVATE ${PROJECT_SOURCE_DIR}/cmake/no-widgets)
endfunction()

# qvx_export_headers(<target>)
# Gives <target> an include folder of its own holding links to its headers only, under their paths below
# src/ ("session/Session.h"). Whatever links <target> can include those headers and nothing else of src/,
# so an include that skips a layer or reaches into a module not linked fails to compile.
function(qvx_export_headers target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(stage ${PROJECT_BINARY_DIR}/include/${target})
  file(REMOVE_RECURSE ${stage})
  foreach(source IN LISTS sources)
    if(source MATCHES "\\.h$")
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} OUTPUT_VARIABLE header)
      cmake_path(RELATIVE_PATH header BASE_DIRECTORY ${PROJECT_SOURCE_DIR}/src OUTPUT_VARIABLE relative)
      cmake_path(GET relative PARENT_PATH parent)
      file(MAKE_DIRECTORY ${stage}/${parent})
      file(CREATE_LINK ${header} ${stage}/${relative} SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(${target} PUBLIC ${stage})
endfunction()
