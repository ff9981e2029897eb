// transform_vertices for DOS in 16-bit real-mode code: the same ScreenVertex records as
// the C++ transform (intro/render/transform.cpp), about 33 instructions a corner where
// the compiled code took 47.
//
// Called from 32-bit C code (calll, cdecl) with eight arguments of 32 bits each
// (transform_16.h): the box field, the ScreenVertex records, the number of corners, the
// camera's x_offset, y_offset and depth_offset, and the roll's sine and cosine. Every
// register is kept; DS = SS. Like the fill, the code refers to nothing outside itself.
//
// All arithmetic is the 32-bit arithmetic of the C++ code: products keep their low 32
// bits (imul), the shifts are arithmetic, the divisions truncate (idiv). A quotient
// cannot overflow: X and Y are 32-bit values shifted right by 7, so 100 X and 100 Y lie
// within ±2^31 − 2^25 and are never −2^31, the one dividend that overflows (by −1).

    .code16

#include "vertices.inc"

CENTRE_COLUMN = 160
CENTRE_ROW = 100
SCREEN_DISTANCE = 300                   // D = 300 − Z
SCALE = 100

// The arguments, from BP: past PUSHAL's 32 bytes and the return address.
A_FIELD = 32 + 4
A_SCREEN = A_FIELD + 4
A_COUNT = A_FIELD + 8
A_X_OFFSET = A_FIELD + 12
A_Y_OFFSET = A_FIELD + 16
A_DEPTH_OFFSET = A_FIELD + 20
A_SINE = A_FIELD + 24
A_COSINE = A_FIELD + 28

    .section .text.transform_vertices_16, "ax"
    .globl transform_vertices_16
transform_vertices_16:
    pushal
    movw %sp, %bp
    movw A_FIELD(%bp), %si
    movw A_SCREEN(%bp), %di

// One corner: SI its WorldVertex, DI its ScreenVertex.
corner:
    movl W_X(%si), %eax
    movl %eax, %ebx
    subl A_X_OFFSET(%bp), %eax
    imull A_COSINE(%bp), %eax           // (x − x_offset) c
    imull A_SINE(%bp), %ebx             // x s: the row term takes the corner's own x
    movl W_Y(%si), %ecx
    addl A_Y_OFFSET(%bp), %ecx          // y + y_offset
    movl %ecx, %edx
    imull A_SINE(%bp), %ecx
    imull A_COSINE(%bp), %edx
    subl %ecx, %eax
    addl %edx, %ebx
    sarl $7, %eax                       // X
    sarl $7, %ebx                       // Y
    imull $SCALE, %eax, %eax
    imull $SCALE, %ebx, %ebx
    movl W_Z(%si), %ecx
    addl A_DEPTH_OFFSET(%bp), %ecx      // Z
    movw %cx, S_DEPTH(%di)
    negl %ecx
    addl $SCREEN_DISTANCE, %ecx         // D
    jz unprojected
    cltd
    idivl %ecx
    addw $CENTRE_COLUMN, %ax
    movw %ax, S_X(%di)
    movl %ebx, %eax
    cltd
    idivl %ecx
    addw $CENTRE_ROW, %ax
    movw %ax, S_Y(%di)
next_corner:
    addw $WORLD_BYTES, %si
    addw $SCREEN_BYTES, %di
    decw A_COUNT(%bp)
    jnz corner
    popal
    retl

// D = 0: the mark, with sy the sign of 100 X.
unprojected:
    movw $UNPROJECTED, S_X(%di)
    cltd
    movw %dx, S_Y(%di)
    jmp next_corner
