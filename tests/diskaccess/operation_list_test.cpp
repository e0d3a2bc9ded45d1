// The run's operation list (lines, names, scaled amounts, the cursor) and
// the operation texts (labels, type and file-system names, descriptions of
// holders, the trace call).
#include "diskaccess/da_init.h"
#include "disk/discovery.h"
#include "diskaccess/front.h"
#include "front/fs_info.h"
#include "diskaccess/hooks.h"
#include "diskaccess/operation_list.h"
#include "operations/operation_texts.h"
#include "front/pending.h"
#include "runtime/message_catalogue.h"
#include "runtime/trace.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "only_disks.h"
#include "front/front_context.h"

namespace operation_list_test {

namespace {

using namespace DaProcessor;

std::string utf8(const icu::UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

// Expected texts are looked up by number, so the tests check which message is chosen and do not
// depend on its wording.
std::string catalogue(int number) { return utf8(icu::UnicodeString(Processor::message_text(number))); }

// --- names -------------------------------------------------------------------------------------

// A view of a partition on disk 1 over cylinders [first, last] with 8 MiB
// cylinders, file system `fs` and blocks of `block` bytes.
OperationView view(std::uint32_t first, std::uint32_t last, std::int32_t fs = 6, std::uint64_t block = 4096) {
    // Both cylinders are included: view(10, 20) has 11 cylinders, so its size is 11 * 8 MiB = 88
    // MiB. A test that changes cylinder_size afterwards has to set size itself, as it is worked
    // out only here.
    OperationView v;
    v.disk = 1;
    v.fs_index = fs;
    v.primary = 1;
    v.cylinder_size = 8u << 20;
    v.first_cylinder = first;
    v.last_cylinder = last;
    v.size = (last - first + 1) * 8.0 * (1 << 20);
    v.block_size = block;
    v.type = 6;
    return v;
}

// This and the three helpers after it take the view by value and return the changed copy. They can
// be nested or applied to a shared view without altering it for the other cases of a table.
OperationView designated(OperationView v) {
    v.designated = true;
    return v;
}

OperationView on_disk(OperationView v, da_value disk) {
    v.disk = disk;
    return v;
}

OperationView primary(OperationView v, std::uint32_t p) {
    v.primary = p;
    return v;
}

// Set on the third view wherever the tables mean a partition that takes part in the operation; the
// cases with two holders leave the third view as constructed.
OperationView partition(OperationView v) {
    v.is_partition = true;
    return v;
}

// a is the holder before, b the result and c a possible third holder. The argument comes last and
// defaults to 0, so only the cases whose name depends on it have to give one.
struct name_case {
    const char* what;
    std::uint32_t code;
    OperationView a, b, c;
    int expected;
    da_value argument = 0;
};

void check_names(const std::vector<name_case>& cases) {
    for (const name_case& n : cases) {
        // The function reads the three views as one array, in the order before, after, third.
        const OperationView views[3] = {n.a, n.b, n.c};
        // An EXPECT lets the loop go on after a mismatch, so one run shows all the wrong names,
        // each with its description.
        EXPECT_EQ(OperationNameNumber(n.code, views, n.argument), n.expected) << n.what;
    }
}

TEST(OperationNames, EditOfOnePartition) {
    const OperationView none;  // no third holder
    // Moving and resizing are told apart by the cylinders. From 10-20 to 12-20 the last one stays,
    // so it is a resize (1148). At 30-40 both ends differ but the length is still 11, a plain move
    // (1144); at 30-50 the length is 21, a move with a resize (1145). A conversion and a change
    // from primary to logical share their numbers: 1136, or 1137 with a resize.
    check_names({
        {"only the cluster size of a FAT partition", 9, view(10, 20), view(10, 20, 6, 8192), none, 1134},
        {"the same on the designated disk", 9, designated(view(10, 20)), view(10, 20, 6, 8192), none, 1135},
        {"only the block size of an ext2 partition", 9, view(10, 20, 3), view(10, 20, 3, 1024), none, 1130},
        {"the same on the designated disk", 9, designated(view(10, 20, 3)), view(10, 20, 3, 1024), none, 1131},
        {"nothing that the rules see", 9, view(10, 20), view(10, 20), none, 1132},
        {"nothing, on the designated disk", 9, designated(view(10, 20)), view(10, 20), none, 1133},
        {"primary becomes logical", 9, view(10, 20), primary(view(10, 20), 0), none, 1136},
        {"primary becomes logical, designated", 9, designated(view(10, 20)), primary(view(10, 20), 0), none, 1138},
        {"grown at the end", 9, view(10, 20), view(10, 30), none, 1148},
        {"grown at the end and made logical", 9, view(10, 20), primary(view(10, 30), 0), none, 1137},
        {"only the first cylinder moves: a resize", 9, view(10, 20), view(12, 20), none, 1148},
        {"file system converted", 9, view(10, 20), view(10, 20, 7), none, 1136},
        {"file system converted, designated", 9, designated(view(10, 20)), view(10, 20, 7), none, 1138},
        {"file system converted and resized", 9, view(10, 20), view(10, 30, 7), none, 1137},
        {"moved to other cylinders", 9, view(10, 20), view(30, 40), none, 1144},
        {"moved to another disk", 9, view(10, 20), on_disk(view(10, 20), 2), none, 1144},
        {"moved and resized", 9, view(10, 20), view(30, 50), none, 1145},
        {"moved and converted", 9, view(10, 20), view(30, 40, 7), none, 1146},
        {"moved without a file system", 9, view(10, 20), view(30, 40, 0), none, 1147},
    });
}

TEST(OperationNames, ResizeByBytesWhenCylinderSizesDiffer) {
    OperationView before = view(10, 20);
    OperationView after = view(10, 20);
    // With unequal cylinder sizes the cylinder numbers say nothing about the length, so the bytes
    // decide. Cylinders 10-20 are 88 MiB before and 44 MiB after, which is a resize (1148). Once
    // the byte sizes are made equal below, the same cylinders count as no change (1132).
    after.cylinder_size = 4u << 20;  // the same cylinders, other bytes
    after.size = before.size / 2;
    const OperationView none;
    check_names({{"sizes in bytes differ", 9, before, after, none, 1148}});
    after.size = before.size;
    check_names({{"sizes in bytes equal", 9, before, after, none, 1132}});
}

TEST(OperationNames, TwoPartitionsBecomeOne) {
    // The first and third views are the two sources and the second is the result. Cylinders 0-9
    // and 10-19 join to exactly 0-19, the simple case. A third view of 12-19 leaves cylinders 10
    // and 11 between the sources, and a result of 0-25 is longer than both together; these two
    // share 1143. A result at 30-49 has the right length but lies elsewhere, and gets the same
    // number as one on another disk (1142).
    check_names({
        {"adjacent, alike", 9, view(0, 9), view(0, 19), partition(view(10, 19)), 1139},
        {"block sizes differ", 9, view(0, 9), view(0, 19), partition(view(10, 19, 6, 8192)), 1140},
        {"result on another disk", 9, view(0, 9), on_disk(view(0, 19), 2), partition(view(10, 19)), 1142},
        {"result elsewhere", 9, view(0, 9), view(30, 49), partition(view(10, 19)), 1142},
        {"file systems differ", 9, view(0, 9), view(0, 19), partition(view(10, 19, 7)), 1141},
        {"a gap between them", 9, view(0, 9), view(0, 19), partition(view(12, 19)), 1143},
        {"result of another span", 9, view(0, 9), view(0, 25), partition(view(10, 19)), 1143},
        {"both primary, result logical", 9, view(0, 9), primary(view(0, 19), 0), partition(view(10, 19)), 1141},
    });
}

TEST(OperationNames, NewPartitionsCopiedFromOthers) {
    OperationView image = view(0, 9);
    // This one field turns the plain copy (1149) into the one from an image (1177).
    image.image_computer = 1;
    // Where the designated disk comes in matters: as target it gives 1157, as source 1159, as both
    // 1158. Codes 11 and 69 both appear here, and both lead to names of the copy family.
    check_names({
        {"copy", 11, view(0, 9), view(20, 29), {}, 1149},
        {"copy without a file system", 11, view(0, 9), view(20, 29, 0), {}, 1153},
        {"copy onto the designated disk", 69, view(0, 9), designated(view(20, 29)), {}, 1157},
        {"copy off the designated disk", 69, designated(view(0, 9)), view(20, 29), {}, 1159},
        {"copy within the designated disk", 11, designated(view(0, 9)), designated(view(20, 29)), {}, 1158},
        {"from an image", 11, image, view(20, 29), {}, 1177},
        {"from an image's designated disk, no file system", 11, designated(image), designated(view(20, 29, 0)),
         {}, 1182},
        {"into existing partitions", 11, view(0, 9), view(20, 29), partition(view(30, 39)), 1152},
    });
}

TEST(OperationNames, NamesChosenByOtherValues) {
    OperationView visible = view(0, 9);
    OperationView hidden1 = visible;
    hidden1.hidden = 1;
    OperationView hidden2 = visible;
    hidden2.hidden = 2;
    OperationView free_space = visible;
    free_space.type = 0;
    // These names hang on a single value each. Disk wiping looks at the argument: 3 passes give
    // 1193 and none gives 1129. Code 46 covers hiding and unhiding alike, and the hidden values
    // before and after tell which is meant. Code 65 looks at the partition type, where 0 means
    // free space.
    check_names({
        {"wipe disk with passes", 34, visible, visible, {}, 1193, 3},
        {"wipe disk without passes", 34, visible, visible, {}, 1129, 0},
        {"hide", 46, visible, hidden1, {}, 1164},
        {"hide completely", 46, visible, hidden2, {}, 1165},
        {"unhide", 46, hidden1, visible, {}, 1166},
        {"wipe partition", 65, visible, visible, {}, 1194},
        {"wipe free space", 65, free_space, free_space, {}, 1195},
        {"label on the designated disk", 49, designated(visible), visible, {}, 1169},
        {"a checkpoint has no name", 52, visible, visible, {}, 0},
    });
}

// --- the list ----------------------------------------------------------------------------------

std::unique_ptr<da_holder_copy> copy(std::int32_t fs_index, std::uint8_t type, const char* label = "") {
    // The label's bytes are copied without a terminator, so the text has to fit the label field,
    // and a caller that wants a blank-padded FAT label passes the blanks itself.
    auto c = std::make_unique<da_holder_copy>();
    c->first = 2048;
    c->count = 4096;
    c->type = type;
    c->class_flag = 1;
    c->params.fsIndex = fs_index;
    std::memcpy(c->params.label, label, std::strlen(label));
    return c;
}

// Both holders have type 6 and differ only in file system and label. The estimate puts the
// operation in the pending list, which keeps it; the returned pointer is for changing fields
// before the list is built.
da_pending_op* pending(std::uint32_t code, std::uint64_t amount, std::int32_t fs0 = 6, std::int32_t fs1 = 6,
                       const char* label0 = "", const char* label1 = "") {
    da_pending_op* op = da_estimate_operation(code, copy(fs0, 6, label0), copy(fs1, 6, label1), nullptr, 0, 0);
    // Replaces the estimated work, so that the scaling and the cursor tests can count with chosen
    // numbers.
    op->amount = amount;
    return op;
}

std::uint32_t next_user_id = 0;
// Answers for every user operation with the id in next_user_id and an amount of 900. The tests
// install it, and set the id where it matters, before they record the operation.
void size_hook(std::uint32_t, std::uint32_t*, std::uint32_t* id, da_value*, std::uint64_t* amount) {
    *id = next_user_id;
    *amount = 900;
}

// Only id 5 is known. For another id it returns false and leaves the output alone.
bool describe(std::uint32_t id, Processor::String& out) {
    if (id != 5)
        return false;
    out = u"Wipe the test disk";
    return true;
}

// The seeded records as the pending view lists them: the view is already
// on, so no rebuild replaces them (the image job's view would record its own).
void list_seeded(std::uint32_t cursor_index) {
    da_ctx().pending_view = 1;
    BuildOperationList(cursor_index, 0);
}

// Follows the list from its first record, so the order is that of the operations.
std::vector<std::string> lines() {
    std::vector<std::string> out;
    for (OperationRecord* r = GetOperationList().first; r; r = r->next)
        out.push_back(utf8(r->text));
    return out;
}

struct OperationListTest : ::testing::Test {
    void SetUp() override {
        // The context and the operation list are shared by the whole program, so each test starts
        // by emptying them.
        da_context_reset();
        da_register_processors();
        ClearOperationList();
        // Saved only after the processors are registered, so that it is the describer which the
        // registration leaves in force.
        saved_describer = GetUserOperationDescriber();
    }
    void TearDown() override {
        ClearOperationList();
        // The registry's own describer comes back for the tests after this one.
        SetUserOperationDescriber(saved_describer);
        da_set_user_op_size_hook(nullptr);
        da_context_reset();
    }
    UserOperationDescriber saved_describer = nullptr;
};

TEST_F(OperationListTest, LinesAreNumberedAndTheCountFillsIn) {
    pending(DA_ACTIVE, 10);
    pending(DA_DELETE_PARTITION, 10);
    pending(DA_PARTITION_TYPE, 10);
    da_set_user_op_size_hook(size_hook);
    SetUserOperationDescriber(describe);
    // This is the id that describe knows, so the fourth line gets a text.
    next_user_id = 5;
    da_record_user_operation(1, 0);

    list_seeded(0);
    const OperationList& l = GetOperationList();
    ASSERT_EQ(l.count, 4u);
    const std::vector<std::string> text = lines();
    for (std::size_t i = 0; i < text.size(); ++i) {
        // rfind with position 0 tests whether the line starts with the prefix. The total is known
        // only once the last operation is in the list, so the next check makes sure that no line
        // still holds the placeholder.
        EXPECT_EQ(text[i].rfind(std::to_string(i + 1) + " of 4: ", 0), 0u) << text[i];
        EXPECT_EQ(text[i].find("%??"), std::string::npos) << text[i];
    }
    EXPECT_EQ(utf8(l.first->name), catalogue(1120));
    EXPECT_EQ(utf8(l.first->next->name), catalogue(1161));
    EXPECT_EQ(text[3], "4 of 4: Wipe the test disk");
    // A user operation has its line but no name of its own, and no unit for a size.
    EXPECT_TRUE(l.last->name.isEmpty());
    EXPECT_EQ(l.last->size_unit, 0);
    // Nothing is left switched on.
    EXPECT_EQ(da_get_value(DA_IMAGE_JOB_VIEW), 0u);
    EXPECT_EQ(da_get_value(DA_VIEW_THIRD_COPY), 0u);
}

TEST_F(OperationListTest, AnUnregisteredUserOperationHasAnEmptyDescription) {
    da_set_user_op_size_hook(size_hook);
    SetUserOperationDescriber(describe);
    // describe refuses this id. The operation still gets its numbered line and counts in the
    // total; only the text behind the colon is empty.
    next_user_id = 6;
    da_record_user_operation(1, 0);
    list_seeded(0);
    EXPECT_EQ(lines(), std::vector<std::string>{"1 of 1: "});
}

// The lines are shown as mark-up: a description or label read from a disk
// cannot open a tag or break the line (an unclosed one would empty the
// whole view).
bool describe_crafted(std::uint32_t, Processor::String& out) {
    out = u"Wipe <b>DATA</b>\nsecond line <x\ttab a<1";
    return true;
}

TEST_F(OperationListTest, TextsFromTheDiskCannotOpenATagOrBreakTheLine) {
    da_set_user_op_size_hook(size_hook);
    SetUserOperationDescriber(describe_crafted);
    next_user_id = 7;
    da_record_user_operation(1, 0);
    list_seeded(0);
    // A blank goes in after each "<" that a letter or a slash follows, so it no longer opens a
    // tag. "a<1" stays as it is, because a digit cannot start a tag name. The line break and the
    // tab each become a blank.
    EXPECT_EQ(lines(), std::vector<std::string>{"1 of 1: Wipe < b>DATA< /b> second line < x tab a<1"});
}

TEST_F(OperationListTest, AmountsAreScaledToAThousandOrLess) {
    struct scale_case {
        const char* what;
        std::vector<std::uint64_t> raw;
        std::uint64_t divisor;
        std::vector<std::uint64_t> scaled;
        std::uint64_t total;
    };
    // The divisor is the total over 1000, rounded up: 2500 gives 3, 1000 gives 1 and 1001 gives 2.
    // Each amount is then divided and rounded down by itself, and the total is the sum of these
    // results: 333 + 333 + 166 = 832, not 2500 / 3 = 833. In the last case 2^40 divided by
    // 1099511628 is just under 1000, hence 999.
    const scale_case cases[] = {
        {"2500 in all", {1000, 1000, 500}, 3, {333, 333, 166}, 832},
        {"exactly 1000", {600, 400}, 1, {600, 400}, 1000},
        {"one more", {600, 401}, 2, {300, 200}, 500},
        {"beyond 32 bits", {1ull << 40}, (1ull << 40) / 1000 + 1, {999}, 999},
    };
    for (const scale_case& c : cases) {
        // Without this the operations of the case before would still be pending and would count in
        // the next total.
        da_pending_clear();
        for (std::uint64_t amount : c.raw)
            pending(DA_ACTIVE, amount);
        list_seeded(0);
        const OperationList& l = GetOperationList();
        EXPECT_EQ(l.divisor, c.divisor) << c.what;
        std::vector<std::uint64_t> scaled;
        for (OperationRecord* r = l.first; r; r = r->next)
            scaled.push_back(r->amount);
        EXPECT_EQ(scaled, c.scaled) << c.what;
        EXPECT_EQ(l.total_work, c.total) << c.what;
    }
}

TEST_F(OperationListTest, UserOperationsAreScaledButDoNotChooseTheDivisor) {
    pending(DA_ACTIVE, 2500);
    da_set_user_op_size_hook(size_hook);  // 900
    da_record_user_operation(1, 0);
    list_seeded(0);
    const OperationList& l = GetOperationList();
    // With the 900 counted in, the total of 3400 would give a divisor of 4. Only the 2500 counts,
    // so it is 3.
    EXPECT_EQ(l.divisor, 3u);
    EXPECT_EQ(l.last->amount, 300u);
    // The user operation's share comes on top, so the total may pass 1000: 833 + 300 = 1133.
    EXPECT_EQ(l.total_work, 833u + 300u);
}

TEST_F(OperationListTest, TheCursorFollowsTheRunningOperation) {
    // The amounts add up to 60, so the divisor is 1 and done_before can be compared with these
    // numbers directly.
    pending(DA_ACTIVE, 10);
    pending(DA_DELETE_PARTITION, 20);
    pending(DA_PARTITION_TYPE, 30);
    list_seeded(0);
    // A reference to the one list that is cleared and rebuilt in place, so it stays good through
    // the later rebuild and the clearing.
    const OperationList& l = GetOperationList();
    Processor::String text(u"unchanged");
    // A cursor at 0 stands before the first operation: the length is 0 and the caller's string is
    // not touched.
    EXPECT_EQ(CurrentOperationText(text), 0);
    EXPECT_EQ(text, Processor::String(u"unchanged"));
    EXPECT_EQ(CurrentOperationSizeUnit(), 0);

    struct step {
        std::uint32_t (*move)();
        std::uint32_t returned, index;
        std::uint64_t done_before;
    };
    // NextOperation returns one more than the index it has moved to. done_before is the work of
    // the operations ahead of the cursor, without the current one: 0, then 10, then 10 + 20 = 30.
    // At the third and last operation a further call changes nothing and returns 4 again.
    const step steps[] = {{NextOperation, 2, 1, 0}, {NextOperation, 3, 2, 10}, {NextOperation, 4, 3, 30},
                          {NextOperation, 4, 3, 30}};
    for (const step& s : steps) {
        EXPECT_EQ(s.move(), s.returned);
        EXPECT_EQ(l.cursor_index, s.index);
        EXPECT_EQ(l.done_before, s.done_before);
    }
    EXPECT_GT(CurrentOperationText(text), 0);
    EXPECT_EQ(utf8(text).rfind("3 of 3: ", 0), 0u);
    CurrentOperationName(text);
    EXPECT_EQ(utf8(text), catalogue(1189));

    // Going back takes the work of operation 2 out of done_before again, from 30 to 10.
    PreviousOperation();
    EXPECT_EQ(l.cursor_index, 2u);
    EXPECT_EQ(l.done_before, 10u);
    // The cursor can jump either way, and done_before is right after each jump. An index past the
    // end stops at the last operation, so 9 becomes 3; index 0 leaves no current operation.
    const std::pair<std::uint32_t, std::uint64_t> moves[] = {{3, 30}, {1, 0}, {2, 10}, {9, 30}, {0, 0}};
    for (const auto& [index, done] : moves) {
        SetOperationCursor(index);
        EXPECT_EQ(l.cursor_index, std::min(index, 3u)) << index;
        EXPECT_EQ(l.done_before, done) << index;
    }
    EXPECT_EQ(l.cursor, nullptr);

    // A rebuild can place the cursor at once: index 2 has the same 10 units behind it as when it
    // was reached step by step.
    list_seeded(2);
    EXPECT_EQ(l.cursor_index, 2u);
    EXPECT_EQ(l.done_before, 10u);
    ClearOperationList();
    EXPECT_EQ(l.count, 0u);
    EXPECT_EQ(l.cursor, nullptr);
    // In an empty list the index stays 0, and the return value is again one more.
    EXPECT_EQ(NextOperation(), 1u);
}

TEST_F(OperationListTest, AnEditToNoFileSystemShowsTheOldFileSystemAndLabel) {
    // The same holders, once as an edit (whose after-view takes the old file
    // system) and once as a label change (which shows what it reads).
    pending(DA_EDIT_PARTITION, 1, 6, 0, "DATA       ", "");
    // Read with file system 0, which has no labels, the new label comes out as an empty text; that
    // is why this line ends in an empty pair of quotes.
    pending(DA_LABEL, 1, 6, 0, "DATA       ", "");
    list_seeded(0);
    const std::vector<std::string> text = lines();
    ASSERT_EQ(text.size(), 2u);
    // Message 580 is the name of the old file system, index 6. The edit's line keeps it and, with
    // the old label carried over, has no label change to tell.
    EXPECT_NE(text[0].find(catalogue(580)), std::string::npos) << text[0];
    EXPECT_EQ(text[0].find("label becomes"), std::string::npos) << text[0];
    EXPECT_NE(text[1].find("label becomes \"\""), std::string::npos) << text[1];
}

TEST_F(OperationListTest, AFormatToNoFileSystemSaysItMakesNone) {
    // An unformatted partition of a FAT type formatted with its own index
    // 0, and a FAT partition formatted again: only the first says "no file
    // system", and no type remark stands beside it.
    pending(DA_EDIT_FS, 1, 0, 0);
    // Its line is the counterpart of the first: the same operation and type, but with a file
    // system to make, so the closing remark must be missing.
    pending(DA_EDIT_FS, 1, 6, 6);
    list_seeded(0);
    const std::vector<std::string> text = lines();
    ASSERT_EQ(text.size(), 2u);
    // The partition type comes first and the file system second. Message 587 is the name for index
    // 0.
    EXPECT_EQ(text[0], "1 of 2: " + catalogue(1162) + " - FAT16, " + catalogue(587) +
                           ", 0 bytes; no file system is made, only the first and last sectors are cleared");
    EXPECT_EQ(text[1], "2 of 2: " + catalogue(1162) + " - FAT16, " + catalogue(580) + ", 0 bytes");
}

TEST_F(OperationListTest, EachFrameReadsAsALine) {
    // A disk frame, a three-holder frame, a plain frame and the usual one.
    da_pending_op* wipe = pending(DA_WIPE_DISK, 1);
    // The number of passes is taken from the argument, which is set here after the estimate and
    // before the list is built.
    wipe->argument = 3;
    // The holders are given as left, result, right, while the line names both sources first and
    // then the result. The label shown is the one of the result.
    da_estimate_operation(DA_EDIT_PARTITION, copy(6, 6, "LEFT"), copy(6, 6, "BOTH"), copy(6, 6, "RIGHT"), 0, 0);
    // An operation of this code is shown by its name alone, with no holder or size behind it.
    pending(96, 1);
    pending(DA_HIDE, 1);
    list_seeded(0);
    EXPECT_EQ(lines(), (std::vector<std::string>{
                           "1 of 4: " + catalogue(1193) + ", 3 passes",
                           "2 of 4: " + catalogue(1139) + " - FAT16 (0 bytes) and FAT16 (0 bytes) become FAT16 "
                                                          "(0 bytes); label becomes \"BOTH\"",
                           "3 of 4: " + catalogue(1125),
                           "4 of 4: " + catalogue(1166) + " - FAT16, FAT16, 0 bytes",  // view 1 is visible
                       }));
}

// --- texts -------------------------------------------------------------------------------------

TEST(OperationTexts, PartitionTypeNames) {
    // These tests have no fixture, so they register the processors themselves.
    da_register_processors();
    struct type_case {
        std::uint8_t type;
        std::string name;
        std::string type_text;
    };
    // A type without a name of its own shows a general word with the two hex digits in brackets,
    // while its type text is the bare number: 0x15 gives "(15)" and "0x15".
    const type_case cases[] = {
        {0x07, "NTFS, HPFS", "0x7 (NTFS, HPFS)"},
        {0x00, "Unused", "0x0 (Unused)"},
        {0x15, catalogue(1685) + "(15)", "0x15"},
        {0xE2, catalogue(1685) + "(E2)", "0xE2"},
    };
    for (const type_case& c : cases) {
        Processor::String s;
        // The return value is the length of the text written.
        const std::int32_t length = PartitionTypeName(s, c.type);
        EXPECT_EQ(length, s.length());
        EXPECT_EQ(utf8(s), c.name);
        TypeText(s, c.type);
        EXPECT_EQ(utf8(s), c.type_text);
    }
    // A short buffer gets what fits and no terminator past it.
    char16_t buffer[4] = {u'x', u'x', u'x', u'#'};
    // The length returned is that of the whole name, "Linux native" with 12 characters, although
    // only 3 were stored. A caller can tell from it that the buffer was too short. The "#" behind
    // the given size proves that nothing was written there.
    EXPECT_EQ(GetPartitionTypeName(buffer, 3, 0x83), 12);
    EXPECT_EQ(std::u16string(buffer, 4), u"Lin#");
}

TEST(OperationTexts, FileSystemNamesAndTexts) {
    da_register_processors();
    // The indices 0 to 8 have names; 9 and -1 lie just outside and both get the general word that
    // unknown partition types get as well.
    const std::pair<std::int32_t, int> names[] = {{0, 587}, {1, 589}, {2, 578}, {3, 577}, {4, 588},
                                                 {5, 582}, {6, 580}, {7, 581}, {8, 585}, {9, 1685}, {-1, 1685}};
    for (const auto& [index, number] : names)
        EXPECT_EQ(utf8(FileSystemName(index, 16)), catalogue(number)) << index;
    // The second argument matters for index 6: with 12 it is another message than with 16.
    EXPECT_EQ(utf8(FileSystemName(6, 12)), catalogue(579));

    Processor::String s;
    // The text depends on whether type and file system go together. Type 06 with index 6 needs
    // only the file system's name, and 0E adds the LBA remark. With index 0 the type alone is
    // shown, and a type that does not suit the file system is named behind it.
    FileSystemText(s, 0x06, 6);
    EXPECT_EQ(utf8(s), catalogue(580));
    FileSystemText(s, 0x0E, 6);
    EXPECT_EQ(utf8(s), catalogue(580) + " (LBA)");
    FileSystemText(s, 0x15, 0);
    EXPECT_EQ(utf8(s), "0x15");
    FileSystemText(s, 0x83, 6);
    EXPECT_EQ(utf8(s), catalogue(580) + " on a partition of type 0x83 (Linux native)");
}

TEST(OperationTexts, LabelsLoseTrailingBlanksAndNuls) {
    struct label_case {
        const char* what;
        std::int32_t fs_index;
        std::vector<std::uint8_t> bytes;
        std::u16string text;
    };
    // The file system decides how the bytes are read. FAT labels go through a code page, where
    // 0x81 is a small u with two dots; NTFS labels are little-endian UTF-16, so E4 00 is one
    // character. Blanks and NULs are cut off at the end even when mixed, but the blank inside
    // "home dir" stays. An index without labels gives an empty text whatever the bytes are.
    const label_case cases[] = {
        {"FAT", 6, {'D', 'A', 'T', 'A', ' ', ' ', 0, 0, ' ', 0, 0}, u"DATA"},
        {"FAT, code page", 7, {'M', 0x81, 'N', 'Z', ' ', ' ', ' ', ' ', ' ', ' ', ' '}, u"M\u00FCNZ"},
        {"ext2: 16 bytes", 3, {'h', 'o', 'm', 'e', ' ', 'd', 'i', 'r', 0, 0, 0, 0, 0, 0, 0, 0}, u"home dir"},
        {"NTFS: UTF-16", 4, {'D', 0, 'a', 0, 't', 0, 0xE4, 0, ' ', 0, 0, 0}, u"Dat\u00E4"},
        {"no label", 6, {' ', ' ', 0}, u""},
        {"a file system without labels", 0, {'X', 'Y'}, u""},
    };
    for (const label_case& c : cases) {
        std::uint8_t label[64] = {};
        std::memcpy(label, c.bytes.data(), c.bytes.size());
        char16_t buffer[64];
        // Filled with a visible character, so that the terminator checked below must have been
        // written by the call.
        std::fill(std::begin(buffer), std::end(buffer), u'#');
        const std::int32_t length = GetLabelText(buffer, 64, label, c.fs_index);
        EXPECT_EQ(std::u16string(buffer, static_cast<std::size_t>(length)), c.text) << c.what;
        EXPECT_EQ(buffer[length], 0) << c.what;
    }
    std::uint8_t label[64] = {'D', 'A', 'T', 'A'};
    char16_t small[3] = {u'#', u'#', u'#'};
    // As with the type names, the full length comes back, here 4, while only 2 characters are
    // stored. There is no room for a terminator, and none is written past the buffer.
    EXPECT_EQ(GetLabelText(small, 2, label, 6), 4);
    EXPECT_EQ(std::u16string(small, 3), u"DA#");
}

std::vector<std::string> traced;
// Puts the fields in one line as level, facility, number and extra, then the text, so that a
// single comparison covers them all. The last parameter is not recorded.
void capture(int32_t level, uint32_t facility, uint32_t number, const char16_t* text, uint32_t extra, uint32_t) {
    traced.push_back(std::to_string(level) + "/" + std::to_string(facility) + "/" + std::to_string(number) + "/" +
                     std::to_string(extra) + ":" + utf8(icu::UnicodeString(text)));
}

TEST(OperationTexts, TraceFormatsOnlyWithArguments) {
    traced.clear();
    // The handler stays registered until it is removed, so every trace in between lands in the
    // list.
    Processor::add_trace_handler_w(capture);
    const Processor::String disk(u"disk 2");
    trace_message(1, 7, 9, 5, u"Step {0} on {1}", 3, disk);
    // With no arguments the text is passed on as it is, so braces in a finished text are not taken
    // for placeholders.
    trace_message(1, 7, 10, 0, u"Plain {0} text", nullptr, 0);
    Processor::remove_trace_handler_w(capture);
    EXPECT_EQ(traced, (std::vector<std::string>{"1/7/9/5:Step 3 on disk 2", "1/7/10/0:Plain {0} text"}));
}

// --- on an image file --------------------------------------------------------------------------

struct OperationListOnImage : OperationListTest {
    void SetUp() override {
        if (!wipertest::have_program("sfdisk"))
            GTEST_SKIP() << "sfdisk missing";
        // The base part comes before discovery because it resets the context; done later it would
        // throw away what da_init has set up.
        OperationListTest::SetUp();
        image = dir.file("disk.img");
        // Writing one byte at the last position makes a file of exactly 16 MiB without filling it.
        // The temporary stream is closed at the end of the statement, so the file has its full
        // size when sfdisk opens it.
        std::ofstream(image, std::ios::binary).seekp((16 << 20) - 1).put(0);
        ASSERT_EQ(wipertest::run_command("printf 'label: dos\\nstart=2048, size=10240, type=6\\n"
                                         "start=14336, size=4096, type=83\\n' | sfdisk -q " + image),
                  0);
        if (wipertest::have_program("mkfs.fat")) {
            // The offset is in sectors and the size in blocks of 1 KiB: 5120 blocks are 10240
            // sectors, the whole first partition. With one sector per cluster there are enough
            // clusters for a FAT16, which needs at least 4085.
            ASSERT_EQ(wipertest::run_command("mkfs.fat -F 16 -s 1 -n OLD --offset 2048 " + image + " 5120 >/dev/null 2>&1"),
                      0);
        }
        da_set_discovery_config(only({image}));
        da_init(DA_INIT_LOGGED);
        da_command(DA_DISK_NUMBER, 1);
        ASSERT_EQ(da_get_value(DA_ERROR), 0u);
        // Kept so that select_partition can return to this disk from any selection.
        disk = da_get_value(DA_DISK);
    }
    void TearDown() override {
        da_shutdown();
        da_set_discovery_config(only({}));
        OperationListTest::TearDown();
    }
    // Selects the partition that starts at the given sector by stepping through the disk's
    // holders. If there is none, the walk ends with nothing selected and DA_PARTITION reads 0,
    // which a caller can test. DA_IS_PARTITION is checked too, so that other holders starting
    // there are passed over.
    void select_partition(da_sector first) {
        da_command(DA_DISK, disk);
        // The bound keeps a walk that never comes to an end from hanging the test.
        for (int guard = 0; guard < 64; ++guard) {
            da_command(DA_NEXT_HOLDER, 0);
            if (da_get_value(DA_PARTITION) == 0 || (da_get_value(DA_FIRST_SECTOR) == first && da_get_value(DA_IS_PARTITION)))
                return;
        }
    }

    wipertest::TempDir dir;
    std::string image;
    da_value disk = 0;
};

TEST_F(OperationListOnImage, AQueuedWipeReadsAsOneLine) {
    select_partition(14336);
    ASSERT_NE(da_get_value(DA_PARTITION), 0u);
    da_command(DA_WIPE_PARTITION, 2);
    ASSERT_EQ(da_get_value(DA_ERROR), 0u);
    // Another partition than the queued one is selected, so that the check below would notice if
    // building the list left its own selection behind.
    select_partition(2048);
    const da_value selected = da_get_value(DA_HOLDER);
    const da_value log_length = da_get_value(DA_LOG_LENGTH);

    // Called directly and not through list_seeded: the view is off, and the operation comes from
    // the real queue.
    BuildOperationList(0, 0);
    const OperationList& l = GetOperationList();
    ASSERT_EQ(l.count, 1u);
    const std::string line = utf8(l.first->text);
    // The line names the partition type of the wiped partition, type 83, not that of the selected
    // one.
    EXPECT_EQ(line.rfind("1 of 1: " + catalogue(1194) + " - Linux native, ", 0), 0u) << line;
    EXPECT_NE(line.find(", 2 passes"), std::string::npos) << line;
    EXPECT_EQ(l.first->size_unit, 2);  // 2 MiB
    // With a single operation the total work is just its scaled amount.
    EXPECT_EQ(l.total_work, l.first->amount);
    // The list is read without logging, and the selection is left alone.
    EXPECT_EQ(da_get_value(DA_LOG_LENGTH), log_length);
    EXPECT_EQ(da_get_value(DA_HOLDER), selected);
    // The view switched on for reading is off again, and no selection is left on the stack.
    EXPECT_EQ(da_get_value(DA_VIEW_PENDING_OPERATION), 0u);
    EXPECT_EQ(da_get_value(DA_STACK_DEPTH), 0u);
}

TEST_F(OperationListOnImage, DescriptionsAndLabelsOfHolders) {
    select_partition(2048);
    // The identity is read while the partition is selected; the text functions below take it as
    // their argument and need no selection by the caller.
    const auto fat = static_cast<std::uint32_t>(da_get_value(DA_HOLDER));
    const da_value letter = da_get_value(DA_LETTER);
    select_partition(14336);
    const auto linux_native = static_cast<std::uint32_t>(da_get_value(DA_HOLDER));
    const da_value number = da_get_value(DA_NUMBER);

    const da_value log_length = da_get_value(DA_LOG_LENGTH);
    Processor::String s;
    ASSERT_GE(letter, 'C');
    // The type 83 partition is the current one at this point, so the letter has to come from the
    // holder passed in.
    EXPECT_EQ(DriveLetter(fat), letter);
    EXPECT_TRUE(DescribeObject(s, fat));
    EXPECT_EQ(utf8(s), std::string(1, static_cast<char>(letter)) + ":");
    EXPECT_EQ(DriveLetter(linux_native), 0);
    EXPECT_TRUE(DescribeObject(s, linux_native));
    // A holder without a letter is described by its disk and its own number with a hyphen between
    // them.
    EXPECT_EQ(utf8(s), std::to_string(disk) + "-" + std::to_string(number));
    EXPECT_EQ(da_get_value(DA_HOLDER), linux_native);
    // What they select to read is not logged.
    EXPECT_EQ(da_get_value(DA_LOG_LENGTH), log_length);
    EXPECT_EQ(da_get_value(DA_UNLOGGED), 0u);

    // The label checks need the volume that SetUp makes only with mkfs.fat. The skip stands here
    // so that everything above is tested without it.
    if (!wipertest::have_program("mkfs.fat"))
        GTEST_SKIP() << "mkfs.fat missing";
    // The label functions take no holder and work on the current selection, so the FAT partition
    // is chosen again.
    select_partition(2048);
    LabelText(s);
    EXPECT_EQ(utf8(s), "OLD");
    SetLabelText(u"New label");
    EXPECT_EQ(da_get_value(DA_ERROR), 0u);
    // Nothing has been committed, so this reads the new label back while the change is still
    // waiting.
    LabelText(s);
    EXPECT_EQ(utf8(s), "New label");
}

}  // namespace

}  // namespace operation_list_test
