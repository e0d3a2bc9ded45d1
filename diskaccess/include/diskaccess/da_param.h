/*
 * Gives every command and readable property one shared number, and defines a separate set of error
 * numbers. DA_FRONT_CODES is a table written as a macro: it takes the name of another macro, X,
 * and calls it once per row, so it produces nothing until an X is supplied. Code that needs a list
 * defines an X that keeps the columns it wants, expands the table and drops the X again; da_param
 * is built that way from the number and name columns. Lists built from the same rows cannot drift
 * apart. da_error is written by hand and does not depend on the table.
 */
#pragma once
// The front's one code space: every command of da_command and every property
// of da_get_value has its number here. The numbers are fixed: clients and
// the command log store them.
//
// One row per code, X(number, name, read, flags, command):
//   read     what answers da_get_value for it: none (no read), context,
//            selection (the current disk, partition, object path or last
//            queued operation), computer, disk, holder, edit;
//   flags    logged (the command log records the command), setting (a
//            front setting: never logged, put back quietly by the settings
//            stack), recorded (kept while an edit is recorded, 67..91),
//            pending (in the pending view a pending record answers the read);
//            unlogged: none of them;
//   command  what da_command runs; no_command for a read-only code.
// The front's classifiers and its command dispatch are all read from here:
// a new code is one row.
#include <cstdint>

