# A built DOS file's size, and its unpacked image's where given; with MAX_BYTES, the
# margin to it, and past it the file is removed (so that the next build makes it
# again) and the build fails:
#   cmake -DFILE=path [-DIMAGE=path] [-DMAX_BYTES=n] [-DCHECK_ONLY=ON] -P print_size.cmake
# CHECK_ONLY prints nothing unless the file is too large.
if(NOT EXISTS ${FILE})
  message(FATAL_ERROR "${FILE} is not built: build the DOS files first")
endif()
file(SIZE ${FILE} bytes)
set(line "${FILE}: ${bytes} bytes")
if(DEFINED IMAGE)
  file(SIZE ${IMAGE} image_bytes)
  string(APPEND line " (unpacked ${image_bytes})")
endif()
if(DEFINED MAX_BYTES)
  if(bytes GREATER MAX_BYTES)
    file(REMOVE ${FILE})
    math(EXPR over "${bytes} - ${MAX_BYTES}")
    message(FATAL_ERROR "${line}: ${over} bytes over its limit of ${MAX_BYTES}; make it smaller")
  endif()
  math(EXPR margin "${MAX_BYTES} - ${bytes}")
  string(APPEND line ", ${margin} bytes under ${MAX_BYTES}")
endif()
if(NOT CHECK_ONLY)
  message("${line}")
endif()
