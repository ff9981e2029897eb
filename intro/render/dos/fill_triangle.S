// fill_triangle for DOS in 16-bit real-mode code: the same pictures as the C++
// rasterizer (intro/render/rasterizer.cpp), with both edges' columns and error terms in
// registers, so that a row costs about 23 instructions and its string store where the
// compiled 32-bit code took more than 100.
//
// Called from 32-bit C code (calll, cdecl): ten arguments of 32 bits each on the stack,
// of which the low 16 bits count: x0, y0, x1, y1, x2, y2, the colour, the segment of the
// runs, the segment of the single pixels and the address of the row start table
// (fill_triangle_16.h). Every register is kept; DS = SS, and ES is given back. The code
// refers to nothing outside itself and to no fixed address, so the same bytes run in
// the DOS file and, as a flat binary, in the host's tests.
//
// The reasoning that makes the shortcuts exact:
// - An edge from (xs, ys) to (xe, ye) ends after ye − ys steps (one step for a flat
//   edge, but for one at row 32767, whose part lies below the frame), so each part of
//   the triangle draws a known number of rows, max(ye − ys, 1), and the long edge never
//   ends first: the row loop counts rows and tests no end.
// - Columns are kept without the bias of 10000: stepping is addition modulo 2^16, so
//   the column the C++ code gets by taking the bias off comes out directly.
// - An edge with 1 ≤ dy ≤ 16383 and remainder2 ≥ 0 steps in exact integer arithmetic:
//   its error term stays within −2 dy to −1, so `rows` steps are one division
//   (advance_edge); rows above the frame are passed over that way.
// - A triangle whose corners lie within 16383 rows, within 32767 columns of each other
//   and at biased columns of −22768 or more has every edge column between its corners,
//   none wrapping when the bias comes off; if they all lie left or right of the frame,
//   no span of it draws anything and it is passed over at once.

    .code16

TOP = 10000                     // the frame's first and last rows, biased
BOTTOM = 10199
LAST_COLUMN = 319
BIAS = 10000
UNPROJECTED = -1000

// An edge's state, a block of words addressed through DI in the set-up and by fixed
// offsets from SP in the row loop.
E_X = 0                         // column, unbiased
E_ERROR = 2
E_STEP = 4                      // direction × (adx ÷ dy)
E_REMAINDER2 = 6
E_DIRECTION = 8
E_TWO_DY = 10
E_DY = 12
EDGE_BYTES = 14

// The frame of locals, from SP (= BP in the set-up).
SHORT = 0
LONG = SHORT + EDGE_BYTES
XT = LONG + EDGE_BYTES          // the corners, biased and sorted by row
YT = XT + 2
XM = XT + 4
YM = XT + 6
XB = XT + 8
YB = XT + 10
FIRST = XT + 12                 // the part's first and last rows, biased
LAST = FIRST + 2
ROW = LAST + 2                  // the offset of the current row's start
PART = ROW + 2                  // 1 for the upper part, 2 for the lower
LOCALS = PART + 2
// The arguments: past the locals, ES, PUSHAL's 32 bytes and the return address.
ARGUMENTS = LOCALS + 2 + 32 + 4
A_X0 = ARGUMENTS
A_Y0 = ARGUMENTS + 4
A_X1 = ARGUMENTS + 8
A_Y1 = ARGUMENTS + 12
A_X2 = ARGUMENTS + 16
A_Y2 = ARGUMENTS + 20
A_COLOUR = ARGUMENTS + 24
A_SPAN_SEGMENT = ARGUMENTS + 28
A_PIXEL_SEGMENT = ARGUMENTS + 32
A_ROW_OFFSETS = ARGUMENTS + 36

    .section .text.fill_triangle_16, "ax"
    .globl fill_triangle_16
fill_triangle_16:
    pushal
    pushw %es
    subw $LOCALS, %sp
    movw %sp, %bp

    // A corner without projection, or every corner outside the frame in both
    // directions (read as unsigned, against 319 and 199): nothing to draw.
    movw A_X0(%bp), %ax
    movw A_X1(%bp), %cx
    movw A_X2(%bp), %si
    cmpw $UNPROJECTED, %ax
    je done
    cmpw $UNPROJECTED, %cx
    je done
    cmpw $UNPROJECTED, %si
    je done
    movw A_Y0(%bp), %bx
    movw A_Y1(%bp), %dx
    movw A_Y2(%bp), %di
    cmpw $LAST_COLUMN, %ax
    jb on_screen
    cmpw $LAST_COLUMN, %cx
    jb on_screen
    cmpw $LAST_COLUMN, %si
    jb on_screen
    cmpw $199, %bx
    jb on_screen
    cmpw $199, %dx
    jb on_screen
    cmpw $199, %di
    jae done
