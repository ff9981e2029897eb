/*
 * A boot loader that stands in for DOS on a bare PC, so that a .COM program runs on a
 * second machine (QEMU's PC with its own BIOS) without any DOS installed.
 *
 * Disk image: sector 0 is this boot sector, the rest of the loader follows it, then the
 * program (1 to 127 sectors, read in one extended read). The image tool fills in the
 * program's sector count and the memory limit at the end of the boot sector.
 *
 * The loader loads the program to PROGRAM_SEGMENT:0100, builds its PSP, gives it all
 * memory up to the top (one memory control block chain, as DOS keeps it) and serves, on
 * int 21h, the calls the DOS platform layer makes: 09h (console string through the BIOS
 * teletype with BX = 7, as DOS's console output does), 0Ch (keyboard flush), 25h/35h
 * (vectors), 48h/49h/4Ah (memory), 3Ch/40h/3Eh (one file, whose bytes go to the debug
 * port 0xE9), 00h/4Ch and int 20h (exit). Any other call is reported on the debug port
 * and stops the machine.
 *
 * After the exit it writes one line to the debug port:
 *   boot: exit=C vector8=SSSS:OOOO vector8_at_start=SSSS:OOOO divisor=N divisor_at_start=N [file=NAME]
 * and halts, leaving the screen as the program left it.
 */
        .code16
        .text
        .globl _start

        .set PROGRAM_SEGMENT, 0x1000    # the PSP; the program starts at offset 0x100
        .set FIRST_MCB, PROGRAM_SEGMENT - 1
        .set STACK_TOP, 0x7C00          # the loader's stack, below the boot sector
        .set DEBUG_PORT, 0xE9
        .set FILE_HANDLE, 5             # the first handle DOS gives a program
        .set MAX_PROGRAM_SECTORS, 127   # the most one extended read is sure to take
        .set FILE_NAME_MAX, 12          # an 8.3 name

        # Memory control block: a paragraph before each block.
        .set MCB_TYPE, 0                # 'M', or 'Z' for the last block
        .set MCB_OWNER, 1               # the owner's PSP, 0 when free
        .set MCB_SIZE, 3                # paragraphs, not counting the MCB itself

        # The caller's registers as the DOS call handler saves them (pushal after the
        # segment registers), addressed through BP.
        .set SAVED_BX, 16
        .set SAVED_DX, 20
        .set SAVED_CX, 24
        .set SAVED_AX, 28
        .set SAVED_ES, 36

        # DOS error codes
        .set ERROR_TOO_MANY_FILES, 4
        .set ERROR_BAD_HANDLE, 6
        .set ERROR_ARENA_BROKEN, 7
        .set ERROR_NO_MEMORY, 8
        .set ERROR_BAD_BLOCK, 9

/* ---- boot sector ---------------------------------------------------------------- */

_start:
        ljmp $0, $boot                  # CS = 0 whatever the BIOS jumped with
boot:
        cli
        xor %ax, %ax
        mov %ax, %ds
        mov %ax, %es
        mov %ax, %ss
        mov $STACK_TOP, %sp
        sti
        cld
        mov %dl, boot_drive
        mov $loader_request, %si
        call read_disk
        jmp loader_main

# Reads what the disk address packet at SI asks for, with the BIOS's extended read.
read_disk:
        mov $0x42, %ah
        mov boot_drive, %dl
        int $0x13
        jc 1f
        ret
1:      mov $msg_disk, %si
        # fall through

# Shows the message at SI on the debug port and the screen, and stops the machine.
fail:
        push %si
        call debug_string
        pop %si
1:      lodsb
        test %al, %al
        jz halt
        mov $0x0E, %ah
        mov $0x0007, %bx
        int $0x10
        jmp 1b
halt:
        cli
1:      hlt
        jmp 1b

# Writes the zero-terminated string at DS:SI to the debug port.
debug_string:
1:      lodsb
        test %al, %al
        jz 2f
        out %al, $DEBUG_PORT
        jmp 1b
2:      ret

boot_drive:
        .byte 0
msg_disk:
        .asciz "boot: disk read failed\r\n"

        .balign 4
loader_request:                         # the loader's own sectors after this one
        .byte 16, 0
        .word LOADER_SECTORS - 1
        .word 0x7E00, 0
        .quad 1

        .org 0x1F0
