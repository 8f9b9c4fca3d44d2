// Checked access to the objects of a binary property list (bplist00), for
// the reader that builds a value tree and for conversions that write text
// straight from the file without one.
//
// The input is hostile until proven otherwise. Before anything is allocated
// the trailer is checked against the file length, every size computation is
// overflow-checked, and every count is proven to fit in the bytes that remain.
// Every check that fails throws BinaryReadFailure with the byte offset where
// reading stopped; callers turn it into their Result.
//
// Decisions where the format leaves room:
// - null (0x00) has no property-list value and is refused; fill (0x0F) is
//   padding, never an object, and is refused where an object is expected.
// - A set (0xC) reads as an array of its members in stored order: the value
//   model has no set, and keeping the members beats refusing the file.
// - A 16-byte integer is read as a signed 128-bit number and must lie in
//   [-2^63, 2^64-1] (high 8 bytes all zero, or all one with the low 8 bytes
//   negative); anything else is refused, never clamped.
// - A float (0x22) widens to a double exactly.
//
// Shared references. An object referenced from several places is read once
// for each place: the value tree and the text hold it as many times as the
// file refers to it (Python's plistlib shares dictionaries, arrays, strings
// and data this way). A hostile file shares containers to grow
// exponentially, so the expansion has a limit that no real file reaches:
// - values: at most 2^24 (16,777,216; about 400 MB of XML, 1 GB as a value
//   tree), or the number of reference slots the file's object area can hold
//   plus 4,096 when that is more;
// - string and data bytes: at most 2^29 (512 MiB), or 16 times the file size
//   plus 64 MiB when that is more.
// Reading starts with the cheap budgets (the file's own size); a file that
// uses them up has its whole expansion measured once, object by object with
// each object's size remembered (time and memory proportional to the file),
// and is refused before anything more is built when the expansion passes the
// limit; otherwise reading goes on within the limit. The refusal is an Error
// marked expandsTooFar, as is any file whose walk somehow passes the limit.
#pragma once

#include "Error.h"
#include "Value.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::plist {

struct BinaryReadFailure {
    Error error;
};

class BinaryDocument {
public:
    // Checks the header, trailer and offset table.
    explicit BinaryDocument(std::string_view bytes);

    // An object being visited: where it starts and what it holds.
    struct Object {
        std::uint64_t ref = 0;
        std::uint64_t offset = 0;
        Type type = Type::String;
    };

    // An array or dictionary entered by enter(): its entry count and where
    // its references start.
    struct Container {
        std::uint64_t ref = 0;
        std::uint64_t count = 0;
        std::uint64_t start = 0;
    };

    std::uint64_t topObject() const { return topObject_; }

    // Visits object `ref`: spends one value of the budget and checks that its
    // marker names a property-list value.
    Object visit(std::uint64_t ref);

    bool boolean(const Object &object) const;
    Integer integer(const Object &object) const;
    double real(const Object &object) const;
    Date date(const Object &object) const;
    Uid uid(const Object &object) const;
    // The bytes of a data object, a view into the file.
    std::string_view data(const Object &object);
    // A string object as UTF-8: a view into the file for ASCII strings, else
    // decoded into `scratch` (which the view then points into).
    std::string_view string(const Object &object, std::string &scratch) { return stringAt(object.offset, "the string", scratch); }

    // Enters an array (or set) or a dictionary `depth` levels down: fails for
    // nesting deeper than kMaxDepth and for a container that holds itself.
    Container enter(const Object &object, int depth);
    void leave(const Container &container) { onPath_[container.ref] = 0; }
    // References of an entered container.
    std::uint64_t item(const Container &array, std::uint64_t i) const { return readRef(array.start + i * refSize_); }
    std::uint64_t valueRef(const Container &dictionary, std::uint64_t i) const {
        return readRef(dictionary.start + (dictionary.count + i) * refSize_);
    }
    // The key of entry i of an entered dictionary (spends one value).
    std::string_view key(const Container &dictionary, std::uint64_t i, std::string &scratch);

private:
    std::uint64_t readUnsigned(std::uint64_t pos, unsigned width) const;
    void readTrailer();
    void checkOffsetTable() const;
    std::uint64_t offsetOf(std::uint64_t ref) const { return readUnsigned(tableOffset_ + ref * offsetSize_, offsetSize_); }
    void need(std::uint64_t objectOffset, std::uint64_t pos, std::uint64_t length, const char *what) const;
    std::uint64_t readCount(std::uint64_t offset, std::uint64_t &start) const;
    void spendValue(std::uint64_t offset);
    void spendBytes(std::uint64_t offset, std::uint64_t bytes);
    std::uint64_t readRef(std::uint64_t pos) const;
    double readDouble(std::uint64_t offset, std::uint64_t pos) const;
    std::string_view stringAt(std::uint64_t offset, const char *role, std::string &scratch);
    void needRefs(std::uint64_t offset, std::uint64_t start, std::uint64_t count, unsigned perEntry) const;

    const unsigned char *p_;
    std::uint64_t size_;
    unsigned offsetSize_ = 0;
    unsigned refSize_ = 0;
    std::uint64_t objectCount_ = 0;
    std::uint64_t topObject_ = 0;
    std::uint64_t tableOffset_ = 0;
    std::vector<unsigned char> onPath_;
    std::uint64_t valueBudget_ = 0;
    std::uint64_t byteBudget_ = 0;
    std::uint64_t valuesLeft_ = 0;
    std::uint64_t bytesLeft_ = 0;
    bool expansionMeasured_ = false;

    struct Expansion {
        std::uint64_t values = 0;
        std::uint64_t bytes = 0;
    };
    // Called when a budget runs out: measures the whole expansion once and
    // either refuses the file or raises the budgets to the limit.
    void budgetSpent();
    [[noreturn]] void refuseExpansion(bool values) const;
    Expansion measure(std::uint64_t ref, int depth, std::vector<Expansion> &sizes,
                      std::vector<unsigned char> &state) const;
    std::uint64_t valueLimit() const;
    std::uint64_t byteLimit() const;
};

// The value tree below object `ref` (the binary reader's work; also used to
// check values that a conversion would otherwise skip).
Value buildBinaryValue(BinaryDocument &document, std::uint64_t ref, int depth);

}  // namespace corvane::plist
