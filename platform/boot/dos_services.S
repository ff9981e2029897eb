/*
 * The DOS services the loader stands in for, on int 21h: the console string (09h), the
 * keyboard flush (0Ch), the interrupt vectors (25h, 35h), one file whose bytes go to the
 * debug port (3Ch, 40h, 3Eh), memory (48h, 49h, 4Ah: memory.S) and the exit (00h, 4Ch).
 */
        .set FILE_HANDLE, 5             # the first handle DOS gives a program
        .set FILE_NAME_MAX, 12          # an 8.3 name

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

msg_unsupported:
        .asciz "boot: unsupported int 21h call AX="
msg_at:
        .asciz " at "
msg_line_end:
        .asciz "\r\n"

caller_ax:              .word 0
caller_sp:              .word 0         # caller_sp, caller_ss: a far pointer for les
caller_ss:              .word 0
carry:                  .byte 0
file_open:              .byte 0
file_name:              .fill FILE_NAME_MAX + 1, 1, 0
