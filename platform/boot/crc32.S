/*
 * The CRC-32 that the image tool records of the loader and of the program (IEEE 802.3's,
 * as zlib and gzip compute it: reflected, polynomial 04C11DB7h, started at FFFFFFFFh and
 * complemented at the end), computed a bit at a time: a few bytes of code, and on a 386
 * about 150 clocks a byte (0.6 s at 16 MHz for the largest program, 127 sectors).
 */
        .set CRC32_POLYNOMIAL, 0xEDB88320       # 04C11DB7h reflected

# Checks the CX bytes (1 to 65535) at ES:SI against EDX, the CRC-32 the image records
# of them. Returns when the two agree; otherwise reports both after the message at BX,
# which names the bytes ("boot: the loader is damaged"), and stops.
check_crc:
        or $-1, %eax
1:      xor %es:(%si), %al
        inc %si
        mov $8, %di
2:      shr $1, %eax
        jnc 3f
        xor $CRC32_POLYNOMIAL, %eax
3:      dec %di
        jnz 2b
        loop 1b
        not %eax
        cmp %edx, %eax
        jne 4f
        ret
4:      mov $8, %cl                     # CX is 0 after each loop
        mov $crc_found_end, %di
        call put_hex
        mov %edx, %eax
        mov $8, %cl
        mov $crc_recorded_end, %di
        call put_hex
        mov %bx, %si
        call say
        mov $msg_crc, %si
        jmp fail

msg_crc:
        .ascii " (its CRC-32 is XXXXXXXX"
crc_found_end:
        .ascii ", not XXXXXXXX"
crc_recorded_end:
        .asciz ")\r\n"
