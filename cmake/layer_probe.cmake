# Builds one layer probe (cmake/layers.cmake) and checks the outcome:
#   cmake -DBUILD_DIR=... -DTARGET=... -DHEADER=... -DEXPECT=builds|fails -P layer_probe.cmake
# "fails" asks for a failed build whose message names HEADER as not found,
# so that a probe broken for another reason does not pass.
foreach(variable BUILD_DIR TARGET HEADER EXPECT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "${variable} is not set")
  endif()
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${TARGET}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
string(REPLACE "." "\\." header_pattern "${HEADER}")
if(EXPECT STREQUAL "builds")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${TARGET} should build, with ${HEADER} in reach:\n${output}")
  endif()
  message(STATUS "${HEADER} is in reach")
elseif(EXPECT STREQUAL "fails")
  if(result EQUAL 0)
    message(FATAL_ERROR "${TARGET} built: ${HEADER} is in reach of a layer that must not include it")
  endif()
  # g++: "fatal error: x.h: No such file or directory"; clang: "'x.h' file not found".
  if(NOT output MATCHES "${header_pattern}: No such file or directory" AND
     NOT output MATCHES "'${header_pattern}' file not found")
    message(FATAL_ERROR "${TARGET} failed, but not for want of ${HEADER}:\n${output}")
  endif()
  message(STATUS "${HEADER} is out of reach")
else()
  message(FATAL_ERROR "EXPECT is builds or fails, not ${EXPECT}")
endif()
