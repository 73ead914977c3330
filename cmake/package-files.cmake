# Run by CPack once the package's files are staged, before the package is
# made (CPACK_PRE_BUILD_SCRIPTS).  A Debian or RPM package carries its
# manual page compressed (gzip -9n: the best compression, and no file name
# or time in the header, so the same files give the same bytes).  A Debian
# package carries a changelog too, compressed as well (an RPM package has
# its changelog in its header), and the overrides of lintian's findings that
# do not apply, and its copyright file in place of LICENSE: doc/copyright.in
# filled in with LICENSE's copyright line and text, in the form Debian's
# copyright format gives them.  A Windows zip carries the manual page as
# text, MANUAL.txt.  The .tar.gz keeps the install tree as it is.
set(root "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")

# MANUAL.txt: the page as man(1) shows it, made by groff (Debian's package
# groff-base), in plain ASCII (-P-cbou: no escape sequences, no bold, no
# underline, no other overstriking) with CR LF line ends.  groff is needed
# by this step alone.
if(CPACK_GENERATOR STREQUAL "ZIP")
  find_program(MEAN_GROFF groff)
  if(NOT MEAN_GROFF)
    message(FATAL_ERROR "The zip's MANUAL.txt is made from ${CPACK_MEAN_MANUAL_SOURCE} by groff, "
                        "which is not installed (Debian: apt-get install groff-base).")
  endif()
  execute_process(COMMAND "${MEAN_GROFF}" -man -Tascii -P-cbou "${CPACK_MEAN_MANUAL_SOURCE}"
                  OUTPUT_VARIABLE text ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT errors STREQUAL "")
    message(FATAL_ERROR "groff -man -Tascii ${CPACK_MEAN_MANUAL_SOURCE}: ${status} ${errors}")
  endif()
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE "${root}/MANUAL.txt" "${text}")
  return()
endif()
if(NOT CPACK_GENERATOR MATCHES "^(DEB|RPM)$")
  return()
endif()

function(compress file)
  execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip -9nf ${file}: ${status}")
  endif()
endfunction()

compress("${root}/${CPACK_MEAN_MANUAL_PAGE}")
if(CPACK_GENERATOR STREQUAL "RPM")
  # rpmbuild only lowers a file's time to the packages' time: every staged
  # file and folder gets it, whenever the source was checked out.
  file(GLOB_RECURSE staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
  execute_process(COMMAND touch -h -d "@$ENV{SOURCE_DATE_EPOCH}" ${staged} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "touch -d @$ENV{SOURCE_DATE_EPOCH}: ${status}")
  endif()
endif()
if(CPACK_GENERATOR STREQUAL "DEB")
  configure_file("${CPACK_MEAN_CHANGELOG}" "${root}/${CPACK_MEAN_DOC_DIR}/changelog" COPYONLY)
  compress("${root}/${CPACK_MEAN_DOC_DIR}/changelog")
  configure_file("${CPACK_MEAN_LINTIAN_OVERRIDES}" "${root}/share/lintian/overrides/mean" COPYONLY)

  # LICENSE: a title, "Copyright (c) HOLDERS", then the text, whose lines
  # the copyright format indents by one blank, with " ." for an empty line.
  set(licence "${root}/${CPACK_MEAN_DOC_DIR}/LICENSE")
  file(READ "${licence}" text)
  if(NOT text MATCHES "\nCopyright \\(c\\) ([^\n]+)\n\n+(.+[^\n])\n*$")
    message(FATAL_ERROR "${licence}: no line \"Copyright (c) ...\" before the text")
  endif()
  set(MEAN_COPYRIGHT_HOLDERS "${CMAKE_MATCH_1}")
  string(REGEX REPLACE "\n\n" "\n.\n" text "${CMAKE_MATCH_2}")
  string(REPLACE "\n" "\n " MEAN_LICENSE_TEXT " ${text}")
  configure_file("${CPACK_MEAN_COPYRIGHT}" "${root}/${CPACK_MEAN_DOC_DIR}/copyright" @ONLY)
  file(REMOVE "${licence}")
endif()
