; The first 3284 bytes of an NTFS volume's boot area: the boot sector and
; the code that finds NTLDR in the root directory and starts it. The writer
; fills in the parameter block (bytes 11-83) and keeps the rest; the boot
; area must hold at least these bytes (7 sectors).
;
; How it starts NTLDR (the hand-over contract):
;   the whole unnamed data of NTLDR at 2000:0000, entered at 2000:0000 with
;   DL = the drive the BIOS passed; the boot area's first 7 sectors, this
;   boot sector with its parameter block first, stay at 0:7C00.
;
; The boot sector reads the rest of the boot area (sectors 1 to 6) to
; 0:7E00. The code then reads the MFT's own record from the MFT cluster of
; the parameter block, reaches every other record through the MFT's data
; runs, and looks NTLDR up in the root directory's index (record 5): from
; the index root down through the index allocation's blocks, comparing
; names with ASCII letters folded to upper case as the index orders them.
; Records and index blocks get their update sequences applied and checked.
; Where a record's attributes spill into extension records, its attribute
; list (resident or not) leads to them; an attribute is read from its first
; extent only, so runs continued in a further extent are a read error.
; NTLDR's record must be in use; its unnamed data may be resident or in
; runs (fragmented is fine); compressed, encrypted or sparse data is
; refused ("NTLDR is compressed"), as is data that does not fit below
; 9000:0000 ("Disk error"). Clusters from 512 bytes to 64 KiB, records
; and index blocks up to 4 KiB. Sectors are read one at a time at hidden
; sectors + relative sector through the BIOS's disk-address extensions, or
; by cylinder, head and sector from the parameter block where the BIOS has
; none. A missing NTLDR or a failed read shows a message, waits for a key
; and restarts the boot through interrupt 19h. Needs a 386.

        cpu     386
        bits    16
        org     7C00h

%include "bios_disk.inc"

DRIVE   equ -2                          ; byte: the BIOS's drive
AREA    equ 3284                        ; bytes of this template
MAGIC   equ 0A55Ah                      ; its last word: the rest was read
MFTREC  equ 8C00h                       ; the MFT's own record (4 KiB)
RECBUF  equ 9C00h                       ; other records (4 KiB)
INDXBUF equ 0AC00h                      ; an index block (4 KiB)
EXTBUF  equ 0BC00h                      ; an extension record (4 KiB)
IARUNS  equ 0CC00h                      ; the root index allocation's runs
LISTBUF equ 0DC00h                      ; a non-resident attribute list
LISTMAX equ 2000h                       ; an attribute list's largest size
LOADSEG equ 2000h
MAXSIZE equ (9000h - LOADSEG) * 16

; Variables below the stack's reach.
absolute 0600h
cbits   resb    1                       ; log2 of the cluster's bytes
ixshift resb    1                       ; log2 of an index VCN's bytes
recsecs resw    1                       ; sectors per record
ixsecs  resw    1                       ; sectors per index block
mftruns resw    1                       ; the MFT's data runs
iaruns  resw    1                       ; the root index allocation's runs
depth   resw    1                       ; index blocks read so far
ixend   resw    1                       ; the end of the index node's entries

section .text

        jmp     short start             ; EB 52 90
        nop
        db      "NTFS    "
        dw      512                     ; bytes per sector
        times   21 - ($ - $$) db 0
        db      0F8h                    ; media
        times   36 - ($ - $$) db 0
        db      80h                     ; drive
        db      0
        db      80h
        times   84 - ($ - $$) db 0

start:
        bios_start ax, esp              ; (the stack is also addressed by ESP)
        push    dx                      ; [BP+DRIVE]
        ; The rest of the boot area.
        mov     bx, 7E00h
        mov     eax, 1
.more:
        call    read_sector
        add     bh, 2
        inc     ax
        cmp     al, 7
        jb      .more
        cmp     word [7C00h + AREA - 2], MAGIC
        jne     disk_error
        jmp     main

        bios_read_sector
        bios_print

missing:
        mov     si, msg_missing
        jmp     fail
compressed:
        mov     si, msg_compressed
        db      3Bh                     ; CMP DI, [BP+disp16]: swallows the
                                        ; next move
disk_error:
        mov     si, msg_disk
        bios_fail msg_press

msg_missing     db      "NTLDR is missing", 0
msg_compressed  db      "NTLDR is compressed", 0
msg_disk        db      "Disk error", 0
msg_press       db      13, 10, "Press any key to restart", 13, 10, 0

        times   510 - ($ - $$) db 0
        dw      0AA55h

; ---- sectors 1 to 6

