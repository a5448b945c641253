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
