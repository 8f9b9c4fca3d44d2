// The binary writer for parsed CSV. Its objects, their order and their bytes
// are plist::writeBinary's for the tree of the same rows: object 0 is the root
// array, then each row's container (a record's dictionary or a row's array)
// followed by the strings it uses for the first time, keys before values.
// Equal strings are one object, whether keys or cells.
//
// Two passes. The first numbers the objects, with every cell looked up in a
// de-duplication table by its text where the parse left it, and adds up the
// sizes; then the reference and offset widths and the file's size are known.
// The second writes every object straight into its place in one buffer.
//
// A record's keys are looked up once, when a record first reaches them: every
// later record finds the same objects.
#include "CSVBinaryPlistWriter.h"

#include "CSVRecordLayout.h"
#include "plist/BinaryEncoding.h"
#include "plist/LargeBuffer.h"
#include "plist/ScalarTable.h"
#include "plist/Utf8.h"

#include <algorithm>
#include <limits>
#include <new>
#include <optional>
#include <vector>

namespace corvane::csv {
namespace {

using namespace plist::bplist;

struct WriteFailure {
    plist::Error error;
};

// How many rows, or cells, go by between two looks at the stop check.
constexpr std::size_t kRowsBetweenStopChecks = 4096;
constexpr std::size_t kCellsBetweenStopChecks = 1 << 16;

constexpr std::uint32_t kNotYet = std::numeric_limits<std::uint32_t>::max();

// How far ahead of the cell being looked up its table slot is prefetched: the
// lookups are cache misses, and this many overlap.
constexpr std::size_t kPrefetchDistance = 16;

class CSVBinaryPlistWriter {
public:
    CSVBinaryPlistWriter(const CSVRows &rows, CSVPlistShape shape, const BinaryWriteStopCheck &stopRequested)
        : rows_(rows), firstRow_(shape == CSVPlistShape::Records && rows.size() >= 2 ? 1 : 0),
          stopRequested_(stopRequested) {
        if (firstRow_ == 1) layout_.emplace(rows.front());
        // The table's last growths move hundreds of megabytes.
        if (stopRequested_) scalars_.setGrowthCheck([this] { checkStop(); });
    }

    std::string write() {
        number();

        refSize_ = objects_.refSize();
        const std::uint64_t tableOffset = objects_.tableOffset();
        offsetSize_ = objects_.offsetSize();
        const std::uint64_t total = objects_.fileSize();

        std::string out;
        out.reserve(total);
        plist::adviseHugePages(out.data(), total);
        // Filled in pieces: touching the pages of a few hundred megabytes
        // takes a while, and a stop is looked at in between.
        constexpr std::size_t kPieceBytes = std::size_t(16) << 20;
        while (out.size() < total) {
            checkStop();
            out.append(std::min(kPieceBytes, std::size_t(total - out.size())), '\0');
        }
        base_ = out.data();
        table_ = base_ + tableOffset;
        w_ = putMagic(base_);
        emit();
        if (w_ != table_ || nextObject_ != objects_.objectCount)
            throw WriteFailure{plist::Error{"internal error: the CSV binary writer's two passes disagree"}};
        putTrailer(base_ + total - kTrailerSize, offsetSize_, refSize_, objects_.objectCount, tableOffset);
        return out;
    }

private:
    std::size_t containerCount() const { return rows_.size() - firstRow_; }
    std::size_t firstCellOfContainers() const { return firstRow_ == 0 ? 0 : rows_.front().size(); }
    bool isRecord(const CSVRows::Row &row) const { return layout_ && layout_->makesRecord(row.size()); }

    // --- Pass one: numbering -------------------------------------------------

    void number() {
        const std::size_t containers = containerCount();
        const std::size_t cells = rows_.cellCount() - firstCellOfContainers();
        containerRefs_ = plist::LargeArray<std::uint32_t>(containers, /*zeroed=*/false);
        cellRefs_ = plist::LargeArray<std::uint32_t>(cells, /*zeroed=*/false);
        if (layout_) keyRefs_.assign(layout_->keyCount(), kNotYet);
        hashCells();

        openContainer(containers, containers);
        std::size_t cell = firstCellOfContainers();  // the row's first cell among all cells
        std::size_t refsUsed = 0;
        for (std::size_t r = firstRow_; r < rows_.size(); ++r) {
            if (r % kRowsBetweenStopChecks == 0) checkStop();
            const CSVRows::Row row = rows_[r];
            if (isRecord(row)) {
                const std::size_t reached = layout_->reachedKeys(row.size(), valueColumn_);
                containerRefs_[r - firstRow_] = openContainer(reached, 2 * reached);
                for (std::size_t k = 0; k < reached; ++k)
                    if (keyRefs_[k] == kNotYet) {
                        const std::size_t headerCell = layout_->firstColumnOfKey(k);
                        keyRefs_[k] = numberText(probeAt(headerCell), headerCell);
                    }
                for (std::size_t k = 0; k < reached; ++k)
                    cellRefs_[refsUsed++] = numberCell(cell + valueColumn_[k]);
            } else {
                containerRefs_[r - firstRow_] = openContainer(row.size(), row.size());
                for (std::size_t i = 0; i < row.size(); ++i) cellRefs_[refsUsed++] = numberCell(cell + i);
            }
            cell += row.size();
        }
    }

