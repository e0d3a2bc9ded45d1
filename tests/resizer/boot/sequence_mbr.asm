; Master boot record of the boot tests: starts the volumes whose first
; sectors it lists, one per boot. Each boot (interrupt 19h restarts one)
; takes the next entry, tells the debug port and the screen which, reads
; that sector to 0:7C00 and enters it with the BIOS's drive in DL and
; DS:SI at a partition entry naming it. After the last entry it writes
; "END" to the debug port and ends the machine through the exit port.
;
; Table: up to 40 dword sector numbers at offset 100h, ended by 0. The
; count of boots so far is kept in the intra-application area at 0:4F0h.

        cpu     386
        bits    16
        org     0600h

DEBUG   equ     0E9h
EXIT    equ     0F4h

start:
        cli
        xor     ax, ax
        mov     ss, ax
        mov     sp, 7C00h
        mov     ds, ax
        mov     es, ax
        sti
        cld
        mov     si, 7C00h
        mov     di, 0600h
        mov     cx, 256
        rep     movsw
        jmp     0:relocated

relocated:
        cmp     word [4F0h], 'SQ'
        je      .counted
        mov     word [4F0h], 'SQ'
        mov     word [4F2h], 0
.counted:
        mov     bx, [4F2h]
        inc     word [4F2h]
        shl     bx, 2
        mov     eax, [table+bx]
        test    eax, eax
        jz      finish

        ; "V<n>" to the debug port and the screen.
        mov     [entry+8], eax
        mov     ax, [4F2h]
        dec     ax
        aam                             ; AH = tens, AL = ones
        add     ax, '00'
        mov     [number], ah
        mov     [number+1], al
        mov     si, mark
        call    say

        ; Read the volume's first sector with the disk-address extensions.
        mov     eax, [entry+8]
        mov     [dap+8], eax
        mov     si, dap
        mov     ah, 42h
        int     13h
        jc      failed
        mov     si, entry
        jmp     0:7C00h

failed:
        mov     si, readerr
        call    say
finish:
        mov     si, done
        call    say
        mov     al, 0
        out     EXIT, al
        hlt
        jmp     finish

; Writes the zero-terminated text at SI to the debug port and the screen.
say:
        pusha
.next:
        lodsb
        test    al, al
        jz      .done
        out     DEBUG, al
        mov     ah, 0Eh
        xor     bx, bx
        int     10h
        jmp     .next
.done:
        popa
        ret

mark    db      13, 10, "[V"
number  db      "00]", 13, 10, 0
readerr db      "READ ERROR", 13, 10, 0
done    db      "END", 13, 10, 0

        align   4
dap     db      16, 0
        dw      1, 7C00h, 0
        dd      0, 0
entry   db      80h, 0, 0, 0, 0, 0, 0, 0
        dd      0, 1

        times   100h - ($ - $$) db 0
table:
        times   1BEh - ($ - $$) db 0
        times   510 - ($ - $$) db 0
        dw      0AA55h
