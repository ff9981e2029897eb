// The start of a packed .COM: the mover, then the packed image, then the decoder.
// DOS loads the file at 0x100. The mover moves the packed image and the decoder up so
// that they end at decoder_top, and jumps to the decoder, which decodes the image to
// 0x100 (tools/pack/com_codec.h describes the coded form) and jumps there, leaving the segment
// registers, the stack pointer and a clear direction flag as DOS set them.
//
// Memory, as offsets into the program's segment: the image grows up from 0x100 toward
// the packed bytes, which it never overtakes (the packer places them far enough up);
// the decoder's probabilities lie from decoder_top up; the stack stays at the top of
// the segment. So the packed file needs a block of 64 KiB.
//
// The packer fills in the immediates written here as marker values, each found once.

    .code16

decoder_top = 0xC000                        // the decoder ends here; probabilities follow
probabilities = decoder_top                 // 32-bit words of 12-bit probabilities
probability_count = 1347                    // context::count in com_codec.h (com_pack.cpp checks)
last_distance = probabilities + 4 * probability_count
probability_half = 2048
needed_paragraphs = 0x1000
// The contexts, as in com_codec.h.
ctx_after_match = probabilities + 4 * 1
ctx_repeat = probabilities + 4 * 2
ctx_length = probabilities + 4 * 3
ctx_distance = probabilities + 4 * 35
ctx_distance_tree = probabilities + 4 * 67
ctx_literal = probabilities + 4 * 323

marker_move_last = 0x7A11                   // offset of the file's last byte
marker_move_count = 0x7A22                  // bytes of packed image and decoder
marker_packed = 0x7A33                      // where the packed image starts once moved
marker_image_end = 0x7A44                   // 0x100 + the image's size

    .section .mover, "ax"
mover:
    movw 0x02, %ax                          // PSP: the segment past the block
    movw %cs, %bx
    subw %bx, %ax
    cmpw $needed_paragraphs, %ax
    jb no_memory
    movw $marker_move_last, %si
    movw $decoder_top - 1, %di
    movw $marker_move_count, %cx
    std                                     // up, overlapping: last byte first
    rep movsb
    cld
    pushw $decoder_top - (decoder_end - decoder)
    ret
no_memory:
    movw $(message - mover + 0x100), %dx
    movb $0x09, %ah
    int $0x21
    movw $0x4C08, %ax                       // DOS's code for too little memory
    int $0x21
message:
    .ascii "Not enough memory.\r\n$"

// The decoder. Between tokens: SI the next packed byte, DI the next image byte,
// EDX the range decoder's code, EBP its range; BX the match flag's context.
    .section .decoder, "ax"
decoder:
    movw $probabilities, %di
    movw $probability_count, %cx
    xorl %eax, %eax
    movb $probability_half >> 8, %ah
    rep stosl
    movw $marker_packed, %si
    movw $0x100, %di
    movb %al, -1(%di)                       // the byte before the image, for the first literal's context
    orl $-1, %ebp
    movb $4, %cl
1:  shll $8, %edx
    lodsb
    movb %al, %dl
    loop 1b
after_literal:
    movw $probabilities, %bx
token:
    cmpw $marker_image_end, %di
    jae decoded
    call bit
    jc match
    // A literal: its tree chosen by the top two bits of the byte before.
    movzbw -1(%di), %ax
    andb $0xC0, %al
    shlw $4, %ax
    addw $ctx_literal, %ax
    xchgw %ax, %bx
    movw $1, %ax
    call tree
    stosb
    jmp after_literal
match:
    cmpw $probabilities, %bx                // after a literal, the last distance may come again
    jne distance
    movw $ctx_repeat, %bx
    call bit
    jc length
distance:
    movw $ctx_distance, %bx
    call gamma
    pushw %ax
    movw $ctx_distance_tree, %bx
    movw $0x04, %ax                         // a tree of 6 bits starts at node 4
    call tree
    popw %cx
    shlw $6, %cx
    addw %cx, %ax
    subw $0x13F, %ax                        // ((gamma - 1) << 6) + low bits + 1
    movw %ax, last_distance
length:
    movw $ctx_length, %bx
    call gamma
    xchgw %ax, %cx
    incw %cx
    pushw %si
    movw %di, %si
    subw last_distance, %si
    rep movsb
    popw %si
    movw $ctx_after_match, %bx
    jmp token

// The calls' target offsets back to displacements, as com_codec.cpp found them.
decoded:
    subw $5, %di                            // a call starts below the image's end - 5
    movw $0x100, %bx
1:  cmpw $0xE866, (%bx)
    jne 2f
    leaw 6(%bx), %ax
    subw %ax, 2(%bx)
    movw %ax, %bx
    jmp 3f
2:  incw %bx
3:  cmpw %di, %bx
    jb 1b
    pushw $0x100
    ret

// The bits of a binary tree of contexts at BX, from node AX until the node reaches 256:
// AL ends as the bits read.
tree:
    pushw %bx
    movw %ax, %cx
    shlw $2, %cx
    addw %cx, %bx
    call bit
    popw %bx
    adcw %ax, %ax
    testb %ah, %ah
    jz tree
    ret

// A number of one or more bits from the contexts from BX up: after the implicit top
// bit, a "more" flag and the bit for each further one. AX ends as the number.
gamma:
    movw $1, %ax
1:  call bit
    jnc 2f
    addw $4, %bx
    call bit
    adcw %ax, %ax
    addw $4, %bx
    jmp 1b
2:  ret

// One bit in the probability at BX, returned in the carry flag; the probability moves
// a 16th of the way toward it. The range is brought back to 24 bits or more first, as
// the encoder left it after the bit before. Changes ECX and the coder's registers only.
bit:
    cmpl $0x1000000, %ebp
    jae 1f
    shll $8, %ebp
    shll $8, %edx
    movb (%si), %dl
    incw %si
    jmp bit
1:  movl %ebp, %ecx
    shrl $12, %ecx
    imull (%bx), %ecx                       // the bound between 0 and 1
    cmpl %ecx, %edx
    jae 2f
    movl %ecx, %ebp
    movw $4096, %cx
    subw (%bx), %cx
    shrw $4, %cx
    addw %cx, (%bx)                         // never carries: CF = 0
    ret
2:  subl %ecx, %edx
    subl %ecx, %ebp
    movw (%bx), %cx
    shrw $4, %cx
    subw %cx, (%bx)                         // never borrows
    stc
    ret
decoder_end:
