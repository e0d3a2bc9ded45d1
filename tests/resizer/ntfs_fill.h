#pragma once
// What the NTFS copy and stream-out tests write through ntfs-3g.

namespace rsztest {

// A directory of 600 files, hard links in and across directories, a file
// with a DOS name beside its long one, a sparse file larger than the
// volume's free space, and a 20 MB file written into the holes that every
// other deleted 1 KiB file left, so that its runs need an attribute list.
inline constexpr char kNtfsFill[] =
    "mkdir many frag links\n"
    "i=0; while [ $i -lt 600 ]; do printf 'file %s\\n' $i > many/file_$i.txt; i=$((i+1)); done\n"
    "k=$(head -c 1024 /dev/zero | tr '\\0' k)\n"
    "i=0; while [ $i -lt 6000 ]; do printf %s \"$k\" > frag/k$i; i=$((i+1)); done\n"
    "rm frag/k*[13579]\n"
    "head -c 20000000 /dev/urandom > frag/big\n"
    "echo shared > links/a && ln links/a links/b && ln links/a many/c\n"
    "echo long > 'long name file.txt' && setfattr -n system.ntfs_dos_name -v 'LONGNA~1.TXT' 'long name file.txt'\n"
    "dd if=/dev/urandom of=sparse.bin bs=4096 count=1 seek=20000 status=none\n";

}  // namespace rsztest
