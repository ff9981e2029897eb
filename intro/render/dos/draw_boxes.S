// draw_box_field for DOS in 16-bit real-mode code, after the C++ of
// intro/render/depth_order.cpp and intro/render/face_drawing.cpp: the depth list rebuilt
// and sorted, then its first boxes (all but the last), 8 triangles each in FaceTable's
// order, those that face the viewer handed to the 16-bit fill (fill_triangle.S) in
// registers. A box whose eight corners all lie in columns 0 to 318 and rows 0 to 255 has
// its triangles enter the fill past the two tests that none of them can fail, straight
// for its fixed-point rows.
//
// Called from 32-bit C code (calll, cdecl) with seven arguments of 32 bits each
// (draw_boxes_16.h): the depth list, the number of boxes to draw, the ScreenVertex
// records, the segments of the runs and of the single pixels, the row start table and
// the fill's table of reciprocals. Every register is kept; DS = SS, and ES and FS are
// given back.

    .code16

#include "clockwise.inc"
#include "vertices.inc"
#include "fill_context.inc"

BOX_COUNT = 70
LAST_COLUMN_KEPT = 318                  // the last column where no test of the fill can reject
LAST_ROW_KEPT = 255                     // every edge within the fill's table of 256 rows
ENTRY_BYTES = 6                         // a DepthEntry: key, first_corner, base_colour
D_FIRST_CORNER = 2
D_BASE_COLOUR = 4

// The frame, from BP: the fill's context block (fill_context.inc), then the loop's own.
TARGET = CONTEXT_BYTES                  // the fill's entry for this box
BOX = 10                                // the box's first ScreenVertex
ENTRY = 12                              // the box's DepthEntry
BOXES_LEFT = 14
FRAME = 16
// The arguments: past the frame, ES, FS, PUSHAL's 32 bytes and the return address.
A_LIST = FRAME + 2 + 2 + 32 + 4
A_BOXES = A_LIST + 4
A_SCREEN = A_LIST + 8
A_SPAN_SEGMENT = A_LIST + 12
A_PIXEL_SEGMENT = A_LIST + 16
A_ROW_OFFSETS = A_LIST + 20
A_RECIPROCALS = A_LIST + 24

// One triangle to the fill: corners a, b and c of the box at BOX, in AX, BX (x0, y0),
// CX, DX (x1, y1) and SI, DI (x2, y2), where it faces the viewer. Written out for each
// triangle, so that the corners' offsets are constants: about 9 instructions a triangle
// where a table of offsets took 18; the winding test reads y0 from the record, so that
// a triangle that faces away loads 5 words. Neither the fill nor the winding test keeps
// BP, so the frame is read from SP until the box's end; BX holds the box's records, which
// the winding test keeps and the fill does not, so it is loaded again after a call but
// the last.
.macro TRIANGLE a, b, c, last=0
    movw SCREEN_BYTES * \a(%bx), %ax
    movw SCREEN_BYTES * \b(%bx), %cx
    movw SCREEN_BYTES * \b + S_Y(%bx), %dx
    movw SCREEN_BYTES * \c(%bx), %si
    movw SCREEN_BYTES * \c + S_Y(%bx), %di
    CLOCKWISE_OR "SCREEN_BYTES * \a + S_Y(%bx)", 1f
    movw SCREEN_BYTES * \b + S_Y(%bx), %dx
    movw SCREEN_BYTES * \a + S_Y(%bx), %bx
    call *TARGET(%esp)
.if !\last
    movw BOX(%esp), %bx
.endif
1:
.endm
// The colour's two bytes stepped as one word: a box's colours are its base_colour, 1 to
// BOX_COUNT, to 3 past it, so the low byte never carries into the high.
.macro NEXT_FACE
    addw $0x0101, CONTEXT_COLOUR(%esp)
.endm

    .section .text.draw_boxes_16, "ax"
    .globl draw_boxes_16
draw_boxes_16:
    pushal
    pushw %es
    pushw %fs
    subw $FRAME, %sp
    movw %sp, %bp
    movw A_SPAN_SEGMENT(%bp), %es
    movw A_PIXEL_SEGMENT(%bp), %fs
    movw A_RECIPROCALS(%bp), %si
    movw %si, CONTEXT_RECIPROCALS(%bp)
    call build_reciprocals
    movw A_ROW_OFFSETS(%bp), %ax
    movw %ax, CONTEXT_ROW_OFFSETS(%bp)
    xorw %ax, %ax
    movw A_SPAN_SEGMENT(%bp), %cx
    cmpw A_PIXEL_SEGMENT(%bp), %cx
    jne 1f
    incw %ax
1:  movw %ax, CONTEXT_FAST(%bp)
    movw A_LIST(%bp), %si
    movw %si, ENTRY(%bp)
    movw A_SCREEN(%bp), %bx
    call sort_list
    movw A_BOXES(%bp), %ax
    movw %ax, BOXES_LEFT(%bp)
    testw %ax, %ax
    jz boxes_done

