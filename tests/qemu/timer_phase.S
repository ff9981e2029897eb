/*
 * A .COM that sets the timer as intro does (channel 0, mode 3, an odd divisor) and ends
 * a chosen number of input clocks after one of channel 0's reloads: the word at the end
 * of the file, which a test sets. So the loader's measurement after the exit samples the
 * count at a phase of the test's choosing.
 */
        .code16
        .text
        .globl _start

        .set DIVISOR, 17003

_start:
        cli
        mov $0x36, %al                  # channel 0: low/high byte, mode 3, binary
        out %al, $0x43
        mov $DIVISOR & 0xFF, %al
        out %al, $0x40
        mov $DIVISOR >> 8, %al
        out %al, $0x40
        call read_count
1:      mov %ax, %bx                    # a reload: the count rises
        call read_count
        cmp %bx, %ax
        jbe 1b
        mov $DIVISOR, %dx               # mode 3 counts down by 2 a clock
        sub phase_clocks, %dx
        sub phase_clocks, %dx
2:      call read_count
        cmp %dx, %ax
        ja 2b
        int $0x20

# AX = channel 0's count.
read_count:
        xor %al, %al                    # latch channel 0's count
        out %al, $0x43
        in $0x40, %al
        mov %al, %ah
        in $0x40, %al
        xchg %al, %ah
        ret

phase_clocks:
        .word 0
