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

# mean_changelog_time(DEBIAN_CHANGELOG VARIABLE) sets VARIABLE to the time
# of the changelog's latest entry, in seconds since 1970-01-01 00:00 UTC:
#    -- NAME <MAIL>  Wed, 16 Dec 2026 00:00:00 +0000   =>   1797379200
# the time every package of that release carries.
function(mean_changelog_time source variable)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  file(STRINGS ${source} trailer REGEX "^ -- " LIMIT_COUNT 1)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  if(NOT trailer MATCHES "  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ([0-9][0-9]):([0-9][0-9]):([0-9][0-9]) ([-+])([0-9][0-9])([0-9][0-9])$")
    message(FATAL_ERROR "${source}: no entry ends in a line ' -- NAME <MAIL>  Day, DD Mon YYYY HH:MM:SS +ZZZZ'")
  endif()
  set(day ${CMAKE_MATCH_1})
  list(FIND months ${CMAKE_MATCH_2} month)
  set(year ${CMAKE_MATCH_3})
  math(EXPR seconds "${CMAKE_MATCH_4} * 3600 + ${CMAKE_MATCH_5} * 60 + ${CMAKE_MATCH_6} - (${CMAKE_MATCH_7}1) * (${CMAKE_MATCH_8} * 3600 + ${CMAKE_MATCH_9} * 60)")
  if(month LESS 0)
    message(FATAL_ERROR "${source}: no month ${CMAKE_MATCH_2}")
  endif()
  math(EXPR month "${month} + 1")
  # The days since 1970-01-01 of a date in the Gregorian calendar, counted
  # in years that begin on 1 March, so that the leap day is a year's last.
  if(month LESS_EQUAL 2)
    math(EXPR year "${year} - 1")
    math(EXPR month "${month} + 9")
  else()
    math(EXPR month "${month} - 3")
  endif()
  math(EXPR era "${year} / 400")
  math(EXPR year_of_era "${year} - ${era} * 400")
  math(EXPR day_of_year "(153 * ${month} + 2) / 5 + ${day} - 1")
  math(EXPR days "${era} * 146097 + ${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year} - 719468")
  math(EXPR time "${days} * 86400 + ${seconds}")
  set(${variable} ${time} PARENT_SCOPE)
endfunction()
