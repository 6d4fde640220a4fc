# Brings a program data folder in step with the sources (run with cmake -P):
#   -DLIST=FILE   lines "SOURCE|RELATIVE DESTINATION", one per file the folder holds
#   -DDEST=DIR    the folder (<build>/share/vondrel)
#   -DSTAMP=FILE  touched when done
# Each listed file is copied when it differs (its permissions kept, so dbserver.sh stays
# executable), and a file of DEST that is no longer listed is removed: a migration deleted from
# db/migrations must not stay behind in the copy the program loads, nor a folder left empty.
cmake_minimum_required(VERSION 3.25)
foreach(var LIST DEST STAMP)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "copy_program_data.cmake: ${var} is not set")
  endif()
endforeach()

file(STRINGS "${LIST}" entries)
set(wanted "")
foreach(entry IN LISTS entries)
  string(FIND "${entry}" "|" bar)
  string(SUBSTRING "${entry}" 0 ${bar} source)
  math(EXPR from "${bar} + 1")
  string(SUBSTRING "${entry}" ${from} -1 relative)
  get_filename_component(folder "${DEST}/${relative}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
  file(COPY_FILE "${source}" "${DEST}/${relative}" ONLY_IF_DIFFERENT)
  list(APPEND wanted "${relative}")
endforeach()

file(GLOB_RECURSE present RELATIVE "${DEST}" "${DEST}/*")
foreach(relative IN LISTS present)
  if(NOT relative IN_LIST wanted)
    file(REMOVE "${DEST}/${relative}")
  endif()
endforeach()

# Folders left empty go too (deepest first).
file(GLOB_RECURSE folders LIST_DIRECTORIES true "${DEST}/*")
list(SORT folders ORDER DESCENDING)
foreach(folder IN LISTS folders)
  if(IS_DIRECTORY "${folder}")
    file(GLOB inside "${folder}/*")
    if(NOT inside)
      file(REMOVE_RECURSE "${folder}")
    endif()
  endif()
endforeach()

file(TOUCH "${STAMP}")
