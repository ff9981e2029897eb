// fill_triangle for DOS in 16-bit real-mode code: the same pictures as the C++
// rasterizer (intro/render/rasterizer.cpp), in two row loops:
// - a triangle whose corners lie in the frame's columns, from row 0 on and within 256
//   rows of each other (nearly all of the flight's) steps each edge in 48-bit fixed
//   point, one addition and one carry a row, and keeps both edges as addresses in the
//   frame, so that a row costs about 10 instructions and its string store of words;
// - every other triangle takes the edges' error terms, a row at a time, with the
//   wrap-around of the 16-bit arithmetic and the clipping of draw_span, about 23
//   instructions a row; the rows above the frame are passed over in one division an
//   edge where that is exact (advance_edge).
//
// The triangle's entries are `triangle`, which makes every test of fill_triangle but the
// winding test, which its callers make (CLOCKWISE_OR, clockwise.inc), and
// `triangle_kept`, for a triangle whose corners all lie in columns 0 to 318 and rows 0
// to 255, which neither of the first two tests can reject and which the fixed-point rows
// take. Both take clockwise triangles, the corners in AX, BX (x0, y0), CX, DX (x1, y1)
// and SI, DI (x2, y2), and a context block that the caller pushes before its near call
// (C_ below); ES is the segment of the runs, FS that of single pixels.
// Every register but SP and the segment registers is used. fill_triangle_16 is the
// entry for compiled code, one triangle with everything in its arguments; the box loop
// (draw_boxes.S) calls the triangle entries itself. The code refers to nothing outside
// itself (its data come through its arguments and the context block, but for the rows it
// notes in its own data, drawn_rows.inc), so that the same code runs in the DOS file and,
// linked where they load it, in the host's tests.
//
// The reasoning that makes the shortcuts exact:
// - An edge from (xs, ys) to (xe, ye) ends after ye − ys steps (one step for a flat
//   edge, but for one at row 32767, whose part lies below the frame), so each part of
//   the triangle draws a known number of rows, max(ye − ys, 1), and the long edge never
//   ends first: the row loop counts rows and tests no end.
// - Columns are kept without the bias of 10000: stepping is addition modulo 2^16, so
//   the column the C++ code gets by taking the bias off comes out directly.
// - A triangle whose corners lie within 16383 rows, within 32767 columns of each other
//   and at biased columns of −22768 or more has every edge column between its corners,
//   none wrapping when the bias comes off; if they all lie left or right of the frame,
//   no span of it draws anything and it is passed over at once; if they all lie in the
//   frame's columns, no span needs clipping.
// - Rows 0 and on, within 256 of each other, compare alike biased and unbiased.
// - For such an edge, after k steps (k ≤ dy) step_edge's column is xs ± ⌊v⌋ with
//   v = (2 adx k + dy) ÷ (2 dy): adx k ÷ dy + ½ rounded down. The fixed-point edge
//   keeps xs + ½ ± k s with a slope s = 2 adx (⌊2^31 ÷ dy⌋ + 1) 2^−32 read from a
//   table, which exceeds adx ÷ dy by e, 0 < e ≤ adx 2^−31 (but for adx = 0, e = 0),
//   and with adx ≤ 319, k ≤ dy ≤ 256: k e < 2^−14 < 1 ÷ 512. v is a multiple of
//   1 ÷ (2 dy), so a rising edge's floor, xs + ⌊v + k e⌋, is xs + ⌊v⌋; a falling
//   edge's, xs + ⌊1 − v − k e⌋, is xs − ⌊v⌋ too, since k e > 0 wherever v is whole
//   (k ≥ 1 and adx ≥ 1; v = ½ for k = 0 and for adx = 0). For dy = 1 the table holds
//   2^31 − 1: e = −adx 2^−31, and v = adx k + ½ is never whole.
// - Seen from the long edge, the middle corner of a clockwise triangle lies right, so
//   the spans run from the long edge to the short one; the corners' sort says which
//   way round they lie (each exchange turns it), and a row whose ends cross (the lag of
//   the long edge in the lower part, or a triangle kept by a wrapped winding product)
//   is drawn the other way round, so that the choice only decides the speed.

    .code16

