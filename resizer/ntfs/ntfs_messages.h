/*
 * Holds the fixed records behind the internal errors of the NTFS code, each pairing code 1 with
 * its text. The record and resize code hands them to Raise when a caller breaks a rule, such as
 * saving a record object that holds nothing. Being inline constexpr, they can be included by
 * several source files without duplicate definitions.
 */
#pragma once
// Internal-error records of the NTFS processor.
#include "resizer/errors.h"

namespace resizer::ntfsmsg {
inline constexpr MessageRecord RunlistOverflow{1, "Internal error: runlist has overflowed"};
inline constexpr MessageRecord EmptyRun{1, "Internal error: attempt to add empty run"};
// Thrown inside FullCopyingRequired when an attribute would outgrow the record's buffer, so
// planning can catch it and rebuild the record group or try another layout.
inline constexpr MessageRecord RecordOverflow{1, "Internal error: file record has overflowed"};
// The limit behind this one is the record's size on disk, which can be smaller than its buffer.
inline constexpr MessageRecord SaveExpanded{1, "Internal error: attempt to save expanded record"};
inline constexpr MessageRecord SaveInvalid{1, "Internal error: attempt to save invalid record"};
inline constexpr MessageRecord UnusedAttributes{1, "Internal error: FileRecord::Atributes called for unused record"};
inline constexpr MessageRecord FindAttrType{1, "Internal error: invalid attribute type in FileRecord::FindAttr"};
inline constexpr MessageRecord EnumAttrsType{1, "Internal error: invalid attribute type in EnumAttrs"};
inline constexpr MessageRecord AttrListRunlist{1, "Internal error: attrlist runlist corrupted"};
inline constexpr MessageRecord ResidentRunlist{1, "Internal error: only non-resident attribute has runlist"};
inline constexpr MessageRecord InvalidAdd{1, "Internal error: invalid call of StoredRunlist::Add"};
inline constexpr MessageRecord AlreadySorting{1, "Internal error: runlist is already sorting"};
inline constexpr MessageRecord NotSorting{1, "Internal error: runlist is not sorting yet"};
inline constexpr MessageRecord ZeroBitmapCount{1, "Internal error: zero count in LoadBitmapRunlist"};
inline constexpr MessageRecord NotIndexRoot{1, "Internal error: not index root"};
inline constexpr MessageRecord BackupNotMarked{1, "Internal error: backup boot sector is not marked as used"};
inline constexpr MessageRecord InvalidSectorSize{1, "Internal error: invalid NTFS sector size"};
inline constexpr MessageRecord InvalidInfo{1, "Internal error: invalid NTFS partition information"};
}  // namespace resizer::ntfsmsg
