/* A .COM image: one 64 KiB segment shared by code, data and stack, loaded at 0x100
   past the PSP. The file holds code, read-only data and initialised data; .bss and
   the two stacks follow in memory only, zeroed and painted by the start-up code. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(dos_start)

MAIN_STACK_BYTES = DEFINED(MAIN_STACK_BYTES) ? MAIN_STACK_BYTES : 1024;
HANDLER_STACK_BYTES = DEFINED(HANDLER_STACK_BYTES) ? HANDLER_STACK_BYTES : 384;

SECTIONS
{
    . = 0x100;
    .text : {
        KEEP(*(.text.start))
        *(.text .text.*)
    }
    .rodata : { *(.rodata .rodata.*) }
    /* The start-up code runs no static constructors: the programs' state is all
       constant-initialised, and a constructor would be a mistake. */
    .init_array : { KEEP(*(SORT(.init_array.*))) KEEP(*(.init_array)) }
    ASSERT(SIZEOF(.init_array) == 0, "a static constructor would never run: initialise the object as a constant")
    .data : { *(.data .data.*) }
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.*)
        *(COMMON)
        __bss_end = .;
    }
    .stacks (NOLOAD) : ALIGN(16) {
        __stacks_start = .;
        __handler_stack_bottom = .;
        . += HANDLER_STACK_BYTES;
        __handler_stack_top = .;
        __main_stack_bottom = .;
        . += MAIN_STACK_BYTES;
        __main_stack_top = .;
        __stacks_end = .;
    }
    __program_end = .;
    __program_paragraphs = (__program_end + 15) >> 4;
    ASSERT(__program_end <= 0xFFF0, "the program does not fit in one 64 KiB segment")

    /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.gnu*) }
}
