# A copy of the content next to the executable, where a build tree's busgame looks for it: the
# build runs wherever it is moved, with no path into the source tree compiled in.
file(GLOB_RECURSE content_files CONFIGURE_DEPENDS LIST_DIRECTORIES false
  ${PROJECT_SOURCE_DIR}/content/*)
set(content_stamp ${PROJECT_BINARY_DIR}/content.stamp)
add_custom_command(OUTPUT ${content_stamp}
  # Start afresh so that a scene removed from the sources does not linger in the copy.
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${PROJECT_BINARY_DIR}/content
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${PROJECT_SOURCE_DIR}/content ${PROJECT_BINARY_DIR}/content
  COMMAND ${CMAKE_COMMAND} -E touch ${content_stamp}
  DEPENDS ${content_files}
  COMMENT "Copying the content next to busgame")
add_custom_target(busgame_content ALL DEPENDS ${content_stamp})
add_dependencies(busgame busgame_content)
