// writeJson: a value tree as JSON text (the rules are in JsonTextWriter.h).
#include "Codec.h"
#include "JsonTextWriter.h"
#include "ValueTree.h"

namespace corvane::plist {

Result<std::string> writeJson(const Value &value, JsonOptions options) {
    ValueTree tree;
    return JsonTextWriter<ValueTree>(tree, options).write(&value);
}

}  // namespace corvane::plist
