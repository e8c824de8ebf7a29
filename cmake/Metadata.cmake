# The project's maintainer, addresses and licence from packaging/metadata (NAME="value" lines,
# the same file scripts/package sources), as CMake variables of the same names.
set(FLASHET_METADATA_FILE "${PROJECT_SOURCE_DIR}/packaging/metadata")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${FLASHET_METADATA_FILE}")
file(STRINGS "${FLASHET_METADATA_FILE}" metadata_lines REGEX "^FLASHET_[A-Z_]+=")
foreach(line IN LISTS metadata_lines)
  if(NOT line MATCHES "^(FLASHET_[A-Z_]+)=\"([^\"]*)\"$")
    message(FATAL_ERROR "packaging/metadata: not NAME=\"value\": ${line}")
  endif()
  set(${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
endforeach()
foreach(name FLASHET_MAINTAINER_NAME FLASHET_MAINTAINER_EMAIL FLASHET_HOMEPAGE FLASHET_APPSTREAM_ID
             FLASHET_LICENSE)
  if(NOT DEFINED ${name})
    message(FATAL_ERROR "packaging/metadata does not set ${name}")
  endif()
endforeach()