main:
        ; The variables start at 0.
        mov     di, cbits
        mov     cx, 8
        xor     ax, ax
        rep     stosw
        ; Sizes from the parameter block: clusters, records, index blocks.
        movzx   ax, byte [bp+0Dh]       ; sectors per cluster
        bsf     cx, ax
        jz      disk_error
        add     cl, 9
        mov     [cbits], cl
        mov     al, [bp+40h]            ; clusters per record
        call    unit_sectors
        mov     [recsecs], ax
        mov     al, [bp+44h]            ; clusters per index block
        call    unit_sectors
        mov     [ixsecs], ax
        ; An index VCN counts clusters, or sectors when a cluster is larger
        ; than an index block.
        bsf     cx, ax
        add     cl, 9
        cmp     cl, [cbits]
        mov     cl, 9
        jb      .sectors
        mov     cl, [cbits]
.sectors:
        mov     [ixshift], cl

        ; The MFT's own record, from the MFT cluster.
        mov     eax, [bp+30h]
        mov     cl, [cbits]
        sub     cl, 9
        shl     eax, cl
        push    MFTREC >> 4
        pop     es
        mov     cx, [recsecs]
.mft:
        xor     bx, bx
        call    read_sector
        inc     eax
        mov     bx, es
        add     bx, 20h
        mov     es, bx
        loop    .mft
        mov     di, MFTREC
        call    check_record
        mov     eax, 80h                ; its unnamed data, which starts in
        call    scan_record             ; this record
        jc      disk_error
        cmp     byte [si+8], 0
        je      disk_error              ; resident: no MFT
        add     si, [si+20h]
        mov     [mftruns], si

        ; The root directory, record 5.
        mov     eax, 5
        mov     di, RECBUF
        call    read_record
        mov     eax, 0A0h               ; its index allocation, when it has one
        call    find_attribute
        jc      .root
        cmp     byte [si+8], 0
        je      disk_error
        ; Its runs are kept apart: the index root may come from another
        ; extension record.
        mov     cx, [si+4]
        sub     cx, [si+20h]
        jbe     disk_error
        cmp     cx, 1000h
        jae     disk_error
        add     si, [si+20h]
        push    ds
        pop     es
        mov     di, IARUNS
        mov     [iaruns], di
        rep     movsb
        mov     [di], cl                ; a terminator, should the runs lack one
.root:
        mov     di, RECBUF
        mov     eax, 90h                ; its index root
        call    find_attribute
        jc      disk_error
        add     si, [si+14h]            ; the value
        add     si, 10h                 ; the index header
        call    node

        ; Walk the index: entries are ordered by name; the entry whose name
        ; sorts after NTLDR's, or the last one, leads to the block below.
.entry:
        lea     ax, [si+10h]
        cmp     ax, [ixend]
        ja      disk_error
        test    byte [si+0Ch], 2        ; the last entry
        jnz     .down
        mov     cl, [si+50h]            ; the name's length
        push    si
        add     si, 52h
        call    compare
        pop     si
        je      found
        jb      .down
        mov     ax, [si+8]              ; the entry's length
        cmp     ax, 10h
        jb      disk_error
        add     si, ax
        jc      disk_error
        jmp     .entry
.down:
        test    byte [si+0Ch], 1        ; a block below
        jz      missing
        inc     word [depth]
        cmp     word [depth], 64
        ja      disk_error
        mov     bx, [si+8]
        mov     eax, [si+bx-8]          ; its VCN: the entry's last 8 bytes
        mov     cl, [ixshift]
        shl     eax, cl
        mov     si, [iaruns]
        test    si, si
        jz      disk_error
        push    INDXBUF >> 4
        pop     es
        mov     cx, [ixsecs]
        call    read_bytes
        mov     di, INDXBUF
        cmp     dword [di], 'INDX'
        jne     disk_error
        call    fixup
        lea     si, [di+18h]            ; the index header
        call    node
        jmp     .entry

found:
        ; NTLDR's record: in use, not a directory, its unnamed data.
        mov     eax, [si]               ; the record number (low 32 bits)
        mov     di, RECBUF
        call    read_record
        test    byte [RECBUF+16h], 1
        jz      missing
        test    byte [RECBUF+16h], 2
        jnz     missing
        mov     eax, 80h
        call    find_attribute
        jc      disk_error
        push    LOADSEG
        pop     es
        cmp     byte [si+8], 0
        jne     .runs
        ; Resident: the value itself.
        mov     ecx, [si+10h]
        cmp     ecx, MAXSIZE
        ja      disk_error
        test    ecx, ecx
        jz      missing
        add     si, [si+14h]
        xor     di, di
        rep     movsb
        jmp     start_ntldr