program_sectors:                        # set by the image tool
        .word 0
memory_limit_kb:                        # set by the image tool; 0: all there is
        .word 0
        .org 0x1FE
        .word 0xAA55

/* ---- loader --------------------------------------------------------------------- */

loader_main:
        mov 8 * 4, %eax
        mov %eax, start_vector8
        call measure_divisor
        mov %eax, start_divisor

        call find_memory_top
        call load_program
        call build_psp
        call build_arena

        cli
        movw $program_terminate, 0x20 * 4
        movw $0, 0x20 * 4 + 2
        movw $dos_call, 0x21 * 4
        movw $0, 0x21 * 4 + 2

        # A .COM starts with every segment register at its PSP and SP at the top of the
        # segment, below a zero word, so that a near return reaches the int 20h at PSP:0.
        mov $PROGRAM_SEGMENT, %ax
        mov %ax, %ds
        mov %ax, %es
        mov %ax, %ss
        mov $0xFFFE, %sp
        movw $0, 0xFFFE
        pushw $0x0202                   # flags: interrupts enabled
        pushw $PROGRAM_SEGMENT
        pushw $0x0100
        xor %eax, %eax
        xor %ebx, %ebx
        xor %ecx, %ecx
        xor %edx, %edx
        xor %esi, %esi
        xor %edi, %edi
        xor %ebp, %ebp
        iret

# memory_top = the conventional memory the BIOS reports, or the limit when lower.
find_memory_top:
        int $0x12                       # AX = kilobytes of conventional memory
        mov memory_limit_kb, %bx
        test %bx, %bx
        jz 1f
        cmp %ax, %bx
        jae 1f
        mov %bx, %ax
1:      shl $6, %ax                     # kilobytes to paragraphs
        mov %ax, memory_top
        cmp $PROGRAM_SEGMENT + 0x1000, %ax
        jb 2f
        ret
2:      mov $msg_memory, %si
        jmp fail

load_program:
        mov program_sectors, %ax
        test %ax, %ax
        jz 1f
        cmp $MAX_PROGRAM_SECTORS, %ax
        ja 1f
        mov %ax, program_request + 2
        mov $program_request, %si
        jmp read_disk
1:      mov $msg_size, %si
        jmp fail

# The PSP: int 20h at offset 0, the top of memory at 2, an empty command tail at 80h.
build_psp:
        push %es
        mov $PROGRAM_SEGMENT, %ax
        mov %ax, %es
        xor %di, %di
        xor %ax, %ax
        mov $0x80, %cx
        rep stosw
        movw $0x20CD, %es:0
        mov memory_top, %ax
        mov %ax, %es:2
        movb $0x0D, %es:0x81
        pop %es
        ret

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

/* ---- the program's exit --------------------------------------------------------- */

program_terminate:                      # int 20h
        xor %al, %al
        # fall through

# AL = exit code. Reports the exit and the state of the timer, then stops.
program_exit:
        cli
        xor %bx, %bx
        mov %bx, %ds
        mov %bx, %es
        mov %bx, %ss
        mov $STACK_TOP, %sp
        cld
        mov %al, exit_code
        call measure_divisor
        mov %eax, %ebx

        mov $msg_exit, %si
        call debug_string
        movzbl exit_code, %eax
        call debug_decimal
        mov $msg_vector8, %si
        call debug_string
        mov 8 * 4, %eax
        call debug_vector
        mov $msg_vector8_start, %si
        call debug_string
        mov start_vector8, %eax
        call debug_vector
        mov $msg_divisor, %si
        call debug_string
        mov %ebx, %eax
        call debug_divisor
        mov $msg_divisor_start, %si
        call debug_string
        mov start_divisor, %eax
        call debug_divisor
        cmpb $0, file_name
        je 1f
        mov $msg_file, %si
        call debug_string
        mov $file_name, %si
        call debug_string
1:      mov $'\n', %al
        out %al, $DEBUG_PORT
        jmp halt

