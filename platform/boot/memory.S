/*
 * Memory as DOS keeps it: a chain of memory control blocks from FIRST_MCB to the top of
 * conventional memory, a paragraph before each block, and the int 21h functions that
 * allocate (48h), free (49h) and resize (4Ah) blocks in it.
 */
        # Memory control block: a paragraph before each block.
        .set MCB_TYPE, 0                # 'M', or 'Z' for the last block
        .set MCB_OWNER, 1               # the owner's PSP, 0 when free
        .set MCB_SIZE, 3                # paragraphs, not counting the MCB itself

# One block from the PSP to the top of memory, owned by the program.
build_arena:
        push %es
        mov $FIRST_MCB, %ax
        mov %ax, %es
        xor %di, %di
        xor %ax, %ax
        mov $8, %cx
        rep stosw
        movb $'Z', %es:MCB_TYPE
        movw $PROGRAM_SEGMENT, %es:MCB_OWNER
        mov memory_top, %ax
        sub $PROGRAM_SEGMENT, %ax
        mov %ax, %es:MCB_SIZE
        pop %es
        ret


# 48h: BX = paragraphs. Returns AX = the block's segment, or CF with AX = 8 and
# BX = the largest free block. First fit; free neighbours are joined on the way.
dos_allocate:
        mov $FIRST_MCB, %ax
        xor %dx, %dx                    # the largest free block seen
1:      mov %ax, %fs
        call is_mcb
        jne arena_broken
        cmpw $0, %fs:MCB_OWNER
        jne 2f
        call join_free_blocks
        mov %fs:MCB_SIZE, %ax
        cmp %bx, %ax
        jae 3f
        cmp %dx, %ax
        jbe 2f
        mov %ax, %dx
2:      cmpb $'Z', %fs:MCB_TYPE
        je 4f
        call next_mcb
        jmp 1b
3:      call split_block
        movw $PROGRAM_SEGMENT, %fs:MCB_OWNER
        mov %fs, %ax
        inc %ax
        mov %ax, SAVED_AX(%bp)
        jmp dos_return
4:      mov %dx, SAVED_BX(%bp)
        mov $ERROR_NO_MEMORY, %ax
        jmp dos_error

# 49h: ES = the block's segment.
dos_free:
        mov %es, %ax
        dec %ax
        mov %ax, %fs
        call is_mcb
        jne bad_block
        movw $0, %fs:MCB_OWNER
        jmp dos_return

# 4Ah: ES = the block's segment, BX = its new size. Growing takes the free blocks that
# follow it; when they are not enough: CF, AX = 8 and BX = the most it can have.
dos_resize:
        mov %es, %ax
        dec %ax
        mov %ax, %fs
        call is_mcb
        jne bad_block
        mov %fs:MCB_SIZE, %dx           # the most this block can become
        cmp %dx, %bx
        jbe 2f
        cmpb $'M', %fs:MCB_TYPE
        jne 1f
        push %fs
        call next_mcb
        mov %ax, %fs
        cmpw $0, %fs:MCB_OWNER
        jne 5f
        call join_free_blocks
        mov %fs, %ax
        mov %ax, %gs                    # GS = the free block that follows
        add %fs:MCB_SIZE, %dx
        inc %dx
5:      pop %fs
1:      cmp %dx, %bx
        ja 3f
        mov %gs:MCB_TYPE, %al           # join the free block that follows
        mov %al, %fs:MCB_TYPE
        mov %dx, %fs:MCB_SIZE
2:      call split_block
        jmp dos_return
3:      mov %dx, SAVED_BX(%bp)
        mov $ERROR_NO_MEMORY, %ax
        jmp dos_error

bad_block:
        mov $ERROR_BAD_BLOCK, %ax
        jmp dos_error
arena_broken:
        mov $ERROR_ARENA_BROKEN, %ax
        jmp dos_error

# ZF set when FS is a memory control block.
is_mcb:
        cmpb $'M', %fs:MCB_TYPE
        je 1f
        cmpb $'Z', %fs:MCB_TYPE
1:      ret

# AX = the MCB after the one at FS.
next_mcb:
        mov %fs, %ax
        add %fs:MCB_SIZE, %ax
        inc %ax
        ret

# FS = a free block: the free blocks right after it become part of it.
join_free_blocks:
1:      cmpb $'M', %fs:MCB_TYPE
        jne 2f
        call next_mcb
        mov %ax, %gs
        cmpw $0, %gs:MCB_OWNER
        jne 2f
        mov %gs:MCB_SIZE, %ax
        inc %ax
        add %ax, %fs:MCB_SIZE
        mov %gs:MCB_TYPE, %al
        mov %al, %fs:MCB_TYPE
        jmp 1b
2:      ret

# FS = a block of at least BX paragraphs: what lies beyond BX becomes a free block.
split_block:
        mov %fs:MCB_SIZE, %ax
        sub %bx, %ax
        jbe 1f
        dec %ax                         # the new block's MCB takes one paragraph
        mov %fs, %cx
        add %bx, %cx
        inc %cx
        mov %cx, %gs
        mov %fs:MCB_TYPE, %cl
        mov %cl, %gs:MCB_TYPE
        movw $0, %gs:MCB_OWNER
        mov %ax, %gs:MCB_SIZE
        movb $'M', %fs:MCB_TYPE
        mov %bx, %fs:MCB_SIZE
1:      ret

