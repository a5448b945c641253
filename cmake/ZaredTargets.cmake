# Settings every target of the project gets, per target rather than global.
function(zared_target_defaults target)
  set_target_properties(${target} PROPERTIES
    CXX_STANDARD 20
    CXX_STANDARD_REQUIRED ON
    CXX_EXTENSIONS OFF
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    POSITION_INDEPENDENT_CODE ON)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(ZARED_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  # Windows: the C and C++ runtimes and the thread library are linked in, so
  # each DLL and program imports only Windows' own DLLs.
  # They also get our sin and cos in place of the runtime's (platform/win32/trig.c).
  if(MINGW)
    target_link_options(${target} PRIVATE -static)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(SHARED_LIBRARY|MODULE_LIBRARY|EXECUTABLE)$")
      target_sources(${target} PRIVATE $<TARGET_OBJECTS:zwin32trig>)
    endif()
  endif()
  if(ZARED_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()

# The platform library and the drawing library are built twice when tests
# are: the plain copies, which every program links and which are installed,
# and copies with the test hooks (zplatform/testing.h, qzgdi/testing.h),
# zplatform_test_hooks and qzgdi32_test_hooks, of the same file name and
# SONAME in test-hooks/, which only the test programs link. A program is a
# test program when its ZARED_LINKS_TEST_HOOKS property is on
# (zared_test_program).
set(ZARED_TEST_HOOKS_DIR ${PROJECT_BINARY_DIR}/test-hooks)

function(zared_test_program target)
  set_target_properties(${target} PROPERTIES ZARED_LINKS_TEST_HOOKS ON)
endfunction()

# Links a static or object library to zplatform or qzgdi32 so that each
# program it ends up in links one copy: the hooked one in a test program,
# the plain one elsewhere. The library itself takes only the headers, so no
# program's run-time path names both copies' folders.
function(zared_link_libraries target scope)
  foreach(library IN LISTS ARGN)
    if(TARGET ${library}_test_hooks)
      if(library STREQUAL "qzgdi32")
        set(headers qzgdi_headers)
      else()
        set(headers ${library}_headers)
      endif()
      target_link_libraries(${target} ${scope} ${headers}
        INTERFACE "$<IF:$<BOOL:$<TARGET_PROPERTY:ZARED_LINKS_TEST_HOOKS>>,${library}_test_hooks,${library}>")
    else()
      target_link_libraries(${target} ${scope} ${library})
    endif()
  endforeach()
endfunction()
