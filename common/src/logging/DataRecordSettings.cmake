# Build settings of sealed data records, checked here so that a bad value
# fails the configuration instead of every record at run time. Included by
# this folder's CMakeLists after quarvel_logging is defined.
#
# dataRecordPublicKey belongs to the party that reads the records; set it to
# their key. The default is a placeholder whose secret key was thrown away
# when it was made: records sealed to it can be read by no one.

set(dataRecordPublicKey "a6031a66db36de5a9a342c0295a6a64aeb85f654bcd353854fce733ad604950f" CACHE STRING
  "Public key (64 lower-case hex digits) that sealed log data records are encrypted to")
set(dataRecordContext "Launcher" CACHE STRING
  "Encryption context of sealed log data records: exactly 8 printable ASCII characters, shared with the reader")

string(LENGTH "${dataRecordPublicKey}" _key_length)
if(NOT _key_length EQUAL 64 OR NOT dataRecordPublicKey MATCHES "^[0-9a-f]+$")
  message(FATAL_ERROR "dataRecordPublicKey must be exactly 64 lower-case hex digits, not '${dataRecordPublicKey}'")
endif()
string(LENGTH "${dataRecordContext}" _context_length)
if(NOT _context_length EQUAL 8 OR NOT dataRecordContext MATCHES "^[ -~]+$")
  message(FATAL_ERROR "dataRecordContext must be exactly 8 printable ASCII characters, not '${dataRecordContext}'")
endif()

# The context goes into the code as character codes, so that no character of
# it needs escaping in a string literal.
set(DATA_RECORD_CONTEXT_BYTES "")
foreach(_index RANGE 7)
  string(SUBSTRING "${dataRecordContext}" ${_index} 1 _character)
  string(HEX "${_character}" _code)
  list(APPEND DATA_RECORD_CONTEXT_BYTES "0x${_code}")
endforeach()
list(JOIN DATA_RECORD_CONTEXT_BYTES ", " DATA_RECORD_CONTEXT_BYTES)

configure_file(${CMAKE_CURRENT_LIST_DIR}/DataRecordSettings.h.in
  ${CMAKE_CURRENT_BINARY_DIR}/generated/logging/DataRecordSettings.h @ONLY)
target_include_directories(quarvel_logging PUBLIC ${CMAKE_CURRENT_BINARY_DIR}/generated)
target_link_libraries(quarvel_logging PUBLIC quarvel_hydrogen)
