/* A .COM that makes a DOS call the boot loader does not serve (get DOS version). */
        .code16
        .text
        .globl _start
_start:
        mov $0x3000, %ax
        int $0x21
        ret
