/*
 * The boot sector: the BIOS loads it to 0000:7C00 and jumps to it with the boot drive in
 * DL. It reads the rest of the loader behind it (disk.S) and goes on there. The image
 * tool fills in the two words at 1F0h.
 */

_start:
        jmp boot
        nop
        # A BIOS Parameter Block with the geometry of a 1.44 MB floppy and no file system
        # (no FAT, no root folder), for a BIOS that reads the geometry from here, or that
        # writes its own here as some do when they boot a USB stick as a floppy.
        .ascii "PCBOOT  "                  # the name of what formatted it
        .word 512                       # bytes a sector
        .byte 1                         # sectors a cluster
        .word 1                         # reserved sectors: this one
        .byte 0                         # FATs
        .word 0                         # root folder entries
        .word SECTORS_PER_TRACK * HEADS * CYLINDERS
        .byte 0xF0                      # media: a 3.5" floppy
        .word 0                         # sectors a FAT
        .word SECTORS_PER_TRACK
        .word HEADS
        .long 0                         # hidden sectors
        .long 0                         # sectors, when over 65535
        .byte 0                         # the drive number
        .byte 0
        .byte 0x29                      # the three fields below are there
        .long 0                         # volume serial number
        .ascii "NO NAME    "
        .ascii "        "               # no file system

boot:
        ljmp $0, $1f                    # CS = 0 whatever the BIOS jumped with
1:      cli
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

        .include "disk.S"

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
