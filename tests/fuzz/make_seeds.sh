#!/usr/bin/env bash
# Remakes the seed inputs of tests/fuzz/corpus/: disk images from Debian's
# mkfs tools and sfdisk layouts (as sparse inputs, see sparse_image.py) and
# the data files the build writes. Run by hand from a built normal build
# folder (default build/); inputs that once found a fault are kept apart
# (named after the fault) and never touched here.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
corpus=$here/corpus
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
sparse() { python3 "$here/sparse_image.py" "$@"; }

seed() {  # seed TARGET NAME IMAGE [--skip-ff]
    mkdir -p "$corpus/$1"
    sparse "$3" "$corpus/$1/seed-$2" "${@:4}"
}

# Partition tables: primaries, a chain of logicals, an LBA chain, a hidden type.
layouts=(
  "primaries|label: dos
start=2048,size=8192,type=83,bootable
start=10240,size=8192,type=7
start=18432,size=16384,type=c
start=34816,size=4096,type=82"
  "logicals|label: dos
start=2048,size=8192,type=83,bootable
start=10240,size=30720,type=5
start=12288,size=8192,type=83
start=22528,size=8192,type=6
start=32768,size=8192,type=b"
  "lba-chain|label: dos
start=2048,size=4096,type=6,bootable
start=8192,size=40960,type=f
start=10240,size=8192,type=7
start=20480,size=8192,type=c
start=30720,size=18432,type=83"
  "hidden|label: dos
start=2048,size=8192,type=17,bootable
start=10240,size=8192,type=83")
for layout in "${layouts[@]}"; do
    name=${layout%%|*}
    truncate -s 32M "$tmp/disk.img"
    printf '%s\n' "${layout#*|}" | sfdisk -q "$tmp/disk.img" >/dev/null
    seed partition_table "$name" "$tmp/disk.img"
    seed table_reread "$name" "$tmp/disk.img"
    rm "$tmp/disk.img"
done
# The second read of the tables: a weak first logical table (its error
# stopped, or skipped), the same sector written afterwards, an overlay disk,
# and a plain table written over the overlay's sector 0 (marks in
# fuzz_table_reread.cpp).
python3 - "$corpus/table_reread" <<'PY'
import struct, sys
folder = sys.argv[1]
def records(path):
    data = open(path, 'rb').read()
    count, out = struct.unpack('<I', data[:4])[0], {}
    for at in range(4, len(data), 516):
        out[struct.unpack('<I', data[at:at + 4])[0]] = data[at + 4:at + 516]
    return count, out
def write(name, count, out):
    with open(f'{folder}/seed-{name}', 'wb') as f:
        f.write(struct.pack('<I', count))
        for n, sector in out.items():
            f.write(struct.pack('<I', n) + sector)
count, logicals = records(f'{folder}/seed-logicals')
zero = bytes(512)
write('weak-logical', count, {**logicals, 0x40000000 | 10240: zero})
write('weak-skipped', count, {**logicals, 0x60000000 | 10240: zero})
write('weak-written', count, {**logicals, 0x40000000 | 10240: zero, 0x80000000 | 10240: logicals[10240]})
overlay = bytearray(512)
overlay[446 + 4], overlay[446 + 8], overlay[446 + 12] = 0x55, 1, 62
overlay[510:512] = b'\x55\xaa'
moved = {**logicals, 0: bytes(overlay), 1: logicals[0]}
write('overlay', count, moved)
write('overlay-plain', count, {**moved, 0x80000000: logicals[0]})
PY

mkimage() {  # mkimage SIZE then a command on $tmp/fs.img
    rm -f "$tmp/fs.img"
    truncate -s "$1" "$tmp/fs.img"
    shift
    "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
}
mkimage 1M mkfs.fat -F 12 "$tmp/fs.img"; seed fat fat12 "$tmp/fs.img"
mkimage 16M mkfs.fat -F 16 -s 1 "$tmp/fs.img"; seed fat fat16 "$tmp/fs.img"
mkimage 40M mkfs.fat -F 32 -s 1 "$tmp/fs.img"; seed fat fat32 "$tmp/fs.img"
mkimage 2M mkfs.ext2 -q -F -b 1024 "$tmp/fs.img"; seed ext2 ext2 "$tmp/fs.img"
mkimage 4M mkfs.ext2 -q -F -j -b 1024 "$tmp/fs.img"; seed ext2 ext3 "$tmp/fs.img"
mkimage 4M mkntfs -q -F -Q "$tmp/fs.img"; seed ntfs mkntfs "$tmp/fs.img" --skip-ff
mkimage 4M mkntfs -q -F -Q -c 4096 "$tmp/fs.img"; seed ntfs_records mkntfs-4k "$tmp/fs.img" --skip-ff
mkimage 4M mkntfs -q -F -Q -c 512 "$tmp/fs.img"; seed ntfs_records mkntfs-512 "$tmp/fs.img" --skip-ff
mkimage 40M mkfs.reiserfs -q -f "$tmp/fs.img"; seed reiserfs mkfs "$tmp/fs.img"
mkimage 1M mkswap "$tmp/fs.img"; seed swap mkswap "$tmp/fs.img"
# The project's own formatter, where the build has it.
if [[ -x "$build/rsz" ]]; then
    mkimage 4M "$build/rsz" format --fs ntfs "$tmp/fs.img"; seed ntfs rsz "$tmp/fs.img" --skip-ff
    mkimage 40M "$build/rsz" format --fs reiserfs "$tmp/fs.img"; seed reiserfs rsz "$tmp/fs.img"
    mkimage 2M "$build/rsz" format --fs ext2 "$tmp/fs.img"; seed ext2 rsz "$tmp/fs.img"
    mkimage 2M "$build/rsz" format --fs fat12 "$tmp/fs.img"; seed fat rsz-fat12 "$tmp/fs.img"
fi
# FAT directories: trees with long, non-ASCII and deleted names, nested
# folders, and files across clusters, on each FAT type.
mktree() {
    rm -rf "$tmp/tree"; mkdir -p "$tmp/tree/Sub Folder/deeper" "$tmp/tree/empty"
    printf 'x' > "$tmp/tree/readme.txt"
    head -c 1500 /dev/zero | tr '\0' 'a' > "$tmp/tree/Sub Folder/A Long File Name.text"
    printf 'é' > "$tmp/tree/Sub Folder/deeper/naïve €.txt"
    printf 'g' > "$tmp/tree/gone.txt"
}
for fat in "1M -F 12" "16M -F 16 -s 1" "40M -F 32 -s 1"; do
    read -r size opts <<<"$fat"
    mktree
    mkimage "$size" mkfs.fat -n LABEL $opts "$tmp/fs.img"
    (cd "$tmp/tree" && mcopy -s -i "$tmp/fs.img" ./* ::/ && mdel -i "$tmp/fs.img" ::/gone.txt)
    name=${opts#-F }; seed fat_dir "fat${name%% *}" "$tmp/fs.img"
done
# NTFS trees, written by ntfs-3g (root and FUSE only): long and non-ASCII
# names, a folder whose index outgrows its root, a hard link, a compressed
# file, and a file whose named streams spill into extension records under
# an attribute list. The tree target reads them; the growth target writes
# more streams into them.
if [[ $(id -u) == 0 && -e /dev/fuse ]] && command -v ntfs-3g >/dev/null && command -v setfattr >/dev/null; then
    mkimage 4M mkntfs -q -F -Q -c 4096 "$tmp/fs.img"
    mkdir -p "$tmp/mnt"
    ntfs-3g -o compression "$tmp/fs.img" "$tmp/mnt"
    (
        cd "$tmp/mnt"
        mkdir -p "Sub Folder/deeper" empty many packed
        printf x > readme.txt
        head -c 1500 /dev/zero | tr '\0' a > "Sub Folder/A Long File Name.text"
        printf 'é' > "Sub Folder/deeper/naïve €.txt"
        for i in $(seq 1 20); do printf '%s' "$i" > "many/file number $i.txt"; done
        printf data > streams
        for i in $(seq 1 30); do setfattr -n "user.stream$i" -v "stream $i $(head -c 60 /dev/zero | tr '\0' v)" streams; done
        setfattr -h -v 0x00000800 -n system.ntfs_attrib_be packed
        for i in $(seq 1 600); do echo "line $i of a text that packs well"; done > packed/text.txt
        ln readme.txt hardlink.txt
    ) || { umount "$tmp/mnt"; exit 1; }
    umount "$tmp/mnt"
    seed ntfs_dir tree "$tmp/fs.img" --skip-ff
    seed ntfs_growth tree "$tmp/fs.img" --skip-ff
else
    echo "make_seeds: no NTFS tree seeds (they need root, FUSE, ntfs-3g and setfattr)" >&2
fi
mkimage 4M mkntfs -q -F -Q -c 512 "$tmp/fs.img"; seed ntfs_dir mkntfs-512 "$tmp/fs.img" --skip-ff
seed ntfs_growth mkntfs-512 "$tmp/fs.img" --skip-ff
# HPFS has no maker here: its seed is a FAT image for the recogniser to refuse.
mkdir -p "$corpus/hpfs"; cp "$corpus/fat/seed-fat12" "$corpus/hpfs/seed-fat12"
# ... and a volume's first sectors written here: the boot sector, the super
# block and the spare block with their signatures, over 8192 sectors.
python3 - "$corpus/hpfs/seed-superblock" <<'PY'
import struct, sys
boot = bytearray(512); boot[19:21] = struct.pack('<H', 8192); boot[39:43] = b'\x12\x34\x56\x78'
boot[43:54] = b'NO NAME    '; boot[54:62] = b'HPFS    '; boot[510:512] = b'\x55\xaa'
sup = bytearray(512); sup[0:8] = struct.pack('<II', 0xF995E849, 0xFA53E9C5)
sup[16:24] = struct.pack('<II', 8192, 0); sup[48:60] = struct.pack('<III', 1, 20, 20)
spare = bytearray(512); spare[0:8] = struct.pack('<II', 0xF9911849, 0xFA5229C5)
out = struct.pack('<I', 8192) + b''.join(struct.pack('<I', n) + bytes(b) for n, b in ((0, boot), (16, sup), (17, spare)))
open(sys.argv[1], 'wb').write(out)
PY

# Data files the build writes.
copy() { mkdir -p "$corpus/$1"; cp "$build/$2" "$corpus/$1/seed-$2"; }
copy algorithm_file algoritm.ini
copy catalogue vorlex.msg
copy font quorcode.qmf
copy keyboard keyboard.kbd
copy zip wipedrv.dat
# NTFS run lists: the last VCN (64-bit) and the list: one run, a negative
# delta, a sparse run, a five-byte field.
mkdir -p "$corpus/ntfs_runlist"
printf '\x17\0\0\0\0\0\0\0\x21\x18\x34\x56\x00' > "$corpus/ntfs_runlist/seed-one"
printf '\x2f\0\0\0\0\0\0\0\x21\x18\x34\x56\x01\x08\x11\x10\xf0\x00' > "$corpus/ntfs_runlist/seed-sparse"
printf '\0\0\0\0\0\0\0\0\x51\x01\0\0\0\x80\0\x00' > "$corpus/ntfs_runlist/seed-wide"
# gpm: a few packets, one cut and one with a stray byte.
mkdir -p "$corpus/gpm"
printf '\x07\x87\x01\x02\x00\x00\x86\xff\xfe\x00\x00\x85\x03\x33\x84\x00\x00\x00\x00' > "$corpus/gpm/seed-packets"
# PNG: one small file of each kind the reader converts.
mkdir -p "$corpus/png"
pngseed() { convert "${@:2}" "$corpus/png/seed-$1"; }
pngseed palette -size 7x5 gradient:red-blue -type Palette PNG8:-
pngseed grey2 -size 9x3 gradient: -define png:bit-depth=2 -define png:color-type=0 PNG:-
pngseed grey-trns -size 4x3 xc:gray50 -fill black -draw 'point 1 1' -transparent black \
    -define png:color-type=0 -define png:bit-depth=8 PNG:-
pngseed interlaced -size 8x6 gradient:yellow-navy -depth 8 -interlace PNG PNG24:-
pngseed rgb16 -size 5x7 gradient:red-blue PNG48:-
pngseed rgba -size 6x4 gradient:none-green PNG32:-
# Settings files: the application's keys, quoting and escapes, comments, and
# a line longer than the reader's buffer.
mkdir -p "$corpus/settings"
printf '# comment\n[SETTINGS]\ntypingspeed = 0x320\nbasecolor = "light blue"\nnormalfont = "helvetica,110,bold"\n; more\n[DontShow]\nkey/with\\odd:chars. - _ = 1\n' > "$corpus/settings/seed-settings"
printf '[s]\nv = "\\a\\b\\f\\n\\r\\t\\v\\x41\\"\\\\\\z"\n[]\n = x\nkey\n[bad!]\nlast' > "$corpus/settings/seed-escapes"
{ printf '[s]\nk = '; head -c 4500 /dev/zero | tr '\0' a; printf 'evil=1\nnext = 2\n'; } > "$corpus/settings/seed-long-line"
# Network helper records, each line led by the reader it goes to (see
# fuzz_browse_records.cpp): browse, host and share records with escapes,
# DHCP report lines and interface counter lines.
mkdir -p "$corpus/browse_records"
printf 'B192.168.1.10 HOST\\x41 WORKGROUP M\nHSERVER WORKGROUP a comment\nSPUBLIC the \\x2a share\nSIPC$ \nNx\nB10.0.0.1 h\\xc3\\xa9 WG B\nDinterface=eth0\nDip=10.0.0.2\nDwins=10.0.0.9 10.0.0.8\nI  eth0: 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\nIlo: 0 0\n' > "$corpus/browse_records/seed-records"
# Mark-up texts of the text view: every tag, attributes with and without
# values, an unclosed tag, text that only looks like tags, and the same in
# UTF-16 (led by FF FE).
mkdir -p "$corpus/markup"
printf '<c>Centred <b>bold</b> and <link url=x:y>a link</link>\n<indent value=3>indented <tab>tab</indent><r>right<w>justified words that wrap at a narrow width</w>\n<table width=10 pad=1>first<column>second</column></table><nowrap>no wrap here</nowrap> <hotkey>Key</hotkey>\n<textcolor value=0xff0000ff>red</textcolor><tabpoint value=3>a<tab>b</tabpoint><l>left</l></c>' > "$corpus/markup/seed-tags"
printf 'a<B>b a<foo>b <indent>x<indent value=>y <tabpoint value=>z <textcolor>q <link>empty</link> <link verb=open>verb</link> x<center>y\n<center>z <' > "$corpus/markup/seed-edges"
printf 'One pass of zeros over the whole disk,\tthen <b>a verify pass</b>.\x03column <b' > "$corpus/markup/seed-unclosed"
python3 -c 'import sys; sys.stdout.buffer.write(b"\xff\xfe" + "<b>\u00e9t\u00e9</b> \ud83d\ude00<c>\u0627\u0644\u0639\u0631\u0628\u064a\u0629".encode("utf-16-le", "surrogatepass") + b"\x00\xd8" + "<link url=a>b</link>".encode("utf-16-le"))' > "$corpus/markup/seed-utf16"
# Streams of a tree list and a list as the toolkit saves them: the window
# part with every link empty, then the items (each object's class name the
# first time, a back reference after that) and the widget's own fields.
mkdir -p "$corpus/tree_stream" "$corpus/list_stream"
python3 - "$corpus" <<'PY'
import struct, sys
corpus = sys.argv[1]
def u32(*values): return b''.join(struct.pack('<I', v & 0xFFFFFFFF) for v in values)
def new(name): name = name.encode() + b'\0'; return u32(len(name), 0) + name
def ref(number): return u32(0x80000000 | number)
def text(s): units = s.encode('utf-16-le'); return u32(len(units) // 2) + units
# app, visual, width, height, seven window links, two cursors, accelerators,
# target, then message id, x, y, back colour, options and key.
window = u32(0, 0, 200, 100) + u32(*[0] * 11) + u32(7, 1, 2, 0xFFEEDDCC, 0x100000, 1)
def item(prev, next_, parent, first, last, label, state):
    return new('FXTreeItem') + prev + next_ + parent + first + last + text(label) + u32(0, 0, state)
# Objects are numbered as met: A is 0, its sibling C 1 (read inside A's next
# link), its child B 2.
c = item(ref(0), u32(0), u32(0), u32(0), u32(0), 'C', 0)
b = item(u32(0), u32(0), ref(0), u32(0), u32(0), 'B child', 2)
a = new('FXTreeItem') + u32(0) + c + u32(0) + b + ref(2) + text('A folder') + u32(0, 0, 0x10)
tree = window + a + ref(1) + ref(0) + ref(2) + u32(0) + u32(0) + u32(1, 2, 3, 4) + u32(50, 60, 5, 8) + text('help')
open(corpus + '/tree_stream/seed-three-items', 'wb').write(tree)
def list_item(label, state): return new('FXListItem') + text(label) + u32(0, state)
items = list_item('zeta', 0) + list_item('alpha', 1) + list_item('', 4)
listing = window + u32(3) + items + u32(0, 1, 2) + u32(1, 2, 3) + u32(40, 12, 3) + u32(0) + text('help')
open(corpus + '/list_stream/seed-three-items', 'wb').write(listing)
PY
# Events files of scripted runs: every kind of line with and without its
# optional words, comments, CR LF ends; and one refused at its last line.
mkdir -p "$corpus/events_file"
printf '# a scripted run\nkey-press Tab\nkey-release Tab shift+ctrl\nkey-press a 0x5\nkey-press 0x23 alt\nkey-press F12\nmove 10 -20\nmove 32767 0 caps\nbutton-press left 330 20\nbutton-release right 330 20 shift\nbutton-press middle -1 -1 0x1\n\nadvance 1500   # a comment\nkeycode 42 press\r\nkeycode 255 release\nwait shown FXQWizardDialog\nwait hidden FXDialogBox 30\nwait idle\nwait idle 0\nwait page 3 5\nwait enabled 100 200 60\ncommand 65535\nshot page.png\ndump windows.txt\n' > "$corpus/events_file/seed-every-line"
printf 'key-press Return\n\tmove 1 2\nwait shown\n' > "$corpus/events_file/seed-refused"
# The BIOS drive map: a flags byte (1: the target writes the table's CRC),
# the first disk's size as a power of two, the kernel command line and its
# NUL, then the table: three drives, the first with extended parameters,
# the last without sectors per track; two CRCs name the disks of zeros. And
# a table of more drives than there are hard-disk numbers.
mkdir -p "$corpus/bios_map"
python3 - "$corpus/bios_map" <<'PY'
import struct, sys, zlib
folder = sys.argv[1]
def record(head, spt, cylinder, total=0):
    flags = 12 if total else 0
    params = bytearray(33)
    if total:
        params[19:27] = struct.pack('<Q', total); params[27:29] = struct.pack('<H', 512)
    extra = bytes([0x5A]) + bytes(15)
    geometry = bytes([head, spt | (cylinder >> 8 & 3) << 6, cylinder & 0xFF])
    return bytes([flags]) + geometry + bytes(params) + extra
def table(records, crc=True):
    body = b'BIOS' + bytes([len(records)]) + b'\0\0\0\0' + b''.join(records)
    value = zlib.crc32(body) if crc else 0
    return body[:5] + struct.pack('<I', value) + body[9:]
zero = '%08x' % zlib.crc32(bytes(512))
records = [record(254, 63, 1023, 20000000), record(15, 63, 100), record(15, 0, 100)]
line = 'BOOT_IMAGE=/vmlinuz root=/dev/sda1 MBRCRCS=%s,%s quiet\n' % (zero, zero)
open(folder + '/seed-three-drives', 'wb').write(bytes([0, 21]) + line.encode() + b'\0' + table(records))
open(folder + '/seed-crc-by-target', 'wb').write(bytes([1, 40]) + b'mbrcrcs=00000000,' + zero.upper().encode() + b'\0' + table(records, False))
# 130 drives: more than the hard-disk numbers 0x80 to 0xFF.
many = [record(15, 63, 100)] * 130
open(folder + '/seed-130-drives', 'wb').write(bytes([1, 20]) + b'MBRCRCS=' + zero.encode() + b'\0' + table(many, False))
open(folder + '/seed-no-key', 'wb').write(bytes([0, 10]) + b'MBRCRCS quiet root=MBRCRCS=1\0' + table(records[:1]))
PY
# Settings files as the program finds them beside it: CR LF ends, the
# message boxes' section, an overlong line and a file without a last line end.
mkdir -p "$corpus/settings_file"
printf '[SETTINGS]\r\ntypingspeed=800\r\nbasecolor="light blue"\r\n\r\n[DontShow]\r\n1036=1\r\n; kept\r\n[MAIN]\r\nview=2\r\n' > "$corpus/settings_file/seed-crlf"
{ printf '[S]\nlong='; head -c 2100 /dev/zero | tr '\0' x; printf 'evil=1\r\nnext = "a\\tb"\n# c\n[T]\nk\nlast=1'; } > "$corpus/settings_file/seed-long-line"
# DHCP reports, led by the byte that picks the pieces' size and the bound
# (see fuzz_dhcp_report.cpp): a full lease, lines of every odd form, and a
# report over the small bound.
mkdir -p "$corpus/dhcp_report"
printf '\x10request=bound\ninterface=eth0\nip=10.0.0.5\nsubnet=255.255.255.0\ndomain=example.org\nrouter=10.0.0.1\ndns=10.0.0.53 10.0.1.53\nwins=10.0.0.9\n' > "$corpus/dhcp_report/seed-lease"
printf '\x02a=b=c\nno equals\n=empty key\n\nrequest=renew\nrequest=deconfig\r\nx=\0nul\nunfinished=1' > "$corpus/dhcp_report/seed-edges"
{ printf '\x83request=bound\ninterface=eth0\n'; for i in $(seq 1 12); do printf 'pad=%s\n' "$(head -c 20 /dev/zero | tr '\0' x)"; done; } > "$corpus/dhcp_report/seed-over-bound"
# The kernel's tables of who uses a disk: mount table lines with optional
# fields, escapes (\040, \011, \134), an empty source and names holding raw
# form feeds, vertical tabs and returns; swaps in the kernel's columns and
# with raw blanks; mappings (the piece-size byte first) of files, deleted
# ones, anonymous memory and a line longer than the reader's buffer.
mkdir -p "$corpus/mount_table" "$corpus/swaps" "$corpus/maps"
printf '%s\n' \
  '22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw' \
  '40 22 7:3 / /mnt/a\040b rw,nosuid shared:5 master:2 - ext2 /dev/loop3p1 rw' \
  '41 22 0:77 / /mnt/img rw - fuseblk /tmp/disk\011tab\134.img rw,user_id=0' \
  '43 22 0:80 / /srv/share rw - virtiofs myfs rw' \
  '44 22 0:81 / /mnt/x rw - tmpfs  rw' \
  '45 22 0:82 / /mnt/trailing\ rw - fuse \1 rw' > "$corpus/mount_table/seed-escapes"
printf '50 22 0:90 / /tmp/hung\fpoint rw,nosuid,nodev - fuse.hung_attr_fs hung\vsrc rw,user_id=0\n51 50 0:91 / /tmp/hung\fpoint/in\rner rw - fuse /tmp/hung\fpoint/held rw\n52 22 0:92 /\x0b / rw -\n' > "$corpus/mount_table/seed-raw-blanks"
printf 'Filename\t\t\t\tType\t\tSize\t\tUsed\t\tPriority\n/dev/sda2                               partition\t8388604\t\t0\t\t-2\n/swap\\040file\\134x\\011y                    file\t\t1048572\t\t0\t\t-3\n/var/old\\040(deleted)                  file\t\t4092\t\t0\t\t-4\n' > "$corpus/swaps/seed-kernel-columns"
printf 'Filename\tType\tSize\tUsed\tPriority\n/tmp/form\ffeed.swap\tfile\t4\t0\t-2\n/tmp/v\vtab\rret.swap                     file\t4\t0\t-5\n\n \tfile\n' > "$corpus/swaps/seed-raw-blanks"
python3 - "$corpus/maps" <<'PY'
import sys
folder = sys.argv[1]
lines = [
 "00400000-00452000 r-xp 00000000 08:01 1234                               /usr/bin/mapper",
 "00651000-00672000 rw-p 00000000 00:00 0                                  [heap]",
 "7f0000000000-7f0000021000 rw-p 00000000 00:00 0 ",
 "7f0000100000-7f0000101000 rw-s 00000000 08:01 99   /old name.img (deleted)",
 "7f0000200000-7f0000201000 rw-s 00000000 00:06 5 /dev/loop3p1",
 "7f0000300000-7f0000301000 r--s 00000000 103:fffff 18446744073709551615 /dev/zero (deleted)",
 "7f0000400000-7f0000401000 r--s 00000000 00:2d 77 /tmp/line\\012feed and\fform\vtab\rret",
 "ffffffffff600000-ffffffffff601000 --xp 00000000 00:00 0                  [vsyscall]",
 "7f0000500000-7f0000501000 r--p 00000000 fd:00 12 /no-newline-at-end",
]
open(folder + '/seed-kernel-lines', 'wb').write(bytes([7]) + "\n".join(lines).encode())
long = "7f0000600000-7f0000601000 r--p 00000000 08:01 4242 /" + "d/" * 34000 + "file"
open(folder + '/seed-long-line', 'wb').write(bytes([200]) + (lines[0] + "\n" + long + "\n" + lines[4] + "\n").encode())
PY