    // Every cell's hash tag, in one sequential sweep, so that the numbering
    // can prefetch the table slot of a cell well before it looks it up.
    // The header's cells are hashed too: they are the keys.
    void hashCells() {
        tags_ = plist::LargeArray<std::uint32_t>(rows_.cellCount(), /*zeroed=*/false);
        for (std::size_t i = 0; i < rows_.cellCount(); ++i) {
            if (i % kCellsBetweenStopChecks == 0) checkStop();
            tags_[i] = plist::probeForText(rows_.cell(i), i).tag;
        }
    }

    plist::Probe probeAt(std::size_t cell) const { return plist::Probe{cell, tags_[cell]}; }

    std::uint32_t numberCell(std::size_t cell) {
        if (cell + kPrefetchDistance < tags_.size()) scalars_.prefetch(probeAt(cell + kPrefetchDistance));
        return numberText(probeAt(cell), cell);
    }

    std::uint32_t numberText(const plist::Probe &probe, std::size_t cell) {
        checkRoom();
        const std::string_view text = rows_.cell(cell);
        const auto candidate = static_cast<std::uint32_t>(objects_.objectCount);
        const std::uint32_t found = scalars_.findOrAddWith(
            probe, candidate, [this, text](std::uint64_t stored) { return rows_.cell(stored) == text; });
        if (found == candidate) objects_.add(textSize(text), 0);
        return found;
    }

    // The string object's size. The reader's cells are always valid UTF-8;
    // should one not be, it stops here rather than becoming a malformed file.
    static std::uint64_t textSize(std::string_view text) {
        if (!plist::utf8::isAscii(text) && !plist::utf8::isValid(text))
            throw WriteFailure{plist::Error{"a string is not valid UTF-8"}};
        return stringObjectSize(text);
    }

    std::uint32_t openContainer(std::size_t count, std::size_t slots) {
        checkRoom();
        return static_cast<std::uint32_t>(objects_.add(markerSize(count), slots));
    }

    void checkStop() const {
        if (stopRequested_ && stopRequested_()) throw WriteFailure{plist::Error{kBinaryWriteStoppedText}};
    }

    // Object numbers are kept in 32 bits (one is kept back for "not yet").
    void checkRoom() const {
        if (objects_.objectCount >= kNotYet) throw WriteFailure{plist::Error{"too many objects for a binary property list"}};
    }

    // --- Pass two: the bytes, in numbering order --------------------------

    void emit() {
        startObject();
        w_ = putMarker(w_, kArray, containerCount());
        w_ = putReferences(w_, containerRefs_.data(), containerCount(), refSize_);
        const std::uint32_t *refs = cellRefs_.data();
        for (std::size_t r = firstRow_; r < rows_.size(); ++r) {
            if (r % kRowsBetweenStopChecks == 0) checkStop();
            const CSVRows::Row row = rows_[r];
            startObject();
            if (isRecord(row)) {
                const std::size_t reached = layout_->reachedKeys(row.size(), valueColumn_);
                w_ = putMarker(w_, kDict, reached);
                w_ = putReferences(w_, keyRefs_.data(), reached, refSize_);
                w_ = putReferences(w_, refs, reached, refSize_);
                for (std::size_t k = 0; k < reached; ++k) emitText(keyRefs_[k], layout_->key(k));
                for (std::size_t k = 0; k < reached; ++k) emitText(refs[k], row[valueColumn_[k]]);
                refs += reached;
            } else {
                w_ = putMarker(w_, kArray, row.size());
                w_ = putReferences(w_, refs, row.size(), refSize_);
                for (std::size_t i = 0; i < row.size(); ++i) emitText(refs[i], row[i]);
                refs += row.size();
            }
        }
    }

    // Writes the string when this is where it appears first.
    void emitText(std::uint32_t ref, std::string_view text) {
        if (ref != nextObject_) return;
        startObject();
        w_ = putString(w_, text);
    }

    // Records where the next object starts in the offset table.
    void startObject() {
        putBigEndian(table_ + nextObject_ * offsetSize_, static_cast<std::uint64_t>(w_ - base_), offsetSize_);
        ++nextObject_;
    }

    const CSVRows &rows_;
    const std::size_t firstRow_;  // 1 when the first row is the records' header
    const BinaryWriteStopCheck &stopRequested_;
    std::optional<CSVRecordLayout> layout_;
    std::vector<std::size_t> valueColumn_;

    // Pass one
    plist::ScalarTable scalars_;
    plist::LargeArray<std::uint32_t> tags_;           // every cell's hash tag
    plist::LargeArray<std::uint32_t> containerRefs_;  // the root's references
    plist::LargeArray<std::uint32_t> cellRefs_;       // every container's value references, in order
    std::vector<std::uint32_t> keyRefs_;              // each key's object, once a record reaches it
    ObjectLayout objects_;  // what the numbering adds up
    // Pass two
    unsigned refSize_ = 1;
    unsigned offsetSize_ = 1;
    char *base_ = nullptr;
    char *table_ = nullptr;
    char *w_ = nullptr;
    std::uint64_t nextObject_ = 0;
};

}  // namespace

plist::Result<std::string> writeBinaryPlist(const CSVRows &rows, CSVPlistShape shape,
                                            const BinaryWriteStopCheck &stopRequested) {
    try {
        return CSVBinaryPlistWriter(rows, shape, stopRequested).write();
    } catch (WriteFailure &failure) {
        return std::move(failure.error);
    } catch (const std::bad_alloc &) {
        return plist::Error{"not enough memory to write the binary property list"};
    }
}

}  // namespace corvane::csv
