# Prints a built .COM file's path and size, and the unpacked image's where given:
#   cmake -DFILE=path [-DIMAGE=path] -P print_size.cmake
file(SIZE ${FILE} bytes)
if(DEFINED IMAGE)
  file(SIZE ${IMAGE} image_bytes)
  message("${FILE}: ${bytes} bytes (unpacked ${image_bytes})")
else()
  message("${FILE}: ${bytes} bytes")
endif()
