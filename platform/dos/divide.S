// The 64-bit divisions that the compiler calls where a 32-bit target has no
// instruction for them (cdecl, arguments on the stack, the result in EDX:EAX). A
// divisor below 2^32 takes two DIVs; a larger one, one quotient bit a step.
// Signed division truncates toward zero; the remainder takes the dividend's sign.

    .code16
// Past this call's return address, PUSHAL's 32 bytes and the caller's return address.
ARGUMENTS = 2 + 32 + 4

// EDX:EAX / ECX:EBX, both unsigned: the quotient in EDX:EAX, the remainder in ESI:EDI.
// Keeps EBP.
    .section .text.divide_unsigned64, "ax"
divide_unsigned64:
    testl %ecx, %ecx
    jnz 2f
    movl %eax, %esi                         // the high half first, its remainder then
    movl %edx, %eax                         // leads the low half's division
    xorl %edx, %edx
    divl %ebx
    xchgl %eax, %esi
    divl %ebx
    movl %edx, %edi
    movl %esi, %edx
    xorl %esi, %esi
    ret
2:  xorl %esi, %esi
    xorl %edi, %edi
    pushw %bp
    movw $64, %bp
3:  shll $1, %eax                           // the dividend's top bit into the remainder,
    rcll $1, %edx                           // the quotient's next bit in at the bottom
    rcll $1, %edi
    rcll $1, %esi
    cmpl %ecx, %esi
    jb 5f
    ja 4f
    cmpl %ebx, %edi
    jb 5f
4:  subl %ebx, %edi
    sbbl %ecx, %esi
    incl %eax
5:  decw %bp
    jnz 3b
    popw %bp
    ret

// The arguments into EDX:EAX and ECX:EBX; called from an entry that has pushed all
// eight registers, below the caller's 32-bit return address.
    .section .text.divide_load, "ax"
load_arguments:
    movl ARGUMENTS(%esp), %eax
    movl ARGUMENTS+4(%esp), %edx
    movl ARGUMENTS+8(%esp), %ebx
    movl ARGUMENTS+12(%esp), %ecx
    ret

// EDX:EAX negated.
    .section .text.negate64, "ax"
negate64:
    negl %eax
    adcl $0, %edx
    negl %edx
    ret

// EDX:EAX / ECX:EBX as magnitudes; the entry keeps the result's sign in EBP.
    .section .text.divide_signed64, "ax"
divide_signed64:
    testl %edx, %edx
    jns 1f
    call negate64
1:  testl %ecx, %ecx
    jns 2f
    negl %ebx
    adcl $0, %ecx
    negl %ecx
2:  jmp divide_unsigned64

    .section .text.__divdi3, "ax"
    .globl __divdi3
__divdi3:
    pushal
    call load_arguments
    movl %edx, %ebp
    xorl %ecx, %ebp                         // the quotient's sign
    call divide_signed64
    jmp finish_signed

    .section .text.__moddi3, "ax"
    .globl __moddi3
__moddi3:
    pushal
    call load_arguments
    movl %edx, %ebp                         // the remainder's sign: the dividend's
    call divide_signed64
    movl %edi, %eax
    movl %esi, %edx
    jmp finish_signed

    .section .text.finish_signed, "ax"
finish_signed:
    testl %ebp, %ebp
    jns finish
    call negate64
    jmp finish

    .section .text.__udivdi3, "ax"
    .globl __udivdi3
__udivdi3:
    pushal
    call load_arguments
    call divide_unsigned64
    jmp finish

    .section .text.__umoddi3, "ax"
    .globl __umoddi3
__umoddi3:
    pushal
    call load_arguments
    call divide_unsigned64
    movl %edi, %eax
    movl %esi, %edx
    jmp finish

// The result into the pushed EDX and EAX, so that POPAL returns it and restores the rest.
    .section .text.divide_finish, "ax"
finish:
    movl %eax, 28(%esp)                     // PUSHAL's EAX slot
    movl %edx, 20(%esp)                     // and EDX's
    popal
    retl
