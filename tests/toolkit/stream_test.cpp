/*
 * Writes objects, numbers and wide strings through memory and file streams, loads them back, and
 * checks both the bytes and the stream's status. StreamNode is the object being moved, and its
 * count of nodes in memory shows what a load made and what a close freed. In the memory tests a
 * saving stream gives up its buffer through Saved before it is closed, and those bytes must
 * outlive the loading stream opened on them. Once a load goes wrong the status stays set, and the
 * tests rely on that to see later calls do nothing. The last test turns to a document answering
 * messages from its sender.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "temp_dir.h"
#include "toolkit/document.h"
#include "toolkit/message_types.h"
#include "toolkit/stream.h"

namespace stream_test {

namespace {

// An object with one field and one reference to another object.
class StreamNode : public FXObject {
    FX_OBJECT_CLASS(StreamNode)

public:
    StreamNode() { ++live; }
    ~StreamNode() override { --live; }

    // The constructors and the destructor keep this count, and nodes on the stack are in it too,
    // so the tests compare against a value taken at their start.
    static inline int live = 0;  // nodes in memory
    uint32_t value = 0;
    FXWString label;
    // A plain pointer that the destructor does not follow. Deleting a node leaves the linked one
    // alive, so whoever holds a chain deletes its nodes one by one.
    FXObject* link = nullptr;

    // The order here is the format, and load must repeat it exactly, base class first. Saving the
    // link writes the linked object's whole record inside this one unless that object already has
    // a number, so saving the head of a chain saves the chain.
    void save(FXStream& store) const override {
        FXObject::save(store);
        store.save(value);
        store.saveWString(label);
        store.saveObject(link);
    }
    // Reads back in the order save wrote. The link is declared as FXObject, so it accepts a record
    // of another class, where a StreamNode pointer would not.
    void load(FXStream& store) override {
        FXObject::load(store);
        store.load(value);
        store.loadWString(label);
        store.loadObject(link);
    }
};

// The record ties the class to the name a stream stores, which is how a load finds what to make.
// The null map and 0 mean that the class handles no messages of its own.
FX_CLASS_RECORD(StreamNode, FXObject, nullptr, 0)

std::vector<uint8_t> Saved(FXMemoryStream& stream) {
    uint8_t* bytes = nullptr;
    size_t size = 0;
    // The buffer passes from the stream to this function, which copies it and then frees it with
    // std::free. Callers do this before they close the stream.
    stream.takeBuffer(bytes, size);
    std::vector<uint8_t> copy(bytes, bytes + size);
    std::free(bytes);
    return copy;
}

// Copies four bytes in the machine's own byte order. A cast pointer would not do, since a word may
// start at an odd offset: after the 11-byte name the fields begin at byte 19. The caller makes
// sure that at + 4 lies within the bytes.
uint32_t Word(const std::vector<uint8_t>& bytes, size_t at) {
    uint32_t value;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

TEST(Stream, ObjectSavedTwiceIsWrittenOnceAndLoadsAsOne) {
    StreamNode shared;
    shared.value = 7;
    shared.label = FXWString(u"disk");
    FXMemoryStream out;
    ASSERT_TRUE(out.open(STREAM_SAVE));
    out.saveObject(&shared);
    out.saveObject(&shared);
    out.saveObject(nullptr);
    EXPECT_EQ(out.status(), STREAM_OK);
    std::vector<uint8_t> bytes = Saved(out);
    out.close();
    // Tag 11 ("StreamNode" and its NUL), 0, the name, the fields; then the
    // back-reference to number 0 and a single 0 for no object.
    ASSERT_EQ(bytes.size(), 4 + 4 + 11 + 4 + (4 + 8) + 4 + 4 + 4u);
    EXPECT_EQ(Word(bytes, 0), 11u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()) + 8), "StreamNode");
    // The sizes add up to 47 bytes: 19 for tag, zero and name, 20 for the fields, and two closing
    // words at 39 and 43. The top bit marks a back-reference and the bits below it hold the
    // object's number, so number 0 reads 0x80000000.
    EXPECT_EQ(Word(bytes, bytes.size() - 8), 0x80000000u);
    EXPECT_EQ(Word(bytes, bytes.size() - 4), 0u);

    FXMemoryStream in;
    ASSERT_TRUE(in.open(STREAM_LOAD, bytes.data(), bytes.size()));
    StreamNode* first = nullptr;
    StreamNode* second = nullptr;
    // Starts out non-null so that the check below proves the load wrote a null.
    FXObject* none = &shared;
    in.loadObject(first);
    in.loadObject(second);
    in.loadObject(none);
    EXPECT_EQ(in.status(), STREAM_OK);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(first->value, 7u);
    EXPECT_EQ(first->label, FXWString(u"disk"));
    in.close();
    // Both pointers name one object, so one delete is right and a second would free it twice.
    // After a good load the close leaves the object to the caller.
    delete first;
}

TEST(Stream, ContainerIsReferenceZero) {
    StreamNode container;
    StreamNode child;
    child.link = &container;
    // Giving the stream a container numbers that object 0 before anything is saved. The child's
    // link to it then becomes a back-reference, and the container's own fields are not written.
    FXMemoryStream out(&container);
    out.open(STREAM_SAVE);
    out.saveObject(&child);
    std::vector<uint8_t> bytes = Saved(out);
    out.close();
    // The link is the last field a node saves, so it is the last word of the bytes.
    EXPECT_EQ(Word(bytes, bytes.size() - 4), 0x80000000u);

    FXMemoryStream in(&container);
    in.open(STREAM_LOAD, bytes.data(), bytes.size());
    StreamNode* loaded = nullptr;
    in.loadObject(loaded);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->link, &container);
    // An object the load made has one owner; the container and objects
    // from elsewhere have theirs already.
    EXPECT_TRUE(in.claim(loaded));
    EXPECT_FALSE(in.claim(loaded));
    EXPECT_FALSE(in.claim(&container));
    EXPECT_FALSE(in.claim(&child));
    in.close();
    // The claim made the test its owner, so the close left it alone. The container it links to is
    // on the stack and is not deleted with it.
    delete loaded;
}

TEST(Stream, BadRecordsSetTheStatusAndLaterLoadsDoNothing) {
    // Loads one damaged record and passes back the status. Whatever the damage, the object pointer
    // stays null, and the 99 shows that a load after the error leaves its variable alone.
    auto load_from = [](std::vector<uint8_t> bytes, int* status) {
        FXMemoryStream in;
        in.open(STREAM_LOAD, bytes.data(), bytes.size());
        FXObject* object = nullptr;
        in.loadObject(object);
        EXPECT_EQ(object, nullptr);
        *status = in.status();
        uint32_t after = 99;
        in.load(after);  // moves nothing once the status is set
        EXPECT_EQ(after, 99u);
        in.close();
    };
    // Lays out the values as words, then the text, then eight zero bytes. That padding keeps the
    // stream from simply running out, so the status comes from the record itself.
    auto words = [](std::initializer_list<uint32_t> values, const char* text = nullptr, size_t text_size = 0) {
        std::vector<uint8_t> bytes;
        for (uint32_t v : values) bytes.insert(bytes.end(), reinterpret_cast<uint8_t*>(&v), reinterpret_cast<uint8_t*>(&v) + 4);
        if (text) bytes.insert(bytes.end(), text, text + text_size);
        bytes.resize(bytes.size() + 8);  // something left to load
        return bytes;
    };
    int status = -1;
    // Without the top bit the tag is the length of the class name. A length of 257 is refused as
    // bad data, not as end of data, although just eight bytes follow it.
    load_from(words({257}), &status);
    EXPECT_EQ(status, STREAM_BAD_DATA);
    // A back-reference to number 3 in a stream that has numbered nothing yet.
    load_from(words({0x80000003}), &status);
    EXPECT_EQ(status, STREAM_BAD_DATA);
    // Seven letters and the NUL make 8. The name is well formed, but no class is recorded under
    // it.
    load_from(words({8, 0}, "NoClass", 8), &status);
    EXPECT_EQ(status, STREAM_UNKNOWN_CLASS);
    load_from(words({5, 0}, "FXId", 5), &status);  // no way to make one
    EXPECT_EQ(status, STREAM_NO_MEMORY);
    // The four counted bytes hold no NUL. The zero that comes next is padding outside the name and
    // does not count as its end.
    load_from(words({4, 0}, "abcd", 4), &status);  // unterminated name
    EXPECT_EQ(status, STREAM_BAD_DATA);
}

// Three nodes, each linking the next, as saved bytes.
std::vector<uint8_t> SavedChain() {
    // The nodes end with this function and just the bytes leave it. Saving the first brings in the
    // other two through their links.
    StreamNode a, b, c;
    a.link = &b;
    b.link = &c;
    c.label = FXWString(u"last");
    FXMemoryStream out;
    out.open(STREAM_SAVE);
    out.saveObject(&a);
    std::vector<uint8_t> bytes = Saved(out);
    out.close();
    return bytes;
}

// A load that fails frees, as the stream closes, what it made and nobody
// claimed; one that succeeds hands those objects to the caller.
TEST(Stream, AFailedLoadFreesWhatItMade) {
    const int before = StreamNode::live;
    std::vector<uint8_t> bytes = SavedChain();
    // The bytes end with the third node's label, four units of two bytes, and its empty link of
    // four bytes. Taking off 6 removes the link and the label's last unit.
    bytes.resize(bytes.size() - 6);  // the last label is cut short
    {
        FXMemoryStream in;
        in.open(STREAM_LOAD, bytes.data(), bytes.size());
        FXObject* loaded = nullptr;
        in.loadObject(loaded);
        EXPECT_EQ(in.status(), STREAM_END);
        // A node is made before its fields are read, so all three exist when the label breaks off.
        // They stay until the close, not just until the error.
        EXPECT_EQ(StreamNode::live, before + 3);
        EXPECT_FALSE(in.close());
        EXPECT_EQ(StreamNode::live, before) << "the three nodes the load made";
    }
    {
        // A stream dropped without closing frees them as well.
        FXMemoryStream in;
        in.open(STREAM_LOAD, bytes.data(), bytes.size());
        FXObject* loaded = nullptr;
        in.loadObject(loaded);
    }
    EXPECT_EQ(StreamNode::live, before);

    bytes = SavedChain();
    FXMemoryStream in;
    in.open(STREAM_LOAD, bytes.data(), bytes.size());
    FXObject* loaded = nullptr;
    in.loadObject(loaded);
    ASSERT_EQ(in.status(), STREAM_OK);
    // This hands the objects over and empties the stream's list, so the second call returns
    // nothing and the close frees nothing. The outermost node comes first because it is made
    // before its link is read.
    std::vector<FXObject*> loose = in.takeUnclaimed();
    ASSERT_EQ(loose.size(), 3u);
    EXPECT_EQ(loose[0], loaded) << "in the order made";
    EXPECT_TRUE(in.takeUnclaimed().empty());
    EXPECT_TRUE(in.close());
    EXPECT_EQ(StreamNode::live, before + 3);
    // Going backwards deletes a linked node before the node that points to it.
    for (auto it = loose.rbegin(); it != loose.rend(); ++it) delete *it;
    EXPECT_EQ(StreamNode::live, before);
}

// Has a class record but no fields. It gives the typed load below a class that StreamNode does not
// derive from.
class OtherNode : public FXObject {
    FX_OBJECT_CLASS(OtherNode)
};

FX_CLASS_RECORD(OtherNode, FXObject, nullptr, 0)

// A record of another class where a typed load expects a node is refused
// before anything is made.
TEST(Stream, ATypedLoadMakesNothingOfAnotherClass) {
    const int before = StreamNode::live;
    std::vector<uint8_t> bytes = SavedChain();
    FXMemoryStream in;
    in.open(STREAM_LOAD, bytes.data(), bytes.size());
    OtherNode* other = nullptr;
    // The type of the pointer decides which class is accepted. The count is checked before the
    // close, since a close would free a wrongly made node and hide the mistake.
    in.loadObject(other);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(in.status(), STREAM_BAD_DATA);
    EXPECT_EQ(StreamNode::live, before) << "nothing made before the close";
    in.close();
}

TEST(Stream, MemoryBuffersAndSwappedLoading) {
    uint8_t caller[4] = {};
    FXMemoryStream fixed;
    // The stream writes into the caller's four bytes and cannot grow them, so an eight-byte value
    // fills it up.
    fixed.open(STREAM_SAVE, caller, sizeof caller);
    uint64_t eight = 0x0102030405060708;
    fixed.save(eight);
    EXPECT_EQ(fixed.status(), STREAM_FULL);
    EXPECT_EQ(fixed.getPosition(), 8u);  // the position moves anyway
    fixed.close();

    FXMemoryStream owned;
    // Without a buffer the stream keeps its own and grows it: 8 bytes for the value, then 12 when
    // the position moves past the end.
    owned.open(STREAM_SAVE);
    owned.save(eight);
    EXPECT_EQ(owned.status(), STREAM_OK);
    EXPECT_EQ(owned.getSpace(), 8u);
    EXPECT_TRUE(owned.position(12));
    EXPECT_EQ(owned.getSpace(), 12u);
    owned.close();

    uint8_t bytes[] = {0x01, 0x02, 0x03, 0x04};
    FXMemoryStream in;
    in.open(STREAM_LOAD, bytes, sizeof bytes);
    // On a little-endian machine these bytes would load as 0x04030201. Swapping turns them round
    // to 0x01020304.
    in.setSwapBytes(true);
    uint32_t value = 0;
    in.load(value);
    EXPECT_EQ(value, 0x01020304u);
    in.load(value);
    EXPECT_EQ(in.status(), STREAM_END);
    // An error also stops positioning, so going back to the start does not revive the stream.
    EXPECT_FALSE(in.position(0));
    in.close();
}

TEST(Stream, WideStrings) {
    FXMemoryStream out;
    out.open(STREAM_SAVE);
    out.saveWString(FXWString(u"cd"));
    out.saveWString(FXWString());
    // A string is a count word and two bytes per unit with no terminator: 4 + 4 for "cd", and the
    // bare count for the empty string.
    EXPECT_EQ(out.getPosition(), 4u + 4 + 4);
    std::vector<uint8_t> bytes = Saved(out);
    out.close();

    FXMemoryStream in;
    in.open(STREAM_LOAD, bytes.data(), bytes.size());
    FXWString text(u"ab");
    in.loadWString(text);  // appends
    EXPECT_EQ(text, FXWString(u"abcd"));
    FXWString empty;
    in.loadWString(empty);
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(in.status(), STREAM_OK);
    in.close();

    // A count far beyond the data left ends the load instead of taking memory for it.
    uint8_t huge[] = {0xFF, 0xFF, 0xFF, 0x7F, 'x', 0};
    // Low byte first, the count reads 0x7FFFFFFF units while two bytes are left. The string must
    // stay empty.
    FXMemoryStream short_in;
    short_in.open(STREAM_LOAD, huge, sizeof huge);
    FXWString loaded;
    short_in.loadWString(loaded);
    EXPECT_EQ(short_in.status(), STREAM_END);
    EXPECT_TRUE(loaded.isEmpty());
    short_in.close();
}

TEST(Stream, FileStreamRoundTrip) {
    wipertest::TempDir dir;
    FXWString name = FXWString::fromUTF8(dir.file("saved.bin"));
    FXFileStream out;
    ASSERT_TRUE(out.open(name, STREAM_SAVE));
    out.save(uint32_t{0xCAFE});
    out.saveWString(FXWString(u"wipe"));
    EXPECT_TRUE(out.close());

    FXFileStream in;
    ASSERT_TRUE(in.open(name, STREAM_LOAD));
    uint32_t value = 0;
    FXWString text;
    in.load(value);
    in.loadWString(text);
    EXPECT_EQ(value, 0xCAFEu);
    EXPECT_EQ(text, FXWString(u"wipe"));
    // The file holds nothing more, so this sets the end status. The close then returns false even
    // though the earlier values loaded well.
    in.load(value);
    EXPECT_EQ(in.status(), STREAM_END);
    EXPECT_FALSE(in.close());

    FXFileStream missing;
    // A failed open returns false and leaves the reason in the status. An empty name is refused
    // for saving too.
    EXPECT_FALSE(missing.open(FXWString::fromUTF8(dir.file("none")), STREAM_LOAD));
    EXPECT_EQ(missing.status(), STREAM_NOT_READABLE);
    EXPECT_FALSE(missing.open(FXWString(), STREAM_SAVE));
}

// Records what a document sends it.
class TitleCatcher : public FXObject {
    FX_OBJECT_CLASS(TitleCatcher)

public:
    FXWString text;
    // The data points to a string of the sender's, so it is copied here. The 1 says the message
    // was handled, and dispatchMessage on the document returns it to the test.
    long onSetString(FXObject*, FXSelector, void* data) {
        text = *static_cast<FXWString*>(data);
        return 1;
    }
};

// The document answers an update by sending its sender a command with this id. If the row did not
// match that id, onSetString would not be reached and the text would stay empty.
const FXMapEntry TitleCatcherMap[] = {fxMapRow(SEL_COMMAND, 22, &TitleCatcher::onSetString)};
FX_CLASS_RECORD(TitleCatcher, FXObject, TitleCatcherMap, std::size(TitleCatcherMap))

TEST(Document, SendsTitleAndFileNameMarkedWhenModified) {
    FXDocument document;
    TitleCatcher catcher;
    document.setTitle(FXWString(u"Disk"));
    document.setFilename(FXWString(u"/tmp/disk.img"));
    // The catcher is passed as the sender, which is where the document sends its answer.
    EXPECT_EQ(document.dispatchMessage(&catcher, fxsel(SEL_UPDATE, FXDocument::ID_TITLE), nullptr), 1);
    EXPECT_EQ(catcher.text, FXWString(u"Disk"));
    document.setModified(true);
    document.dispatchMessage(&catcher, fxsel(SEL_UPDATE, FXDocument::ID_TITLE), nullptr);
    EXPECT_EQ(catcher.text, FXWString(u"Disk*"));
    document.dispatchMessage(&catcher, fxsel(SEL_UPDATE, FXDocument::ID_FILENAME), nullptr);
    EXPECT_EQ(catcher.text, FXWString(u"/tmp/disk.img*"));
    // Makes a document from its class name alone, as a load does. The unique_ptr owns it, and the
    // check for null comes before the call on it.
    std::unique_ptr<FXObject> made(FXMetaClass::getMetaClassFromName("FXDocument")->makeInstance());
    EXPECT_TRUE(made && made->isMemberOf(&FXDocument::metaClass));
}

}  // namespace

}  // namespace stream_test
