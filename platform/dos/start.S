// Start-up of a .COM: DOS loads the image at offset 0x100 of the program's segment,
// just past the PSP, with CS = DS = ES = SS and all free memory granted. The compiled
// code is 32-bit code run in real mode (operand- and address-size prefixes), so ESP
// must have a clear upper half and the direction flag must be clear.

    .code16
    .section .text.start, "ax"
    .globl dos_start
dos_start:
    cld
#if !defined(PC_DOS_PACKED)
    // The image, its zeroed data and both stacks must fit in the block DOS granted.
    // (A packed file's stub has made sure of a whole 64 KiB segment already.)
    movw 0x02, %ax                      // PSP: the segment past the block
    movw %cs, %bx
    subw %bx, %ax
    cmpw $__program_paragraphs, %ax
    jb no_memory
#endif

    // Zero .bss (DOS leaves whatever the memory held); in the probe and timing builds,
    // paint both stacks too, so that the probe can read back how deep each one went,
    // and on to the end of the unpacker's page where they end in it (com.ld).
    movw $__bss_start, %di
#if defined(PC_DOS_PROBE) || defined(PC_DOS_TIMING)
    .globl __start_up_paints_stacks
    __start_up_paints_stacks = 1
    movw $__bss_end, %cx
    subw %di, %cx
    xorb %al, %al
    rep stosb
    movw $__paint_end, %cx
    subw %di, %cx
    movb $0xA5, %al
#else
    movw $__bss_end, %cx
    subw %di, %cx
    xorb %al, %al
#endif
    rep stosb

    movl $__main_stack_top, %esp
    movw %cs, handler_stack_pointer + 4

    // main's argc and argv are never read (run_program on DOS takes no arguments), and
    // main never returns (run_program ends the program through DOS): a jump with no
    // arguments pushed is all it takes.
    .section .text.start.enter_main, "ax"
    jmp main

#if !defined(PC_DOS_PACKED)
no_memory:
    movw $no_memory_message, %dx
    movb $0x09, %ah
    int $0x21
    movw $0x4C08, %ax                   // DOS's code for too little memory
    int $0x21

    .section .rodata.start, "a"
no_memory_message:
    .ascii "Not enough memory to run this program.\r\n$"
#endif

// The timer's trampoline: the processor's interrupt entry loads CS:IP only and pushes
// onto whatever stack was in use (the program's, or DOS's or a BIOS's during a
// service). It switches to a stack of its own, keeps every 32-bit register and the
// data segments, loads the program's segments and calls the C++ entry; IRET restores
// the interrupted code's flags, so interrupts stay off throughout.
    .section .text.timer_trampoline, "ax"
    .globl timer_trampoline
timer_trampoline:
    movl %esp, %cs:interrupted_stack_pointer
    movw %ss, %cs:interrupted_stack_pointer + 4
    lssl %cs:handler_stack_pointer, %esp
    pushal
    pushw %ds
    pushw %es
    pushw %fs
    pushw %gs
    movw %cs, %ax
    movw %ax, %ds
    movw %ax, %es
    cld
    calll dos_timer_entry
    popw %gs
    popw %fs
    popw %es
    popw %ds
    popal
    lssl %cs:interrupted_stack_pointer, %esp
    iretw

    .section .data.timer_trampoline, "aw"
    .balign 4
handler_stack_pointer:                  // offset, then segment (set at start-up)
    .long __handler_stack_top
    .word 0
    .balign 4
interrupted_stack_pointer:
    .long 0
    .word 0