#include "clockwise.inc"
#include "vertices.inc"
#include "fill_context.inc"
#include "drawn_rows.inc"

LAST_COLUMN = 319
LAST_ROW = 199
ROW_BYTES = 320
BIAS = 10000
TOP = BIAS                      // the frame's first and last rows, biased
BOTTOM = BIAS + LAST_ROW
RECIPROCAL_TOP = 256            // the table holds dy = 1 to 256

// An edge's state for the error terms, a block of words addressed through DI in the
// set-up and by fixed offsets from SP in the row loop.
E_X = 0                         // column, unbiased
E_ERROR = 2
E_STEP = 4                      // direction × (adx ÷ dy)
E_REMAINDER2 = 6
E_DIRECTION = 8
E_TWO_DY = 10
EDGE_BYTES = 12

// A fixed-point edge, by the side of the spans it gives: the slope as a 48-bit two's
// complement number of columns (S_STEP its whole part plus the row's 320 bytes, S_FRAC
// its fraction in 2^−32). Every edge's position starts at its first row with the
// fraction ½.
S_STEP = 0
S_FRAC = 2
SLOT_BYTES = 6
HALF = 0x80000000

// The frame of locals, from SP (= BP in the set-up).
SHORT = 0
LONG = SHORT + EDGE_BYTES
XT = LONG + EDGE_BYTES          // the corners sorted by row, biased (plain for the fixed point)
YT = XT + 2
XM = XT + 4
YM = XT + 6
XB = XT + 8
YB = XT + 10
FIRST = XT + 12                 // the part's first and last rows, biased
LAST = FIRST + 2
ROW = LAST + 2                  // the offset of the current row's start
PART = ROW + 2                  // 1 for the upper part, 2 for the lower
ROWS_LEFT = PART + 2            // the error terms' rows still to draw in the part
F_LONG = ROWS_LEFT + 2          // the long edge's slot from SLOTS: 0 (left) or SLOT_BYTES
SLOTS = F_LONG + 2
LEFT = SLOTS
RIGHT = SLOTS + SLOT_BYTES
LOWER = RIGHT + SLOT_BYTES      // the lower part's short edge, until its part
LEFT_POS = LOWER + SLOT_BYTES   // the left edge's fraction, kept over the upper part's end
TURNS = LEFT_POS + 4            // the fixed-point rows' turns left in the part
LOCALS = TURNS + 2
// The context block, past the locals and the near return address.
C_COLOUR = LOCALS + 2 + CONTEXT_COLOUR
C_ROW_OFFSETS = LOCALS + 2 + CONTEXT_ROW_OFFSETS
C_RECIPROCALS = LOCALS + 2 + CONTEXT_RECIPROCALS
C_FAST = LOCALS + 2 + CONTEXT_FAST

// fill_triangle_16's arguments: past ES, FS, PUSHAL's 32 bytes and the return address.
A_X0 = 2 + 2 + 32 + 4
A_Y0 = A_X0 + 4
A_X1 = A_X0 + 8
A_Y1 = A_X0 + 12
A_X2 = A_X0 + 16
A_Y2 = A_X0 + 20
A_COLOUR = A_X0 + 24
A_SPAN_SEGMENT = A_X0 + 28
A_PIXEL_SEGMENT = A_X0 + 32
A_ROW_OFFSETS = A_X0 + 36
A_RECIPROCALS = A_X0 + 40

// The corners sorted by row (equal rows swapped too), top in AX:BX, middle in CX:DX,
// bottom in SI:DI, and kept in XT to YB. Seen from the long edge, the middle corner of
// a clockwise triangle lies right, and each exchange turns that round: the fixed-point
// rows' spans run from the long edge to the short one, the long edge's slot the left
// one unless the sort made an odd number of exchanges. Written out for each entry, so
// that each goes on to its own rows without a test.
.macro SORT_CORNERS
    movw $0, F_LONG(%bp)
    cmpw %dx, %bx
    jl 1f
    xchgw %ax, %cx
    xchgw %bx, %dx
    xorb $SLOT_BYTES, F_LONG(%bp)
