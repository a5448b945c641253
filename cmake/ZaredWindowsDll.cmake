# DLLs for Windows whose __stdcall functions are exported undecorated
# ("DlPolyline", as Windows' own DLLs have them) while the import library keeps
# the decorated names the compiler refers to ("_DlPolyline@12"). The linker
# writes the exports as a module-definition file; the import library is made
# again from it with the decorated names mapped to the undecorated exports.
function(zared_windows_dll target)
  set(def "${CMAKE_CURRENT_BINARY_DIR}/${target}.exports.def")
  target_link_options(${target} PRIVATE -Wl,--kill-at -Wl,--output-def,${def})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DDEF=${def} -DDLL=$<TARGET_FILE_NAME:${target}>
            -DIMPLIB=$<TARGET_LINKER_FILE:${target}> -DDLLTOOL=${ZARED_DLLTOOL}
            -P ${PROJECT_SOURCE_DIR}/cmake/ZaredStdcallImplib.cmake
    VERBATIM)
endfunction()
