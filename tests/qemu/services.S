/*
 * A .COM that calls each DOS service the boot loader serves and writes what came back
 * to its one file, which the loader passes to the debug port. It also leaves vector 8 and
 * the timer's divisor changed, so that the loader's check after the exit has something to
 * find, and it fills all 127 sectors the loader can load, with a mark in the last word.
 */
        .code16
        .text
        .globl _start

# Calls int 21h with AX and BX, then writes "NAME AX BX CF".
.macro dos_call name, ax_value, bx_value
        mov $\ax_value, %ax
        mov $\bx_value, %bx
        int $0x21
        mov $\name, %si
        call put_result
.endm

_start:
        cld
        mov $report, %di

        mov $t_psp, %si
        call put_string
        mov 0x0000, %ax                 # int 20h
        call put_hex16
        mov 0x0002, %ax                 # the top of memory
        call put_space_hex16
        mov 0x0080, %ax                 # the command tail: length 0, CR
        call put_space_hex16
        call put_line_end

        mov $0x09, %ah
        mov $greeting, %dx
        int $0x21
        mov $t_print, %si
        call put_result

        mov $0x05, %ah                  # a key in the BIOS's buffer, to be flushed
        mov $0x1E61, %cx
        int $0x16
        mov $0x0C00, %ax
        int $0x21
        mov %ax, %bx
        mov $0x01, %ah
        int $0x16
        mov %bx, %ax
        setz %bl                        # BL = 1: the buffer is empty
        xor %bh, %bh
        mov $t_flush, %si
        call put_result

        push %ds
        mov $0x1234, %bx
        mov %bx, %ds
        mov $0x2560, %ax
        mov $0x5678, %dx
        int $0x21
        pop %ds
        mov $0x3560, %ax
        int $0x21
        mov %es, %ax
        mov $t_vector, %si
        call put_result

        # Memory, with the top at segment 4000h: the program's block is shrunk to 64 KB,
        # a block is taken after it, freed, and the program's block grows over it.
        dos_call t_shrink, 0x4A00, 0x1000
        dos_call t_allocate, 0x4800, 0x0100
        dos_call t_too_large, 0x4800, 0xFFFF
        dos_call t_grow_blocked, 0x4A00, 0x1001
        mov $0x2001, %ax
        mov %ax, %es
        dos_call t_free, 0x4900, 0
        dos_call t_grow, 0x4A00, 0x1800
        dos_call t_too_large, 0x4800, 0xFFFF
        dos_call t_grow_too_far, 0x4A00, 0xFFFF
        dos_call t_allocate, 0x4800, 0x17FF

        mov $0, %cx
        dos_call t_bad_handle, 0x4000, 7
        mov $file_name, %dx
        dos_call t_create, 0x3C00, 0
        mov $file_name, %dx
        dos_call t_create, 0x3C00, 0

        mov last_word, %ax
        mov $t_last, %si
        call put_result

        # Vector 8 and the divisor, not put back.
        mov $0x2508, %ax
        mov $timer_handler, %dx
        int $0x21
        mov $0x36, %al
        out %al, $0x43
        mov $0x6B, %al
        out %al, $0x40
        mov $0x42, %al
        out %al, $0x40

        mov %di, %cx
        sub $report, %cx
        mov $0x4000, %ax
        mov $5, %bx
        mov $report, %dx
        int $0x21
        mov $0x3E00, %ax
        mov $5, %bx
        int $0x21
        mov $0x4C2A, %ax
        int $0x21

timer_handler:
        push %ax
        mov $0x20, %al
        out %al, $0x20
        pop %ax
        iret

# After a call: writes the name at SI, then AX, BX and the carry flag.
put_result:
        pushf
        push %bx
        push %ax
        push %ds
        pop %es
        call put_string
        pop %ax
        call put_space_hex16
        pop %ax
        call put_space_hex16
        mov $' ', %al
        stosb
        popf
        mov $'0', %al
        adc $0, %al
        stosb
        # fall through
put_line_end:
        mov $'\n', %al
        stosb
        ret

put_string:
1:      lodsb
        test %al, %al
        jz 2f
        stosb
        jmp 1b
2:      ret

put_space_hex16:
        push %ax
        mov $' ', %al
        stosb
        pop %ax
put_hex16:
        mov $4, %cx
1:      rol $4, %ax
        push %ax
        and $0x0F, %al
        add $'0', %al
        cmp $'9', %al
        jbe 2f
        add $'A' - '9' - 1, %al
2:      stosb
        pop %ax
        loop 1b
        ret

greeting:       .ascii "services$"
file_name:      .asciz "SERVICES.TXT"
t_psp:          .asciz "psp "
t_print:        .asciz "print"
t_flush:        .asciz "flush"
t_vector:       .asciz "vector"
t_shrink:       .asciz "shrink"
t_allocate:     .asciz "allocate"
t_too_large:    .asciz "too_large"
t_grow_blocked: .asciz "grow_blocked"
t_free:         .asciz "free"
t_grow:         .asciz "grow"
t_grow_too_far: .asciz "grow_too_far"
t_bad_handle:   .asciz "bad_handle"
t_create:       .asciz "create"
t_last:         .asciz "last"

report:
        .org 127 * 512 - 2
last_word:
        .word 0xBEEF
