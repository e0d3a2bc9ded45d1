; Stand-in for a system file that a boot loader starts: checks what the
; loader's hand-over contract promises and tells the debug port
;   "OK <name> H=<hidden sectors> C=<first cluster>" or "BAD <name> <what>"
; then, started from a hard disk, restarts the boot through interrupt 19h
; (the sequence boot record starts the next volume); from a floppy it ends
; the machine through the exit port.
;
; KIND 1: IO.SYS (first 4 sectors at 0070:0000, entered at 0070:0200;
;         SS:BP = 0:7C00, [BP-4] the first data sector; SI:DI, the first
;         cluster, is reported for the test to judge)
; KIND 3: NTLDR (whole file at 2000:0000, entered there)
; KIND 4: ZRXDOS.SYS / STRTMGR.SYS (whole file at 1000:0000, entered there)
; DRIVE:  the drive DL must hold.  SIZE: the file's size in bytes (whole
; sectors). NAME: the text to report.
;
; Every sector s of the file but the one holding this code is filled with
; the word s XOR 5A5Ah, so a sector read from the wrong place shows.

        cpu     386
        bits    16

DEBUG   equ     0E9h
EXIT    equ     0F4h

%if KIND == 1
LOADSEG equ     0070h
ENTRY   equ     0200h
CODESEC equ     1
CHECKED equ     4                       ; sectors loaded
%elif KIND == 3
LOADSEG equ     2000h
ENTRY   equ     0
CODESEC equ     0
CHECKED equ     SIZE / 512
%else
LOADSEG equ     1000h
ENTRY   equ     0
CODESEC equ     0
CHECKED equ     SIZE / 512
%endif

        org     0

%macro  fill_sector 1
        times   256 dw (%1) ^ 5A5Ah
%endmacro

%if CODESEC == 1
        fill_sector 0
%endif

entry:
        ; Registers first, before anything changes them.
        mov     [cs:saved_dx], dx
        mov     [cs:saved_bp], bp
        mov     [cs:saved_si], si
        mov     [cs:saved_di], di
        mov     [cs:saved_ss], ss
        mov     [cs:saved_sp], sp
        call    .here
.here:
        pop     ax
        sub     ax, .here - entry
        mov     [cs:saved_ip], ax
        mov     ax, cs
        mov     ds, ax
        cld
        xor     ax, ax
        mov     ss, ax
        mov     sp, 7000h

        mov     si, what_cs
        mov     ax, cs
        cmp     ax, LOADSEG
        jne     bad
        mov     si, what_ip
        cmp     word [saved_ip], ENTRY
        jne     bad
        mov     si, what_dl
        cmp     byte [saved_dx], DRIVE
        jne     bad
        ; The boot sector with its parameter block stays at 0:7C00.
        mov     si, what_boot
        xor     ax, ax
        mov     es, ax
        cmp     word [es:7DFEh], 0AA55h
        jne     bad
        cmp     word [es:7C0Bh], 512
        jne     bad

%if KIND == 1
        mov     si, what_bp
        cmp     word [saved_bp], 7C00h
        jne     bad
        cmp     word [saved_ss], 0
        jne     bad
        ; [BP-4]: the first data sector, relative to the volume.
        mov     si, what_start
        ; (FAT32 has no 16-bit FAT size.)
        movzx   eax, byte [es:7C10h]
        cmp     word [es:7C16h], 0
        je      .fat32
        mul     word [es:7C16h]
        add     ax, [es:7C0Eh]
        movzx   ecx, word [es:7C11h]
        add     cx, 15
        shr     cx, 4
        add     eax, ecx
        jmp     .start
.fat32:
        mul     dword [es:7C24h]
        movzx   ecx, word [es:7C0Eh]
        add     eax, ecx
.start:
        cmp     eax, [es:7BFCh]
        jne     bad
%endif

        ; The file's sectors, each where it belongs.
        mov     si, what_data
        mov     dx, LOADSEG
        xor     bx, bx                  ; sector number
.sector:
        cmp     bx, CHECKED
        jae     .checked
        cmp     bx, CODESEC
        je      .next
        mov     es, dx
        xor     di, di
        mov     ax, bx
        xor     ax, 5A5Ah
        mov     cx, 256
        repe    scasw
        jne     bad
.next:
        add     dx, 20h
        inc     bx
        jmp     .sector
.checked:
        mov     si, ok
        call    say
        mov     si, name
        call    say
        mov     si, hidden
        call    say
        xor     ax, ax
        mov     es, ax
        mov     eax, [es:7C1Ch]
        call    hex
        mov     si, cluster
        call    say
        mov     ax, [saved_si]
        shl     eax, 16
        mov     ax, [saved_di]
        call    hex
        jmp     finish

bad:
        push    si
        mov     si, notok
        call    say
        mov     si, name
        call    say
        mov     si, space
        call    say
        pop     si
        call    say
finish:
        mov     si, newline
        call    say
        cmp     byte [saved_dx], 80h
        jb      .floppy
        int     19h
.floppy:
        mov     al, 0
        out     EXIT, al
        hlt
        jmp     .floppy

; Writes the zero-terminated text at DS:SI to the debug port.
say:
        lodsb
        test    al, al
        jz      .done
        out     DEBUG, al
        jmp     say
.done:
        ret

; Writes EAX as 8 hex digits to the debug port.
hex:
        mov     cx, 8
.digit:
        rol     eax, 4
        push    ax
        and     al, 0Fh
        add     al, '0'
        cmp     al, '9'
        jbe     .out
        add     al, 'A' - '9' - 1
.out:
        out     DEBUG, al
        pop     ax
        loop    .digit
        ret

saved_dx        dw      0
saved_bp        dw      0
saved_si        dw      0
saved_di        dw      0
saved_ss        dw      0
saved_sp        dw      0
saved_ip        dw      0
ok              db      "OK ", 0
notok           db      "BAD ", 0
name            db      NAME, 0
space           db      " ", 0
hidden          db      " H=", 0
cluster         db      " C=", 0
newline         db      10, 0
what_cs         db      "CS", 0
what_ip         db      "IP", 0
what_dl         db      "DL", 0
what_boot       db      "boot sector", 0
what_bp         db      "SS:BP", 0
what_start      db      "first data sector", 0
what_data       db      "file data", 0

        times   (CODESEC + 1) * 512 - ($ - $$) db 0

%assign s CODESEC + 1
%rep SIZE / 512 - CODESEC - 1
        fill_sector s
%assign s s + 1
%endrep
