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
        KEEP(*(.text.start.x87_check))
        KEEP(*(.text.start.enter_main))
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

    /* A packed file's decoder runs just below DECODER_TOP (platform/dos/pack/
       unpack_stub.S). An emulator that translates code (QEMU) keeps a page it has run
       code from write-protected until every byte of that code is written over, and
       then takes its slow path at every write to the page: a program whose data or
       stacks lie in the decoder's page must write the rest of that page at start-up.
       The probe and timing builds paint their stacks (start.S defines
       __start_up_paints_stacks there), on up to DECODER_TOP where the stacks end in
       the decoder's page; the shipped files, whose start-up zeroes .bss only, must end
       below that page. */
    DECODER_TOP = 0xC000;
    DECODER_PAGE = DECODER_TOP - 0x1000;
    __paint_end = __stacks_end > DECODER_PAGE && __stacks_end < DECODER_TOP ? DECODER_TOP : __stacks_end;
    __start_up_writes_end = DEFINED(__start_up_paints_stacks) ? __paint_end : __bss_end;
    ASSERT(__stacks_end <= DECODER_PAGE || __start_up_writes_end >= DECODER_TOP,
           "the program reaches into the unpacker's page at 0xB000 without writing all of it at start-up")

    __program_end = DEFINED(__start_up_paints_stacks) ? __paint_end : __stacks_end;
    __program_paragraphs = (__program_end + 15) >> 4;
    ASSERT(__program_end <= 0xFFF0, "the program does not fit in one 64 KiB segment")

    /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.gnu*) }
}
