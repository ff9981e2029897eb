/*
 * A boot loader that stands in for DOS on a bare PC with a BIOS, so that a .COM program
 * runs with no DOS installed: from a 1.44 MB floppy (or a USB stick booted as one), or
 * from a hard disk.
 *
 * Disk image: sector 0 is the boot sector (boot_sector.S), the rest of the loader follows
 * it, then the program (1 to 127 sectors). The image tool (boot-image) fills in the
 * records at the end of the boot sector: the program's length, the memory limit, the
 * program's CRC-32 and the loader's.
 *
 * The boot sector checks the loader's sectors it read against their CRC-32. The loader
 * loads the program to PROGRAM_SEGMENT:0100 (disk.S), checks it against its length and
 * its CRC-32 before anything runs it, builds its PSP, gives it
 * all memory up to the top (one memory control block chain, as DOS keeps it: memory.S)
 * and serves, on int 21h, the calls the DOS platform layer makes (dos_services.S): 09h,
 * 0Ch, 25h/35h, 48h/49h/4Ah, 3Ch/40h/3Eh (one file, whose bytes go to the debug port
 * 0xE9), 00h/4Ch and int 20h. Any other call is reported on the debug port and stops the
 * machine.
 *
 * After the exit it writes one line to the debug port (exit_report.S):
 *   boot: exit=C vector8=SSSS:OOOO vector8_at_start=SSSS:OOOO divisor=N divisor_at_start=N [file=NAME]
 * and halts, leaving the screen as the program left it. A damaged image or a failed read
 * is reported instead, on the debug port and the screen, before the machine halts:
 *   boot: the loader is damaged (its CRC-32 is XXXXXXXX, not XXXXXXXX)
 *   boot: the program is damaged (its CRC-32 is XXXXXXXX, not XXXXXXXX)
 *   boot: disk read failed (status XXh at sector XXXXh)
 */
        .code16
        .text
        .globl _start

        .set PROGRAM_SEGMENT, 0x1000    # the PSP; the program starts at offset 0x100
        .set FIRST_MCB, PROGRAM_SEGMENT - 1
        .set STACK_TOP, 0x7C00          # the loader's stack, below the boot sector
        .set DEBUG_PORT, 0xE9
        .set MAX_PROGRAM_SECTORS, 127   # the most one extended read is sure to take

        .include "boot_sector.S"

/* ---- loader --------------------------------------------------------------------- */

loader_main:
        mov 8 * 4, %eax
        mov %eax, start_vector8
        call measure_divisor
        mov %eax, start_divisor

        call find_memory_top
        call load_program
        call check_program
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

# Reads as many sectors as the program's length in bytes fills.
load_program:
        mov program_length, %ax
        dec %ax
        cmp $MAX_PROGRAM_SECTORS * 512 - 1, %ax
        ja 1f
        shr $9, %ax
        inc %ax
        mov %ax, program_request + 2
        mov $program_request, %si
        jmp read_disk
1:      mov $msg_program_damaged, %si
        call say
        mov $msg_length, %si
        jmp fail

# The program's bytes against the CRC-32 the image records of them.
check_program:
        mov $PROGRAM_SEGMENT, %ax
        mov %ax, %es
        mov $0x100, %si
        mov program_length, %cx
        mov program_crc32, %edx
        mov $msg_program_damaged, %bx
        call check_crc
        xor %ax, %ax
        mov %ax, %es
        ret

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

        .include "exit_report.S"
        .include "dos_services.S"
        .include "memory.S"

/* ---- data ----------------------------------------------------------------------- */

msg_memory:
        .asciz "boot: the memory limit leaves the program less than 64 KB\r\n"
msg_program_damaged:
        .asciz "boot: the program is damaged"
msg_length:
        .asciz " (its length is not 1 to 65024 bytes)\r\n"

        .balign 4
program_request:                        # the program, behind the loader
        .byte 16, 0
        .word 0
        .word 0x0100, PROGRAM_SEGMENT
        .quad LOADER_SECTORS

memory_top:             .word 0

        .balign 512
loader_end:
        .set LOADER_SECTORS, (loader_end - _start) / 512
