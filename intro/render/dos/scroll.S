// scroll_box_field's moves for DOS in 16-bit real-mode code: the same field as the C++
// (intro/render/box_scroll.cpp), each corner 1000 nearer and a box any of whose corners
// has reached z ≤ 0 sent 60768 back, about 20 instructions a box where the compiled
// code took 68.
//
// Called from 32-bit C code (calll, cdecl) with two arguments of 32 bits each
// (scroll_16.h): the box field and the number of its boxes (at least 1). Every register
// is kept; DS = SS. Like the fill, the code refers to nothing outside itself.

    .code16

#include "vertices.inc"

SCROLL_STEP = 1000
WRAP_DISTANCE = 60768
BOX_CORNERS = 8

// The arguments, from BP: past PUSHAL's 32 bytes and the return address.
A_FIELD = 32 + 4
A_BOXES = A_FIELD + 4

    .section .text.scroll_box_field_16, "ax"
    .globl scroll_box_field_16
scroll_box_field_16:
    pushal
    movw %sp, %bp
    movw A_FIELD(%bp), %si
    movw A_BOXES(%bp), %cx
    movl $SCROLL_STEP, %edx
    movl $WRAP_DISTANCE, %eax

// One box, SI its first corner: the eight corners moved, written out (a loop's own
// instructions would cost as much again), BL counting those at z ≤ 0. The test after
// each subtraction is the comparison of z with 1000, which is the sign of the new z
// as long as it does not wrap, as the C++ takes it.
scroll_box:
    xorb %bl, %bl
.irp corner, 0, 1, 2, 3, 4, 5, 6, 7
    subl %edx, W_Z + WORLD_BYTES * \corner(%si)
    jg 1f
    incb %bl
1:
.endr
    testb %bl, %bl
    jz box_moved
    movw %si, %di                       // sent back
    movb $BOX_CORNERS, %bl
2:  addl %eax, W_Z(%di)
    addw $WORLD_BYTES, %di
    decb %bl
    jnz 2b
box_moved:
    addw $WORLD_BYTES * BOX_CORNERS, %si
    loop scroll_box
    popal
    retl