1:  cmpw %di, %dx
    jl 2f
    xchgw %cx, %si
    xchgw %dx, %di
    xorb $SLOT_BYTES, F_LONG(%bp)
    cmpw %dx, %bx
    jl 2f
    xchgw %ax, %cx
    xchgw %bx, %dx
    xorb $SLOT_BYTES, F_LONG(%bp)
2:  movw %ax, XT(%bp)
    movw %bx, YT(%bp)
    movw %cx, XM(%bp)
    movw %dx, YM(%bp)
    movw %si, XB(%bp)
    movw %di, YB(%bp)
.endm

// Called from 32-bit C code (calll, cdecl): eleven arguments of 32 bits each, of which
// the low 16 bits count (fill_triangle_16.h). Every register is kept; DS = SS, and ES
// and FS are given back.
    .section .text.fill_triangle_16, "ax"
    .globl fill_triangle_16
fill_triangle_16:
    pushal
    pushw %es
    pushw %fs
    movw %sp, %bp
    movw A_SPAN_SEGMENT(%bp), %es
    movw A_PIXEL_SEGMENT(%bp), %fs
    movw A_RECIPROCALS(%bp), %si
    call build_reciprocals
    xorw %ax, %ax
    movw A_SPAN_SEGMENT(%bp), %cx
    cmpw A_PIXEL_SEGMENT(%bp), %cx
    jne 1f
    incw %ax
1:  pushw %ax
    pushw A_RECIPROCALS(%bp)
    pushw A_ROW_OFFSETS(%bp)
    movb A_COLOUR(%bp), %al
    movb %al, %ah
    pushw %ax
    movw A_X0(%bp), %ax
    movw A_X1(%bp), %cx
    movw A_Y1(%bp), %dx
    movw A_X2(%bp), %si
    movw A_Y2(%bp), %di
    CLOCKWISE_OR "A_Y0 + CONTEXT_BYTES(%esp)", 2f
    movw A_Y1 + CONTEXT_BYTES(%esp), %dx
    movw A_Y0 + CONTEXT_BYTES(%esp), %bx
    call triangle
2:  addw $CONTEXT_BYTES, %sp
    popw %fs
    popw %es
    popal
    retl

    .section .text.triangle_16, "ax"

// The table at SI of ⌊2^31 ÷ dy⌋ + 1 for dy = 2 to 256, above 2^31 ÷ dy even where dy
// divides it, and 2^31 − 1 for dy = 1 (which a signed multiplier can hold, and which is
// exact enough for an edge of one row); built once, its entry for dy = 1 being 0 until
// then. Uses EAX, EBX, ECX and EDX.
    .globl build_reciprocals
build_reciprocals:
    cmpl $0, 4(%si)
    jne 2f
    movw $RECIPROCAL_TOP, %cx
1:  movl $HALF, %eax
    xorl %edx, %edx
    movzwl %cx, %ecx
    divl %ecx
    incl %eax
    movw %cx, %bx
    shlw $2, %bx
    movl %eax, (%bx,%si)
    loop 1b
    subl $2, 4(%si)
2:  ret

// The entries: a frame of locals below the caller's context block. triangle_kept's
// comes right before the fixed-point rows, below.
    .globl triangle
triangle:
    subw $LOCALS, %sp
    movw %sp, %bp

    // A corner without projection, or every corner outside the frame in both
    // directions (read as unsigned, against 319 and 199): nothing to draw.
    cmpw $UNPROJECTED, %ax
    je done
    cmpw $UNPROJECTED, %cx
    je done
    cmpw $UNPROJECTED, %si
    je done
    cmpw $LAST_COLUMN, %ax
    jb biased
    cmpw $LAST_COLUMN, %cx
    jb biased
    cmpw $LAST_COLUMN, %si
    jb biased
    cmpw $LAST_ROW, %bx
    jb biased
    cmpw $LAST_ROW, %dx
    jb biased
    cmpw $LAST_ROW, %di
    jae done

    // Biased: the sort compares the rows biased; triangle_kept's corners stay plain,
    // for the fixed-point rows.
