// writeBinary: the binary writer over a value in memory.
#include "BinaryPlistWriter.h"
#include "Codec.h"
#include "ValueTree.h"

namespace corvane::plist {

Result<std::string> writeBinary(const Value &value) {
    ValueTree tree;
    return writeBinaryTree(tree, &value);
}

}  // namespace corvane::plist
