# Read by cpack for each package before it installs the files
# (CPACK_PROJECT_CONFIG_FILE).  The packages' time, which CPack's archives,
# rpmbuild and binutils' strip (which writes it into mean.exe's header)
# give what they make: doc/changelog's latest entry, unless
# SOURCE_DATE_EPOCH is set already.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} ${CPACK_MEAN_SOURCE_DATE_EPOCH})
endif()