.runs:
        test    word [si+0Ch], 0C0FFh   ; compressed, encrypted or sparse
        jnz     compressed
        cmp     byte [si+22h], 0        ; a compression unit
        jne     compressed
        cmp     dword [si+10h], 0       ; the first extent
        jne     disk_error
        cmp     dword [si+34h], 0
        jne     disk_error
        mov     eax, [si+30h]           ; the data's size
        cmp     eax, MAXSIZE
        ja      disk_error
        add     eax, 511
        shr     eax, 9
        jz      missing
        xchg    cx, ax
        add     si, [si+20h]
        xor     eax, eax
        call    read_bytes

start_ntldr:
        mov     dl, [bp+DRIVE]
        jmp     LOADSEG:0

; AL = a count of clusters, or -log2 of a byte count when negative;
; returns the sectors it makes in AX (1 to 8: 4 KiB at most).
unit_sectors:
        test    al, al
        js      .bytes
        mov     cl, [cbits]
        sub     cl, 9
        movzx   ax, al
        shl     ax, cl
        jmp     .check
.bytes:
        neg     al
        mov     cl, al
        mov     ax, 1
        shl     ax, cl
        shr     ax, 9
.check:
        test    ax, ax
        jz      disk_error
        cmp     ax, 8
        ja      disk_error
        ret

; DI = a record read from disk: it must be a FILE record; its update
; sequence is applied.
check_record:
        cmp     dword [di], 'FILE'
        jne     disk_error
        ; fall through

; DI = a record or index block read from disk: applies its update
; sequence. A sector whose last word is not the sequence number is a read
; error.
fixup:
        pusha
        mov     si, [di+4]              ; the update sequence
        mov     cx, [di+6]              ; its count, the number first
        add     si, di
        lodsw
        dec     cx
        jz      .done
        cmp     cx, 8
        ja      disk_error
        lea     bx, [di+510]
.sector:
        cmp     [bx], ax
        jne     disk_error
        mov     dx, [si]
        mov     [bx], dx
        inc     si
        inc     si
        add     bx, 512
        loop    .sector
.done:
        popa
        ret

; SI = an index header: returns SI at its first entry and sets the end of
; its entries.
node:
        mov     ax, si
        add     ax, [si+4]
        jc      disk_error
        mov     [ixend], ax
        add     si, [si]
        ret

; EAX = a record number, DI = a buffer: reads that record there through
; the MFT's data runs and checks it.
read_record:
        movzx   ecx, word [recsecs]
        mul     ecx                     ; its first sector in the MFT
        shld    edx, eax, 9             ; offsets end at 4 GiB: a record past
        jnz     disk_error              ; them is out of reach
        shl     eax, 9                  ; its byte offset
        mov     si, [mftruns]
        push    di
        shr     di, 4
        mov     es, di
        pop     di
        call    read_bytes
        jmp     check_record

; SI = data runs, EAX = a byte offset in the data (a whole sector), CX =
; sectors to read: reads them to ES:0 on, advancing ES.
read_bytes:
        pushad
.sector:
        push    eax
        push    cx
        ; The cluster, and the sector in it.
        mov     edx, eax
        mov     cl, [cbits]
        shr     eax, cl                 ; the VCN
        call    lookup                  ; its LCN
        sub     cl, 9
        shl     eax, cl
        mov     ebx, 1
        shl     ebx, cl
        dec     ebx
        shr     edx, 9
        and     edx, ebx
        add     eax, edx
        xor     bx, bx
        call    read_sector
        mov     bx, es
        add     bx, 20h
        mov     es, bx
        pop     cx
        pop     eax
        add     eax, 512
        loop    .sector
        popad
        ret

; SI = data runs, EAX = a VCN: returns its LCN in EAX. A VCN past the runs
; or in a sparse run is a read error.
lookup:
        pushad
        xor     ebx, ebx                ; the run's first VCN
        xor     edx, edx                ; the last run's LCN
.run:
        mov     cl, [si]                ; sizes of the length and the start
        test    cl, cl
        jz      disk_error
        inc     si
        push    eax
        mov     ch, cl
        and     ch, 0Fh
        xor     eax, eax
        call    .number
        xchg    eax, edi                ; the run's length
        mov     ch, cl
        shr     ch, 4
        jz      .sparse
        push    bx
        movzx   bx, ch
        movsx   eax, byte [si+bx-1]     ; its start, signed, relative to
        pop     bx                      ; the last run's
        sar     eax, 31
        call    .number
        add     edx, eax
.sparse:
        pop     eax
        add     edi, ebx
        cmp     eax, edi
        jb      .inside
        mov     ebx, edi
        jmp     .run
