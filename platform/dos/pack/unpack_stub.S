// The start of a packed .COM: the mover, then the packed image, then the decoder.
// DOS loads the file at 0x100. The mover moves the packed image and the decoder up so
// that they end at decoder_top, and jumps to the decoder, which decodes the image to
// 0x100 (com_codec.h describes the coded form) and jumps there, leaving the segment
// registers, the stack pointer and a clear direction flag as DOS set them.
//
// Memory, as offsets into the program's segment: the image grows up from 0x100 toward
// the packed bytes, which it never overtakes (the packer places them far enough up);
// the decoder's probabilities lie from decoder_top up; the stack stays at the top of
// the segment. So the packed file needs a block of 64 KiB.
//
// The packer fills in the immediates written here as marker values, each found once.

    .code16

decoder_top = 0xE000                        // the decoder ends here; probabilities follow
probabilities = decoder_top
probability_count = 2131                    // context::count in com_codec.h
last_distance = probabilities + 2 * probability_count
probability_half = 2048
needed_paragraphs = 0x1000
// Word offsets of the contexts, as in com_codec.h.
ctx_repeat = probabilities + 2 * 2
ctx_length = probabilities + 2 * 3
ctx_distance = probabilities + 2 * 35
ctx_distance_tree = probabilities + 2 * 67
ctx_literal = probabilities + 2 * 83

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
    .ascii "Not enough memory to run this program.\r\n$"

// The decoder. Between tokens: SI the next packed byte, DI the next image byte,
// EDX the range decoder's code, EBP its range; BX the match flag's context.
    .section .decoder, "ax"
decoder:
    movw $probabilities, %di
    movw $probability_count, %cx
    movw $probability_half, %ax
    rep stosw
    movw $marker_packed, %si
    movw $0x100, %di
    movb $0, -1(%di)                        // the byte before the image, for the first literal's context
    orl $-1, %ebp
    movw $4, %cx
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
    // A literal: its tree chosen by the top three bits of the byte before.
    movzbw -1(%di), %ax
    andb $0xE0, %al
    shlw $4, %ax
    addw $ctx_literal, %ax
    xchgw %ax, %bx
    movb $8, %ah
    call tree
    movb %cl, %al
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
    shlw $4, %cx
    pushw %cx
    movw $ctx_distance_tree, %bx
    movb $4, %ah
    call tree
    popw %ax
    addw %cx, %ax
    subw $31, %ax                           // ((gamma - 1) << 4) + low bits + 1
    movw %ax, last_distance
length:
    movw $ctx_length, %bx
    call gamma
    incw %cx
    pushw %si
    movw %di, %si
    subw last_distance, %si
    rep movsb
    popw %si
    movw $probabilities + 2, %bx
    jmp token
decoded:
    pushw $0x100
    ret

// AH bits through the binary tree whose node 1 is the word after BX: CX ends as
// (1 << AH) + the bits read.
tree:
    movw $1, %cx
1:  pushw %bx
    addw %cx, %bx
    addw %cx, %bx
    call bit
    popw %bx
    adcw %cx, %cx
    decb %ah
    jnz 1b
    ret

// A number of one or more bits from the contexts from BX up: after the implicit top
// bit, a "more" flag and the bit for each further one. CX ends as the number.
gamma:
    movw $1, %cx
1:  call bit
    jnc 2f
    incw %bx
    incw %bx
    call bit
    adcw %cx, %cx
    incw %bx
    incw %bx
    jmp 1b
2:  ret

// One bit in the probability at BX, returned in the carry flag; the probability moves
// a 16th of the way toward it. Keeps every register but the coder's.
bit:
    pushl %eax
    pushl %ecx
    movzwl (%bx), %eax
    movl %ebp, %ecx
    shrl $12, %ecx
    imull %eax, %ecx                        // the bound between 0 and 1
    cmpl %ecx, %edx
    jae 1f
    movl %ecx, %ebp
    movw $4096, %cx
    subw %ax, %cx
    shrw $4, %cx
    addw %cx, (%bx)                         // never carries: CF = 0
    jmp 2f
1:  subl %ecx, %edx
    subl %ecx, %ebp
    shrw $4, %ax
    subw %ax, (%bx)
    stc
2:  pushf
3:  cmpl $0x1000000, %ebp
    jae 4f
    shll $8, %ebp
    shll $8, %edx
    lodsb
    movb %al, %dl
    jmp 3b
4:  popf
    popl %ecx
    popl %eax
    ret
decoder_end:
