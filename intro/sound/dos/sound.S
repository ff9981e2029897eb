// The FM driver's reset and patch loading and the music's tick for DOS in 16-bit
// real-mode code: the same register writes, in the same order, as the C++
// (intro/sound/fm_driver.cpp, music.cpp), in about a third of the compiled code's bytes.
// sound.cpp calls each entry with CALLW and its arguments in registers; DS = ES = SS.
// In the probe build every OUT goes through platform::out_port instead, so that the
// probe records the writes as it records the C++'s.

    .code16

// The OPL2's ports and registers (platform/platform.h, platform/opl2_registers.h).
OPL_INDEX = 0x388                       // the index; its reads are the status
OPL_DATA = 0x389
READS_AFTER_INDEX = 6                   // the bus time the chip needs, as fm_driver.cpp gives it
READS_AFTER_DATA = 35
BUSY_LOOP_STEPS = 20
LAST_RESET_REGISTER = 0xF4              // every register up to channel 8's carrier waveform
WAVEFORM_SELECT = 0x01
WAVEFORM_SELECT_ENABLE = 0x20
NOTE_SELECT = 0x08
RHYTHM = 0xBD
FREQUENCY_LOW = 0xA0                    // plus the channel
KEY_BLOCK_FREQUENCY = 0xB0              // plus the channel
KEY_ON = 0x20
FEEDBACK_CONNECTION = 0xC0              // plus the channel

// MusicState and Voice as music.h lays them out (sound.cpp checks).
V_POSITION = 0
V_TICKS = 2
V_LEGATO = 3
VOICE_BYTES = 4
NOTE_LISTS = 20
CHORD_LIST = 50
CHORD_POSITION = 88
CHORD_TICKS = 90
RECORD_BYTES = 3
LIST_B = 9
LIST_C = 18
JUMP_RECORD = 0xFF
END_MARKER = 0xFFFF
NOTE_STARTS = 0xFF
CHORD_CHANGE_TICKS = 250
CHORD_ENTRY_WORDS = 3

// AL to the port at DX.
.macro OUT_PORT
#if defined(PC_DOS_PROBE)
    pushal
    movzbl %al, %eax
    pushl %eax
    movzwl %dx, %edx
    pushl %edx
    calll fm_out_port
    addw $8, %sp
    popal
#else
    outb %al, %dx
#endif
.endm

    .section .text.sound_16, "ax"

// One register write: AL the register, AH the value, each followed by the status reads
// that give the chip its time, then the busy loop. Keeps every register.
fm_write:
    pushw %ax
    pushw %cx
    pushw %dx
    movw $OPL_INDEX, %dx
    OUT_PORT
    movw $READS_AFTER_INDEX, %cx
1:  inb %dx, %al
    loop 1b
    incw %dx
    movb %ah, %al
    OUT_PORT
    decw %dx
    movb $READS_AFTER_DATA, %cl
2:  inb %dx, %al
    loop 2b
    movb $BUSY_LOOP_STEPS, %cl
3:  loop 3b
    popw %dx
    popw %cx
    popw %ax
    ret

// Every register up to LAST_RESET_REGISTER cleared, the waveforms enabled, note select
// and rhythm cleared. Changes AX.
    .globl fm_reset_16
fm_reset_16:
    xorw %ax, %ax
1:  call fm_write
    incb %al
    cmpb $LAST_RESET_REGISTER + 1, %al
    jne 1b
    movw $WAVEFORM_SELECT_ENABLE << 8 | WAVEFORM_SELECT, %ax
    call fm_write
    movw $NOTE_SELECT, %ax
    call fm_write
    movw $RHYTHM, %ax
    jmp fm_write

// An instrument into a channel: AL the channel, AH its modulator's offset, SI the
// patch's 11 bytes. Changes AX, BX, SI, DI.
    .globl fm_load_patch_16
fm_load_patch_16:
    xchgw %ax, %bx
    movw $patch_registers, %di
1:  lodsb
    movb %al, %ah
    movb (%di), %al
    addb %bh, %al
    call fm_write
    incw %di
    cmpw $patch_registers + 10, %di
    jne 1b
    lodsb
    movb %al, %ah
    movb %bl, %al
    addb $FEEDBACK_CONNECTION, %al
    jmp fm_write

// The per-operator register of each patch byte but the last, modulator then carrier.
patch_registers:
    .byte 0x20, 0x23, 0x40, 0x43, 0x60, 0x63, 0x80, 0x83, 0xE0, 0xE3

// One tick of the music: BX the music state, AL intro_state's music stage. Each voice
// whose counter says so starts its next note (the key-off first unless legato), then
// counts down; then the stage's switch to list B and the chord's change. Changes AX,
// CX, DX, SI, DI.
    .globl music_tick_16
music_tick_16:
    pushw %ax
    movw %bx, %si                       // SI: the voice
    movb $FREQUENCY_LOW, %cl            // CL: the voice's frequency register
next_voice:
    cmpb $NOTE_STARTS, V_TICKS(%si)
    jne counted
    movw V_POSITION(%si), %di
    addw %bx, %di                       // DI: the note record, from the state's start
    movb NOTE_LISTS + 2(%di), %al
    movb %al, V_TICKS(%si)
    cmpb $1, V_LEGATO(%si)
    je 1f
    xorw %dx, %dx                       // the key off, with the silent word
    call frequency
1:  movw NOTE_LISTS(%di), %dx
    orb $KEY_ON, %dh
    call frequency
    movw V_POSITION(%si), %ax
    addw $RECORD_BYTES, %ax
    cmpb $JUMP_RECORD, NOTE_LISTS + RECORD_BYTES(%di)
    jne 2f
    movw NOTE_LISTS + RECORD_BYTES + 1(%di), %ax
2:  movw %ax, V_POSITION(%si)
counted:
    decb V_TICKS(%si)                   // wraps from 0 to 0xFF: the next tick starts a note
    addw $VOICE_BYTES, %si
    incb %cl
    cmpw $END_MARKER, V_POSITION(%si)
    jne next_voice
    popw %ax
    cmpb $1, %al
    jne 1f
    movw $LIST_B, V_POSITION(%bx)
    movw $LIST_B, 2 * VOICE_BYTES + V_POSITION(%bx)
1:  incb CHORD_TICKS(%bx)
    cmpb $CHORD_CHANGE_TICKS, CHORD_TICKS(%bx)
    jne 3f
    movb $0, CHORD_TICKS(%bx)
    // The chord entry's three words into list C's records, and on to the next entry.
    movw CHORD_POSITION(%bx), %si
    addw %si, %si
    leaw CHORD_LIST(%bx,%si), %si
    leaw NOTE_LISTS + LIST_C(%bx), %di
    movw $CHORD_ENTRY_WORDS, %cx
2:  lodsw
    movw %ax, (%di)
    addw $RECORD_BYTES, %di
    loop 2b
    addw $CHORD_ENTRY_WORDS, CHORD_POSITION(%bx)
    cmpw $END_MARKER, (%si)
    jne 3f
    movw %cx, CHORD_POSITION(%bx)       // CX is 0 after the loop
3:  ret

// The frequency word DX to the registers CL (its low byte) and CL + 0x10 (its high
// byte, with the key bit as DX holds it).
frequency:
    movb %cl, %al
    movb %dl, %ah
    call fm_write
    movb %cl, %al
    addb $KEY_BLOCK_FREQUENCY - FREQUENCY_LOW, %al
    movb %dh, %ah
    jmp fm_write
