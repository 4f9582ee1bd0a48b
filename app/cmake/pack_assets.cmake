# Compresses the three front-end files into OUT_DIR as Brotli streams. Runs at
# every build, but compresses only when the chosen files changed. The built
# front end (web/dist) is used when all three of its files exist, otherwise
# the app's own minimal page, so the build never depends on npm.
set(files index.html assets/index.js assets/index.css)
set(source ${FALLBACK_DIR})
set(all_there TRUE)
foreach(f IN LISTS files)
  if(NOT EXISTS ${WEB_DIST}/${f})
    set(all_there FALSE)
  endif()
endforeach()
if(all_there)
  set(source ${WEB_DIST})
endif()

set(digest "${source}")
foreach(f IN LISTS files)
  file(SHA256 ${source}/${f} h)
  string(APPEND digest ";${h}")
endforeach()
set(stamp ${OUT_DIR}/assets.stamp)
if(EXISTS ${stamp})
  file(READ ${stamp} old)
  if(old STREQUAL digest)
    return()
  endif()
endif()

file(MAKE_DIRECTORY ${OUT_DIR})
foreach(f IN LISTS files)
  string(REPLACE "/" "_" flat ${f})
  execute_process(
    COMMAND ${BROTLI} -q 11 -f -n -o ${OUT_DIR}/${flat}.br.tmp ${source}/${f}
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "brotli failed on ${source}/${f}")
  endif()
  # A fresh time stamp, so the object that embeds the file is rebuilt.
  file(RENAME ${OUT_DIR}/${flat}.br.tmp ${OUT_DIR}/${flat}.br)
  file(TOUCH ${OUT_DIR}/${flat}.br)
endforeach()
file(WRITE ${stamp} "${digest}")
message(STATUS "Front end packed from ${source}")