.inside:
        test    cl, 0F0h
        jz      disk_error
        sub     eax, ebx
        add     eax, edx
        mov     [esp+28], eax           ; the saved EAX
        popad
        ret
; Shifts CH little-endian bytes at SI into EAX, advancing SI past them.
.number:
        push    cx
        mov     cl, ch
        xor     ch, ch
        jcxz    .none
        cmp     cl, 4
        ja      disk_error
        add     si, cx
        push    si
.byte:
        dec     si
        shl     eax, 8
        mov     al, [si]
        loop    .byte
        pop     si
.none:
        pop     cx
        ret

; DI = a record: returns SI at its first attribute of type EAX (for
; data, the unnamed one), or CF set when it has none. Keeps the other
; registers.
scan_record:
        push    cx
        mov     si, di
        add     si, [di+14h]
        jc      disk_error
.next:
        mov     cx, si                  ; it starts inside the record
        sub     cx, di
        shr     cx, 9
        cmp     cx, [recsecs]
        jae     disk_error
        cmp     dword [si], -1
        je      .none
        cmp     [si], eax
        jne     .skip
        cmp     al, 80h
        jne     .found
        cmp     byte [si+9], 0          ; a name
        je      .found
.skip:
        mov     cx, [si+4]
        cmp     cx, 18h
        jb      disk_error
        add     si, cx
        jc      disk_error
        jmp     .next
.found:
        clc
        db      0B1h                    ; MOV CL, imm8: swallows the STC
.none:
        stc
        pop     cx
        ret

; DI = a base record: returns SI at the first extent of its attribute of
; type EAX (for data, the unnamed one), or CF set when it has none. An
; attribute that its attribute list places in another record is found
; there, that record read to EXTBUF. Changes every register but BP.
find_attribute:
        call    scan_record
        jnc     .done
        push    eax
        mov     eax, 20h                ; the attribute list
        call    scan_record
        pop     eax
        jc      .done
        cmp     byte [si+8], 0
        jne     .outside
        mov     ecx, [si+10h]           ; resident: its value
        cmp     ecx, LISTMAX
        ja      disk_error
        cmp     word [si+14h], 1000h
        ja      disk_error
        add     si, [si+14h]
        jmp     .list
.outside:
        mov     ecx, [si+30h]           ; non-resident: read to LISTBUF
        cmp     ecx, LISTMAX
        ja      disk_error
        jcxz    .none
        push    eax
        push    cx
        add     cx, 511
        shr     cx, 9
        add     si, [si+20h]
        push    LISTBUF >> 4
        pop     es
        xor     eax, eax
        call    read_bytes
        pop     cx
        pop     eax
        mov     si, LISTBUF
.list:
        mov     bx, si
        add     bx, cx                  ; the list's end
.entry:
        lea     dx, [si+1Ah]            ; an entry's fixed part
        cmp     dx, bx
        ja      .none
        cmp     [si], eax
        jne     .skip
        cmp     al, 80h
        jne     .extent
        cmp     byte [si+6], 0          ; data: the unnamed one
        jne     .skip
.extent:
        cmp     dword [si+8], 0         ; its first VCN: the first extent
        jne     .skip
        cmp     dword [si+0Ch], 0
        jne     .skip
        push    si
        push    eax
        mov     eax, [si+10h]           ; the record holding it
        mov     di, EXTBUF
        call    read_record
        pop     eax
        call    scan_record
        pop     dx
        jnc     .done
        mov     si, dx
.skip:
        mov     dx, [si+4]              ; the entry's length
        cmp     dx, 1Ah
        jb      disk_error
        add     si, dx
        jc      disk_error
        jmp     .entry
.none:
        stc
.done:
        ret

; SI = a name in UTF-16, CL = its length: compares "NTLDR" with it, ASCII
; letters folded to upper case. Flags as of CMP "NTLDR", name.
compare:
        mov     di, ntldr
        xor     ch, ch
        push    cx
        cmp     cl, 5
        jbe     .short
        mov     cl, 5
.short:
        jcxz    .lengths
.char:
        lodsw
        cmp     ax, 'a'
        jb      .upper
        cmp     ax, 'z'
        ja      .upper
        sub     ax, 20h
.upper:
        movzx   dx, byte [di]
        inc     di
        cmp     dx, ax
        jne     .done
        loop    .char
.lengths:
        pop     cx
        cmp     byte [ntldr_length], cl
        ret
.done:
        pop     cx
        ret

ntldr           db      "NTLDR"
ntldr_length    db      5

        times   AREA - 2 - ($ - $$) db 0
        dw      MAGIC