// 11, 12 and 13: the three kinds of a new partition (a copy of an analysed
// partition, of one without a file system, an empty one).
#define DA_FRONT_CODES(X) \
    X(  2, DA_ACTIVE,                        holder,    logged | pending,           da_disk_operation) \
    X(  3, DA_RUN_IMAGE_JOB,                 none,      logged,                     da_image_command) \
    X(  4, DA_NEXT_IMAGE_INDEX,              none,      logged,                     da_image_command) \
    X(  5, DA_CLEAR_MARKS,                   none,      logged,                     clear_all_marks) \
    X(  6, DA_IMAGE_COMPUTER,                computer,  logged,                     next_image_computer) \
    X(  7, DA_LOCAL_COMPUTER,                computer,  logged,                     select_local_computer) \
    X(  8, DA_NO_COMPUTER,                   computer,  logged,                     select_no_computer) \
    X(  9, DA_EDIT_PARTITION,                none,      logged,                     da_edit_begin) \
    X( 10, DA_EDIT_PARTITION_RAW,            none,      logged,                     da_edit_begin) \
    X( 11, DA_NEW_PARTITION_KIND,            holder,    logged | pending,           da_edit_begin) \
    X( 12, DA_NEW_PARTITION_UNANALYSED,      none,      logged,                     da_edit_begin) \
    X( 13, DA_NEW_PARTITION_EMPTY,           none,      logged,                     da_edit_begin) \
    X( 14, DA_DELETE_PARTITION,              none,      logged,                     da_disk_operation) \
    X( 15, DA_DESIGNATED_DISK,               disk,      logged,                     select_designated_disk) \
    X( 16, DA_END_EDIT,                      none,      logged,                     da_edit_end) \
    X( 17, DA_NEXT_HOLDER,                   none,      logged,                     next_holder) \
    X( 18, DA_NEXT_PARTITION,                none,      logged,                     next_partition) \
    X( 19, DA_NEXT_TABLE_HOLDER,             none,      logged,                     next_table_holder) \
    X( 20, DA_INIT_COMPUTER,                 none,      logged,                     init_computer) \
    X( 22, DA_IMAGE_JOB_RESET,               none,      unlogged,                   reset_image_job) \
    X( 23, DA_ANALYSE,                       holder,    pending,                    analyse_current) \
    X( 24, DA_CLOSE_COMPUTER,                none,      unlogged,                   close_computer) \
    X( 25, DA_CHECK_DISK,                    disk,      unlogged,                   check_disk) \
    X( 26, DA_MARK,                          holder,    pending,                    mark_holder) \
    X( 27, DA_APPLY_RECORDED_EDIT,           none,      unlogged,                   apply_recorded_edit) \
    X( 28, DA_NEXT_VIEW_HOLDER,              none,      unlogged,                   next_view_holder) \
    X( 29, DA_SAVE_VIEW_OPTIONS,             none,      unlogged,                   da_settings_command) \
    X( 33, DA_IMAGE_INDEX,                   computer,  logged,                     da_image_command) \
    X( 34, DA_WIPE_DISK,                     none,      logged,                     da_disk_operation) \
    X( 35, DA_COMPUTER,                      context,   logged,                     select_computer) \
    X( 36, DA_COPY_DISK,                     none,      logged,                     da_disk_operation) \
    X( 37, DA_COPY_GEOMETRY,                 none,      logged,                     da_disk_operation) \
    X( 38, DA_COPY_BOOT_TRACK,               none,      logged,                     da_disk_operation) \
    X( 39, DA_PARTITION_NUMBER,              holder,    logged | pending,           select_partition_number) \
    X( 40, DA_DISK,                          selection, logged,                     select_disk) \
    X( 41, DA_DISK_NUMBER,                   disk,      logged,                     select_disk_number) \
    X( 42, DA_DISK_USER_WORD,                disk,      logged,                     set_disk_user_word) \
    X( 43, DA_DISK_RESERVED,                 disk,      logged,                     select_disk_reserved) \
    X( 44, DA_INCLUDE_DESIGNATED_DISK,       context,   logged,                     include_designated_disk) \
    X( 45, DA_HOLDER_AT,                     none,      logged,                     select_holder_at) \
    X( 46, DA_HIDE,                          holder,    logged | pending,           da_disk_operation) \
    X( 47, DA_PARTITION,                     selection, logged,                     select_partition) \
    X( 48, DA_HOLDER,                        holder,    logged | pending,           select_holder) \
    X( 49, DA_LABEL,                         holder,    logged | pending,           da_disk_operation) \
    X( 50, DA_DISK_STATE2,                   disk,      logged,                     da_disk_operation) \
    X( 51, DA_LETTER,                        holder,    logged | pending,           da_disk_operation) \
    X( 52, DA_CHECKPOINT,                    none,      logged,                     checkpoint) \
    X( 53, DA_OPEN_IMAGE_COMPUTER,           none,      logged,                     da_image_command) \
    X( 54, DA_SELECT_NO_IMAGE,               none,      logged,                     select_no_image) \
    X( 55, DA_HOLDER_BY_LETTER,              holder,    logged | pending,           select_holder_by_letter) \
    X( 56, DA_POP_SETTING,                   none,      logged,                     da_settings_command) \
    X( 57, DA_PUSH_SETTING,                  none,      logged,                     da_settings_command) \
    X( 58, DA_COMPUTER_PATH,                 computer,  logged,                     da_path_command) \
    X( 59, DA_DISK_PATH,                     disk,      logged,                     da_path_command) \
    X( 60, DA_HOLDER_PATH,                   selection, logged,                     da_path_command) \
    X( 61, DA_TABLE_ENTRY,                   none,      logged,                     select_table_entry) \
    X( 62, DA_PARTITION_TYPE,                holder,    logged | pending,           da_disk_operation) \
    X( 63, DA_PARTITION_TAG,                 holder,    logged | pending,           set_partition_tag) \
    X( 64, DA_QUEUE_USER_OPERATION,          selection, logged | pending,           da_disk_operation) \
    X( 65, DA_WIPE_PARTITION,                none,      logged,                     da_disk_operation) \
    X( 67, DA_ENTRY_INDEX,                   holder,    logged | recorded | pending, da_disk_operation) \
    X( 69, DA_EDIT_INHERIT,                  edit,      logged | recorded,          da_edit_value) \
    X( 70, DA_EDIT_FS,                       edit,      logged | recorded,          da_edit_value) \
    X( 71, DA_EDIT_DISK,                     holder,    logged | recorded | pending, da_edit_value) \
    X( 72, DA_EDIT_PLACE,                    none,      logged | recorded,          da_edit_value) \
    X( 73, DA_FIRST_SECTOR,                  holder,    logged | recorded | pending, da_edit_value) \
    X( 74, DA_EDIT_ALLOW_GROW,               holder,    logged | recorded | pending, da_edit_value) \
    X( 75, DA_EDIT_BLOCK_SIZE,               holder,    logged | recorded | pending, da_edit_value) \
    X( 76, DA_EDIT_LARGE_CLUSTERS,           holder,    logged | recorded | pending, da_edit_value) \
    X( 77, DA_EDIT_RESERVED_SECTORS,         holder,    logged | recorded | pending, da_edit_value) \
    X( 78, DA_EDIT_FAT_COUNT,                holder,    logged | recorded | pending, da_edit_value) \
    X( 79, DA_FS_INDEX,                      holder,    logged | recorded | pending, da_edit_value) \
    X( 80, DA_EDIT_BYTES_PER_INODE,          holder,    logged | recorded | pending, da_edit_value) \
    X( 81, DA_EDIT_MOVE_FROM,                holder,    logged | recorded | pending, da_edit_value) \
    X( 82, DA_EDIT_COPY_FROM,                none,      logged | recorded,          da_edit_value) \
    X( 83, DA_EDIT_MERGE_NAME,               holder,    logged | recorded | pending, da_edit_value) \
    X( 84, DA_EDIT_EXACT_START,              holder,    logged | recorded | pending, da_edit_value) \
    X( 85, DA_EDIT_EXT2_FILETYPE,            holder,    logged | recorded | pending, da_edit_value) \
    X( 86, DA_EDIT_EXT2_LARGE_FILES,         holder,    logged | recorded | pending, da_edit_value) \
    X( 87, DA_EDIT_EXT2_SPARSE,              holder,    logged | recorded | pending, da_edit_value) \
    X( 88, DA_EDIT_PRIMARY,                  holder,    logged | recorded | pending, da_edit_value) \
    X( 89, DA_EDIT_ROOT_ENTRIES,             holder,    logged | recorded | pending, da_edit_value) \
    X( 90, DA_SECTOR_COUNT,                  holder,    logged | recorded | pending, da_edit_value) \
    X( 91, DA_EDIT_PLACEMENT,                holder,    logged | recorded | pending, da_edit_value) \
    X( 95, DA_IMAGE_SPEED,                   none,      setting,                    da_image_command) \
    X( 96, DA_IMAGE_JOB,                     none,      setting,                    set_image_job) \
    X( 97, DA_IMAGE_JOB_RUN,                 context,   setting,                    run_image_job) \
    X( 98, DA_WRITE_IMAGE,                   disk,      setting,                    no_command) \
    X( 99, DA_IMAGE_JOB_VIEW,                context,   setting,                    set_image_job_view) \
    X(100, DA_IMAGE_JOB_TEXT,                context,   setting,                    set_image_job_text) \
    X(101, DA_HOLDER_CLIENT_WORD,            holder,    setting | pending,          set_holder_client_word) \
    X(102, DA_IMAGE_JOB_ADD,                 none,      setting,                    add_image_job) \
    X(103, DA_IMAGE_JOB_WORD,                context,   setting,                    set_image_job_word) \
    X(104, DA_IMAGE_JOB_HOLDER,              context,   setting,                    set_image_job_holder) \
    X(105, DA_CANCEL,                        context,   setting,                    set_cancel) \
    X(106, DA_VERIFY_MODE,                   context,   setting,                    set_verify_mode) \
    X(107, DA_REBUILD,                       holder,    setting | pending,          da_settings_command) \
    X(108, DA_LOCK_DISK,                     disk,      setting,                    lock_disk) \
    X(109, DA_DISK_LETTERS_ALONE,            disk,      setting,                    set_disk_letters_alone) \
    X(110, DA_NEXT_DISK,                     none,      setting,                    next_disk) \
    X(111, DA_ERROR,                         context,   setting,                    set_error) \
    X(112, DA_LOCK_VOLUME,                   holder,    setting | pending,          lock_volume) \
    X(113, DA_HOLDER_SWITCH,                 holder,    setting | pending,          set_holder_switch) \
    X(114, DA_NO_LOCK_REFRESH,               context,   setting,                    set_no_lock_refresh) \
    X(115, DA_NO_COMMIT_NOTICE,              context,   setting,                    set_no_commit_notice) \
    X(116, DA_VIEW_THIRD_COPY,               context,   setting,                    set_view_third_copy) \
    X(117, DA_VIEW_PENDING_OPERATION,        context,   setting,                    set_view_pending_operation) \
    X(118, DA_PENDING_ITERATOR,              context,   setting,                    step_pending_iterator) \
    X(119, DA_VIEW_SECOND_COPY,              context,   setting,                    set_view_second_copy) \
    X(120, DA_VIEW_ON_DISK,                  context,   setting,                    set_view_on_disk) \
    X(121, DA_PROGRESS_TOTAL,                none,      setting,                    set_progress_total) \
    X(122, DA_WATCH_DISK_CHANGES,            none,      setting,                    watch_disk_changes) \
    /* View options: they order and filter the view list. */ \
    X(123, DA_VIEW_FREE_SPACE,               context,   setting,                    set_view_option) \
    X(124, DA_VIEW_COMPUTER,                 context,   setting,                    set_view_option) \
    X(125, DA_VIEW_DESCENDING,               context,   setting,                    set_view_option) \
    X(126, DA_ENUM_DISK,                     context,   setting,                    set_view_option) \
    X(127, DA_LETTER_SCHEME,                 context,   setting,                    set_view_option) \
    X(128, DA_VIEW_SORT,                     context,   setting,                    set_view_option) \
    X(129, DA_VIEW_BY_NUMBER,                context,   setting,                    set_view_option) \
    X(130, DA_NUMBER_SCHEME,                 context,   setting,                    set_view_option) \
    X(131, DA_VIEW_HIDE_SPECIAL,             context,   setting,                    set_view_option) \
    X(132, DA_SETTINGS_MARK,                 none,      setting,                    no_command) \
    X(133, DA_RECORD_EDIT,                   none,      setting,                    record_edit) \
    X(134, DA_OBJECT_PATH,                   selection, setting,                    da_path_command) \
    X(135, DA_UNLOGGED,                      context,   setting,                    set_unlogged) \
    X(136, DA_CLIENT_WORD1,                  context,   setting,                    set_client_word1) \
    X(137, DA_CLIENT_WORD2,                  context,   setting,                    set_client_word2) \
    /* Read-only codes. */ \
    X(141, DA_BOOT_AREA_TARGET,              holder,    logged | pending,           no_command) \
    X(142, DA_HOLDER_IMAGE,                  holder,    logged | pending,           no_command) \
    X(143, DA_IMAGE_INFO_A,                  computer,  logged,                     no_command) \
    X(144, DA_IMAGE_INFO_B,                  computer,  logged,                     no_command) \
    X(145, DA_BLOCK_COUNT,                   holder,    logged | pending,           no_command) \
    X(146, DA_BAD_BLOCKS,                    holder,    logged | pending,           no_command) \
    X(147, DA_FREE_BLOCKS,                   holder,    logged | pending,           no_command) \
    X(148, DA_FREE_BLOCKS_2,                 holder,    logged | pending,           no_command) \
    X(149, DA_COMPUTERS_CHANGED,             context,   logged,                     no_command) \
    X(150, DA_FS_HAS_LETTER,                 holder,    logged | pending,           no_command) \
    X(151, DA_COMPUTER_LETTERS_SET,          computer,  logged,                     no_command) \
    X(152, DA_COMPUTER_BUSY,                 computer,  logged,                     no_command) \
    X(153, DA_EDIT_KIND,                     edit,      logged,                     no_command) \
    X(154, DA_EDIT_START,                    edit,      logged,                     no_command) \
    X(155, DA_EDIT_OPT_BLOCK_SIZE,           edit,      logged,                     no_command) \
    X(156, DA_EDIT_OPT_FAT_COUNT,            edit,      logged,                     no_command) \
    X(157, DA_EDIT_OPT_FS_INDEX,             edit,      logged,                     no_command) \
    X(158, DA_EDIT_OPT_BYTES_PER_INODE,      edit,      logged,                     no_command) \
    X(159, DA_EDIT_EXT2_FILETYPE_REQUEST,    edit,      logged,                     no_command) \
    X(160, DA_EDIT_EXT2_LARGE_FILES_REQUEST, edit,      logged,                     no_command) \
    X(161, DA_EDIT_EXT2_SPARSE_REQUEST,      edit,      logged,                     no_command) \
    X(162, DA_EDIT_OPT_ROOT_ENTRIES,         edit,      logged,                     no_command) \
    X(163, DA_EDIT_SIZE,                     edit,      logged,                     no_command) \
    X(164, DA_FS_WORD_C2,                    holder,    logged | pending,           no_command) \
    X(165, DA_FS_WORD_C3,                    holder,    logged | pending,           no_command) \
    X(166, DA_DIRECTORY_COUNT,               holder,    logged | pending,           no_command) \
    /* Disk properties. */ \
    X(167, DA_DISK_BIOS_EXTRA,               disk,      logged,                     no_command) \
    X(168, DA_DISK_BIOS_PARAMETERS,          disk,      logged,                     no_command) \
    X(169, DA_DISK_RESERVED_169,             disk,      logged,                     no_command) \
    X(170, DA_DISK_BIOS_NUMBER,              disk,      logged,                     no_command) \
    X(171, DA_DISK_SECOND_TEXT,              disk,      logged,                     no_command) \
    X(172, DA_DISK_STATISTICS_A,             disk,      logged,                     no_command) \
    X(173, DA_DISK_STATISTICS_B,             disk,      logged,                     no_command) \
    X(174, DA_DISK_MARK,                     disk,      logged,                     no_command) \
    X(175, DA_DISK_HAS_BIOS_NUMBER,          disk,      logged,                     no_command) \
    X(176, DA_DISK_BUS_KIND,                 disk,      logged,                     no_command) \
    X(177, DA_DISK_HOST,                     disk,      logged,                     no_command) \
    X(178, DA_DISK_BUS,                      disk,      logged,                     no_command) \
    X(179, DA_DISK_TARGET,                   disk,      logged,                     no_command) \
    X(180, DA_DISK_EDD_USED,                 disk,      logged,                     no_command) \
    X(181, DA_DISK_HAS_TABLES,               disk,      logged,                     no_command) \
    X(182, DA_DISK_BOOT_AREA_MARKED,         disk,      logged,                     no_command) \
    X(183, DA_DISK_WRITABLE,                 disk,      logged,                     no_command) \
    X(184, DA_DISK_MODEL,                    disk,      logged,                     no_command) \
    X(185, DA_DISK_CHS_LIMIT,                disk,      logged,                     no_command) \
    X(186, DA_DISK_SIGNATURE,                disk,      logged,                     no_command) \
    X(187, DA_DISK_OBJECT,                   disk,      logged,                     no_command) \
    X(188, DA_LAST_SECTOR,                   disk,      logged,                     no_command) \
    X(189, DA_DISK_SPEED,                    disk,      logged,                     no_command) \
    X(190, DA_DISK_DEVICE_PATH,              disk,      logged,                     no_command) \
    X(191, DA_DISK_STATE,                    disk,      logged,                     no_command) \
    X(192, DA_DISK_COUNT,                    computer,  logged,                     no_command) \
    X(193, DA_FS_WORD_A2,                    holder,    logged | pending,           no_command) \
    X(194, DA_FAT_BITS,                      holder,    logged | pending,           no_command) \
    X(195, DA_FS_WORD_C5,                    holder,    logged | pending,           no_command) \
    X(196, DA_FILE_COUNT,                    holder,    logged | pending,           no_command) \
    X(197, DA_FREE_SECTORS,                  holder,    logged | pending,           no_command) \
    X(198, DA_EDIT_AREA_START,               edit,      logged,                     no_command) \
    X(199, DA_FREE_SECTORS_2,                holder,    logged | pending,           no_command) \
    X(200, DA_COMPUTER_LETTER_MASK,          computer,  logged,                     no_command) \
    X(201, DA_EDIT_AREA_SIZE,                edit,      logged,                     no_command) \
    X(202, DA_FS_ERROR_CODE,                 holder,    logged | pending,           no_command) \
    X(203, DA_FS_ERROR_TEXT,                 holder,    logged | pending,           no_command) \
    X(204, DA_FS_INFO_COUNT,                 context,   logged,                     no_command) \
    X(205, DA_FS_SIZE,                       holder,    logged | pending,           no_command) \
    X(206, DA_FS_FLAGS,                      holder,    logged | pending,           no_command) \
    X(207, DA_EDIT_RESULT_START,             edit,      logged,                     no_command) \
    X(208, DA_EDIT_RESULT_SIZE,              edit,      logged,                     no_command) \
    X(209, DA_LOG_LENGTH,                    context,   logged,                     no_command) \
    X(210, DA_FS_WORD_A6,                    holder,    logged | pending,           no_command) \
    X(211, DA_FS_WORD_A7,                    holder,    logged | pending,           no_command) \
    X(212, DA_FS_WORD_B,                     holder,    logged | pending,           no_command) \
    X(213, DA_IS_EDIT_HOLDER,                holder,    logged,                     no_command) \
    X(214, DA_EDIT_RESULT_VALID,             edit,      logged,                     no_command) \
    X(215, DA_FREE_USABLE,                   holder,    logged | pending,           no_command) \
    X(216, DA_FREE_PRIMARY,                  holder,    logged | pending,           no_command) \
    X(217, DA_FREE_LOGICAL,                  holder,    logged | pending,           no_command) \
    X(218, DA_IS_FREE_SPACE,                 holder,    logged | pending,           no_command) \
    X(219, DA_FS_VALID,                      holder,    logged | pending,           no_command) \
    X(220, DA_FS_INFO_OWNED,                 holder,    logged | pending,           no_command) \
    X(221, DA_IS_ROOT_TABLE,                 holder,    logged | pending,           no_command) \
    X(222, DA_IS_PARTITION,                  holder,    logged | pending,           no_command) \
    X(223, DA_EDIT_AREA_FLAG,                edit,      logged,                     no_command) \
    X(224, DA_IS_TABLE,                      holder,    logged | pending,           no_command) \
    X(225, DA_HAS_ENTRY,                     holder,    logged | pending,           no_command) \
    X(226, DA_VOLUME_STATE,                  holder,    logged | pending,           no_command) \
    X(227, DA_FS_WORD_C6,                    holder,    logged | pending,           no_command) \
    X(228, DA_LETTER_VALUE,                  holder,    logged | pending,           no_command) \
    X(229, DA_FS_WORD_C0,                    holder,    logged | pending,           no_command) \
    X(230, DA_FS_WORD_C1,                    holder,    logged | pending,           no_command) \
    X(232, DA_CYLINDERS,                     disk,      logged,                     no_command) \
    X(233, DA_CYLINDER_LIMIT,                disk,      logged,                     no_command) \
    X(234, DA_HIGHEST_HEAD,                  disk,      logged,                     no_command) \
    X(235, DA_SECTORS_PER_TRACK,             disk,      logged,                     no_command) \
    X(236, DA_EDIT_MAX_SIZE,                 edit,      logged,                     no_command) \
    X(237, DA_EDIT_MIN_SIZE,                 edit,      logged,                     no_command) \
    X(238, DA_COMPUTER_LETTERS_CHANGED,      computer,  logged,                     no_command) \
    X(239, DA_LOCK_IGNORED,                  holder,    logged | pending,           no_command) \
    X(240, DA_NUMBER,                        holder,    logged | pending,           no_command) \
    X(241, DA_PENDING_CODE,                  context,   logged,                     no_command) \
    X(242, DA_PENDING_WORK,                  context,   logged,                     no_command) \
    X(243, DA_PENDING_COUNT,                 context,   logged,                     no_command) \
    X(244, DA_EDIT_EXT2_XATTR,               holder,    logged | pending,           no_command) \
    X(245, DA_COMPUTER_SCHEME,               computer,  logged,                     no_command) \
    X(246, DA_VOLUME_UNLOCKED,               holder,    logged | pending,           no_command) \
    X(247, DA_PENDING_ARGUMENT,              holder,    logged | pending,           no_command) \
    X(248, DA_LAST_MESSAGE_CODE,             context,   logged,                     no_command) \
    X(249, DA_LAST_MESSAGE_TEXT,             context,   logged,                     no_command) \
    X(250, DA_FS_WORD_A5,                    holder,    logged | pending,           no_command) \
    X(251, DA_FS_WORD_C7,                    holder,    logged | pending,           no_command) \
    X(252, DA_SECTOR_SIZE,                   disk,      logged,                     no_command) \
    X(253, DA_VOLUME_ID,                     holder,    logged | pending,           no_command) \
    X(254, DA_FS_WORD_C4,                    holder,    logged | pending,           no_command) \
    X(255, DA_VIEW_LAST,                     context,   logged,                     no_command) \
    X(256, DA_STACK_DEPTH,                   context,   logged,                     no_command) \
    X(257, DA_HOLDER_FLAGS,                  holder,    logged | pending,           no_command) \
    X(258, DA_DATA_BYTES_HIGH,               holder,    logged | pending,           no_command) \
    X(259, DA_DATA_BYTES_LOW,                holder,    logged | pending,           no_command) \
    X(260, DA_HOLDER_NAMES,                  holder,    logged | pending,           no_command) \
    X(261, DA_VOLUME_STAMP_HIGH,             holder,    logged | pending,           no_command) \
    X(262, DA_VOLUME_STAMP_LOW,              holder,    logged | pending,           no_command)