on_screen:

    // Clockwise only: (x1 − x0)(y2 − y1) − (x2 − x1)(y1 − y0) in the low 16 bits of each
    // product, above 0. The bias cancels in the differences.
    pushw %si
    pushw %di
    subw %ax, %cx                       // x1 − x0
    subw %dx, %di                       // y2 − y1
    imulw %di, %cx
    movw A_X1(%bp), %di
    subw %di, %si                       // x2 − x1
    movw %dx, %di
    subw %bx, %di                       // y1 − y0
    imulw %di, %si
    subw %si, %cx
    popw %di
    popw %si
    testw %cx, %cx
    jle done
    movw A_X1(%bp), %cx

    // Biased, and sorted by row (equal rows swapped too): top in AX:BX, middle in
    // CX:DX, bottom in SI:DI.
    addw $BIAS, %ax
    addw $BIAS, %bx
    addw $BIAS, %cx
    addw $BIAS, %dx
    addw $BIAS, %si
    addw $BIAS, %di
    cmpw %dx, %bx
    jl 1f
    xchgw %ax, %cx
    xchgw %bx, %dx
1:  cmpw %di, %dx
    jl 2f
    xchgw %cx, %si
    xchgw %dx, %di
    cmpw %dx, %bx
    jl 2f
    xchgw %ax, %cx
    xchgw %bx, %dx
2:  movw %ax, XT(%bp)
    movw %bx, YT(%bp)
    movw %cx, XM(%bp)
    movw %dx, YM(%bp)
    movw %si, XB(%bp)
    movw %di, YB(%bp)

    // Wholly left or right of the frame, where that is exact: passed over.
    movw %ax, %bx                       // the least column
    movw %ax, %dx                       // the greatest
    cmpw %cx, %bx
    jle 3f
    movw %cx, %bx
3:  cmpw %cx, %dx
    jge 4f
    movw %cx, %dx
4:  cmpw %si, %bx
    jle 5f
    movw %si, %bx
5:  cmpw %si, %dx
    jge 6f
    movw %si, %dx
6:  cmpw $BIAS, %dx
    jl 7f
    cmpw $BIAS + LAST_COLUMN, %bx
    jle draw
7:  cmpw $-32768 + BIAS, %bx
    jl draw
    subw %bx, %dx
    cmpw $32767, %dx
    ja draw
    subw YT(%bp), %di
    cmpw $16383, %di
    jbe done
draw:

    movw A_SPAN_SEGMENT(%bp), %es
    movw A_PIXEL_SEGMENT(%bp), %fs
    leaw LONG(%bp), %di
    leaw XT(%bp), %si
    leaw XB(%bp), %bx
    call init_edge
    movw $1, PART(%bp)
    leaw XT(%bp), %si
    leaw XM(%bp), %bx
    call start_part

// One part: rows FIRST to LAST, those within the frame drawn.
part:
    movw FIRST(%bp), %bx
    cmpw $BOTTOM, %bx
    jg done                             // the rest lies below the frame
    movw LAST(%bp), %cx
    cmpw $TOP, %cx
    jge 1f
    // The whole part lies above the frame: only the long edge goes on, to the lower part.
    cmpw $1, PART(%bp)
    jne done
    subw %bx, %cx
    leaw LONG(%bp), %di
    call advance_edge
    jmp lower_part
1:  movw $TOP, %cx
    subw %bx, %cx
    jle 2f
    // Both edges past the rows above the frame.
    pushw %cx
    leaw SHORT(%bp), %di
    call advance_edge
    popw %cx
    leaw LONG(%bp), %di
    call advance_edge
    movw $TOP, %bx
2:  movw LAST(%bp), %cx                 // the rows to draw, in AH
    cmpw $BOTTOM, %cx
    jle 3f
    movw $BOTTOM, %cx
3:  subw %bx, %cx
    incw %cx
    movb %cl, %ah
    subw $TOP, %bx
    addw %bx, %bx
    addw A_ROW_OFFSETS(%bp), %bx
    movw (%bx), %bx
    movw %bx, ROW(%bp)
    movb A_COLOUR(%bp), %al
    movw SHORT + E_X(%bp), %si
    movw SHORT + E_ERROR(%bp), %bx
    movw LONG + E_X(%bp), %dx
    movw LONG + E_ERROR(%bp), %bp
    jmp span

// The row loop: the short edge's column and error term in SI and BX, the long edge's in
// DX and BP, the colour in AL, the rows left in AH; the rest in the locals, from SP.
next_row:
    addw SHORT + E_STEP(%esp), %si
    addw SHORT + E_REMAINDER2(%esp), %bx
    js 1f
    addw SHORT + E_DIRECTION(%esp), %si
    subw SHORT + E_TWO_DY(%esp), %bx
1:  addw LONG + E_STEP(%esp), %dx
    addw LONG + E_REMAINDER2(%esp), %bp
    js 2f
    addw LONG + E_DIRECTION(%esp), %dx
    subw LONG + E_TWO_DY(%esp), %bp
2:  addw $320, ROW(%esp)
// The span from the short edge's column to the long edge's: both within the frame's
// columns (read as unsigned) in the common case; otherwise clipped as draw_span does.
span:
    movw %si, %di
    movw %dx, %cx
    cmpw $LAST_COLUMN, %di
    ja clip
    cmpw $LAST_COLUMN, %cx
    ja clip
