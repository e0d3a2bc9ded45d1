; Boot sector of a FAT12 or FAT16 volume that loads a system file from the
; root directory. Assembled once per loader kind (KIND = 1, 3, 4 or 5); the
; writer fills in the parameter block (bytes 11-61) and keeps the rest.
;
; How it starts the file (the hand-over contract):
;
; KIND 1, IO.SYS of DOS and Windows 9x:
;   the first 4 sectors of IO.SYS at 0070:0000, entered at 0070:0200 with
;     DL = the drive the BIOS passed, SS:BP = 0:7C00 (this sector with its
;     parameter block), DI = the file's first cluster, SI = 0 (the high
;     word of that cluster on FAT32), [BP-4] = the first sector of the data
;     area as a dword relative to the volume, DS = SS = 0.
;   A file of fewer than 4 sectors is no IO.SYS: "Invalid system disk".
; KIND 3, NTLDR (and CMLDR when the writer renamed it, kind 2):
;   the whole file at 2000:0000, entered at 2000:0000 with DL = the drive;
;   this sector with its parameter block stays at 0:7C00.
; KINDS 4 and 5, ZRXDOS.SYS and STRTMGR.SYS:
;   the whole file at 1000:0000, entered at 1000:0000 with DL = the drive;
;   this sector with its parameter block stays at 0:7C00.
; An empty file counts as missing; one that does not fit below 7000:0000
; (where the FAT is read) as a read error.
;
; The file name is read from this sector (where loader detection finds
; it), so renaming it there changes what is loaded and what is shown.
; Sectors are read one at a time at hidden sectors + relative sector
; through the BIOS's disk-address extensions, or by cylinder, head and
; sector from the parameter block where the BIOS has none; the volume must
; end below sector 2^32. The first FAT is read whole (up to 128 KiB); its
; entry width follows from the cluster count (under 4085 is FAT12). The
; clusters of the file are checked against the count. A missing file or a
; failed read shows the kind's messages, waits for a key and restarts the
; boot through interrupt 19h. Needs a 386.

        cpu     386
        bits    16
        org     7C00h

%include "bios_disk.inc"

DATA    equ -4                          ; dword: first data sector
DRIVE   equ -6                          ; byte: the BIOS's drive
COUNT   equ -8                          ; word: clusters
WIDTH   equ -10                         ; word: nibbles per FAT entry
DIRBUF  equ 7E00h                       ; one sector, ends at 8000h
FATSEG  equ 7000h                       ; the whole FAT, up to 128 KiB

        loader_contract

%if KIND >= 4
        jmp     short start             ; EB 42 90
        nop
  %if KIND == 4
        db      "ZRXDOS70"
  %else
        db      "STRTMGR0"
  %endif
        times   62 - ($ - $$) db 0
  %if KIND == 4
        db      0                       ; the one placeholder byte that differs
  %else
        db      1
  %endif
        times   68 - ($ - $$) db 0
%else
        jmp     short start             ; EB 3C 90
        nop
        db      "MSWIN4.1"
        times   62 - ($ - $$) db 0
%endif

start:
        bios_start eax

        ; The root directory follows the reserved sectors and the FATs,
        ; the data area the root directory.
        mov     al, [bp+10h]            ; number of FATs
        imul    ax, [bp+16h]            ; sectors per FAT
        add     ax, [bp+0Eh]            ; reserved sectors
        xchg    ax, di                  ; DI = the root directory
        mov     bx, [bp+11h]            ; root entries
        dec     bx
        shr     bx, 4
        inc     bx
        mov     cx, bx
        lea     ax, [bx+di]
        push    eax                     ; [BP+DATA]
        push    dx                      ; [BP+DRIVE]

        ; Clusters: below 4085 the FAT has 12-bit entries. One of the two
        ; totals is 0, or both are the same.
        mov     eax, [bp+20h]
        or      ax, [bp+13h]
        sub     eax, [bp+DATA]
        movzx   ebx, byte [bp+0Dh]
        cdq
        div     ebx
        push    ax                      ; [BP+COUNT]
        cmp     ax, 4085
        mov     ax, 4
        sbb     al, dh                  ; DH = 0
        push    ax                      ; [BP+WIDTH]

        ; Look for the file, sector by sector (EAX's high word is 0: the
        ; count was below 65536).
        xchg    ax, di
.sector:
        mov     bx, DIRBUF
        call    read_sector
        mov     di, bx
        fat_match_entries found
        inc     eax
        loop    .sector
        ; fall through

        bios_fail_paths
        bios_read_sector narrow

found:
        ; As many sectors as the size asks, whole clusters along the chain.
%if KIND == 1
        cmp     dword [di+28], 4 * 512  ; the first 4 sectors: shorter is
        jb      missing                 ; no IO.SYS
%else
        mov     eax, [di+28]
        cmp     eax, (FATSEG - LOADSEG) * 16
        ja      disk_error              ; more than memory holds
        dec     eax
        shr     eax, 9
        inc     ax
        jz      missing                 ; an empty file starts nothing
        push    ax
%endif
        ; The whole FAT (its first copy) to FATSEG.
        push    FATSEG
        pop     es
        mov     ax, [bp+0Eh]            ; reserved sectors (EAX < 10000h)
        mov     cx, [bp+16h]            ; sectors per FAT
        xor     si, si
        call    read_run
%if KIND == 1
        mov     si, 4
%else
        pop     si                      ; sectors still to load
%endif
        mov     ax, [di+26]             ; first cluster
%if KIND == 1
        push    ax
%endif
        push    word LOADSEG
        pop     es
.cluster:
        push    ax
        dec     ax
        dec     ax
        cmp     ax, [bp+COUNT]
        jae     ..@disk_error_nc          ; (disk_error is out of reach)
        movzx   cx, byte [bp+0Dh]
        mul     cx
        push    dx
        push    ax
        pop     eax
        add     eax, [bp+DATA]
        call    read_run
        pop     ax
        jz      .loaded

        ; The next cluster: its entry is cluster * width / 2 bytes into
        ; the FAT, a 12-bit one shifted by a nibble for odd clusters.
        push    ax
        mul     word [bp+WIDTH]
        mov     bx, ax
        shr     bx, 1
        and     bx, 15
        shrd    ax, dx, 5
        add     ah, FATSEG >> 8
        mov     fs, ax
        pop     cx
        mov     ax, [fs:bx]
        cmp     byte [bp+WIDTH], 4
        je      .cluster
        test    cl, 1
        jz      .even
        shr     ax, 4
.even:
        and     ah, 0Fh
        jmp     .cluster

.loaded:
%if KIND == 1
        pop     di                      ; the first cluster; SI = 0
%endif
        mov     dl, [bp+DRIVE]
        jmp     LOADSEG:ENTRY

; Reads CX sectors from EAX on to ES:0, advancing EAX and ES; stops early,
; with ZF set, when SI counts down to 0.
read_run:
        bios_read_run
        ret

        bios_print

        loader_texts

        times   510 - ($ - $$) db 0
        dw      0AA55h