biased:
    addw $BIAS, %ax
    addw $BIAS, %bx
    addw $BIAS, %cx
    addw $BIAS, %dx
    addw $BIAS, %si
    addw $BIAS, %di

    SORT_CORNERS

    // Wholly left or right of the frame, where that is exact: passed over. In its
    // columns from row 0 on and within 256 rows: the fixed-point rows, unbiased.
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
    jg 7f
    cmpw $BIAS, %bx
    jl draw
    cmpw $BIAS + LAST_COLUMN, %dx
    jg draw
    cmpw $0, C_FAST(%bp)
    je draw
    movw YT(%bp), %ax
    cmpw $TOP, %ax
    jl draw
    subw %ax, %di
    cmpw $RECIPROCAL_TOP, %di
    ja draw
    // The bias off each corner's column and row at once: no column is below it.
    subl $BIAS << 16 | BIAS, XT(%bp)
    subl $BIAS << 16 | BIAS, XM(%bp)
    subl $BIAS << 16 | BIAS, XB(%bp)
    jmp fixed_point
7:  cmpw $-32768 + BIAS, %bx
    jl draw
    subw %bx, %dx
    cmpw $32767, %dx
    ja draw
    subw YT(%bp), %di
    cmpw $16383, %di
    jbe done
draw:
    NOTE_DRAWN_ROWS TOP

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
    // Both edges past the rows above the frame, which draw nothing.
    pushw %cx
    leaw SHORT(%bp), %di
    call advance_edge
    popw %cx
    leaw LONG(%bp), %di
    call advance_edge
    movw $TOP, %bx
2:  movw LAST(%bp), %cx                 // the rows to draw, in ROWS_LEFT
    cmpw $BOTTOM, %cx
    jle 3f
    movw $BOTTOM, %cx
3:  subw %bx, %cx
    incw %cx
    movw %cx, ROWS_LEFT(%bp)
    subw $TOP, %bx
    addw %bx, %bx
    addw C_ROW_OFFSETS(%bp), %bx
    movw (%bx), %bx
    movw %bx, ROW(%bp)
    movw C_COLOUR(%bp), %ax
    movw SHORT + E_X(%bp), %si
    movw SHORT + E_ERROR(%bp), %bx
    movw LONG + E_X(%bp), %dx
    movw LONG + E_ERROR(%bp), %bp
    jmp span

// The row loop: the short edge's column and error term in SI and BX, the long edge's in
// DX and BP, the colour in AL and AH; the rest in the locals, from SP.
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
2:  addw $ROW_BYTES, ROW(%esp)
// The span from the short edge's column to the long edge's: both within the frame's
// columns (read as unsigned) in the common case; otherwise clipped as draw_span does.
span:
    cmpw $LAST_COLUMN, %si
    jae short_outside
    movw %si, %di
    movw %dx, %cx
    cmpw $LAST_COLUMN, %cx
    ja long_outside
between:
    subw %di, %cx
    jz pixel
    jns 1f
    negw %cx
    subw %cx, %di
1:  incw %cx
    addw ROW(%esp), %di
    shrw $1, %cx
    rep stosw
    jnc row_done
    stosb
row_done:
    decw ROWS_LEFT(%esp)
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

// draw_span's clipping, with its asymmetry kept: the short edge's end at 319 or beyond
// (read as unsigned) with the long edge's beyond 319 draws nothing, so that one end
// alone lies outside the frame's columns; it is clamped to them, to 0 where it is
// negative and to 319 where it is not.
short_outside:
    cmpw $LAST_COLUMN, %dx
    ja row_done
    movw %si, %di
    sarw $15, %di
    notw %di
    andw $LAST_COLUMN, %di
    movw %dx, %cx
    jmp between
long_outside:
    sarw $15, %cx
    notw %cx
    andw $LAST_COLUMN, %cx
    jmp between

done:
    addw $LOCALS, %sp
    ret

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
    movw %dx, E_ERROR(%di)
    negw E_ERROR(%di)
    movw %dx, E_TWO_DY(%di)
    shlw E_TWO_DY(%di)
    movw %ax, E_X(%di)
    subw $BIAS, E_X(%di)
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

