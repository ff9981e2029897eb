/*
 * The boot sector: the BIOS loads it to 0000:7C00 and jumps to it with the boot drive in
 * DL. It reads the rest of the loader behind it (disk.S), checks what it read (crc32.S)
 * and goes on there.
 *
 * The image tool fills in the records: the loader's CRC-32 before `boot`; the program's
 * length, the memory limit and the program's CRC-32 at the sector's end. The loader's
 * CRC-32 covers this sector from `boot` to its end, records included, and the loader's
 * sectors after it. It leaves out what lies before `boot`: the parameter block, which
 * some BIOSes write their own geometry into, what changes as the loader is read, and the
 * CRC itself. Damage in the instructions that run before the check goes unreported: the
 * BIOS runs this sector as it is.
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

boot_drive:
        .byte 0
loader_request:                         # the loader's own sectors after this one
        .byte 16, 0
        .word LOADER_SECTORS - 1
        .word 0x7E00, 0
        .quad 1
loader_crc32:                           # set by the image tool
        .long 0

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
        mov $boot, %si                  # the loader as read, against its CRC-32
        mov $loader_end - boot, %cx
        mov loader_crc32, %edx
        mov $msg_loader_damaged, %bx
        call check_crc
        jmp loader_main

        .include "disk.S"
        .include "crc32.S"

/* ---- messages -------------------------------------------------------------------- */

# Shows the message at SI on the debug port and the screen, and stops the machine.
fail:
        call say
halt:
        cli
1:      hlt
        jmp 1b

# Shows the zero-terminated string at DS:SI on the debug port and the screen.
say:
1:      lodsb
        test %al, %al
        jz 2f
        out %al, $DEBUG_PORT
        mov $0x0E, %ah
        mov $0x0007, %bx
        int $0x10
        jmp 1b
2:      ret

# Writes the CX low hex digits of EAX to the CX bytes before DS:DI, the lowest last.
put_hex:
1:      dec %di
        push %ax
        and $0x0F, %al
        add $'0', %al
        cmp $'9', %al
        jbe 2f
        add $'A' - '9' - 1, %al
2:      mov %al, (%di)
        pop %ax
        shr $4, %eax
        loop 1b
        ret

msg_disk:
        .ascii "boot: disk read failed (status XX"
disk_status_end:
        .ascii "h at sector XXXX"
disk_sector_end:
        .asciz "h)\r\n"
msg_loader_damaged:
        .asciz "boot: the loader is damaged"

        # The records, set by the image tool.
program_length:                         # in bytes, 1 to 65024
        .word 0
memory_limit_kb:                        # 0: all there is
        .word 0
program_crc32:
        .long 0
        .org 0x1FE
        .word 0xAA55
