/* The DOS flight's 16-bit code (intro/render/dos/*.S) as one flat binary for the host's
   tests: a table of each routine's offset in the binary, in the order of Flight16::Entry
   (flight_16_runner.h), then the code, which refers to no fixed address and so runs
   wherever it is loaded. The DOS build links the same objects into intro.com through
   platform/dos/com.ld. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(fill_triangle_16)
SECTIONS
{
    . = 0;
    .text : {
        SHORT(fill_triangle_16)
        SHORT(transform_vertices_16)
        *(.text .text.*)
    }
    /DISCARD/ : { *(.note*) *(.comment) }
}