// One number can serve both directions. Code 2, DA_ACTIVE, runs da_disk_operation as a command and
// is answered by the holder as a read, while 14 has no read and 141 has no command. Row 132,
// DA_SETTINGS_MARK, has neither. Each value comes from the number in its row and not from its
// position, so moving a row changes nothing, but renumbering one changes what stored logs mean.
// The fixed 32-bit type can hold any std::uint32_t, including numbers that have no name here.
enum da_param : std::uint32_t {
// Keeps the first two columns and drops the rest: the row X(2, DA_ACTIVE, holder, logged |
// pending, da_disk_operation) becomes DA_ACTIVE = 2, and nothing more. The dropped words never
// reach the compiler, so holder, logged or da_disk_operation need no declaration in this header.
// The comma at the end is needed because the table puts no separator between its rows. Notes
// inside the table must be block comments: the backslashes join all rows into one line first, so a
// double-slash note would swallow every row after it.
#define DA_FRONT_CODE_NAME(number, name, read, flags, command) name = number,
    // Expands to the enumerators from DA_ACTIVE = 2 to DA_VOLUME_STAMP_LOW = 262. It has to come
    // before DA_VOLUME_LOCKED, which takes its value 107 from DA_REBUILD. The two names are equal,
    // so a switch that lists both as cases does not compile. DA_COMMIT_DONE_NOTICE has no row, so
    // nothing generated from the table knows 265. An enum accepts repeated values without
    // complaint: a new row numbered 265, or one reusing an existing number, would still compile
    // here, so check that a number is free before adding a row.
    DA_FRONT_CODES(DA_FRONT_CODE_NAME)
#undef DA_FRONT_CODE_NAME
    DA_VOLUME_LOCKED = DA_REBUILD,  // the read side of 107