/* ---- the timer's divisor ------------------------------------------------------------
 * The divisor channel 0 was loaded with cannot be read back, so it is measured: channel 2
 * (gated on, speaker off) counts the same input clock down from 65536 as a reference, and
 * the read-back command latches both counts at once. Channel 0 counts down by a step of 1
 * a clock in mode 2 and 2 in mode 3, and rises by the divisor N at each reload (twice a
 * period in mode 3), so over K reloads between two samples E clocks apart,
 * K × N = after − before + step × E. A count of 0 stands for 65536. QEMU runs each
 * channel on a clock phase of its own, so E can be one clock off; over K = 8 reloads
 * that is at most a quarter, and the nearest whole number is N exactly. (A real 8254 in
 * mode 3 with an odd divisor reloads N − 1 and would read one less.) Two samples are a few
 * clocks apart; a wider gap (a virtual machine whose processor was held up while its
 * clock ran on) could hide a reload, so the count starts over after one.
 * Returns N in EAX, or 0 when channel 0 is not in mode 2 or 3, not read low byte then high
 * byte, or does not reload K times in a row within about a second.
 */
        .set DIVISOR_RELOADS, 8                 # K; a power of two
        .set DIVISOR_TIMEOUT, 16 * 65536        # input clocks
        .set DIVISOR_GAP, 4096                  # input clocks between samples at most
        .set SAMPLE_DELAY, 1000                 # loop turns between samples: port reads
                                                # are slow in QEMU with -icount

measure_divisor:
        pushf
        cli
        push %ebx
        push %ecx
        push %edx
        push %esi
        push %edi
        mov $0xE2, %al                  # read-back: status of channel 0
        out %al, $0x43
        in $0x40, %al
        mov %al, %ah
        and $0x30, %ah                  # access: low byte then high byte
        cmp $0x30, %ah
        jne 8f
        shr $1, %al
        and $3, %al                     # modes 2 and 6 → 2, 3 and 7 → 3
        cmp $2, %al
        jb 8f
        dec %al
        mov %al, divisor_step

        in $0x61, %al
        mov %al, port61
        and $0xFC, %al                  # speaker data off
        or $0x01, %al                   # channel 2 gate on
        out %al, $0x61
        mov $0xB4, %al                  # channel 2: low/high byte, mode 2, binary
        out %al, $0x43
        xor %al, %al
        out %al, $0x42
        out %al, $0x42

        xor %bx, %bx                    # reloads seen
        xor %esi, %esi                  # clocks since the first reload
        xor %edi, %edi                  # clocks in all, for the timeout
        call latch_counts
        mov %ecx, previous_count0
        mov %ax, previous_count2
1:      mov $SAMPLE_DELAY, %ax
12:     dec %ax
        jnz 12b
        call latch_counts
        mov previous_count2, %dx
        sub %ax, %dx                    # channel 2 counts down
        mov %ax, previous_count2
        movzwl %dx, %edx
        add %edx, %esi
        add %edx, %edi
        cmp $DIVISOR_TIMEOUT, %edi
        ja 7f
        cmp $DIVISOR_GAP, %edx
        jb 11f
        xor %bx, %bx                    # start over
11:     cmp previous_count0, %ecx
        mov %ecx, previous_count0
        jbe 1b
        inc %bx                         # a reload
        cmp $1, %bx
        jne 2f
        mov %ecx, first_reload_count
        xor %esi, %esi
        jmp 1b
2:      cmp $DIVISOR_RELOADS + 1, %bx
        jb 1b
        mov %esi, %eax
        cmpb $2, divisor_step
        jne 3f
        shl $1, %eax
3:      add %ecx, %eax
        sub first_reload_count, %eax
        add $DIVISOR_RELOADS / 2, %eax
        shr $3, %eax                    # / DIVISOR_RELOADS
        jmp 9f
7:      xor %eax, %eax
9:      mov %eax, %edx
        mov port61, %al
        out %al, $0x61
        mov %edx, %eax
        jmp 10f
8:      xor %eax, %eax
10:     pop %edi
        pop %esi
        pop %edx
        pop %ecx
        pop %ebx
        popf
        ret

# ECX = channel 0's count (1 to 65536), AX = channel 2's, latched on the same clock.
latch_counts:
        mov $0xDA, %al                  # read-back: counts of channels 0 and 2
        out %al, $0x43
        xor %ecx, %ecx
        in $0x40, %al
        mov %al, %cl
        in $0x40, %al
        mov %al, %ch
        test %ecx, %ecx
        jnz 1f
        mov $0x10000, %ecx
1:      in $0x42, %al
        mov %al, %ah
        in $0x42, %al
        xchg %al, %ah
        ret

/* ---- debug port output ---------------------------------------------------------- */

# EAX = segment:offset (segment in the high word).
debug_vector:
        push %eax
        shr $16, %eax
        call debug_hex16
        mov $':', %al
        out %al, $DEBUG_PORT
        pop %eax
        jmp debug_hex16

# EAX = a divisor measured, or 0: "none".
debug_divisor:
        test %eax, %eax
        jnz debug_decimal
        mov $msg_none, %si
        jmp debug_string

debug_hex16:                            # AX, four hex digits
        push %cx
        mov $4, %cx
1:      rol $4, %ax
        push %ax
        and $0x0F, %al
        add $'0', %al
        cmp $'9', %al
        jbe 2f
        add $'A' - '9' - 1, %al
2:      out %al, $DEBUG_PORT
        pop %ax
        loop 1b
        pop %cx
        ret

debug_decimal:                          # EAX, unsigned
        push %ebx
        push %ecx
        push %edx
        mov $10, %ebx
        xor %cx, %cx
1:      xor %edx, %edx
        div %ebx
        push %dx
        inc %cx
        test %eax, %eax
        jnz 1b
2:      pop %ax
        add $'0', %al
        out %al, $DEBUG_PORT
        loop 2b
        pop %edx
        pop %ecx
        pop %ebx
        ret

/* ---- int 21h ---------------------------------------------------------------------
 * Runs on the loader's own stack, as DOS runs on its own, with interrupts enabled; the
 * caller's registers (all 32 bits) are kept on it and given back, changed only where a
 * call returns something. CF is returned in the caller's flags.
 */
dos_call:
        mov %ax, %cs:caller_ax
        mov %ss, %cs:caller_ss
        mov %sp, %cs:caller_sp
        xor %ax, %ax
        mov %ax, %ss
        mov $STACK_TOP, %sp
        mov %cs:caller_ax, %ax
        sti
        cld
        push %ds
        push %es
        push %fs
        push %gs
        pushal
        mov %sp, %bp
        movb $0, %cs:carry
        cmp $0x09, %ah
        je dos_print
        cmp $0x0C, %ah
        je dos_flush_keyboard
        cmp $0x25, %ah
        je dos_set_vector
        cmp $0x35, %ah
        je dos_get_vector
        cmp $0x3C, %ah
        je dos_create
        cmp $0x3E, %ah
        je dos_close
        cmp $0x40, %ah
        je dos_write
        cmp $0x48, %ah
        je dos_allocate
        cmp $0x49, %ah
        je dos_free
        cmp $0x4A, %ah
        je dos_resize
        cmp $0x4C, %ah
        je program_exit
        test %ah, %ah
        jz program_terminate
        jmp dos_unsupported

dos_error:                              # AX = the DOS error code
        mov %ax, SAVED_AX(%bp)
        movb $1, %cs:carry
dos_return:
        popal
        pop %gs
        pop %fs
        pop %es
        pop %ds
        cli
        mov %cs:caller_ss, %ss
        mov %cs:caller_sp, %sp
        push %bp
        mov %sp, %bp
        andw $0xFFFE, 6(%bp)            # the caller's flags, above BP, IP and CS
        cmpb $0, %cs:carry
        je 1f
        orw $1, 6(%bp)
1:      pop %bp
        iret

# Reports the call with the caller's address and stops the machine.
dos_unsupported:
        xor %bx, %bx
        mov %bx, %ds
        mov $msg_unsupported, %si
        call debug_string
        mov caller_ax, %ax
        call debug_hex16
        mov $msg_at, %si
        call debug_string
        les caller_sp, %bx
        mov %es:2(%bx), %ax
        call debug_hex16
        mov $':', %al
        out %al, $DEBUG_PORT
        mov %es:(%bx), %ax
        sub $2, %ax                     # back over the int 21h
        call debug_hex16
        mov $msg_line_end, %si
        jmp fail

# 09h: DS:DX = a string ending in '$'. Each character goes through the BIOS teletype in
# colour 7 on page 0, as DOS's console output hands it over. Returns AL = '$'.
dos_print:
        mov %dx, %si
1:      lodsb
        cmp $'$', %al
        je 2f
        push %si
        mov $0x0E, %ah
        mov $0x0007, %bx
        int $0x10
        pop %si
        jmp 1b
