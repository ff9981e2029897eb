// update_camera's sway and roll for DOS in 16-bit real-mode code: the same phases,
// offsets and roll as the C++ (intro/render/camera.cpp), in 32-bit arithmetic where
// the C++ takes it, in less than half the compiled code's bytes. camera.cpp calls it
// with CALLW after the schedule's part: BX the camera, SI the phases' steps, DI the
// sine table. Changes AX, BX, CX, DX.

    .code16

// Camera as camera.h lays it out (camera.cpp checks).
C_X = 0
C_Y = 4
C_ROLL = 8
C_PHASES = 16
C_ROLL_SHIFT = 30
C_SWAY = 34
PHASE_COUNT = 7
ROLL_PHASE = 6
ANGLE_MASK = 0xFFF
CAMERA_HEIGHT = 15000

    .section .text.update_camera_16, "ax"
    .globl update_camera_16
update_camera_16:
    pushw %bp
    movw %bx, %bp                       // BP: the camera
    cmpw $1, C_SWAY(%bp)
    jne 2f
    pushw %si
    leaw C_PHASES(%bp), %bx
    movw $PHASE_COUNT, %cx
1:  lodsw                               // each phase a step on, within one turn
    addw (%bx), %ax
    andw $ANGLE_MASK, %ax
    movw %ax, (%bx)
    incw %bx
    incw %bx
    loop 1b
    popw %si
2:  leaw C_PHASES(%bp), %bx
    call sine_sum                       // phases 0 to 2
    shll $4, %edx
    subl $CAMERA_HEIGHT, %edx
    movl %edx, C_Y(%bp)
    call sine_sum                       // phases 3 to 5
    shll $6, %edx
    movl %edx, C_X(%bp)
    xorl %edx, %edx
    call sine                           // phase 6: half its sine, shifted, a multiple of 4 within a turn
    sarl $1, %edx
    movb C_ROLL_SHIFT(%bp), %cl
    shll %cl, %edx
    andw $ANGLE_MASK & 0xFFFC, %dx
    movw %dx, C_ROLL(%bp)
    movw 2 * ROLL_PHASE(%si), %ax       // the roll just formed used the old shift
    cmpw %ax, C_PHASES + 2 * ROLL_PHASE(%bp)
    jne 3f
    incb C_ROLL_SHIFT(%bp)
    cmpb $3, C_ROLL_SHIFT(%bp)
    jbe 3f
    movb $1, C_ROLL_SHIFT(%bp)
3:  popw %bp
    ret

// EDX: the sum of the sines of the three phases from BX, and BX past them.
sine_sum:
    xorl %edx, %edx
    call sine
    call sine
// EDX plus the sine of the phase at BX (the table's entry angle / 4), and BX past it.
sine:
    pushw %bx
    movw (%bx), %bx
    andb $0xFC, %bl                     // the entry's offset: (angle / 4) × 4 bytes
    addl (%bx,%di), %edx
    popw %bx
    incw %bx
    incw %bx
    ret
