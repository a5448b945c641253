# Remakes a DLL's import library from the module-definition file the linker
# wrote: "Name = Name@12 @3" becomes "Name@12 @3", and dlltool -k maps the
# decorated name to the undecorated export.
file(STRINGS "${DEF}" lines)
set(out "LIBRARY \"${DLL}\"\nEXPORTS\n")
foreach(line IN LISTS lines)
  if(line MATCHES "^[ \t]+([^ \t=]+) = ([^ \t]+)(.*)$")
    string(APPEND out "    ${CMAKE_MATCH_2}${CMAKE_MATCH_3}\n")
  elseif(line MATCHES "^[ \t]+[^ \t]")
    string(APPEND out "${line}\n")
  endif()
endforeach()
set(decorated "${DEF}.decorated")
file(WRITE "${decorated}" "${out}")
execute_process(COMMAND "${DLLTOOL}" -k -d "${decorated}" -D "${DLL}" -l "${IMPLIB}"
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "dlltool failed for ${DLL}")
endif()
