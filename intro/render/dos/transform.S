// transform_vertices for DOS in 16-bit real-mode code: the same ScreenVertex records as
// the C++ transform (intro/render/transform.cpp), about 26 instructions a corner where
// the corner by corner code took 35, as it takes each box for the cuboid the field keeps
// it: of its eight corners, 0, 3, 4 and 7 share one x and 1, 2, 5 and 6 the other; 0 to
// 3 share one y and 4 to 7 the other; the far face, 0, 1, 4 and 5, shares one z and the
// near face, 2, 3, 6 and 7, the other (place_box lays BoxModel out so, and the scroll and
// its wrap move a box's eight corners alike). So a box has two depths, worked out once,
// and four (x, y) pairs, each pair corners c and c ^ 3, one on each face, and worked out
// once for both: a corner costs only its two divisions and its stores.
//
// Called from 32-bit C code (calll, cdecl) with eight arguments of 32 bits each
// (transform_16.h): the box field, the ScreenVertex records, the number of boxes, the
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
PAIRS = 4                               // the (x, y) pairs of a box
FAR_TO_NEAR = 3 * SCREEN_BYTES          // from corner 0's record to 3's, 4's to 7's
NEAR_TO_FAR = -SCREEN_BYTES             // from corner 2's record to 1's, 6's to 5's

// The locals, from BP.
L_X = 0                                 // the pair's 100 X
L_Y = 4                                 // its 100 Y
L_OTHER_D = 8                           // the box's D that ECX does not hold
L_PAIRS_LEFT = 12                       // of the box, a byte
L_BYTES = 14

// The arguments, from BP: past the locals, PUSHAL's 32 bytes and the return address.
A_FIELD = L_BYTES + 32 + 4
A_SCREEN = A_FIELD + 4
A_BOXES = A_FIELD + 8
A_X_OFFSET = A_FIELD + 12
A_Y_OFFSET = A_FIELD + 16
A_DEPTH_OFFSET = A_FIELD + 20
A_SINE = A_FIELD + 24
A_COSINE = A_FIELD + 28

// The record at DI from the pair's 100 X and 100 Y and the D in ECX; D = 0 gives the
// mark, with sy the sign of 100 X. Written out for each corner of the pair, nearly the
// same code twice, which costs little packed.
.macro project reload=1
    jecxz 1f
.if \reload
    movl L_X(%bp), %eax
.endif
    cltd
    idivl %ecx
    addw $CENTRE_COLUMN, %ax
    movw %ax, S_X(%di)
    movl L_Y(%bp), %eax
    cltd
    idivl %ecx
    addw $CENTRE_ROW, %ax
    movw %ax, S_Y(%di)
2:
    .subsection 1                       // the rare case out of the way
1:  movw $UNPROJECTED, S_X(%di)
    movl L_X(%bp), %eax
    cltd
    movw %dx, S_Y(%di)
    jmp 2b
    .subsection 0
.endm

// EAX the D of the face of corner FROM, whose Z is the depth of the face's CORNERS.
.macro face from, corners:vararg
    movl W_Z + WORLD_BYTES * \from(%si), %eax
    addl A_DEPTH_OFFSET(%bp), %eax      // Z
.irp corner, \corners
    movw %ax, S_DEPTH + SCREEN_BYTES * \corner(%di)
.endr
    negl %eax
    addl $SCREEN_DISTANCE, %eax         // D
.endm

    .section .text.transform_vertices_16, "ax"
    .globl transform_vertices_16
transform_vertices_16:
    pushal
    subw $L_BYTES, %sp
    movw %sp, %bp
    movw A_FIELD(%bp), %si
    movw A_SCREEN(%bp), %di
    movw $FAR_TO_NEAR, %bx

// One box, SI its first corner, DI its first record: the two faces' depths, ECX the far
// face's D and L_OTHER_D the near face's.
box:
    face 2, 2, 3, 6, 7
    movl %eax, L_OTHER_D(%bp)
    face 0, 0, 1, 4, 5
    movl %eax, %ecx
    movb $PAIRS, L_PAIRS_LEFT(%bp)

// One pair, from corner 0, 2, 4 or 6 at SI, its record at DI and its partner's (3, 1,
// 7 or 5) BX further on: ECX the D of corner SI, the far face's at 0 and 4 and the near
// face's at 2 and 6, so that the one swap between the pair's two corners leaves the next
// pair's D in ECX. BX takes FAR_TO_NEAR and NEAR_TO_FAR in turn, and the step from a
// partner's record to the next pair's is the next pair's BX.
pair:
    movl W_X(%si), %eax
    imull A_SINE(%bp), %eax             // x s: the row term takes the corner's own x
    movl W_Y(%si), %edx
    addl A_Y_OFFSET(%bp), %edx
    imull A_COSINE(%bp), %edx
    addl %edx, %eax
    sarl $7, %eax                       // Y
    imull $SCALE, %eax, %eax
    movl %eax, L_Y(%bp)
    movl W_X(%si), %eax
    subl A_X_OFFSET(%bp), %eax
    imull A_COSINE(%bp), %eax           // (x − x_offset) c
    movl W_Y(%si), %edx
    addl A_Y_OFFSET(%bp), %edx
    imull A_SINE(%bp), %edx             // (y + y_offset) s
    subl %edx, %eax
    sarl $7, %eax                       // X
    imull $SCALE, %eax, %eax
    movl %eax, L_X(%bp)
    project reload=0                    // 100 X still in EAX
    xchgl %ecx, L_OTHER_D(%bp)
    addw %bx, %di                       // the partner
    project
    xorw $(FAR_TO_NEAR ^ NEAR_TO_FAR) & 0xFFFF, %bx
    addw %bx, %di                       // the next pair's first record
    addw $2 * WORLD_BYTES, %si
    decb L_PAIRS_LEFT(%bp)
    jnz pair
    decw A_BOXES(%bp)
    jnz box
    addw $L_BYTES, %sp
    popal
    retl
