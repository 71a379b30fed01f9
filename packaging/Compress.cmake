# Build step: SOURCE to OUTPUT.gz, compressed as Debian wants (gzip -9n). With VERSION and MONTH, a
# man page's title line gets the project version and the release month.
file(READ "${SOURCE}" text)
if(DEFINED VERSION)
  string(REGEX REPLACE "(\n\\.TH [^ ]+ [0-9]) \"[^\"]*\" \"Tessolin[^\"]*\"" "\\1 \"${MONTH}\" \"Tessolin ${VERSION}\""
    text "\n${text}")
  string(SUBSTRING "${text}" 1 -1 text)
  string(FIND "${text}" "\"Tessolin ${VERSION}\"" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${SOURCE}: no .TH line of the form .TH NAME 1 \"date\" \"Tessolin ...\"")
  endif()
endif()
file(WRITE "${OUTPUT}" "${text}")
execute_process(COMMAND gzip -9nf "${OUTPUT}" COMMAND_ERROR_IS_FATAL ANY)
