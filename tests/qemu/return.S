/* A .COM that ends with a near return, through the int 20h at the start of its PSP. */
        .code16
        .text
        .globl _start
_start:
        ret
