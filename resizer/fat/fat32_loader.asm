; Boot code of a FAT32 volume that loads a system file from the root
; directory. Assembled once per loader kind (KIND = 1, 3, 4 or 5); the
; writer fills in the parameter block (bytes 11-89) and keeps the rest.
; Kinds 1 and 3 are two sectors: this boot sector, and a second code
; sector the writer puts at reserved sector 2 (kind 1) or 12 (kind 3),
; which the boot sector reads to 0:7E00 (a second sector without its
; AA55h signature is a read error). Kinds 4 and 5 are one sector.
;
; How it starts the file (the hand-over contract):
;
; KIND 1, IO.SYS of DOS and Windows 9x (WINBOOT.SYS when there is no
; IO.SYS):
;   the first 4 sectors of the file at 0070:0000, entered at 0070:0200 with
;     DL = the drive the BIOS passed, SS:BP = 0:7C00 (this sector with its
;     parameter block), DI = the low word and SI the high word of the
;     file's first cluster, [BP-4] = the first sector of the data area as a
;     dword relative to the volume, DS = SS = 0.
;   A file of fewer than 4 sectors is no IO.SYS: "Invalid system disk".
; KIND 3, NTLDR (and CMLDR when the writer renamed it, kind 2):
;   the whole file at 2000:0000, entered at 2000:0000 with DL = the drive;
;   this sector with its parameter block stays at 0:7C00.
; KINDS 4 and 5, ZRXDOS.SYS and STRTMGR.SYS:
;   the whole file at 1000:0000, entered at 1000:0000 with DL = the drive;
;   this sector with its parameter block stays at 0:7C00.
; An empty file counts as missing; one that does not fit below 9000:0000
; as a read error.
;
; The file name is read from this sector (where loader detection finds
; it), so renaming it there changes what is loaded and what is shown,
; also by the second sector. Sectors are read one at a time at hidden
; sectors + relative sector through the BIOS's disk-address extensions,
; or by cylinder, head and sector from the parameter block where the BIOS
; has none. The root directory and the file are followed along their
; cluster chains in the active FAT (the first when the FATs are mirrored),
; every cluster checked against the cluster count. A missing file or a
; failed read shows the kind's messages, waits for a key and restarts the
; boot through interrupt 19h. Needs a 386.

        cpu     386
        bits    16
        org     7C00h

%include "bios_disk.inc"

DATA    equ -4                          ; dword: first data sector
DRIVE   equ -6                          ; byte: the BIOS's drive
COUNT   equ -10                         ; dword: clusters
FATSTART equ -14                        ; dword: the active FAT's first sector
FATBUF  equ 8000h
%if KIND >= 4
DIRBUF  equ 7E00h                       ; one sector, ends at 8000h
%else
DIRBUF  equ 8200h
%endif