next_box:
    movw ENTRY(%bp), %si
    movb D_BASE_COLOUR(%si), %al
    movb %al, %ah
    movw %ax, CONTEXT_COLOUR(%bp)
    movw D_FIRST_CORNER(%si), %di
    shlw $3, %di
    addw A_SCREEN(%bp), %di
    movw %di, BOX(%bp)
    // Every corner in columns 0 to 318 and rows 0 to 255 (read as unsigned; the rows
    // ORed together and tested once), and the fill free to take its fixed-point rows:
    // the kept entry.
    movw $triangle, TARGET(%bp)
    cmpw $0, CONTEXT_FAST(%bp)
    je 4f
    movw $4, %cx                        // the eight corners, two a turn
    xorw %dx, %dx
1:  cmpw $LAST_COLUMN_KEPT, (%di)
    ja 4f
    orw S_Y(%di), %dx
    cmpw $LAST_COLUMN_KEPT, SCREEN_BYTES(%di)
    ja 4f
    orw SCREEN_BYTES + S_Y(%di), %dx
    addw $2 * SCREEN_BYTES, %di
    loop 1b
    cmpw $LAST_ROW_KEPT, %dx
    ja 4f
    movw $triangle_kept, TARGET(%bp)

// The eight triangles, each handed over with its corners read at fixed offsets from
// the box's records, in FaceTable's order (intro/render/depth_order.h): corners 5, 4, 6
// and 6, 4, 7 the top, 7, 4, 0 and 0, 3, 7 the −x side, 6, 7, 3 and 3, 2, 6 the near
// face, 6, 2, 1 and 1, 5, 6 the +x side; each face's colour one past the one before.
4:  movw BOX(%bp), %bx
    TRIANGLE 5, 4, 6
    TRIANGLE 6, 4, 7
    NEXT_FACE
    TRIANGLE 7, 4, 0
    TRIANGLE 0, 3, 7
    NEXT_FACE
    TRIANGLE 6, 7, 3
    TRIANGLE 3, 2, 6
    NEXT_FACE
    TRIANGLE 6, 2, 1
    TRIANGLE 1, 5, 6, last=1

    movw %sp, %bp
    addw $ENTRY_BYTES, ENTRY(%bp)
    decw BOXES_LEFT(%bp)
    jnz next_box

boxes_done:
    addw $FRAME, %sp
    popw %fs
    popw %es
    popal
    retl

// The depth list at SI rebuilt from the records at BX and sorted, as
// build_sorted_depth_list does it: each box's key the depth of its corner 0, greatest
// first and the higher box first among equal keys, from the last pass's order (box
// order where the list was never sorted, its first colour still 0). The key and the
// first corner, read as one 32-bit word with the key above, are distinct, so the
// insertion sort gives the one order. Uses EAX, EBX, ECX, EDX, DI.
sort_list:
    cmpw $0, D_BASE_COLOUR(%si)
    jne 2f
    xorw %ax, %ax                       // box order: first corner 8 b, colour b + 1
    movw %si, %di
1:  movw %ax, D_FIRST_CORNER(%di)
    shrw $3, %ax
    incw %ax
    movw %ax, D_BASE_COLOUR(%di)
    shlw $3, %ax
    addw $ENTRY_BYTES, %di
    cmpw $SCREEN_BYTES * BOX_COUNT, %ax
    jne 1b
2:  movzwl %bx, %ebx                    // the keys afresh
    movw %si, %di
    movw $BOX_COUNT, %cx
3:  movzwl D_FIRST_CORNER(%di), %edx
    movw S_DEPTH(%ebx,%edx,SCREEN_BYTES), %ax
    movw %ax, (%di)
    addw $ENTRY_BYTES, %di
    loop 3b
    leaw ENTRY_BYTES(%si), %di          // entries 1 to 69 each into place above it
4:  movl (%di), %eax
    roll $16, %eax
    movw D_BASE_COLOUR(%di), %dx
    pushw %di
5:  cmpw %si, %di
    je 6f
    movl -ENTRY_BYTES(%di), %ecx
    roll $16, %ecx
    cmpl %eax, %ecx
    jae 6f
    movl -ENTRY_BYTES(%di), %ecx
    movl %ecx, (%di)
    movw -ENTRY_BYTES + D_BASE_COLOUR(%di), %cx
    movw %cx, D_BASE_COLOUR(%di)
    subw $ENTRY_BYTES, %di
    jmp 5b
6:  roll $16, %eax
    movl %eax, (%di)
    movw %dx, D_BASE_COLOUR(%di)
    popw %di
    addw $ENTRY_BYTES, %di
    leaw ENTRY_BYTES * BOX_COUNT(%si), %cx
    cmpw %cx, %di
    jne 4b
    ret
