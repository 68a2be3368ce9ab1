# cmake -DDOC=file -DNAMES=a,b -P DocListsEveryName.cmake: fails naming each NAME that no table row of
# DOC shows in backticks.
file(STRINGS ${DOC} rows REGEX "^\\|")
set(missing)
string(REPLACE "," ";" names "${NAMES}")
foreach(name ${names})
  string(FIND "${rows}" "`${name}`" at)
  if(at EQUAL -1)
    list(APPEND missing ${name})
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "${DOC} lacks ${missing}")
endif()