between:
    subw %di, %cx
    jz pixel
    jns 1f
    negw %cx
    subw %cx, %di
1:  incw %cx
    addw ROW(%esp), %di
    rep stosb
row_done:
    decb %ah
    jnz next_row

    movw %sp, %di                       // the long edge is kept for the lower part
    movw %dx, LONG + E_X(%di)
    movw %bp, LONG + E_ERROR(%di)
    movw %sp, %bp
    cmpw $BOTTOM, LAST(%bp)
    jg done
lower_part:
    cmpw $1, PART(%bp)
    jne done
    incw PART(%bp)
    leaw XM(%bp), %si
    leaw XB(%bp), %bx
    call start_part
    jmp part

pixel:
    addw ROW(%esp), %di
    movb %al, %fs:(%di)
    jmp row_done

// The short edge's end at 319 or beyond with the long edge's beyond 319 draws nothing;
// otherwise both ends are clamped to the frame.
clip:
    cmpw $LAST_COLUMN, %di
    jb 1f
    cmpw $LAST_COLUMN, %cx
    ja row_done
1:  testw %di, %di
    jns 2f
    xorw %di, %di
2:  cmpw $LAST_COLUMN, %di
    jle 3f
    movw $LAST_COLUMN, %di
3:  testw %cx, %cx
    jns 4f
    xorw %cx, %cx
4:  cmpw $LAST_COLUMN, %cx
    jle between
    movw $LAST_COLUMN, %cx
    jmp between

done:
    addw $LOCALS, %sp
    popw %es
    popal
    retl

// A part from the corner at SI to the corner at BX: the short edge between them, and
// the rows from the one's row to the row before the other's (the one row alone where
// the two are equal).
start_part:
    movw 2(%si), %ax
    movw %ax, FIRST(%bp)
    movw 2(%bx), %cx
    cmpw %ax, %cx
    je 1f
    decw %cx
1:  movw %cx, LAST(%bp)
    leaw SHORT(%bp), %di
    // and on into init_edge

// The edge at DI from the corner at SI to the corner at BX (each x, then y, biased), as
// init_edge sets it up.
init_edge:
    movw 2(%bx), %dx
    subw 2(%si), %dx
    movw (%si), %ax                     // xs
    movw (%bx), %cx                     // xe
    movw %dx, E_DY(%di)                 // dy
    movw %dx, %bx
    negw %bx
    movw %bx, E_ERROR(%di)
    movw %dx, %bx
    addw %bx, %bx
    movw %bx, E_TWO_DY(%di)
    movw %ax, %bx
    subw $BIAS, %bx
    movw %bx, E_X(%di)
    movw $1, %bx                        // +1 where xs < xe, otherwise −1
    cmpw %cx, %ax
    jl 1f
    negw %bx
    xchgw %ax, %cx
1:  movw %bx, E_DIRECTION(%di)
    subw %ax, %cx                       // adx
    xorw %ax, %ax
    testw %dx, %dx
    jz 2f
    // adx ÷ dy, both sign-extended: in 32 bits −32768 ÷ −1 does not overflow.
    movswl %cx, %eax
    movswl %dx, %ecx
    cltd
    idivl %ecx
    addw %dx, %dx
    imulw %bx, %ax
2:  movw %ax, E_STEP(%di)
    movw %dx, E_REMAINDER2(%di)
    ret

// The edge at DI moved on by CX rows: at once where its stepping is exact integer
// arithmetic, otherwise a row at a time. Uses AX, BX, CX, DX and SI.
advance_edge:
    jcxz 3f
    movw E_DY(%di), %ax
    decw %ax
    cmpw $16382, %ax
    ja 1f
    cmpw $0, E_REMAINDER2(%di)
    jl 1f
    // error + 2dy lies in 0 to 2dy − 1; rows × remainder2 added to it, divided by 2dy,
    // gives the carries (below 2^16) and the new error term + 2dy.
    movw E_TWO_DY(%di), %bx
    movw E_ERROR(%di), %si
    addw %bx, %si
    movw %cx, %ax
    mulw E_REMAINDER2(%di)
    addw %si, %ax
    adcw $0, %dx
    divw %bx
    subw %bx, %dx
    movw %dx, E_ERROR(%di)
    imulw E_DIRECTION(%di), %ax
    addw %ax, E_X(%di)
    movw %cx, %ax
    imulw E_STEP(%di), %ax
    addw %ax, E_X(%di)
    ret
1:  movw E_X(%di), %si
    movw E_ERROR(%di), %bx
2:  addw E_STEP(%di), %si
    addw E_REMAINDER2(%di), %bx
    js 4f
    addw E_DIRECTION(%di), %si
    subw E_TWO_DY(%di), %bx
4:  loop 2b
    movw %si, E_X(%di)
    movw %bx, E_ERROR(%di)
3:  ret
