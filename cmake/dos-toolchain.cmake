# The DOS target: .COM files for real mode on a 386, compiled by g++ as 16-bit code
# (g++-multilib for the 32-bit headers) and linked by ld with the project's own
# linker script, start-up code and runtime (platform/dos/).
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(PC_TARGET_DOS ON)

set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_ASM_COMPILER gcc)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# For size: no frame pointer, and a small struct (a Frame, an InterruptVector) returned in
# registers rather than through memory the caller passes.
set(PC_DOS_FLAGS "-m16 -march=i386 -ffreestanding -fno-exceptions -fno-rtti -fno-pie -fno-pic \
-fno-asynchronous-unwind-tables -fno-unwind-tables -fno-stack-protector -fcf-protection=none \
-fno-threadsafe-statics -mpreferred-stack-boundary=2 -fomit-frame-pointer -freg-struct-return \
-ffunction-sections -fdata-sections --param=min-pagesize=0")
set(CMAKE_CXX_FLAGS_INIT "${PC_DOS_FLAGS}")
set(CMAKE_C_FLAGS_INIT "${PC_DOS_FLAGS}")
set(CMAKE_ASM_FLAGS_INIT "-m16")
set(CMAKE_CXX_FLAGS_MINSIZEREL_INIT "-Os")
