# mean_rpm_changelog(DEBIAN_CHANGELOG OUTPUT) writes the entries of a
# changelog in Debian's form as the %changelog section of an RPM package
# wants them, newest first as in the source:
#   mean (1.0.0) unstable; urgency=medium      * Wed Dec 16 2026 NAME <MAIL> - 1.0.0-1
#     * First release.                    =>   - First release.
#    -- NAME <MAIL>  Wed, 16 Dec 2026 ...
# so that doc/changelog stays the one changelog.
function(mean_rpm_changelog source output)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  file(STRINGS ${source} lines)
  set(text "")
  set(items "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[a-z0-9.+-]+ \\(([^)]+)\\) ")
      set(version ${CMAKE_MATCH_1})
    elseif(line MATCHES "^  \\* (.*)$")
      string(APPEND items "- ${CMAKE_MATCH_1}\n")
    elseif(line MATCHES "^    +(.*)$")
      string(APPEND items "  ${CMAKE_MATCH_1}\n")
    elseif(line MATCHES "^ -- (.+)  ([A-Z][a-z][a-z]), ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ")
      set(day ${CMAKE_MATCH_3})
      if(day LESS 10)
        set(day "0${day}")
      endif()
      string(APPEND text "* ${CMAKE_MATCH_2} ${CMAKE_MATCH_4} ${day} ${CMAKE_MATCH_5} "
                         "${CMAKE_MATCH_1} - ${version}-1\n${items}\n")
      set(items "")
    endif()
  endforeach()
  if(text STREQUAL "")
    message(FATAL_ERROR "${source}: no entry in Debian's changelog form")
  endif()
  file(WRITE ${output} "${text}")
endfunction()
