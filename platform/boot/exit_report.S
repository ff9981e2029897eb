/*
 * The program's exit (int 20h, int 21h functions 00h and 4Ch): the report on the debug
 * port of its exit code, vector 8 and the timer's divisor, each beside what the loader
 * found before the program started; then the machine halts with the screen as it is.
 */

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
 * K × N = after − before + step × E. A count of 0 is taken as 0, the end of a count,
 * not as 65536: Bochs shows 0 for a clock before each reload in mode 3, which read as
 * 65536 looked like the reload itself and, at the first or the last of the K + 1, put
 * the sum 65536 − N off; a divisor of 65536 comes out the same either way, its reload
 * seen one sample later. QEMU runs each channel on a clock phase of its own, so E can
 * be one clock off; over K = 8 reloads that is at most a quarter, and the nearest whole
 * number is N exactly. (A real 8254 in mode 3 with an odd divisor reloads N − 1 and would
 * read one less.) Two samples are a few clocks apart; a wider gap (a virtual machine whose
 * processor was held up while its clock ran on) could hide a reload, so the count starts
 * over after one.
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

# ECX = channel 0's count (0 to 65535), AX = channel 2's, latched on the same clock.
latch_counts:
        mov $0xDA, %al                  # read-back: counts of channels 0 and 2
        out %al, $0x43
        xor %ecx, %ecx
        in $0x40, %al
        mov %al, %cl
        in $0x40, %al
        mov %al, %ch
        in $0x42, %al
        mov %al, %ah
        in $0x42, %al
        xchg %al, %ah
        ret

/* ---- debug port output ---------------------------------------------------------- */

# Writes the zero-terminated string at DS:SI.
debug_string:
1:      lodsb
        test %al, %al
        jz 2f
        out %al, $DEBUG_PORT
        jmp 1b
2:      ret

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
        pushal
        mov $4, %cx
        mov $hex16_end, %di
        call put_hex
        mov %di, %si
        call debug_string
        popal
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
        .ascii "XXXX"                   # debug_hex16's digits
hex16_end:
        .byte 0

        .balign 4
start_vector8:          .long 0
start_divisor:          .long 0
first_reload_count:     .long 0
previous_count0:        .long 0
previous_count2:        .word 0
divisor_step:           .byte 0
port61:                 .byte 0
exit_code:              .byte 0
