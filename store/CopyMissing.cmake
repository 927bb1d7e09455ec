# cmake -DFROM=<folder> -DTO=<folder> -DNAMES=<name>,<name>... -P CopyMissing.cmake
# Copies each named file of FROM into TO where TO has no file of that name yet; a
# file already there is never replaced.
string(REPLACE "," ";" NAMES "${NAMES}")
file(MAKE_DIRECTORY "${TO}")
foreach(name IN LISTS NAMES)
  if(NOT EXISTS "${TO}/${name}")
    file(COPY_FILE "${FROM}/${name}" "${TO}/${name}")
  endif()
endforeach()
