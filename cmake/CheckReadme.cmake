# Checks the readme.txt made for a platform (Readme.cmake): its line ends, CR LF on Windows
# and LF elsewhere, and that it holds the sections of that platform and none of the other's.
#   cmake -DREADME=<readme.txt> -DPLATFORM=Linux|Windows -P CheckReadme.cmake
# The bytes, as hexadecimal pairs each followed by a blank: file(READ) as text would turn
# CR LF into LF.
file(READ ${README} bytes HEX)
string(REGEX REPLACE "(..)" "\\1 " bytes "${bytes}")
string(REGEX MATCHALL "0a " line_ends "${bytes}")
string(REGEX MATCHALL "0d 0a " crlf_ends "${bytes}")
string(REGEX MATCHALL "0d " carriage_returns "${bytes}")
list(LENGTH line_ends lines)
list(LENGTH crlf_ends crlf_lines)
list(LENGTH carriage_returns carriage_return_count)
if(PLATFORM STREQUAL "Windows")
    set(other Linux)
    set(expected_crlf ${lines})
else()
    set(other Windows)
    set(expected_crlf 0)
endif()
if(lines EQUAL 0 OR NOT bytes MATCHES "0a $" OR NOT crlf_lines EQUAL expected_crlf
   OR NOT carriage_return_count EQUAL crlf_lines)
    message(FATAL_ERROR "${README}: ${crlf_lines} of ${lines} lines end in CR LF, "
                        "${carriage_return_count} carriage returns; on ${PLATFORM} "
                        "${expected_crlf} and no other")
endif()
file(READ ${README} text)
if(NOT text MATCHES "\nDrives on ${PLATFORM}\n-+\n")
    message(FATAL_ERROR "${README} has no section \"Drives on ${PLATFORM}\"")
endif()
if(text MATCHES "\n([^\n]* on ${other})\n-+\n")
    message(FATAL_ERROR "${README} holds the section \"${CMAKE_MATCH_1}\"")
endif()
