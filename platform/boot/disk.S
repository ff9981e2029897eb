/*
 * Disk reads through the BIOS (int 13h). A hard disk is read with the extended read
 * (function 42h) in one call. A floppy has no extended read: it is read by cylinder,
 * head and sector (function 02h) with the geometry of a 1.44 MB disk, a track at a time,
 * and a failed read is tried again after a reset of the drive (function 00h), as a
 * floppy needs while its motor comes up to speed.
 *
 * No read crosses a 64 KB boundary of physical memory, which a floppy's DMA cannot: the
 * loader's sectors go from 7E00h, the program's 127 at most from 10100h, below 20000h.
 */
        .set SECTORS_PER_TRACK, 18
        .set HEADS, 2
        .set CYLINDERS, 80
        .set FLOPPY_TRIES, 4

        # A disk address packet, as the extended read takes it; a floppy read takes the
        # same fields and moves them on as it goes.
        .set PACKET_SECTORS, 2
        .set PACKET_SEGMENT, 6
        .set PACKET_FIRST, 8            # the first sector's number from the disk's start

# Reads what the disk address packet at SI asks for from the boot drive.
read_disk:
        testb $0x80, boot_drive         # drives from 80h are hard disks
        jz read_floppy
        mov $0x42, %ah
        mov boot_drive, %dl
        int $0x13
        jc disk_failed
        ret

read_floppy:
        push %es
1:      cmpw $0, PACKET_SECTORS(%si)
        je 6f
        mov $FLOPPY_TRIES, %bp
2:      mov PACKET_FIRST(%si), %ax
        xor %dx, %dx
        mov $SECTORS_PER_TRACK, %di
        div %di                         # AX = the track, DX = the sector's place on it
        sub %dx, %di                    # DI = the sectors to the track's end, at most
        cmp PACKET_SECTORS(%si), %di    # those asked for
        jbe 3f
        mov PACKET_SECTORS(%si), %di
3:      mov %dl, %cl
        inc %cl                         # sectors are numbered from 1
        mov %al, %dh
        and $1, %dh                     # the head: tracks alternate between the sides
        shr $1, %al
        mov %al, %ch                    # the cylinder
        mov boot_drive, %dl
        les 4(%si), %bx                 # the packet's offset, then its segment
        mov %di, %ax
        mov $0x02, %ah
        int $0x13
        jnc 5f
        dec %bp
        jz disk_failed
        xor %ah, %ah                    # reset the drive, then read the track again
        mov boot_drive, %dl
        int $0x13
        jmp 2b
5:      sub %di, PACKET_SECTORS(%si)
        add %di, PACKET_FIRST(%si)
        shl $5, %di                     # sectors to paragraphs
        add %di, PACKET_SEGMENT(%si)
        jmp 1b
6:      pop %es
        ret

# AH = the BIOS's status, SI = the request that failed: reports the status and the
# request's first sector, and stops.
disk_failed:
        mov %ah, %al
        mov $2, %cx
        mov $disk_status_end, %di
        call put_hex
        mov PACKET_FIRST(%si), %ax
        mov $4, %cx
        mov $disk_sector_end, %di
        call put_hex
        mov $msg_disk, %si
        jmp fail
