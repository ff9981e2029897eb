/* intro's 16-bit code (intro/render/dos/*.S, intro/sound/dos/*.S) as one flat binary
   for the host's tests, linked at the offset where they load it (Flight16::load_offset
   in flight_16_runner.h, as a .COM's code starts at 0x100): a table of each routine's
   address, in the order of Flight16::Entry, and of the fill's noted rows (drawn_rows.inc),
   then the data and the code. The DOS build links the same
   objects into intro.com through platform/dos/com.ld. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(fill_triangle_16)
SECTIONS
{
    . = 0x100;
    .text : {
        SHORT(fill_triangle_16)
        SHORT(transform_vertices_16)
        SHORT(draw_boxes_16)
        SHORT(scroll_box_field_16)
        SHORT(update_camera_16)
        SHORT(generate_box_field_16)
        SHORT(fm_reset_16)
        SHORT(fm_load_patch_16)
        SHORT(music_tick_16)
        SHORT(drawn_rows)
        /* The data on a page the code does not share, so the code starts on the next:
           the processor library takes its slow path at every write to a page it has
           run code from (and leaks memory there). */
        *(.data .data.*)
        . = ALIGN(0x1000);
        *(.text .text.*)
        *(.rodata .rodata.*)
    }
    ASSERT(. <= 0x2000, "the 16-bit code and its data reach the tests' own data at 0x2000")
    /DISCARD/ : { *(.note*) *(.comment) }
}
