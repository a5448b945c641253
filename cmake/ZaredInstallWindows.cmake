# The Windows release folder: the three DLLs (and gdfconv.exe when it is
# built) in bin/, the import libraries in lib/, the public C headers in
# include/, and the text on loading the filter in share/doc/zared/.
install(TARGETS zared32 qzgdi32 pqmut
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES include/zared/zared.h include/zared/zared_records.h include/zared/zared_status.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/zared)
install(FILES drawing/include/qzgdi/dl.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/qzgdi)
install(FILES platform/include/zplatform/optutil.h platform/include/zplatform/memory.h
  platform/include/zplatform/win32.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/zplatform)
install(FILES docs/windows.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