2:      movb $'$', SAVED_AX(%bp)
        jmp dos_return

# 0Ch with AL = 0: empties the BIOS keyboard buffer; calls no input function after it.
dos_flush_keyboard:
        test %al, %al
        jnz dos_unsupported
1:      mov $0x01, %ah
        int $0x16
        jz 2f
        xor %ah, %ah
        int $0x16
        jmp 1b
2:      movb $0, SAVED_AX(%bp)
        jmp dos_return

# 25h: vector AL = DS:DX.
dos_set_vector:
        movzbw %al, %bx
        shl $2, %bx
        xor %cx, %cx
        mov %cx, %es
        pushf
        cli
        mov %dx, %es:(%bx)
        mov %ds, %es:2(%bx)
        popf
        jmp dos_return

# 35h: ES:BX = vector AL.
dos_get_vector:
        movzbw %al, %bx
        shl $2, %bx
        xor %cx, %cx
        mov %cx, %es
        mov %es:(%bx), %ax
        mov %ax, SAVED_BX(%bp)
        mov %es:2(%bx), %ax
        mov %ax, SAVED_ES(%bp)
        jmp dos_return

/* ---- the one file: its bytes go to the debug port ------------------------------- */

# 3Ch: DS:DX = the name. Returns AX = the handle; the name is kept for the exit report.
dos_create:
        cmpb $0, %cs:file_open
        je 1f
        mov $ERROR_TOO_MANY_FILES, %ax
        jmp dos_error
1:      movb $1, %cs:file_open
        mov %dx, %si
        xor %ax, %ax
        mov %ax, %es
        mov $file_name, %di
        mov $FILE_NAME_MAX, %cx
2:      lodsb
        test %al, %al
        jz 3f
        stosb
        loop 2b
3:      movb $0, %es:(%di)
        movw $FILE_HANDLE, SAVED_AX(%bp)
        jmp dos_return

# 40h: BX = handle, CX = bytes at DS:DX. Returns AX = the bytes written.
dos_write:
        call check_handle
        mov %cx, SAVED_AX(%bp)
        mov %dx, %si
        mov $DEBUG_PORT, %dx
        rep outsb
        jmp dos_return

# 3Eh: BX = handle.
dos_close:
        call check_handle
        movb $0, %cs:file_open
        jmp dos_return

# Returns when BX is the open file's handle; fails the call otherwise.
check_handle:
        cmp $FILE_HANDLE, %bx
        jne 1f
        cmpb $0, %cs:file_open
        je 1f
        ret
1:      add $2, %sp
        mov $ERROR_BAD_HANDLE, %ax
        jmp dos_error

/* ---- memory: a chain of memory control blocks from FIRST_MCB to the top ----------- */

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

/* ---- data ----------------------------------------------------------------------- */

msg_memory:
        .asciz "boot: the memory limit leaves the program less than 64 KB\r\n"
msg_size:
        .asciz "boot: the program must be 1 to 127 sectors\r\n"
msg_unsupported:
        .asciz "boot: unsupported int 21h call AX="
msg_at:
        .asciz " at "
msg_line_end:
        .asciz "\r\n"
msg_exit:
        .asciz "boot: exit="
msg_vector8:
        .asciz " vector8="
msg_vector8_start:
        .asciz " vector8_at_start="
msg_divisor:
        .asciz " divisor="
msg_divisor_start:
        .asciz " divisor_at_start="
msg_file:
        .asciz " file="
msg_none:
        .asciz "none"

        .balign 4
program_request:                        # the program, behind the loader
        .byte 16, 0
        .word 0
        .word 0x0100, PROGRAM_SEGMENT
        .quad LOADER_SECTORS

start_vector8:          .long 0
start_divisor:          .long 0
first_reload_count:     .long 0
previous_count0:        .long 0
previous_count2:        .word 0
divisor_step:           .byte 0
port61:                 .byte 0
memory_top:             .word 0
caller_ax:              .word 0
caller_sp:              .word 0         # caller_sp, caller_ss: a far pointer for les
caller_ss:              .word 0
carry:                  .byte 0
exit_code:              .byte 0
file_open:              .byte 0
file_name:              .fill FILE_NAME_MAX + 1, 1, 0

        .balign 512
loader_end:
        .set LOADER_SECTORS, (loader_end - _start) / 512