// The edge at DI moved on by CX rows (0 to 42768). Where its error term's steps are
// plain integer arithmetic (2 dy, read as signed, above 0; 0 ≤ 2 × remainder < 2 dy;
// −2 dy ≤ error < 0, which each step keeps), in one step, as the C++ jumps an edge
// (ActiveEdge::jump): of error + 2 dy + CX × 2 × remainder, each whole 2 dy is a carry
// (at most CX of them, which a 16-bit quotient holds) and what is left over is the
// error term plus 2 dy. Otherwise a row at a time, with the wrap-around. Uses AX, BX,
// CX, DX and SI.
advance_edge:
    movw E_TWO_DY(%di), %bx
    movw E_ERROR(%di), %si
    addw %bx, %si
    movw E_REMAINDER2(%di), %ax
    testw %bx, %bx
    jle 1f
    cmpw %bx, %ax
    jae 1f
    cmpw %bx, %si
    jae 1f
    mulw %cx
    addw %si, %ax
    adcw $0, %dx
    divw %bx
    subw %bx, %dx
    movw %dx, E_ERROR(%di)
    imulw E_DIRECTION(%di), %ax
    imulw E_STEP(%di), %cx
    addw %cx, %ax
    addw %ax, E_X(%di)
    ret
1:  jcxz 2f
    movw E_X(%di), %si
    movw E_ERROR(%di), %bx
3:  addw E_STEP(%di), %si
    addw E_REMAINDER2(%di), %bx
    js 4f
    addw E_DIRECTION(%di), %si
    subw E_TWO_DY(%di), %bx
4:  loop 3b
    movw %si, E_X(%di)
    movw %bx, E_ERROR(%di)
2:  ret

// The slope into the slot at DI of the edge from corner (xs, ys) to corner (xe, ye),
// dx columns across dy rows, 0 to 256 (a flat edge reads 0), from the table at ESI:
// 2 dx (⌊2^31 ÷ dy⌋ + 1) (2 dx within 16 bits, the product within 40 bits), with the
// row's bytes in its whole part. Written out for each edge, as a call would cost more
// than its instructions. Uses EAX, ECX and EDX.
.macro EDGE_SLOPE xs, ys, xe, ye
    movw \xe(%bp), %ax
    subw \xs(%bp), %ax
    movzwl \ye(%bp), %ecx
    subw \ys(%bp), %cx
    addw %ax, %ax
    movswl %ax, %eax
    imull (%esi,%ecx,4)
    addw $ROW_BYTES, %dx
    movw %dx, SLOTS + S_STEP(%bp,%di)
    movl %eax, SLOTS + S_FRAC(%bp,%di)
.endm

// The fixed-point rows, for a triangle whose corners lie in the frame's columns, from
// row 0 on and within 256 rows of each other, plain; only where runs and single pixels
// share a segment, since a span of one pixel is a run of one here. The rows' addresses
// are 320 y + x; the rows below the frame are cut. triangle_kept's triangles come in
// here, their corners sorted first.
    .globl triangle_kept
triangle_kept:
    subw $LOCALS, %sp
    movw %sp, %bp
    SORT_CORNERS
fixed_point:
    cmpw $LAST_ROW, YT(%bp)
    ja done
    NOTE_DRAWN_ROWS 0
    movzwl C_RECIPROCALS(%bp), %esi
    movw F_LONG(%bp), %di
    EDGE_SLOPE XT, YT, XB, YB
    xorw $SLOT_BYTES, %di               // the short edge's slot
    EDGE_SLOPE XT, YT, XM, YM
    movw $LOWER - SLOTS, %di
    EDGE_SLOPE XM, YM, XB, YB
    // The upper part: both edges from the top corner's address, rows YT to YM − 1. A
    // flat top's one row, the top corner alone, is left to the lower part, which draws
    // that row from the top corner on.
    imulw $ROW_BYTES, YT(%bp), %si
    addw XT(%bp), %si
    leaw 1(%si), %bx
    movl $HALF, %edx
    movw C_COLOUR(%bp), %ax
    movw YM(%bp), %di
    cmpw $LAST_ROW, %di
    ja upper_only
    subw YT(%bp), %di
    jz flat_top
    movl %edx, %ebp
    call fixed_rows
    movl %ebp, LEFT_POS(%esp)
    // The lower part: the short edge with the lower slope from the middle corner's
    // address; the long edge at the column it stands at, a row on (a row behind). Rows
    // YM to YB − 1, or YM alone.