    // What the operation hook gets when a commit is over.
    DA_COMMIT_DONE_NOTICE = 265,
};

// The context's error numbers.
enum da_error : std::uint32_t {
    // The only zero in da_error, so a plain test for non-zero separates success from every named
    // error. The context's error is read through code 111, DA_ERROR, whose row also names
    // set_error as its command. That row is marked as a setting, so changing the error number
    // leaves no entry in the command log.
    DA_OK = 0,
    // Errors are consecutive numbers and not bits, so they cannot be combined or tested with a
    // mask: 1 or-ed with 2 gives 3, which is DA_ERR_NO_DISK. Compare whole values.
    DA_ERR_NO_EDIT = 1,
    // Error numbers overlap the codes of da_param: 2 is also DA_ACTIVE. Both enums turn into plain
    // integers without a cast, so once a value is stored as an integer nothing shows which of the
    // two it belongs to. Keep errors and codes in separate variables and fields.
    DA_ERR_NO_PLACE = 2,
    DA_ERR_NO_DISK = 3,
    DA_ERR_NO_JOB = 4,
    // This number belongs to the context as a whole. DA_FS_ERROR_CODE (202) and DA_FS_ERROR_TEXT
    // (203) are something else: they are read from a holder, and in the pending view a pending
    // record can answer them. Their values should not be compared with the names in this enum.
    DA_ERR_FS_LIMITS = 5,
    // A range check from 2 to 262 does not prove that a code exists, because the table has gaps:
    // 21, 30 to 32, 66, 68, 92 to 94, 138 to 140 and 231 have no row. For example, 67 and 69 are
    // both recorded edit codes, but the 68 between them is nothing. Whether a code is known has to
    // be decided from the rows themselves.
    DA_ERR_UNKNOWN_CODE = 6,
    DA_ERR_HOLDER = 7,
    // Shares its value with DA_NO_COMPUTER, the command code 8. DA_ERR_USER_OPERATION (23) is a
    // separate number, so a test for 8 alone does not catch it.
    DA_ERR_OPERATION = 8,
    // The explicit 11 has to stay. Without it the compiler would count on from 8 and make this 9,
    // and any later name that lost its number would shift as well. 9 and 10 have no name here but
    // still fit the type, so a switch or a table of messages over the errors needs an answer for
    // values without a name.
    DA_ERR_UNSUITABLE_DISK = 11,
    // Distinct from DA_ERR_NO_PLACE (2). A caller that wants to treat the two alike has to test
    // for both numbers.
    DA_ERR_NO_ROOM = 12,
    DA_ERR_LABEL = 13,
    DA_ERR_STACK = 14,
    DA_ERR_ANALYSIS = 15,
    DA_ERR_LAYOUT = 16,
    DA_ERR_TYPE = 17,
    DA_ERR_NOT_COMPUTED = 18,
    // Easy to confuse with DA_NO_COMPUTER, which is not an error but command code 8 and runs
    // select_no_computer. Both names live in the same scope and both convert to integers, so using
    // one for the other in an integer context compiles.
    DA_ERR_NO_COMPUTER = 19,
    DA_ERR_VERIFY = 20,
    DA_ERR_IMAGE_STEP = 21,
    // The similarly named DA_DISK_WRITABLE (183) is a property read from a disk. Its row names
    // no_command, so no command under that number can change it.
    DA_ERR_NOT_WRITABLE = 22,
    DA_ERR_USER_OPERATION = 23,
    // The numbers run on without a gap from 11 to 27, so this one follows DA_ERR_USER_OPERATION
    // directly. It shares the bits of 24 (0x18) with the three path errors after it, which is why
    // a mask cannot pick those out; they have to be compared one by one or as the range 25 to 27.
    DA_ERR_OVERWRITE = 24,
    // The three path errors are separate values, so a caller that handles only one of them still
    // has to deal with the other two. The table has four path codes that run da_path_command: 58,
    // 59, 60 and 134. The first three are logged, while 134, DA_OBJECT_PATH, is a setting and is
    // not.
    DA_ERR_PATH_MORE = 25,
    // The highest error number, so the next free one at the end is 28. An array indexed by error
    // number needs 28 entries, 0 to 27, with something sensible in the unnamed places 9 and 10,
    // and it has to grow when a name is added here.
    DA_ERR_PATH_AMBIGUOUS = 26,
    DA_ERR_PATH_BOTH = 27,
};
