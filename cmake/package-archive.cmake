# Run by CPack once a package is made (CPACK_POST_BUILD_SCRIPTS), where
# what CPack made depends on the file system it was staged on:
#   .tar.gz, zip  CPack lists the files in the order the file system gives
#            a folder's entries.  The archive is written again from the same
#            staged files in name order: the .tar.gz with GNU tar (for
#            --sort=name; owner and group root, whoever builds it, as a
#            distribution's archives have them) and gzip -9n (no name or
#            time in the header), the zip with cmake -E tar, in UTC (a zip
#            holds its times as local times).
#   .deb     CPack's Installed-Size adds each staged folder's size as the
#            file system gives it (4 KiB a folder on ext4, far less on
#            tmpfs).  It is counted again as dpkg-gencontrol counts it,
#            each file's size in KiB rounded up and 1 KiB for each other
#            entry, and the control archive and the package are written
#            again around it: the control archive in name order with GNU
#            tar and gzip -9n, the package's parts in the order dpkg wants
#            with the build's ar (CMAKE_AR) in its deterministic mode (no
#            time, owner 0).
# The RPM package keeps rpmbuild's archive, in name order already.  Every
# file has the packages' time, SOURCE_DATE_EPOCH (package-config.cmake).
if(NOT CPACK_GENERATOR MATCHES "^(TGZ|ZIP|DEB)$")
  return()
endif()

get_filename_component(top "${CPACK_TEMPORARY_DIRECTORY}" NAME)
get_filename_component(parent "${CPACK_TEMPORARY_DIRECTORY}" DIRECTORY)
set(root "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")

# A macro, so that an OUTPUT_VARIABLE is the caller's.
macro(run what)
  execute_process(${ARGN} RESULTS_VARIABLE statuses)
  if(NOT statuses MATCHES "^0(;0)*$")
    message(FATAL_ERROR "${what}: ${statuses}")
  endif()
endmacro()

function(write_debian_package package)
  set(work "${parent}/deb-parts")
  file(REMOVE_RECURSE "${work}")
  file(MAKE_DIRECTORY "${work}/control")
  run("ar x ${package}" COMMAND "${CPACK_MEAN_AR}" x "${package}" WORKING_DIRECTORY "${work}")
  run("ar t ${package}" COMMAND "${CPACK_MEAN_AR}" t "${package}" OUTPUT_VARIABLE parts)
  string(REGEX REPLACE "\n$" "" parts "${parts}")
  string(REPLACE "\n" ";" parts "${parts}")
  run("tar -tzf control.tar.gz" COMMAND tar -tzf "${work}/control.tar.gz" OUTPUT_VARIABLE entries)
  string(REGEX REPLACE "\n$" "" entries "${entries}")
  string(REPLACE "\n" ";" entries "${entries}")
  list(SORT entries)
  run("tar -xzf control.tar.gz" COMMAND tar -xzf ../control.tar.gz WORKING_DIRECTORY "${work}/control")

  # The folders of the install prefix, then what is below it.
  string(REGEX MATCHALL "[^/]+" prefix_folders "${CPACK_PACKAGING_INSTALL_PREFIX}")
  list(LENGTH prefix_folders kib)
  file(GLOB_RECURSE installed LIST_DIRECTORIES true "${root}/*")
  foreach(entry IN LISTS installed)
    if(IS_SYMLINK "${entry}" OR NOT IS_DIRECTORY "${entry}")
      file(SIZE "${entry}" size)
      math(EXPR kib "${kib} + (${size} + 1023) / 1024")
    else()
      math(EXPR kib "${kib} + 1")
    endif()
  endforeach()
  file(READ "${work}/control/control" control)
  string(REGEX REPLACE "\nInstalled-Size: [0-9]+\n" "\nInstalled-Size: ${kib}\n" control "${control}")
  file(WRITE "${work}/control/control" "${control}")

  run("tar -c control.tar.gz"
      COMMAND tar --format=gnu --owner=0 --group=0 --numeric-owner --mode=0644
              "--mtime=@$ENV{SOURCE_DATE_EPOCH}" --no-recursion -cf - ${entries}
      COMMAND gzip -9n WORKING_DIRECTORY "${work}/control" OUTPUT_FILE "${work}/control.tar.gz")
  file(REMOVE "${package}")
  run("ar rcD ${package}" COMMAND "${CPACK_MEAN_AR}" rcD "${package}" ${parts}
      WORKING_DIRECTORY "${work}")
  file(REMOVE_RECURSE "${work}")
endfunction()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(CPACK_GENERATOR STREQUAL "DEB")
    write_debian_package("${package}")
  elseif(CPACK_GENERATOR STREQUAL "TGZ")
    run("tar --sort=name -c ${package}"
        COMMAND tar --sort=name --format=gnu --owner=0 --group=0 --numeric-owner
                "--mtime=@$ENV{SOURCE_DATE_EPOCH}" -cf - "${top}"
        COMMAND gzip -9n
        WORKING_DIRECTORY "${parent}" OUTPUT_FILE "${package}")
  else()
    # Files only: the zip's one folder needs no entry of its own.
    file(GLOB_RECURSE files RELATIVE "${parent}" "${CPACK_TEMPORARY_DIRECTORY}/*")
    list(SORT files)
    list(JOIN files "\n" names)
    file(WRITE "${parent}/archive-files" "${names}\n")
    set(ENV{TZ} UTC)
    run("cmake -E tar cf ${package} --format=zip"
        COMMAND "${CMAKE_COMMAND}" -E tar cf "${package}" --format=zip --files-from=archive-files
        WORKING_DIRECTORY "${parent}")
  endif()
endforeach()