fixed_lower:
    movl %esp, %ebp
    movzwl F_LONG(%bp), %ecx
    xorw $SLOT_BYTES, %cx               // the short edge's slot
    movl LOWER + S_FRAC(%bp), %edi
    movl %edi, SLOTS + S_FRAC(%ebp,%ecx)
    movw LOWER + S_STEP(%bp), %di
    movw %di, SLOTS + S_STEP(%ebp,%ecx)
    imulw $ROW_BYTES, YM(%bp), %di
    addw XM(%bp), %di
    jecxz 1f
    addw $ROW_BYTES, %si                // the short edge right
    leaw 1(%di), %bx
    movl $HALF, %edx
    jmp 2f
1:  addw $ROW_BYTES, %bx                // the short edge left
    movw %di, %si
    movl $HALF, LEFT_POS(%bp)
2:  movw YB(%bp), %di
    cmpw $LAST_ROW + 1, %di             // rows past the frame's last cut
    jbe 3f
    movw $LAST_ROW + 1, %di
3:  subw YM(%bp), %di
    jnz last_part
    incw %di
last_part:
    movl LEFT_POS(%bp), %ebp
    call fixed_rows
    addw $LOCALS, %sp
    ret
// The middle corner below the frame's last row: the upper part alone, cut there.
upper_only:
    movw $LAST_ROW + 1, %di
    subw YT(%bp), %di
    movl %edx, LEFT_POS(%bp)
    jmp last_part
// A flat top: both edges from the row above it, so that the lower part's row on brings
// the long edge to the top corner, where the upper part's one row would have left it.
flat_top:
    subw $ROW_BYTES, %si
    subw $ROW_BYTES, %bx
    movl %edx, LEFT_POS(%bp)
    jmp fixed_lower

// The rows, called from the triangle's frame (the return address between SP and the
// locals): the left edge's address and fraction in SI and EBP, the right edge's
// address past its column and fraction in BX and EDX, the colour in AL and AH (kept
// for the lower part); the part's rows in DI, 1 or more; the slopes in the slots.
// Sixteen rows a turn, the first entered at the row that leaves whole turns after it,
// the turns left in TURNS; crossed is called through a word, so that the sixteen rows'
// code is the same bytes each time and packs to little. A span's last byte is stored
// on its own before its words, which store it again where the span is even. The
// addresses, below 320 × 200, are compared unsigned.
P = 2
.macro STEP
    addl LEFT + S_FRAC + P(%esp), %ebp
    adcw LEFT + S_STEP + P(%esp), %si
    addl RIGHT + S_FRAC + P(%esp), %edx
    adcw RIGHT + S_STEP + P(%esp), %bx
.endm
.macro SPAN
    movw %bx, %cx
    subw %si, %cx
    ja 1f
    call *%cs:crossed_at
    jmp 2f
1:  movb %al, %es:-1(%bx)
    movw %si, %di
    shrw $1, %cx
    rep stosw
2:
.endm
fixed_rows:
    leaw 15(%di), %cx                   // the turns, the first entered by the rows mod 16
    shrw $4, %cx
    movw %cx, TURNS + P(%esp)
    andl $15, %edi
    jmp *%cs:first_rows(,%edi,2)
10:
.irp row, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16
    STEP
.Lrows_\row\():
    SPAN
.endr
    decw TURNS + P(%esp)
    jnz 10b
    ret
first_rows:
    .word .Lrows_1, .Lrows_16, .Lrows_15, .Lrows_14, .Lrows_13, .Lrows_12
    .word .Lrows_11, .Lrows_10, .Lrows_9, .Lrows_8, .Lrows_7, .Lrows_6
    .word .Lrows_5, .Lrows_4, .Lrows_3, .Lrows_2
crossed_at:
    .word crossed

// The ends crossed: the span from the right edge's column to the left edge's.
crossed:
    negw %cx
    addw $2, %cx
    leaw -1(%bx), %di
    rep stosb
    ret