; Finds the file, loads it and starts it: the second code sector of kinds
; 1 and 3, the rest of the boot sector of kinds 4 and 5.
%macro fat32_main 0
second:
  %if KIND <= 3
        movzx   ebx, word [bp+0Eh]      ; (BX held the second sector's place)
  %endif
        ; Clusters, and the active FAT.
        mov     eax, [bp+20h]           ; total sectors
        sub     eax, [bp+DATA]
        movzx   ecx, byte [bp+0Dh]      ; sectors per cluster
        xor     edx, edx
        div     ecx
        push    eax                     ; [BP+COUNT]
        xchg    eax, ebx                ; the reserved sectors
        mov     cl, [bp+28h]            ; extended flags
        test    cl, 80h                 ; not mirrored: FAT number in 0-3
        jz      .mirrored
        and     cl, 0Fh
        imul    ecx, [bp+24h]
        add     eax, ecx
.mirrored:
        push    eax                     ; [BP+FATSTART]

  %if KIND >= 4
        ; Look for the file along the root directory's chain; its end is
        ; out of range, as good as missing.
        mov     eax, [bp+2Ch]
.dircluster:
        push    eax
        call    cluster_sector
.sector:
        mov     bx, DIRBUF
        call    read_sector
        inc     eax
        mov     di, bx
        fat_match_entries found
        loop    .sector
        pop     eax
        call    next_cluster
        jmp     .dircluster
  %else
        mov     si, name
        call    find
    %if KIND == 1
        jnc     found
        mov     si, winboot
        call    find
    %endif
        jc      missing
  %endif

found:
        ; As many sectors as the size asks, whole clusters along the chain.
  %if KIND == 1
        cmp     dword [di+28], 4 * 512  ; the first 4 sectors: shorter is
        jb      missing                 ; no IO.SYS
        mov     si, 4
  %else
        mov     eax, [di+28]
        cmp     eax, (9000h - LOADSEG) * 16
        ja      disk_error              ; more than memory holds
        dec     eax
        shr     eax, 9
        inc     ax
        jz      missing                 ; an empty file starts nothing
        xchg    si, ax                  ; sectors still to load
  %endif
        mov     eax, [di+18]            ; first cluster: high word at 20,
        mov     ax, [di+26]             ; low word at 26
  %if KIND == 1
        push    eax
  %endif
        push    word LOADSEG
        pop     es
.cluster:
        push    eax
        call    cluster_sector
        bios_read_run
        pop     eax
        jz      .loaded
        call    next_cluster
        jmp     .cluster
.loaded:
  %if KIND == 1
        pop     edi                     ; the first cluster; SI = 0
        shld    esi, edi, 16
  %endif
        mov     dl, [bp+DRIVE]
        jmp     LOADSEG:ENTRY

  %if KIND <= 3
; SI = an 11-byte name. Returns DI at its entry in the root directory, or
; CF set when the root directory has none.
find:
        mov     eax, [bp+2Ch]           ; the root directory's first cluster
.cluster:
        cmp     eax, 0FFFFFF8h          ; the end of its chain
        jae     .none
        push    eax
        call    cluster_sector
.sector:
        mov     bx, DIRBUF
        call    read_sector
        inc     eax
        mov     di, bx
.entry:
        cmp     byte [di], 0            ; no entries follow
        je      .last
        pusha
        mov     cx, 11
        repe    cmpsb
        popa
        je      .found
        add     di, 32
        cmp     di, DIRBUF + 512
        jb      .entry
        loop    .sector
        pop     eax
        call    next_cluster
        jmp     .cluster
.last:
        pop     eax
.none:
        stc
        ret
.found:
        pop     eax                     ; (CF clear from the comparison)
        ret
  %endif

; EAX = a cluster of a chain; returns its first sector in EAX and the
; sectors per cluster in ECX. A cluster out of range is a read error.
cluster_sector:
        dec     eax
        dec     eax
        cmp     eax, [bp+COUNT]
        jae     disk_error
        movzx   ecx, byte [bp+0Dh]
        mul     ecx
        add     eax, [bp+DATA]
        ret

; EAX = a cluster; returns its FAT entry (28 bits) in EAX.
next_cluster:
        push    es
        push    ds
        pop     es
        shl     eax, 2
        movzx   edi, ax
        and     di, 511
        shr     eax, 9
        add     eax, [bp+FATSTART]
        mov     bx, FATBUF
        call    read_sector
        mov     eax, [FATBUF+di]
        and     eax, 0FFFFFFFh
        pop     es
        ret
%endmacro

        loader_contract
%if KIND == 1
SECOND  equ 2
%elif KIND == 3
SECOND  equ 12
%endif

%if KIND >= 4
        jmp     short start             ; EB 5E 90
        nop
  %if KIND == 4
        db      "ZRXDOS70"
  %else
        db      "STRTMGR0"
  %endif
        times   96 - ($ - $$) db 0
%else
        jmp     short start             ; EB 58 90
        nop
        db      "MSWIN4.1"
        times   90 - ($ - $$) db 0
%endif

start:
        bios_start
        ; The data area follows the reserved sectors and the FATs.
        movzx   ebx, word [bp+0Eh]      ; reserved sectors
        movzx   eax, byte [bp+10h]      ; number of FATs
        imul    eax, [bp+24h]           ; sectors per FAT
        add     eax, ebx
        push    eax                     ; [BP+DATA]
        push    dx                      ; [BP+DRIVE]
%if KIND <= 3
        ; The second code sector.
        push    dword SECOND
        pop     eax
        mov     bx, 7E00h
        call    read_sector
        cmp     word [7FFEh], 0AA55h
        je      second
        jmp     disk_error
%else
        fat32_main
%endif

%if KIND <= 3
        bios_read_sector
        bios_print
%endif

%if KIND >= 4
missing equ disk_error
disk_error:
        mov     si, msg_disk
        mov     bh, 0
.next:
        lodsb
        test    al, al
        jz      .key
        mov     ah, 0Eh
        int     10h
        jmp     .next
.key:
        cbw                             ; AX = 0: read a key
        int     16h
        int     19h

        bios_read_sector
%else
        bios_fail_paths
%endif

        loader_texts
%if KIND == 1
winboot         db      "WINBOOT SYS"
%endif

        times   510 - ($ - $$) db 0
        dw      0AA55h

%if KIND <= 3
        fat32_main
        times   1022 - ($ - $$) db 0
        dw      0AA55h
%endif
