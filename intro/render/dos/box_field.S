// generate_box_field for DOS in 16-bit real-mode code: the same field from the same
// draws of the random source as the C++ (intro/render/box_field.cpp, random_source.cpp),
// in 32-bit arithmetic, in three fifths of the compiled code's bytes. box_field.cpp
// calls it with CALLW: BX the field, SI the unit box (BoxModel), DI the random source's
// state, DX the table of sized corners. Changes AX, BX, CX, DX, SI.

    .code16

#include "vertices.inc"

BOX_COUNT = 70
BOX_CORNERS = 8
MODEL_WORDS = 3 * BOX_CORNERS
PATH_CLEARANCE = 8000                   // an x offset beyond it to either side
RANDOM_MULTIPLIER = 0x41FBF0E7          // random_source.h (box_field.cpp checks)
RANDOM_INCREMENT = 0x17B99
SIZED_LIST = 4                          // corners in each list of the sized corners

    .section .text.generate_box_field_16, "ax"
    .globl generate_box_field_16
generate_box_field_16:
    pushw %bp
    pushw %dx
    pushw %bx
    movw $BOX_COUNT, %dx                // every box the unit box, its coordinates widened
1:  pushw %si
    movw $MODEL_WORDS, %cx
2:  lodsw
    cwtl
    movl %eax, (%bx)
    addw $4, %bx
    loop 2b
    popw %si
    decw %dx
    jnz 1b
    popw %bx
    popw %si                            // SI: the sized corners
    movw $BOX_COUNT, %bp
next_box:
3:  call random_draw                    // an x offset clear of the path, however many draws it takes
    shll $4, %eax
    cmpl $PATH_CLEARANCE, %eax
    jg 4f
    cmpl $-PATH_CLEARANCE, %eax
    jge 3b
4:  xchgl %eax, %edx
    call random_draw
    shll $4, %eax                       // the z offset
    pushw %bx
    movw $BOX_CORNERS, %cx
5:  addl %edx, W_X(%bx)
    addl %eax, W_Z(%bx)
    addw $WORLD_BYTES, %bx
    loop 5b
    popw %bx
    pushw %si
    call random_draw                    // the height
    shll $3, %eax
    andl $0x3FFF, %eax
    movw $W_Y, %cx
    call add_to_corners
    call random_draw                    // the width
    andl $0x3FF, %eax
    movw $W_X, %cx
    call add_to_corners
    call random_draw                    // the depth, the near face towards the far face
    andl $0x3FF, %eax
    movw $W_Z, %cx
    call add_to_corners
    popw %si
    addw $BOX_CORNERS * WORLD_BYTES, %bx
    decw %bp
    jnz next_box
    popw %bp
    ret

// EAX: the next draw, -4096 to 4095: bits 15 to 27 of the new state, less 4096.
random_draw:
    imull $RANDOM_MULTIPLIER, (%di), %eax
    addl $RANDOM_INCREMENT, %eax
    movl %eax, (%di)
    shrl $15, %eax
    andl $0x1FFF, %eax
    subl $4096, %eax
    ret

// EAX added to the coordinate at offset CX of the four corners listed at SI of the box
// at BX, and SI past them. Keeps BX.
add_to_corners:
    xchgl %eax, %edx
    pushw %bx
    addw %cx, %bx
    movw $SIZED_LIST, %cx
1:  lodsb
    movb $WORLD_BYTES, %ah
    mulb %ah                            // the corner's offset
    addw %bx, %ax
    xchgw %ax, %bx
    addl %edx, (%bx)
    xchgw %ax, %bx
    loop 1b
    popw %bx
    ret
