# Prints a built .COM file's path and size: cmake -DFILE=path -P print_size.cmake
file(SIZE ${FILE} bytes)
message("${FILE}: ${bytes} bytes")
